// The render view over a drawing open in the CAD stand-in with the plug-in's render document: the
// image flags of a start and the display copy of the finished image, the switches and time stamps,
// the drawing's and a camera's render settings, the viewport's resolution, copying a view, the
// cone of vision, reading image files with the status-bar meter and the completion actions.
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4SaveImage.h>
#include <browser2/OV4View.h>
#include <nkt/registry.h>

#include "ov3/document.h"
#include "ov3/raytrace.h"
#include "ov3objects/utility.h"
#include "host_parts.h"
#include "ov4acad/xdata.h"
#include "ov4_OvCamera.h"
#include "ov4_fixture.h"
#include "ov_test_programs.h"
#include "scene_fixture.h"

#include <acgs.h>
#include <sys/stat.h>
#include <win32/paths.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

void wait_for_trace(COv3Doc* doc) {
  if (HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&doc->Data()->raytrace_thread, __ATOMIC_ACQUIRE)))
    WaitForSingleObject(thread, INFINITE);
}

class RenderView : public scenetest::SceneObjects {
 protected:
  // The shipped box drawing with its model loaded into the plug-in's document, the application
  // object with the meter's label, and the storage class registered.
  COV4Doc* box() {
    drawing = open(scenetest::sample_drawing("box-on-floor.dxf"));
    start(new PlugInToolkit);
    auto* doc = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
    EXPECT_NE(doc, nullptr);
    if (doc) {
      EXPECT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
    }
    return doc;
  }
  void register_storage() {
    COV4DocumentStorage::rxInit();
    ov4_OvCamera::rxInit();
    acrxBuildClassHierarchy();
  }
  // The drawing's storage open for write (made when missing); the caller closes it.
  COV4DocumentStorage* storage(AcApDocument* d) {
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(d, TRUE);
    EXPECT_NE(s, nullptr);
    if (s) EXPECT_EQ(s->upgradeOpen(), Acad::eOk);
    return s;
  }
  // A finished trace of the box at 16 x 12 with both channels.
  void render(COV4View& view, int renderMethod) {
    view.GetStoredWalkAboutView();
    view.SetResolution(16, 12);
    view.SetQualityLevel(1);
    view.SetMaterialIdBuffer(1);
    view.SetDistanceBuffer(1);
    view.Document()->Data()->render_method = renderMethod;
    double region[2][2] = {{0.25, 0.25}, {0.75, 0.75}};
    ASSERT_GT(view.StartRaytracing(nullptr, nullptr, 0, region), 0);
    wait_for_trace(view.Document());
    ASSERT_TRUE(view.RaytraceImageExists());
  }

  ov4test::AppObject app{{{952, u"Reading image"}}, false};
  AcApDocument* drawing = nullptr;
};

// The switches live in the toolkit's flag word; three of them are kept as "off" bits.
TEST_F(RenderView, EachSwitchReadsBackAndSetsItsOwnFlagBit) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  COV4View view(drawing, doc, u"Main");
  struct Case {
    const char* name;
    int (COV4View::*set)(BOOL);
    BOOL (COV4View::*get)();
    int bit;
    bool setMeansOn;
  } cases[] = {
      {"soft shadows", &COV4View::SetSoftShadows, &COV4View::SoftShadows, 0x10, true},
      {"blurry reflections", &COV4View::SetBlurryReflections, &COV4View::BlurryReflections, 0x20, false},
      {"blurry refractions", &COV4View::SetBlurryRefractions, &COV4View::BlurryRefractions, 0x40, false},
      {"recalculate lights", &COV4View::SetRecalculateLights, &COV4View::RecalculateLights, 0x400, true},
      {"render to viewport", &COV4View::SetRenderToViewport, &COV4View::RenderToViewport, 0x2000, true},
      {"caustics", &COV4View::SetCaustics, &COV4View::Caustics, 0x4000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (BOOL on : {TRUE, FALSE}) {
      view.SetRaytraceFlags(0x12345 & ~c.bit);
      (view.*c.set)(on);
      EXPECT_EQ((view.*c.get)(), on);
      EXPECT_EQ(view.RaytraceFlags() & c.bit, (on == c.setMeansOn) ? c.bit : 0);
      EXPECT_EQ(view.RaytraceFlags() & ~c.bit, 0x12345 & ~c.bit);  // the other bits stay
    }
  }
  for (int kind : {1, 2, 3, 4}) view.SetRenderTime(kind, 1000 + kind);
  view.SetRenderTime(7, 99);
  EXPECT_EQ(view.GetRenderTime(0), 0);
  EXPECT_EQ(view.GetRenderTime(5), 0);
  EXPECT_EQ(view.GetRenderTime(4), 1004);
  EXPECT_EQ(view.GetRenderTime(1), 1001);
}

