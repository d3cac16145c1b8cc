// The commands that move rendering results in and out of a drawing with the plug-in started: VRML
// of both versions judged by the VRML converter, a radiosity solution saved and loaded back, a
// missing solution file, the temporary images made without overwriting, and the image editor
// started with paths that hold blanks.
#include <browser2/OV4CommandHelpers.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4RenderPreviewWindow.h>
#include <ov3objects/utility.h>
#include <ov3/memory.h>
#include <ov4acad/lifecycle.h>
#include "core/core_state.h"
#include <ov4acad/panorama.h>
#include <ov4acad/panorama_entity.h>
#include <ov4acobjects/panorama.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>
#include <nkt/registry.h>
#include <win32/paths.h>

#include "command_test_support.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ResultCommands : public ov4cmd::CommandDrawing {
 protected:
  void SetUp() override {
    CommandDrawing::SetUp();
    if (HasFatalFailure()) return;
    add_strings({{90044, u"ov4_writevrmlfile"}, {90048, u"ov4_saveradiosity"}, {90049, u"ov4_loadradiosity"},
                 {50870, u"VRML file"}, {50871, u"VRML version"}, {50872, u"One"}, {50873, u"Two"},
                 {35013, u"VRML 2.0"}, {35014, u"VRML 1.0"}, {35015, u"Radiosity Solution"},
                 {50795, u"Radiosity solution to load"}, {50797, u"Radiosity solution to write"},
                 {50796, u"The radiosity solution %s does not exist.\n"}, {90045, u"ov4_savewalkaboutimage"},
                 {90018, u"ov4_switchtowalkabout"}, {50791, u"Image file"}, {50790, u"The image could not be written."}});
    add_command(90044, ov4_ov4_WriteVRMLFile);
    add_command(90048, ov4_ov4_SaveRadiosityModel);
    add_command(90049, ov4_ov4_LoadRadiosityModel);
    add_command(90045, ov4_ov4_WriteWalkaboutImage);
    add_command(90018, ov4_switchtowalkabout);
    use_folder("results");
  }
};

// The first command-line option writes VRML 1.0, the dialog's first filter VRML 2.0 (the model
// loaded first when it must be); the converter reads both.
TEST_F(ResultCommands, VrmlVersionsByOptionAndFilter) {
  run(u"-ov4_writevrmlfile\n" + path("one.wrl") + u"\nOne\n");
  EXPECT_EQ(first_line(dir / "one.wrl").rfind("#VRML V1.0", 0), 0u) << first_line(dir / "one.wrl");
  ovw::script_file_answer(path("two.wrl"), 1);
  run(u"ov4_writevrmlfile\n");
  EXPECT_EQ(first_line(dir / "two.wrl").rfind("#VRML V2.0", 0), 0u) << first_line(dir / "two.wrl");
  for (const char* file : {"one.wrl", "two.wrl"}) {
    std::istringstream errors(ov_test_vrml_reader_errors((dir / file).string()));
    for (std::string line; std::getline(errors, line);) EXPECT_EQ(line.rfind("tovrmlx3d: Warning: ", 0), 0u) << file << line;
  }
}

// A saved solution loads back as the loaded model with the radiosity method; a file that is not
// there is said with its path and changes nothing.
TEST_F(ResultCommands, RadiositySolutionsSaveAndLoad) {
  ASSERT_EQ(rdoc->LoadModel(nullptr, nullptr, 0), 1);
  run(u"-ov4_saveradiosity\n" + path("hall.rad") + u"\n");
  ASSERT_TRUE(fs::is_regular_file(dir / "hall.rad"));

  rdoc->SetRenderMethod(0);
  view->m_modelLoaded = 0;
  const std::u16string missing = path("missing.rad");
  const std::string printed = run(u"-ov4_loadradiosity\n" + missing + u"\n");
  EXPECT_NE(printed.find("The radiosity solution " + utf16_to_utf8(missing) + " does not exist.\n"), std::string::npos)
      << printed;
  EXPECT_EQ(rdoc->RenderMethod(), 0);
  EXPECT_EQ(events.settings, 0);

  run(u"-ov4_loadradiosity\n" + path("hall.rad") + u"\n");
  EXPECT_EQ(rdoc->RenderMethod(), 1);
  EXPECT_EQ(view->m_modelLoaded, 1);
  EXPECT_EQ(view->m_renderMethodAtLoad, 1);
  EXPECT_GE(events.settings, 1);
}

