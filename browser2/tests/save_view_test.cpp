// A render view of a drawing saves its rendered image: bitmaps through the converter at the
// render window's cropped size, the temporary Targa's depth by the target and the image's alpha,
// the save dialog's filters and remembered folder and type, paths without a folder saved into the
// user's documents, the luminance file's layout read back, and the EPix file with its depths and
// material names.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4SaveImage.h>
#include <browser2/OV4View.h>
#include <nkt/registry.h>

#include "ov3objects/scene.h"
#include "ov3objects/document.h"
#include "ov3objects/utility.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"
#include "scene_fixture.h"

#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

std::string host(const std::u16string& windowsPath) { return ovw_host_path(windowsPath); }
Bytes slurp(const std::u16string& windowsPath) {
  std::ifstream in(host(windowsPath), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
uint32_t u32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
double f64(const Bytes& b, size_t at) {
  double d;
  std::memcpy(&d, b.data() + at, 8);
  return d;
}
std::string identify(const std::u16string& windowsPath) {
  return ov_test_exec({"identify", "-format", "%w %h %m", host(windowsPath)});
}

// The render host keeps the materials it makes for the drawing's geometry out of its numbered
// lists; the document names each of them after its number, in the library "Drawing".
class NamingDoc : public COV4Doc {
 public:
  int GetMaterialFromId(COv3Material* material, int id) override {
    if (COV4Doc::GetMaterialFromId(material, id)) return 1;
    material->SetLibrary(u"Drawing");
    material->SetName((u"Material " + std::u16string(CNKTString(std::to_string(id).c_str()).Wide())).c_str());
    return 1;
  }
};

class PlugInToolkit : public CMyOv3Toolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new NamingDoc; }
};

// The drawing's raytrace window as the layout control will hold it: the bitmap the view shows.
struct FakeRaytraceWindow : IOV4RaytraceImageWindow {
  std::unique_ptr<COv3DibSection> dib;
  BOOL saved = FALSE;
  COv3DibSection* GetDIB() override { return dib.get(); }
  BOOL IsEmpty() override { return dib ? FALSE : TRUE; }
  void SetImageSaved() override { saved = TRUE; }
};
FakeRaytraceWindow* g_window = nullptr;
AcApDocument* g_windowDrawing = nullptr;
IOV4RaytraceImageWindow* window_of(AcApDocument* drawing) { return drawing == g_windowDrawing ? g_window : nullptr; }

const std::u16string kRoot = ov4test::kRoot;
const std::u16string kOut = u"C:\\renderings";
const std::u16string kPersonal = u"C:\\Users\\me\\Documents";