// A start records what the image holds; the finished image is copied into a 24-bit bitmap of the
// view's size, blue first, image row y into bitmap row y, each byte the display colour x 255 with
// less than one step of noise; the copy answers 1. Any other bitmap is left alone.
TEST_F(RenderView, TheFinishedImageIsCopiedIntoABitmapOfItsSize) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  COV4View view(drawing, doc, u"Main");
  COv3DibSection early(16, 12, 24);
  EXPECT_EQ(view.DisplayInDibSection(&early, 0, 0), 0);  // no image yet
  render(view, 0);
  EXPECT_TRUE(view.IsHighDynamicRangeImage());
  EXPECT_TRUE(view.HasDistanceChannel());
  EXPECT_TRUE(view.HasMaterialIdChannel());
  EXPECT_FALSE(view.IsRenderWindowOnly());

  COv3DibSection bitmap(16, 12, 24);
  EXPECT_EQ(view.DisplayInDibSection(&bitmap, 0, 0), 1);
  const auto* bits = static_cast<const BYTE*>(bitmap.Bits());
  int coloured = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      float rgb[3] = {};
      ASSERT_GT(view.GetImagePixel(x, y, rgb, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
      const BYTE* p = bits + y * bitmap.Linelen() + 3 * x;
      for (int c = 0; c < 3; ++c) {
        const double want = double(rgb[c]) * 255.0;
        EXPECT_GE(p[2 - c], std::floor(want + 0.5 - 1e-9) - 0.0) << x << "," << y;
        EXPECT_LE(p[2 - c], std::floor(want + 0.5 + 1.0 / 256.0)) << x << "," << y;
      }
      coloured += p[0] != p[2];
    }
  EXPECT_GT(coloured, 0);  // the test tells blue from red somewhere

  COv3DibSection narrow(15, 12, 24), palette(16, 12, 8);
  std::memset(narrow.Bits(), 0x5A, size_t(narrow.Linelen()) * 12);
  EXPECT_EQ(view.DisplayInDibSection(&narrow, 0, 0), 0);
  EXPECT_EQ(static_cast<const BYTE*>(narrow.Bits())[0], 0x5A);
  EXPECT_EQ(view.DisplayInDibSection(&palette, 0, 0), 0);
  EXPECT_EQ(view.DisplayInDibSection(nullptr, 0, 0), 0);

  // A render method without radiosity's or the trace's luminance is no HDR image; the region
  // flag is the start's.
  view.SetMaterialIdBuffer(0);
  double region[2][2] = {{0.25, 0.25}, {0.75, 0.75}};
  doc->Data()->render_method = 2;
  ASSERT_GT(view.StartRaytracing(nullptr, nullptr, 1, region), 0);
  wait_for_trace(doc);
  EXPECT_FALSE(view.IsHighDynamicRangeImage());
  EXPECT_FALSE(view.HasMaterialIdChannel());
  EXPECT_TRUE(view.IsRenderWindowOnly());
}

// The drawing's settings come from the render document's defaults and from the storage of the
// view's own drawing, even while another drawing is current; the antialiasing sensitivity is fixed
// for qualities 3 to 5 only when the storage's automatic flag is off.
TEST_F(RenderView, SettingsComeFromTheViewsDrawingAndGoBackThere) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  register_storage();
  COV4DocumentStorage* s = storage(drawing);
  ASSERT_NE(s, nullptr);
  s->SetDaylightMode(2);
  s->SetBackground(0.25f);
  s->SetAutoAntiAliasSensitivity(FALSE);
  s->close();
  COV4View view(drawing, doc, u"Main");
  AcApDocument* other = open();  // now current
  ASSERT_NE(other, drawing);
  s = storage(other);
  ASSERT_NE(s, nullptr);
  s->SetDaylightMode(1);
  s->SetBackground(0.75f);
  s->close();

  doc->SetDefaultResolution(-1, 480);
  doc->SetDefaultBrightness(0.5f);
  doc->SetDefaultProjection(1);
  view.SetResolution(320, 200);
  struct Case {
    int quality;
    BOOL automatic;
    float sensitivity;
  } cases[] = {{2, FALSE, -1.0f}, {3, FALSE, 0.98f}, {3, TRUE, -1.0f}, {4, FALSE, 0.99f}, {5, FALSE, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality * 10 + c.automatic);
    s = storage(drawing);
    s->SetAutoAntiAliasSensitivity(c.automatic);
    s->close();
    doc->Data()->quality = c.quality;  // the quality is the document's
    EXPECT_EQ(view.GetCurrentRaytraceSettings(), 1);
    EXPECT_FLOAT_EQ(view.AntiAliasingSensitivity(), c.sensitivity);
  }
  EXPECT_EQ(view.DaylightMode(), 2);
  EXPECT_FLOAT_EQ(view.Background(), 0.25f);
  EXPECT_FLOAT_EQ(view.Brightness(), 0.5f);
  EXPECT_EQ(view.Projection(), 1);
  int w = 0, h = 0;
  view.Resolution(w, h);
  EXPECT_EQ(w, 320);  // a default of -1 leaves the resolution
  EXPECT_EQ(h, 200);

  // Back into the document's defaults and the view's drawing's storage.
  view.SetDaylightMode(1);
  view.SetBackground(0.5f);
  view.SetJitter(0.125f);
  EXPECT_EQ(view.SaveCurrentRaytraceSettings(), 1);
  EXPECT_FLOAT_EQ(doc->DefaultJitter(), 0.125f);
  doc->DefaultResolution(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  s = g_pOV4->GetDocumentStorageObject(drawing, FALSE);
  EXPECT_EQ(s->DaylightMode(), 1);
  EXPECT_FLOAT_EQ(s->GetBackground(), 0.5f);
  s->close();
  s = g_pOV4->GetDocumentStorageObject(other, FALSE);
  EXPECT_FLOAT_EQ(s->GetBackground(), 0.75f);  // the current drawing's stays
  s->close();

  g_pOV4->SetSpecialViewLoaded(TRUE);
  EXPECT_EQ(view.GetCurrentRaytraceSettings(), 0);
  g_pOV4->SetSpecialViewLoaded(FALSE);
}