// The temporary image never takes the name of a file that is there already; the file it names
// is made at once, empty.
TEST_F(ResultCommands, TemporaryImagesNeverOverwrite) {
  WCHAR folder[260] = {};
  ASSERT_GT(GetTempPathW(260, folder), 0u);
  std::u16string base = folder;
  while (!base.empty() && base.back() == u'\\') base.pop_back();
  // The name the command would take first, for this second and the next.
  std::vector<std::u16string> taken;
  for (time_t t : {time(nullptr), time(nullptr) + 1}) {
    srand(unsigned(t));
    rand();
    CString name;
    name.Format(u"%s\\ov4tmp_%d.ovi", base.c_str(), rand());
    taken.emplace_back(LPCWSTR(name));
    std::ofstream(ovw_host_path(taken.back())) << "someone else's";
  }
  CString made;
  ASSERT_TRUE(OV4MakeTemporaryImageName(u".ovi", made));
  for (const std::u16string& t : taken) {
    EXPECT_NE(std::u16string(LPCWSTR(made)), t);
    EXPECT_EQ(contents(ovw_host_path(t)), "someone else's");
  }
  EXPECT_TRUE(fs::is_regular_file(ovw_host_path(std::u16string(LPCWSTR(made)))));
  EXPECT_EQ(fs::file_size(ovw_host_path(std::u16string(LPCWSTR(made)))), 0u);
}

// The editor is started with exactly two arguments, its own path and the image's path whole, when
// both paths hold blanks.
TEST_F(ResultCommands, TheEditorGetsTheImageAsOneArgument) {
  const std::u16string editor = u"C:\\Program Files\\Orvista\\System\\ov4_editor.exe";
  const std::string record = (dir / "arguments.txt").string();
  for (const char* name : {"ov4_editor.exe", "ov4_editor"}) {
    const fs::path program = fs::path(ovw_host_path(editor)).parent_path() / name;
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\necho $# > '" << record << "'\nfor a in \"$@\"; do echo \"$a\" >> '" << record
                           << "'; done\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  const std::u16string image = u"C:\\Documents and Settings\\Tester\\Local Settings\\Temp\\ov4tmp_7.ovi";
  ASSERT_TRUE(OV4StartImageEditor(editor.c_str(), image.c_str()));
  // The program runs on its own: its record is awaited on the real clock.
  for (int i = 0; i < 1000 && contents(record).find(".ovi\n") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string said = contents(record);
  EXPECT_EQ(said.substr(0, said.find('\n')), "1") << said;  // the arguments after the program's own
  EXPECT_NE(said.find("\n" + utf16_to_utf8(image) + "\n"), std::string::npos) << said;
}

// The walkabout window's picture is written in the format of the file's extension, at the size
// the window hands it out; a format only the image-support library writes is refused without a
// file while that library is missing.
TEST_F(ResultCommands, WalkaboutImagesAreWrittenByTheirExtension) {
  for (const WCHAR* name : {u"Walkabout", u"Raytrace"}) {
    AcDbObjectId layout, block;
    ASSERT_EQ(COV4::LayoutManager()->createLayout(name, layout, block), Acad::eOk);
  }
  ASSERT_EQ(rdoc->LoadModel(nullptr, nullptr, 0), 1);
  COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(drawing);
  ASSERT_NE(control, nullptr);
  auto* window = dynamic_cast<COV4RenderPreviewWindow*>(control->GetRenderPreviewView(FALSE));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->EnsureCreated());
  for (HWND w = window->m_hWnd; w; w = GetParent(w)) ShowWindow(w, SW_SHOW);
  for (const char* name : {"walk.bmp", "walk.tga"}) {
    const std::string printed = run(u"-ov4_savewalkaboutimage\n" + path(name) + u"\n");
    EXPECT_EQ(printed.find(text(50790)), std::string::npos) << printed;
    std::unique_ptr<COv3DibSection> picture(window->GetWalkaboutImage());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(ov_test_exec({"identify", "-format", "%w %h", (dir / name).string()}),
              std::to_string(picture->Width()) + " " + std::to_string(picture->Height()))
        << name;
  }
  const std::string printed = run(u"-ov4_savewalkaboutimage\n" + path("walk.jp2") + u"\n");
  EXPECT_NE(printed.find("\n" + text(50790) + "\n"), std::string::npos) << printed;
  EXPECT_FALSE(fs::exists(dir / "walk.jp2"));

  // The dialog's folder and file type are kept for the next time.
  fs::create_directories(ovw_host_path(u"C:\\Images"));
  ovw::script_file_answer(u"C:\\Images\\dialog.tga", 5);
  run(u"ov4_savewalkaboutimage\n");
  EXPECT_TRUE(fs::exists(ovw_host_path(u"C:\\Images\\dialog.tga")));
  CNKTRegistry registry;
  CNKTString folder;
  DWORD type = 0;
  ASSERT_TRUE(registry.ReadString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastImagePath", folder));
  EXPECT_EQ(std::u16string(folder.Wide()), u"C:\\Images");
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"LastWalkaboutImageTypeIndex", type));
  EXPECT_EQ(type, 5u);
}