// The plug-in over the sample drawing with its model loaded, the converter at the installation's
// root and the user's documents folder named.
class SavedView : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{
        {35015, u"Radiosity Solution"}, {35016, u"Luminance Image"}, {35017, u"HDR Image"}, {35018, u"EPix Image"},
        {50505, u"Reading radiosity solution"}, {50506, u"Writing radiosity solution"}},
        false);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(drawing);
    doc = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
    ASSERT_NE(doc, nullptr);
    // The materials the load makes for the drawing are numbered from here.
    ASSERT_EQ(doc->ResetMaterialId(500), 1);
    ASSERT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
    const fs::path converter = host(kRoot + u"\\OV4IFConvert");
    fs::create_directories(converter.parent_path());
    if (!fs::exists(fs::symlink_status(converter)))
      fs::create_symlink(std::string(OV3_INSTALL_TREE_DIR) + "/OV4IFConvert", converter);
    fs::create_directories(host(kOut));
    fs::create_directories(host(kPersonal));
    CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                               u"Personal", kPersonal.c_str());
    g_window = &window;
    g_windowDrawing = drawing;
    OV4SetRaytraceWindowSource(&window_of);
  }
  void TearDown() override {
    OV4SetRaytraceWindowSource(nullptr);
    g_window = nullptr;
    view.reset();
    app.reset();
    SceneObjects::TearDown();
  }

  // Renders the drawing's view at the size, into the render window when one is given (left, top,
  // right, bottom), and shows the image in the raytrace window.
  void render(int width, int height, const double* renderWindow = nullptr, bool alpha = false) {
    if (renderWindow) {
      CAcadDocLock lock(drawing);
      COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(drawing, TRUE);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
      s->SetRenderWindow(renderWindow[0], renderWindow[1], renderWindow[2], renderWindow[3]);
      s->close();
    }
    doc->Environment()->SetAlphaChannelOn(alpha ? 1 : 0);
    view = std::make_unique<COV4View>(drawing, doc, u"Main");
    view->SetToCurrentAcadView();
    view->SetProjection(2);  // perspective
    view->SetResolution(width, height);
    view->SetDistanceBuffer(1);
    view->SetMaterialIdBuffer(1);
    double region[2][2] = {{0, 0}, {1, 1}};
    if (renderWindow) region[0][0] = renderWindow[0], region[0][1] = renderWindow[1], region[1][0] = renderWindow[2],
                      region[1][1] = renderWindow[3];
    ASSERT_EQ(1, view->StartRaytracing(nullptr, nullptr, renderWindow ? 1 : 0, region));
    const intptr_t mark = doc->Data()->raytrace_thread;
    if (mark > 0) WaitForSingleObject(reinterpret_cast<HANDLE>(mark), INFINITE);
    ASSERT_EQ(1, view->RaytraceImageExists());
    window.dib = std::make_unique<COv3DibSection>(width, height, 24);
    ASSERT_EQ(1, view->DisplayRaytracingInDibSection(window.dib.get(), 0));
  }

  std::u16string temporary() {
    WCHAR folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::u16string t = folder;
    while (!t.empty() && (t.back() == u'\\' || t.back() == u'/')) t.pop_back();
    return t + u"\\ov4_temp.tga";
  }

  AcApDocument* drawing = nullptr;
  COV4Doc* doc = nullptr;
  std::unique_ptr<ov4test::AppObject> app;
  std::unique_ptr<COV4View> view;
  FakeRaytraceWindow window;
};

}  // namespace

// With the render-window flag the left edge at pixel 37 crops at 32 and the right edge at 203 at
// 200 (rows 24 to 224): every bitmap format comes out at that size; the temporary Targa is 32 bits
// for a Targa or TIFF target of an image with alpha and 24 bits for a JPEG one.
TEST_F(SavedView, BitmapsAreCroppedToTheRenderWindow) {
  const double renderWindow[4] = {37.0 / 320, 0.1, 203.0 / 320, 0.9};
  render(320, 240, renderWindow, true);
  ASSERT_TRUE(view->IsRenderWindowOnly());
  RECT crop{};
  view->GetRenderWindowCropRectangle(crop);
  EXPECT_EQ((std::vector<LONG>{32, 24, 200, 224}), (std::vector<LONG>{crop.left, crop.top, crop.right, crop.bottom}));
  struct Case {
    const char16_t* ext;
    const char* magick;
    int temporaryDepth;
  } cases[] = {{u"jpg", "JPEG", 24}, {u"jp2", "JP2", 24}, {u"bmp", "BMP", 24},
               {u"tif", "TIFF", 32}, {u"tga", "TGA", 32}, {u"png", "PNG", 24}};
  for (const Case& c : cases) {
    const std::u16string target = kOut + u"\\render." + c.ext;
    SCOPED_TRACE(utf16_to_utf8(target));
    window.saved = FALSE;
    ASSERT_TRUE(view->SaveRaytraceAs(target.c_str(), TRUE));
    EXPECT_EQ(0u, identify(target).rfind(std::string("168 200 ") + c.magick, 0)) << identify(target);
    const Bytes tga = slurp(temporary());
    ASSERT_GT(tga.size(), 18u);
    EXPECT_EQ(c.temporaryDepth, tga[16]);
    EXPECT_EQ(168, u16(tga, 12));
    EXPECT_TRUE(window.saved);
  }
}