// A camera that overrides the settings brings its own (zero-based quality and projection), its
// focal distance in metres; a walkabout camera or one without override keeps the drawing's.
TEST_F(RenderView, ACameraOverridingTheSettingsBringsItsOwn) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  register_storage();
  doc->SetScaleType(2);  // centimetres
  doc->SetScaleMultiplier(1.0);
  auto* camera = new ov4_OvCamera(AcGePoint3d(0, 0, 0), AcGePoint3d(30, 40, 0), 40, AcGeVector3d(0, 0, 1), u"C1", false);
  camera->setOverride(1);
  camera->setQuality(2);
  camera->setProjection(1);
  camera->setCx(200);
  camera->setCy(100);
  camera->setIsInterior(1);
  camera->setSoftShadows(1);
  camera->setCaustics(0);
  camera->setSaveMaterialChannel(1);
  camera->setSaveDistanceChannel(0);
  camera->setFStop(8.0);
  camera->setBlurryReflectionJitter(0.25);
  AcDbObjectId id;
  ASSERT_TRUE(AddEntityToDwg(camera, id));
  camera->close();

  COV4View view(drawing, doc, u"Main");
  view.SetDistanceBuffer(1);
  EXPECT_EQ(view.SetRaytraceSettingsFromCamera(id), 0);
  EXPECT_EQ(view.QualityLevel(), 3);
  EXPECT_EQ(view.Projection(), 2);
  EXPECT_DOUBLE_EQ(view.FocalDistance(), 50 * 0.01);
  int w = 0, h = 0;
  view.Resolution(w, h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(view.DaylightMode(), 2);
  EXPECT_TRUE(view.SoftShadows());
  EXPECT_FALSE(view.Caustics());
  EXPECT_EQ(view.MaterialIdBuffer(), 1);
  EXPECT_EQ(view.DistanceBuffer(), 0);
  EXPECT_FLOAT_EQ(view.FStop(), 8.0f);
  EXPECT_FLOAT_EQ(view.ReflectionJitter(), 0.25f);

  for (int walkabout : {0, 1}) {
    ov4_OvCamera* c = nullptr;
    ASSERT_EQ(acdbOpenObject(c, id, AcDb::kForWrite), Acad::eOk);
    c->setOverride(walkabout);  // a walkabout camera overriding, or a plain one not
    c->setIsCurrentWalkaboutCamera(walkabout);
    c->close();
    doc->Data()->quality = 5;
    EXPECT_EQ(view.SetRaytraceSettingsFromCamera(id), 1);
    EXPECT_EQ(view.QualityLevel(), 5);  // the document's
  }
  EXPECT_EQ(view.SetRaytraceSettingsFromCamera(AcDbObjectId()), 0);
}

// The resolution follows the CAD viewport: scaled by the stored scale, or at the stored height
// with the viewport's shape.
TEST_F(RenderView, TheViewportsResolutionIsScaledOrTakenAtTheStoredHeight) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  register_storage();
  int left = 0, bottom = 0, right = 0, top = 0;
  ASSERT_TRUE(acgsGetViewportInfo(2, left, bottom, right, top));
  const int vw = right - left, vh = top - bottom;
  ASSERT_GT(vw, 0);
  ASSERT_GT(vh, 0);
  EXPECT_FALSE(acgsGetViewportInfo(1, left, bottom, right, top));  // paper space is not shown

  COV4View view(drawing, doc, u"Main");
  COV4DocumentStorage* s = storage(drawing);
  s->SetAutoCADViewportScale(2);
  s->close();
  view.SetToCurrentModelSpaceView();
  int w = 0, h = 0;
  view.Resolution(w, h);
  EXPECT_EQ(w, 2 * vw);
  EXPECT_EQ(h, 2 * vh);

  s = storage(drawing);
  s->SetAutoCADViewportScale(0);
  s->SetViewportResolutionHeight(300);
  s->close();
  view.SetToCurrentModelSpaceView();
  view.Resolution(w, h);
  EXPECT_EQ(h, 300);
  EXPECT_EQ(w, int(300 * (double(vw) / vh)));
}