// Stops the rendering of the second vista as soon as it has started.
struct StopSecond : IOV4EventSink {
  int started = 0;
  void OnRenderingStarted(AcApDocument*) override {
    if (++started == 2) ov4_OV4_STOP();
  }
};

// The three vistas of a panorama named on the command line (in any letter case) are rendered as
// three frames; a rendering stopped during the second vista ends the walk with one frame written,
// and the drawing's view is as it was before. Names that match nothing are said.
TEST_F(ResultCommands, PanoramaVistasAreRenderedAsFrames) {
  add_strings({{90043, u"ov4_pn"}, {70880, u"Panorama name"}, {70881, u"The drawing has no panoramas."},
               {70882, u"No panorama has that name."}});
  add_command(90043, ov4_ov4_PanoramaNetwork);
  // The panorama entity's class and the core's way to the drawing being rendered, as the render
  // host's start installs them.
  ov_init_panorama_object();
  acrxBuildClassHierarchy();
  ov_host.host_get_current_doc = host_get_current_doc;
  EXPECT_NE(run(u"-ov4_pn\n").find("\n" + text(70881) + "\n"), std::string::npos);

  const std::string out = ovw_host_path(u"C:\\pans");
  fs::create_directories(out);
  COv4AcPanorama pan(rdoc);
  pan.SetName(u"hall");
  ac_pan* r = pan.Data();
  r->kind = 1;
  const std::u16string target = u"C:\\pans\\hall.ivr";
  std::copy(target.begin(), target.end(), r->output_path);
  ac_init_panorama_settings(&r->settings);
  r->settings.width = 32, r->settings.height = 16, r->settings.quality = 1;
  r->settings.first_bounces = r->settings.second_bounces = 1;
  int n = 0;
  for (const std::u16string name : {u"entry", u"stairs", u"porch"}) {
    auto* v = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
    std::copy(name.begin(), name.end(), v->name);
    v->position[0] = 2.0 * n++, v->position[1] = -3, v->position[2] = 1.5;
    v->hfov = 1.5, v->vfov = 1.0;
    ac_pan_node** at = &r->nodes;
    while (*at) at = &(*at)->next;
    *at = v;
    ++r->node_count;
  }
  AcDbObjectId id;
  ASSERT_EQ(pan.Store(&id), 1);
  EXPECT_NE(run(u"-ov4_pn\nyard\n").find("\n" + text(70882) + "\n"), std::string::npos);

  double before[3], after[3];
  view->EyePoint(before);
  const std::string said = run(u"-ov4_pn\nHALL\n");
  auto frames = [&] {
    int count = 0;
    for (const auto& e : fs::directory_iterator(out)) count += e.path().extension() == ".jpg";
    return count;
  };
  EXPECT_EQ(frames(), 3) << said;
  view->EyePoint(after);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << i;

  for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
  StopSecond stop;
  stop.RegisterEventSink(drawing);
  run(u"-ov4_pn\nhall\n");
  stop.UnregisterEventSink();
  EXPECT_EQ(stop.started, 2);
  EXPECT_EQ(frames(), 1);
  view->EyePoint(after);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << i;
  ov_host.host_get_current_doc = nullptr;
}

}  // namespace