// A target there from before is no success when the converter writes nothing; the temporary file
// goes when the user's setting says so; a render window that leaves no pixel fails the crop.
TEST_F(SavedView, SuccessNeedsTheConvertersOwnOutput) {
  render(96, 64);
  const std::u16string old = kOut + u"\\old.xyz";
  std::ofstream(host(old)) << "from before";
  window.saved = FALSE;
  EXPECT_FALSE(view->SaveRaytraceAs(old.c_str(), TRUE));
  EXPECT_FALSE(window.saved);
  EXPECT_TRUE(fs::exists(host(temporary())));  // kept by default

  SetUserDWORDValue(u"DeleteTempImageFile", 1);
  EXPECT_TRUE(view->SaveRaytraceAs((kOut + u"\\kept.png").c_str(), TRUE));
  EXPECT_EQ("96 64 PNG", identify(kOut + u"\\kept.png"));
  EXPECT_FALSE(fs::exists(host(temporary())));

  // Without the raytrace window's bitmap nothing is written.
  window.dib.reset();
  EXPECT_FALSE(view->SaveRaytraceAs((kOut + u"\\none.png").c_str(), TRUE));
  EXPECT_FALSE(fs::exists(host(kOut + u"\\none.png")));
}

TEST_F(SavedView, ARenderWindowWithoutPixelsFailsTheCrop) {
  const double empty[4] = {0.14, 0.2, 0.15, 0.8};  // pixels 17 and 19 of 128: both edges snap to 16
  render(128, 96, empty);
  EXPECT_FALSE(view->SaveRaytraceAs((kOut + u"\\empty.png").c_str(), TRUE));
  EXPECT_FALSE(fs::exists(host(kOut + u"\\empty.png")));
}

// A bare file name and a path whose folder does not exist are saved in the user's documents under
// their file names; a path whose only dot is in a folder goes to the bitmap writer with the text
// after that dot as its extension, which the converter does not write.
TEST_F(SavedView, PathsWithoutAFolderGoToTheUsersDocuments) {
  render(64, 48);
  EXPECT_TRUE(view->SaveRaytraceAs(u"bare.png", TRUE));
  EXPECT_EQ("64 48 PNG", identify(kPersonal + u"\\bare.png"));
  EXPECT_TRUE(view->SaveRaytraceAs(u"C:\\no such folder\\moved.Ovi", TRUE));
  EXPECT_EQ("OV_IMG", std::string(reinterpret_cast<const char*>(slurp(kPersonal + u"\\moved.Ovi").data())));
  fs::create_directories(host(kOut + u"\\v1.5"));
  EXPECT_FALSE(view->SaveRaytraceAs((kOut + u"\\v1.5\\noext").c_str(), TRUE));
}