// A copy takes the other view's camera and settings; the target lies one direction ahead.
TEST_F(RenderView, ACopyTakesCameraAndSettingsOfTheOtherView) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  COV4View source(drawing, doc, u"Main"), copy(drawing, doc, u"Camera");
  const double eye[3] = {1, 2, 3}, dir[3] = {0, 1, 0};
  source.SetEyePoint(eye);
  source.SetViewDirection(dir);
  source.SetFOV(0.9);
  source.SetResolution(123, 45);
  source.SetQualityLevel(4);
  source.SetFocalDistance(7.5);
  source.SetRaytraceFlags(0x4410);
  source.SetBrightness(0.3f);
  source.SetMagnification(2);
  copy.CopyFromView(&source);
  double got[3], target[3];
  copy.EyePoint(got);
  EXPECT_EQ(std::vector<double>(got, got + 3), std::vector<double>(eye, eye + 3));
  copy.Target(target);
  EXPECT_EQ(std::vector<double>(target, target + 3), (std::vector<double>{1, 3, 3}));
  EXPECT_DOUBLE_EQ(copy.FOV(), 0.9);
  int w = 0, h = 0;
  copy.Resolution(w, h);
  EXPECT_EQ(w, 123);
  EXPECT_EQ(h, 45);
  EXPECT_EQ(copy.QualityLevel(), 4);
  EXPECT_DOUBLE_EQ(copy.FocalDistance(), 7.5);
  EXPECT_EQ(copy.RaytraceFlags(), 0x4410);
  EXPECT_FLOAT_EQ(copy.Brightness(), 0.3f);
  EXPECT_EQ(copy.Magnification(), source.Magnification());
  EXPECT_EQ(copy.Document(), doc);

  // The cone of vision: azimuth - 90 degrees and altitude in radians, the field and its height.
  double* cone = copy.ConeOfVision();
  ASSERT_NE(cone, nullptr);
  EXPECT_NEAR(cone[0], 0.0, 1e-12);  // looking along +y: azimuth 90
  EXPECT_NEAR(cone[1], 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(cone[2], 0.9);
  EXPECT_DOUBLE_EQ(cone[3], 0.9 * 45 / 123);
  const double down[3] = {0, 0, -5};
  copy.SetViewDirection(down);
  cone = copy.ConeOfVision();
  ASSERT_NE(cone, nullptr);
  EXPECT_NEAR(cone[1], -M_PI / 2, 1e-12);
}

// Reading an image file shows the status-bar meter labelled with its text, moves it and restores
// the bar; no user data is read whatever the caller passes.
TEST_F(RenderView, ReadingAnImageFileShowsTheMeter) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  COV4View view(drawing, doc, u"Main");
  render(view, 2);
  const std::u16string path = u"C:\\images\\box.ovi";
  std::filesystem::create_directories(ovw_host_path(u"C:\\images"));
  const char data[] = "user";
  ASSERT_GT(view.WriteLumFile(path.c_str(), 1, const_cast<char*>(data), 4), 0);

  COV4View reader(drawing, doc, u"Temp");
  ovacad_clear_records();
  void* privateData = nullptr;
  int size = -7;
  EXPECT_GT(reader.ReadLumFile(path.c_str(), 1, 0, &privateData, &size), 0);
  EXPECT_EQ(privateData, nullptr);
  EXPECT_EQ(size, -7);
  const auto& bar = ovacad_status_bar_record();
  ASSERT_GE(bar.size(), 3u);
  EXPECT_EQ(bar.front(), u"meter Reading image 0 100");
  EXPECT_EQ(bar[1].substr(0, 4), u"pos ");
  EXPECT_EQ(bar.back(), u"restore");
  EXPECT_EQ(reader.ReadLumFileCallback(3, 0.5), 1);  // no meter outside a reading
  EXPECT_EQ(ovacad_status_bar_record().back(), u"restore");
}

// The completion command reaches the host's command line unchanged; the completion program gets
// the last automatic save's path, in quotes, as its last argument (an empty one when there was
// none).
TEST_F(RenderView, CompletionRunsTheCommandAndTheProgram) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  static int ran = 0;
  ASSERT_EQ(acedRegCmds->addCommand(u"OVVIEWTEST", u"DONEMARK", u"DONEMARK", 0, AcRxFunctionPtr([] { ++ran; })),
            Acad::eOk);
  const std::u16string tool = u"C:\\Tools\\marker.exe";
  std::filesystem::create_directories(ovw_host_path(u"C:\\Tools"));
  // Put in place once a process: a case before may still be running it.
  std::filesystem::copy_file(MARKER_TOOL, ovw_host_path(u"C:\\Tools\\marker"),
                             std::filesystem::copy_options::skip_existing);
  const std::string fifo = ovw_host_path(u"C:\\Tools\\done.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CNKTRegistry r;
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IsCompletionAcadCommand", 1);
  r.WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"CompletionAcadCommand", u"_.DONEMARK ");
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IsCompletionDOSCommand", 1);
  r.WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"CompletionDOSCommand",
                (u"\"" + tool + u"\" C:\\Tools\\done.fifo before").c_str());
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IncludeFilenameForDOSCommand", 1);

  COV4View view(drawing, doc, u"Main");
  view.OnRaytraceComplete();
  std::ifstream in(fifo, std::ios::binary);  // opens when the program opens its end
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "before ");  // no automatic save: an empty last argument
  ovacad_run_pending_input();
  EXPECT_EQ(ran, 1);
  acedRegCmds->removeGroup(u"OVVIEWTEST");
}

// A drawing that carries a completion command and program of its own in its settings block (the
// codes of the user's settings, written there by another program) runs neither: the user's own
// program runs, and the command line says that the drawing's were passed over.
TEST_F(RenderView, ADrawingsOwnCompletionCommandAndProgramRunNothing) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  static int ran = 0;
  ASSERT_EQ(acedRegCmds->addCommand(u"OVVIEWTEST", u"DONEMARK", u"DONEMARK", 0, AcRxFunctionPtr([] { ++ran; })),
            Acad::eOk);
  std::filesystem::create_directories(ovw_host_path(u"C:\\Tools"));
  // Put in place once a process: a case before may still be running it.
  std::filesystem::copy_file(MARKER_TOOL, ovw_host_path(u"C:\\Tools\\marker"),
                             std::filesystem::copy_options::skip_existing);
  const std::string fifo = ovw_host_path(u"C:\\Tools\\mine.fifo"), theirs = ovw_host_path(u"C:\\Tools\\theirs.txt");
  std::filesystem::remove(theirs);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ads_name block;
  ASSERT_EQ(acdbTblObjName(u"BLOCK", u"OV3_INFO", block), RTNORM);
  resbuf* chain = acdbEntGetX(block, RegappRb());
  ASSERT_NE(chain, nullptr);
  ac_xd_set(1620, chain, acutBuildList(1070, short(1), RTNONE));
  ac_xd_set_string(1625, chain, u"_.DONEMARK ");
  ac_xd_set(1621, chain, acutBuildList(1070, short(1), RTNONE));
  ac_xd_set_string(1626, chain, u"C:\\Tools\\marker.exe C:\\Tools\\theirs.txt theirs");
  ASSERT_EQ(acdbEntMod(chain), RTNORM);
  acutRelRb(chain);
  CNKTRegistry r;
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IsCompletionAcadCommand", 0);
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IsCompletionDOSCommand", 1);
  r.WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"CompletionDOSCommand", u"C:\\Tools\\marker.exe C:\\Tools\\mine.fifo mine");
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IncludeFilenameForDOSCommand", 0);

  const size_t from = drawing->transcript().size();
  COV4View view(drawing, doc, u"Main");
  view.OnRaytraceComplete();
  {
    std::ifstream in(fifo, std::ios::binary);  // opens when the user's program opens its end
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "mine");
  }
  ovacad_run_pending_input();
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(std::filesystem::exists(theirs));
  EXPECT_NE(drawing->transcript().find(u"completion command and program this drawing carries are ignored", from),
            std::u16string::npos)
      << utf16_to_utf8(drawing->transcript().substr(from));
  acedRegCmds->removeGroup(u"OVVIEWTEST");
}

// The drawing's raytrace window as the image savers reach it: the bitmap the view was shown in.
struct ShownImage : IOV4RaytraceImageWindow {
  std::unique_ptr<COv3DibSection> dib;
  COv3DibSection* GetDIB() override { return dib.get(); }
  BOOL IsEmpty() override { return dib ? FALSE : TRUE; }
  void SetImageSaved() override {}
};
ShownImage* g_shown = nullptr;
IOV4RaytraceImageWindow* shown_image(AcApDocument*) { return g_shown; }