// The dialog offers the luminance filter always, the Radiance one after a high-dynamic-range
// rendering and the EPix one after a perspective rendering with both channels, no radiosity one
// without a solution; the folder and the filter chosen are remembered and open the next save.
TEST_F(SavedView, TheSaveDialogRemembersFolderAndType) {
  render(64, 48);
  ASSERT_TRUE(view->IsHighDynamicRangeImage());
  ASSERT_EQ(2, view->Projection());
  ovw::script_file_answer(kOut + u"\\dialog.png", 6);
  ASSERT_TRUE(view->SaveRaytraceAs(static_cast<CWnd*>(nullptr)));
  EXPECT_EQ("64 48 PNG", identify(kOut + u"\\dialog.png"));
  CNKTRegistry registry;
  DWORD type = 0;
  CNKTString folder;
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImageTypeIndex", type));
  EXPECT_EQ(6u, type);
  ASSERT_TRUE(registry.ReadString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImagePath", folder));
  EXPECT_EQ(kOut, std::u16string(folder.Wide()));

  // No filter chosen this time: the dialog started with the remembered one, which is stored again.
  ovw::script_file_answer(kOut + u"\\again.png");
  ASSERT_TRUE(view->SaveRaytraceAs(static_cast<CWnd*>(nullptr)));
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImageTypeIndex", type));
  EXPECT_EQ(6u, type);

  // Nine filters: the EPix one is the ninth; a tenth (radiosity) is not offered.
  ovw::script_file_answer(kOut + u"\\depth.epx", 9);
  EXPECT_TRUE(view->SaveRaytraceAs(static_cast<CWnd*>(nullptr)));
  ovw::script_file_answer(kOut + u"\\solution.rad", 10);
  EXPECT_FALSE(view->SaveRaytraceAs(static_cast<CWnd*>(nullptr)));
  ovw::script_file_cancel();
  EXPECT_FALSE(view->SaveRaytraceAs(static_cast<CWnd*>(nullptr)));
}

// A 64 x 48 luminance file starts with its signature and version, the image block at 64 with its
// length 52 and the view block with 200; read back, it restores the eye and the field of view and
// gives the same rows and planes.
TEST_F(SavedView, TheLuminanceFileKeepsTheWholeImage) {
  render(64, 48);
  const std::u16string path = kOut + u"\\image.ovi";
  ASSERT_TRUE(view->SaveRaytraceAs(path.c_str(), TRUE));
  const Bytes file = slurp(path);
  ASSERT_GT(file.size(), 64u);
  EXPECT_EQ(0, std::memcmp(file.data(), "OV_IMG\0\0\1\0\0\0", 12));
  EXPECT_EQ(64u, u32(file, 16));
  EXPECT_EQ(52u, u32(file, 64));
  EXPECT_EQ(200u, u32(file, u32(file, 44)));

  COV4View copy(drawing, doc, u"Temp");
  ASSERT_EQ(1, copy.ReadLumFile(path.c_str(), 1, 1, nullptr, nullptr));
  double eye[3], original[3];
  copy.EyePoint(eye);
  view->EyePoint(original);
  EXPECT_EQ((std::vector<double>(original, original + 3)), (std::vector<double>(eye, eye + 3)));
  EXPECT_EQ(view->FOV(), copy.FOV());
  const int record = view->GetScanlineBufferSize();
  ASSERT_EQ(record, copy.GetScanlineBufferSize());
  const int entries = 64 + 8;
  for (int row = 0; row < 48; ++row) {
    Bytes a(record), b(record), alphaA(entries), alphaB(entries);
    std::vector<float> distA(entries), distB(entries);
    std::vector<unsigned short> idA(entries), idB(entries);
    ASSERT_EQ(1, view->ReadScanline(a.data(), row, alphaA.data(), distA.data(), idA.data()));
    ASSERT_EQ(1, copy.ReadScanline(b.data(), row, alphaB.data(), distB.data(), idB.data()));
    EXPECT_EQ(a, b) << row;
    EXPECT_EQ(0, std::memcmp(distA.data(), distB.data(), entries * sizeof(float))) << row;
    EXPECT_EQ(idA, idB) << row;
  }
  EXPECT_TRUE(view->SaveRaytraceAs((kOut + u"\\image.HDR").c_str(), TRUE));
  EXPECT_EQ("64 48 HDR", identify(kOut + u"\\image.HDR"));
}

// The EPix file of the rendered drawing: three directories to tiffinfo; background pixels without
// depth; the depth range 0.2 x the nearest and 1.2 x the farthest eye-plane depth; each material of
// the image named once as library\name. A file that cannot be made fails the save, and the next
// save works.
TEST_F(SavedView, TheEPixFileCarriesDepthsAndMaterials) {
  render(80, 60);
  const std::u16string path = kOut + u"\\scene.EPX";
  ASSERT_TRUE(view->SaveRaytraceAs(path.c_str(), TRUE));
  int status = -1;
  const std::string info = ov_test_exec({"tiffinfo", host(path)}, &status);
  EXPECT_EQ(0, status) << info;
  size_t directories = 0;
  for (size_t at = 0; (at = info.find("TIFF Directory at offset", at)) != std::string::npos; ++at) ++directories;
  EXPECT_EQ(3u, directories) << info;

  // The directories: colour first, then depth, then material ids.
  const Bytes file = slurp(path);
  auto entry = [&](uint32_t ifd, uint16_t tag) -> uint32_t {
    for (uint16_t i = 0, n = u16(file, ifd); i < n; ++i)
      if (u16(file, ifd + 2 + 12 * i) == tag) return u32(file, ifd + 2 + 12 * i + 8);
    return 0;
  };
  auto next = [&](uint32_t ifd) { return u32(file, ifd + 2 + 12 * u16(file, ifd)); };
  const uint32_t colour = u32(file, 4), depth = next(colour), materials = next(depth);
  ASSERT_NE(0u, materials);
  const uint32_t block = entry(depth, 34953);
  double nearest = 0, farthest = 0;
  ASSERT_EQ(1, view->GetMinMaxFromEyePlane(nearest, farthest));
  EXPECT_DOUBLE_EQ(0.2 * nearest, f64(file, block + 184));
  EXPECT_DOUBLE_EQ(1.2 * farthest, f64(file, block + 192));

  // Depth rows from the top: the image's rows from the last.
  const uint32_t depthRows = entry(depth, 273);
  std::set<unsigned short> ids;
  int background = 0;
  for (int y = 0; y < 60; ++y) {
    const uint32_t row = u32(file, depthRows + 4 * y);
    for (int x = 0; x < 80; ++x) {
      float rgb[3], distance = 0;
      unsigned short id = 0;
      ASSERT_EQ(1, view->GetImagePixel(x, 59 - y, rgb, nullptr, nullptr, nullptr, &distance, &id));
      if (distance == -1.0f) {
        ++background;
        EXPECT_EQ(0xFFFFFFFFu, u32(file, row + 4 * x)) << x << "," << y;
      } else {
        EXPECT_NE(0xFFFFFFFFu, u32(file, row + 4 * x)) << x << "," << y;
      }
      if (id) ids.insert(id);
    }
  }
  EXPECT_GT(background, 0);
  ASSERT_FALSE(ids.empty());
  const std::string text(file.begin(), file.end());
  for (unsigned short id : ids) {
    COv3Material material;
    ASSERT_EQ(1, doc->GetMaterialFromId(&material, id));
    WCHAR library[512] = {}, own[512] = {};
    material.Library(library);
    material.Name(own);
    const std::string name = utf16_to_utf8(std::u16string(library) + u"\\" + own);
    const size_t first = text.find(name + '\0');
    EXPECT_NE(std::string::npos, first) << name;
    EXPECT_EQ(std::string::npos, text.find(name + '\0', first + 1)) << name;
  }

  fs::create_directories(host(kOut + u"\\taken.epx"));
  EXPECT_FALSE(view->SaveRaytraceAs((kOut + u"\\taken.epx").c_str(), TRUE));
  EXPECT_FALSE(view->WriteEPIXFile(u"C:\\no such folder\\x.epx"));
  EXPECT_TRUE(view->SaveRaytraceAs((kOut + u"\\after.epx").c_str(), TRUE));
}

// The radiosity file's progress shows on the status bar's meter and never stops the transfer; the
// drawing's solution file is written and read through the document, with its meter.
TEST_F(SavedView, RadiosityFilesShowTheirProgress) {
  const size_t before = ovacad_status_bar_record().size();
  struct Step {
    int code;
    float fraction;
  } steps[] = {{200, 0}, {201, 0.5f}, {202, 1}, {300, 0}, {301, 0.25f}, {302, 1}, {7, 0.5f}};
  for (const Step& s : steps) {
    _OV3_RAD_CB_INFO info{};
    info.code = s.code;
    info.fraction = s.fraction;
    EXPECT_EQ(1, COV4View::RadiosityFileProgressCallback(&info)) << s.code;
  }
  const std::vector<std::u16string>& record = ovacad_status_bar_record();
  EXPECT_EQ((std::vector<std::u16string>{u"meter Writing radiosity solution 0 100", u"pos 50", u"restore",
                                         u"meter Reading radiosity solution 0 100", u"pos 25", u"restore"}),
            std::vector<std::u16string>(record.begin() + long(before), record.end()));

  render(32, 24);
  window.saved = FALSE;
  const size_t written = record.size();
  ASSERT_TRUE(view->SaveRaytraceAs((kOut + u"\\solution.RAD").c_str(), TRUE));
  EXPECT_TRUE(window.saved);
  EXPECT_TRUE(fs::is_regular_file(host(kOut + u"\\solution.RAD")));
  ASSERT_GT(record.size(), written);
  EXPECT_EQ(0u, record[written].rfind(u"meter ", 0));
  EXPECT_EQ(u"restore", record.back());
  EXPECT_TRUE(view->ReadRADFile((kOut + u"\\solution.RAD").c_str()));
  EXPECT_FALSE(view->ReadRADFile((kOut + u"\\missing.rad").c_str()));
}