// The drawing's automatic name in the auto-save format beside the drawing, made unique with " (n)"
// before the dot; a drawing never saved saves into the user's documents; a mode without a format
// ends the name in a dot; a name that could leave its folder saves nothing. The completion program
// then gets the saved path as its last argument.
TEST_F(RenderView, AutomaticSavesTakeUniqueNamesBesideTheDrawing) {
  const std::u16string folder = u"C:\\renderings", personal = u"C:\\Users\\me\\Documents";
  std::filesystem::create_directories(ovw_host_path(folder));
  std::filesystem::create_directories(ovw_host_path(personal));
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                             u"Personal", personal.c_str());
  const std::string converter = ovw_host_path(std::u16string(ov4test::kRoot) + u"\\OV4IFConvert");
  std::filesystem::create_directories(std::filesystem::path(converter).parent_path());
  if (!std::filesystem::exists(std::filesystem::symlink_status(converter)))
    std::filesystem::create_symlink(std::string(OV3_INSTALL_TREE_DIR) + "/OV4IFConvert", converter);
  const std::string plan = ovw_host_path(folder + u"\\plan.dxf");
  std::filesystem::copy_file(scenetest::sample_drawing("box-on-floor.dxf"), plan);
  drawing = open(plan);
  start(new PlugInToolkit);
  register_storage();
  auto* doc = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->LoadModel(nullptr, nullptr, 0), 1);
  auto view = std::make_unique<COV4View>(drawing, doc, u"Main");
  render(*view, 2);
  ShownImage shown;
  shown.dib = std::make_unique<COv3DibSection>(16, 12, 24);
  ASSERT_EQ(view->DisplayInDibSection(shown.dib.get(), 0, 0), 1);
  g_shown = &shown;
  OV4SetRaytraceWindowSource(&shown_image);

  doc->SetAutosaveName(u"house");
  doc->SetAutosaveMode(0);
  EXPECT_FALSE(view->AutoSaveRendering(drawing, TRUE));  // no automatic saving
  doc->SetAutosaveMode(6);
  EXPECT_FALSE(view->AutoSaveRendering(nullptr, TRUE));
  EXPECT_FALSE(view->AutoSaveRendering(drawing, FALSE));  // the storage does not ask during rendering
  COV4DocumentStorage* s = storage(drawing);
  ASSERT_NE(s, nullptr);
  s->SetRS_SaveImageDuringRender(TRUE);
  s->close();
  const std::u16string names[] = {u"house.png", u"house (1).png", u"house (2).png"};
  for (const std::u16string& name : names) {
    SCOPED_TRACE(utf16_to_utf8(name));
    EXPECT_TRUE(view->AutoSaveRendering(drawing, name == names[0] ? FALSE : TRUE));
    EXPECT_EQ(std::u16string(view->GetLastAutosaveName().GetString()), folder + u"\\" + name);
    EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h %m", ovw_host_path(folder + u"\\" + name)}), "16 12 PNG");
  }

  // The completion program's last argument is the image just saved.
  std::filesystem::create_directories(ovw_host_path(u"C:\\Tools"));
  // Put in place once a process: a case before may still be running it.
  std::filesystem::copy_file(MARKER_TOOL, ovw_host_path(u"C:\\Tools\\marker"),
                             std::filesystem::copy_options::skip_existing);
  const std::string fifo = ovw_host_path(u"C:\\Tools\\saved.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CNKTRegistry r;
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IsCompletionAcadCommand", 0);
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IsCompletionDOSCommand", 1);
  r.WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"CompletionDOSCommand", u"C:\\Tools\\marker.exe C:\\Tools\\saved.fifo");
  r.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"IncludeFilenameForDOSCommand", 1);
  view->OnRaytraceComplete();
  {
    std::ifstream in(fifo, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, utf16_to_utf8(folder + u"\\house (2).png"));
  }

  // A mode without a format leaves a dot at the end.
  doc->SetAutosaveMode(9);
  view->AutoSaveRendering(drawing, TRUE);
  EXPECT_EQ(std::u16string(view->GetLastAutosaveName().GetString()), folder + u"\\house.");

  // A name that would leave its folder saves nothing, anywhere.
  doc->SetAutosaveMode(6);
  doc->SetAutosaveName(u"..\\x");
  const ULONGLONG before = ULONGLONG(std::distance(std::filesystem::directory_iterator(ovw_host_path(u"C:\\")),
                                                   std::filesystem::directory_iterator()));
  EXPECT_FALSE(view->AutoSaveRendering(drawing, TRUE));
  EXPECT_EQ(utf16_to_utf8(view->GetLastAutosaveName().GetString()), utf16_to_utf8(folder + u"\\house."));  // unchanged
  EXPECT_FALSE(std::filesystem::exists(ovw_host_path(u"C:\\x.png")));
  EXPECT_EQ(ULONGLONG(std::distance(std::filesystem::directory_iterator(ovw_host_path(u"C:\\")),
                                    std::filesystem::directory_iterator())),
            before);

  // A drawing never saved has no folder: the image goes into the user's documents.
  doc->SetAutosaveName(u"house");
  AcApDocument* fresh = open();
  auto* freshDoc = dynamic_cast<COV4Doc*>(toolkit->CurrentAcadDoc(nullptr));
  ASSERT_NE(freshDoc, nullptr);
  freshDoc->SetAutosaveName(u"house");
  freshDoc->SetAutosaveMode(6);
  COV4View freshView(fresh, freshDoc, u"Main");
  freshView.SetResolution(16, 12);
  freshDoc->Data()->render_method = 2;
  ASSERT_GT(freshView.StartRaytracing(nullptr, nullptr, 0, nullptr), 0);
  wait_for_trace(freshDoc);
  ASSERT_EQ(freshView.DisplayInDibSection(shown.dib.get(), 0, 0), 1);
  EXPECT_TRUE(freshView.AutoSaveRendering(fresh, TRUE));
  EXPECT_EQ(utf16_to_utf8(freshView.GetLastAutosaveName().GetString()), utf16_to_utf8(personal + u"\\house.png"));
  EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h %m", ovw_host_path(personal + u"\\house.png")}), "16 12 PNG");

  OV4SetRaytraceWindowSource(nullptr);
  g_shown = nullptr;
}

}  // namespace

// The lens of 35 mm film and the field of view convert both ways, a lens or field of 0 giving 0.
TEST_F(RenderView, LensLengthAndFieldOfViewConvert) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  COV4View view(drawing, doc, u"Temp");
  const struct {
    double lens, fov;
  } cases[] = {{30.0, 2.0 * std::atan(0.6)}, {18.0, M_PI / 2.0}, {0.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lens);
    view.SetLensLength(c.lens);
    EXPECT_NEAR(view.FOV(), c.fov, 1e-12);
    EXPECT_NEAR(view.LensLength(), c.lens, 1e-9);
  }
}

// The view takes a camera's eye, target, lens angle and roll; the walkabout camera and the current
// camera (the walkabout one while none is current) come from the drawing's storage. A special view,
// a null id or an object that is no camera changes nothing.
TEST_F(RenderView, TheViewTakesACamerasPlace) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  register_storage();
  auto make = [](AcGePoint3d eye, AcGePoint3d target, double angle, double roll) {
    auto* camera = new ov4_OvCamera(eye, target, angle, AcGeVector3d(0, 0, 1), u"C", false);
    camera->setRotation(roll);
    AcDbObjectId id;
    EXPECT_TRUE(AddEntityToDwg(camera, id));
    camera->close();
    return id;
  };
  const AcDbObjectId walk = make(AcGePoint3d(1, 2, 3), AcGePoint3d(31, 42, 3), 40, 10);
  const AcDbObjectId other = make(AcGePoint3d(-5, 0, 1), AcGePoint3d(0, 0, 1), 60, 0);
  COV4DocumentStorage* s = storage(drawing);
  ASSERT_NE(s, nullptr);
  s->SetWalkaboutCameraId(walk);
  s->close();
  COV4View view(drawing, doc, u"Main");
  auto expect_at = [&](const double eye[3], const double target[3], double angle, double roll) {
    double e[3], t[3];
    view.EyePoint(e);
    view.Target(t);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(e[i], eye[i], 1e-9);
      EXPECT_NEAR(t[i], target[i], 1e-9);
    }
    EXPECT_NEAR(view.FOV(), angle * M_PI / 180.0, 1e-9);
    EXPECT_NEAR(view.Rotation(), roll * M_PI / 180.0, 1e-9);
  };
  const double walkEye[3] = {1, 2, 3}, walkTarget[3] = {31, 42, 3}, otherEye[3] = {-5, 0, 1}, otherTarget[3] = {0, 0, 1};
  ASSERT_TRUE(view.SetFromCurrentCamera());  // no current camera: the walkabout one
  expect_at(walkEye, walkTarget, 40, 10);
  ASSERT_TRUE(view.SetFromCamera(other));
  expect_at(otherEye, otherTarget, 60, 0);
  ASSERT_TRUE(view.SetFromWalkaboutCamera());
  expect_at(walkEye, walkTarget, 40, 10);

  g_pOV4->SetSpecialViewLoaded(TRUE);
  EXPECT_FALSE(view.SetFromCamera(other));
  g_pOV4->SetSpecialViewLoaded(FALSE);
  EXPECT_FALSE(view.SetFromCamera(AcDbObjectId()));
  s = storage(drawing);
  ASSERT_NE(s, nullptr);
  const AcDbObjectId notACamera = s->objectId();
  s->close();
  EXPECT_FALSE(view.SetFromCamera(notACamera));
  expect_at(walkEye, walkTarget, 40, 10);
}

namespace {

// Eye and target of a view, and whether both moved by the same offset from where they were.
struct Camera {
  double eye[3], target[3];
  explicit Camera(COV4View& v) {
    v.EyePoint(eye);
    v.Target(target);
  }
};

void place(COV4View& view, const double eye[3], const double target[3]) {
  view.SetTarget(target);
  view.SetEyePoint(eye);
}

}  // namespace

// The walkabout window's steps: a pan of one step at 100 units moves both points by the chord of
// one degree; zooming below a 5 mm lens, dollying or walking in parallel projection and walking
// while looking straight down are refused; an orbit across the horizon turns the roll by pi.
TEST_F(RenderView, TheViewMovesInTheWalkaboutWindowsSteps) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  COV4View view(drawing, doc, u"Temp");
  view.SetProjection(2);
  const double eye[3] = {0, -100, 0}, origin[3] = {0, 0, 0};
  place(view, eye, origin);
  EXPECT_NEAR(view.PanStepLength(), 200 * std::sin(M_PI / 360), 1e-9);
  ASSERT_TRUE(view.PanLeftRight(1));
  const Camera panned(view);
  double moved = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(panned.eye[i] - eye[i], panned.target[i] - origin[i], 1e-12);
    moved += (panned.target[i] - origin[i]) * (panned.target[i] - origin[i]);
  }
  EXPECT_NEAR(std::sqrt(moved), 1.745, 1e-3);
  EXPECT_NEAR(panned.target[1], 0.0, 1e-12);  // sideways only

  view.SetLensLength(7);
  EXPECT_FALSE(view.Zoom(-3));
  EXPECT_NEAR(view.LensLength(), 7, 1e-9);
  view.SetLensLength(8);
  EXPECT_TRUE(view.Zoom(-3));
  EXPECT_NEAR(view.LensLength(), 5, 1e-9);

  place(view, eye, origin);
  view.SetProjection(1);
  EXPECT_FALSE(view.DollyInOut(0.5));
  EXPECT_FALSE(view.WalkForwardsBackwards(10));
  const Camera still(view);
  EXPECT_EQ(still.eye[1], -100);
  view.SetProjection(2);
  EXPECT_TRUE(view.DollyInOut(0.5));
  EXPECT_NEAR(Camera(view).eye[1], -50, 1e-9);
  EXPECT_TRUE(view.WalkForwardsBackwards(10));
  EXPECT_NEAR(Camera(view).eye[1], -40, 1e-9);
  EXPECT_NEAR(Camera(view).target[1], 10, 1e-9);
  const double above[3] = {0, 0, 100};
  place(view, above, origin);
  EXPECT_FALSE(view.WalkForwardsBackwards(10));

  place(view, eye, origin);
  view.SetRotation(0.0);
  const double roll = view.Rotation();
  ASSERT_TRUE(view.OrbitUnderOver(10));
  EXPECT_NEAR(view.Rotation(), roll, 1e-12);
  place(view, eye, origin);
  view.SetRotation(0.0);
  ASSERT_TRUE(view.OrbitUnderOver(100));
  EXPECT_NEAR(view.Rotation(), roll + M_PI, 1e-12);
}

// An eye coordinate the CAD program leaves unset takes a neighbour's and the view looks at the
// plane through the others.
TEST_F(RenderView, AnUnsetEyeCoordinateFromTheCadViewIsRepaired) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  auto saved = ov4::host_parts().get_current_view;
  ov4::host_parts().get_current_view = [](_OV3_RENDER_VIEW* v) {
    const double eye[3] = {10, 20, 1e16};
    for (int i = 0; i < 3; ++i) v->model_eye[i] = eye[i];
    v->back[0] = 0, v->back[1] = 0, v->back[2] = 1;
    v->projection = 1;  // parallel: the viewport's lens is not taken
    return 1;
  };
  COV4View view(drawing, doc, u"Temp");
  EXPECT_EQ(view.SetToCurrentAcadView(), 1);
  ov4::host_parts().get_current_view = saved;
  const Camera c(view);
  EXPECT_EQ(c.eye[0], 10);
  EXPECT_EQ(c.eye[1], 20);
  EXPECT_EQ(c.eye[2], 10);
  EXPECT_EQ(c.target[0], 10);
  EXPECT_EQ(c.target[1], 20);
  EXPECT_EQ(c.target[2], 0);
}

// A named view saved from one view is taken up by another with eye, target and lens; a view whose
// perspective is off sets parallel projection. The camera goes into a camera entity too.
TEST_F(RenderView, NamedViewsAndCamerasTakeTheViewsCamera) {
  COV4Doc* doc = box();
  ASSERT_NE(doc, nullptr);
  register_storage();
  COV4View view(drawing, doc, u"Main");
  const double eye[3] = {3, -40, 5}, target[3] = {1, 2, 1.5};
  place(view, eye, target);
  view.SetLensLength(28);
  view.SetRotation(0.2);
  ASSERT_TRUE(view.SaveToAcadNamedView(u"Entrance"));
  COV4View back(drawing, doc, u"Temp");
  back.SetProjection(2);
  ASSERT_TRUE(back.SetFromAcadView(u"Entrance"));
  const Camera c(back);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.eye[i], eye[i], 1e-9);
    EXPECT_NEAR(c.target[i], target[i], 1e-9);
  }
  EXPECT_NEAR(back.LensLength(), 28, 1e-9);
  EXPECT_NEAR(back.Rotation(), 0.2, 1e-9);
  EXPECT_EQ(back.Projection(), 2);
  AcDbViewTableRecord* record = GetAcadView(u"Entrance");
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->upgradeOpen(), Acad::eOk);
  record->setPerspectiveEnabled(false);
  record->close();
  ASSERT_TRUE(back.SetFromAcadView(u"Entrance"));
  EXPECT_EQ(back.Projection(), 1);
  EXPECT_EQ(back.GetNamedView(u""), 0);

  auto* camera = new ov4_OvCamera(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), 40, AcGeVector3d(0, 0, 1), u"C", false);
  AcDbObjectId id;
  ASSERT_TRUE(AddEntityToDwg(camera, id));
  camera->close();
  ASSERT_TRUE(view.SetCameraToCurrentView(id));
  ASSERT_TRUE(back.SetFromCamera(id));
  const Camera fromCamera(back);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(fromCamera.eye[i], eye[i], 1e-9);
    EXPECT_NEAR(fromCamera.target[i], target[i], 1e-9);
  }
  EXPECT_NEAR(back.FOV(), view.FOV(), 1e-9);
  g_pOV4->SetSpecialViewLoaded(TRUE);
  EXPECT_FALSE(view.SetCameraToCurrentView(id));
  g_pOV4->SetSpecialViewLoaded(FALSE);
}
