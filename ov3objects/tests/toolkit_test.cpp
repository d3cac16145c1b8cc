// The toolkit as a program that is not a CAD host uses it: Init from the installation tree, the
// host callbacks the core bound from this library, derived toolkits and documents answering the
// core, and the document's settings record.
#include "core/core_state.h"
#include "ov3/document.h"
#include "ov3/library_file.h"
#include "ov3/material.h"
#include "ov3/material_browser.h"
#include "ov3/material_library.h"
#include "ov3/search_paths.h"
#include "ov3/strings.h"
#include "ov3/sys_calls.h"
#include "ov3objects/document.h"
#include "ov3objects/scene.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/utility.h"

#include <gtest/gtest.h>
#include <win32/messagebox.h>
#include <win32/paths.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include "ov_test_files.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::u16string tree(const char16_t* sub) { return ovw_windows_path(OV3_INSTALL_TREE) + u"\\" + sub; }

// A program's toolkit started from the installation tree.
struct Started : ::testing::Test {
  COv3Toolkit* toolkit = nullptr;
  void start(COv3Toolkit* t) {
    toolkit = t;
    ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  }
  ~Started() override { delete toolkit; }
};

TEST_F(Started, CoreBindsTheTwentyFourExportsAndLeavesThreeUnbound) {
  COv3Toolkit* t = new COv3Toolkit();
  EXPECT_EQ(nullptr, t->CurrentDocument());
  start(t);
  ASSERT_NE(nullptr, toolkit->CurrentDocument());
  int bound = 0;
#define OV3_COUNT(result, name, params) bound += ov_host.name != nullptr;
  OV3_HOST_CALLBACK_LIST(OV3_COUNT)
#undef OV3_COUNT
  EXPECT_EQ(24, bound);
  EXPECT_EQ(nullptr, ov_host.host_draw_line);
  EXPECT_EQ(nullptr, ov_host.control_pickpoint_ht_lw);
  EXPECT_EQ(nullptr, ov_host.host_adjust_decal);
  // The bound slot is this library's export.
  EXPECT_EQ(&host_format_io, ov_host.host_format_io);
  EXPECT_EQ(toolkit->CurrentDocument()->Data(), ov_host.host_get_current_doc());
  // Folders reach the core with their backslash.
  EXPECT_EQ(tree(u"common\\support\\"), std::u16string(ov_support_dir));
  EXPECT_EQ(26, ov_host.host_get_button_height());
  WCHAR extension[8];
  EXPECT_EQ(1, ov_host.host_get_model_extension(extension));
  EXPECT_EQ(u"dwg", std::u16string(extension));
}

TEST_F(Started, FormatIoGoesThroughTheCurrentDocument) {
  start(new COv3Toolkit());
  double value = 2.5;
  WCHAR text[64];
  EXPECT_EQ(1, ov_host.host_format_io(0, &value, text, -1));
  EXPECT_EQ(u"2.500", std::u16string(text));
  EXPECT_EQ(1, ov_host.host_format_io(0, &value, text, 1));
  EXPECT_EQ(u"2.5", std::u16string(text));
  WCHAR input[] = u"12.25";
  EXPECT_EQ(1, ov_host.host_format_io(1, &value, input, -1));
  EXPECT_EQ(12.25, value);
}

struct FeetDoc : COv3Doc {
  int DisplayScalar(double value, WCHAR* out, int) override {
    u16snprintf(out, 64, u"%g ft", value);
    return 1;
  }
};

struct KnowingToolkit : COv3Toolkit {
  std::vector<std::u16string> library;
  int found = 1;
  int FindFile(const WCHAR* name, WCHAR* fullPath) override {
    if (std::u16string(name) != u"only-here.txt") return 0;
    u16cpy(fullPath, u"C:\\elsewhere\\only-here.txt");
    return 1;
  }
  int FindLibraryFiles(const WCHAR*, COv3FileList* list) override {
    for (auto& f : library) list->AddItem(f.c_str());
    return found;
  }
};

TEST_F(Started, DerivedClassesAnswerTheCore) {
  auto* t = new KnowingToolkit();
  start(t);
  FeetDoc doc;
  toolkit->SetCurrentDocument(&doc);
  double value = 3.0;
  WCHAR text[64];
  ov_host.host_format_io(0, &value, text, -1);
  EXPECT_EQ(u"3 ft", std::u16string(text));
  toolkit->SetCurrentDocument(nullptr);
  EXPECT_NE(&doc, toolkit->CurrentDocument());

  // ov_findfile finds what only the toolkit knows.
  WCHAR path[MAX_PATH] = {};
  EXPECT_NE(0, ov_findfile(nullptr, u"only-here.txt", path));
  EXPECT_EQ(u"C:\\elsewhere\\only-here.txt", std::u16string(path));
  EXPECT_EQ(0, ov_findfile(nullptr, u"nowhere-at-all.txt", path));
}

struct SearchLog {
  std::vector<std::u16string> folders, names;
  int stop_at = 2;
};
int per_file(const WCHAR* folder, const void* find, void* context) {
  auto* log = static_cast<SearchLog*>(context);
  log->folders.push_back(folder);
  log->names.push_back(static_cast<const WIN32_FIND_DATAW*>(find)->cFileName);
  return static_cast<int>(log->names.size()) == log->stop_at ? 0 : 1;
}

TEST_F(Started, LibrarySearchEndsWhenTheCallbackSaysSo) {
  auto* t = new KnowingToolkit();
  start(t);
  // Listed a, b, c; the list hands them back newest first.
  t->library = {u"C:\\libs\\a.lib", u"D:\\more\\b.lib", u"C:\\libs\\c.lib"};
  SearchLog log;
  EXPECT_EQ(0, ov_host.host_search_for_lib_files(u"C:\\libs\\", u"*.lib", per_file, &log));
  ASSERT_EQ(2u, log.names.size());
  EXPECT_EQ(u"c.lib", log.names[0]);
  EXPECT_EQ(u"C:\\libs\\", log.folders[0]);
  EXPECT_EQ(u"D:\\more\\", log.folders[1]);

  // All files taken: 1 lets the core search its own folders too, -1 from the toolkit gives -2.
  for (int found : {1, -1}) {
    t->found = found;
    SearchLog all;
    all.stop_at = 99;
    EXPECT_EQ(found == 1 ? 1 : -2, ov_host.host_search_for_lib_files(u"C:\\libs\\", u"*.lib", per_file, &all));
    EXPECT_EQ(3u, all.names.size());
  }
  // The base toolkit finds nothing: the core searches alone.
  t->found = 0;
  SearchLog none;
  EXPECT_EQ(0, ov_host.host_search_for_lib_files(u"C:\\", u"*.lib", per_file, &none));
  EXPECT_TRUE(none.names.empty());
}

TEST_F(Started, SettingsFollowTheCoresRules) {
  start(new COv3Toolkit());
  EXPECT_EQ(8, toolkit->SetMaxRaytraceThreads(12));
  EXPECT_EQ(3, toolkit->SetMaxRaytraceThreads(3));
  EXPECT_EQ(3, toolkit->SetMaxRaytraceThreads(0));
  EXPECT_EQ(8, toolkit->SetMaxRaytraceThreads(-1));
  toolkit->SetMaxPlantSize(-5);
  EXPECT_EQ(0, toolkit->MaxPlantSize());
  toolkit->SetGammaCorrectionForSimpleRaytracing(0.5);
  EXPECT_EQ(1.0, toolkit->GammaCorrectionForSimpleRaytracing());
  toolkit->SetLowMemoryThreshold(0.2);
  EXPECT_EQ(0.2, toolkit->LowMemoryThreshold());
  // A string file that cannot be read keeps the table in force.
  const WCHAR* before = ov_get_message(nullptr, 1);
  WCHAR missing[] = u"C:\\no\\such\\strings.uni";
  EXPECT_EQ(0, toolkit->LoadUnicodeFile(missing));
  EXPECT_EQ(before, ov_get_message(nullptr, 1));
  // Outside a document dialog there is no view direction.
  double out[4] = {7, 7, 7, 7};
  EXPECT_EQ(0, ov_host.control_get_viewdir_and_fov(out));
  EXPECT_EQ(7, out[0]);
}

TEST(Toolkit, DocumentListFallsBackToTheDefault) {
  COv3Toolkit toolkit;
  auto* a = new COv3Doc();
  auto* b = new COv3Doc();
  toolkit.SetCurrentDocument(b);
  EXPECT_EQ(b, toolkit.CurrentDocument());
  EXPECT_EQ(1, toolkit.RemoveDocument(a));
  EXPECT_EQ(0, toolkit.RemoveDocument(a));
  delete b;  // removes itself; the current document falls back (no default before Init)
  EXPECT_EQ(nullptr, toolkit.CurrentDocument());
  delete a;
}

TEST(Document, ScaleAndUnits) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  EXPECT_EQ(0, doc.SetScale(0));
  EXPECT_EQ(1.0, doc.Scale());
  EXPECT_EQ(1, doc.SetScale(2.0));
  const double p[3] = {1, 1, 1};
  double c[3], back[3];
  doc.ModelToOv(p, c);
  EXPECT_EQ(2.0, c[0]);
  EXPECT_EQ(2.0, c[2]);
  doc.OvToModel(c, back);
  EXPECT_EQ(1.0, back[1]);
  WCHAR text[64];
  doc.DisplayScalar(1.23456, text, -1);
  EXPECT_EQ(u"1.235", std::u16string(text));
  doc.DisplayScalar(1.23456, text, 0);
  EXPECT_EQ(u"1", std::u16string(text));
  // The base document cannot pick: it says so and no point counts as picked.
  double point[3] = {5, 5, 5};
  ovw::msgbox_clear();
  EXPECT_EQ(0, doc.GetPoint(u"Where?", point, 0));
  EXPECT_EQ(5.0, point[0]);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(u"Pick a Point", boxes[0].text);
  EXPECT_EQ(u"Not Implemented", boxes[0].caption);
}

struct CountedLight : COv3Light {
  int* alive;
  CountedLight(COv3Doc* doc, int* a, int d) : COv3Light(doc, d), alive(a) { ++*alive; }
  ~CountedLight() override { --*alive; }
};

TEST(Document, LightsAppendAndOnlyAutoDeletingOnesGo) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  int alive = 0;
  auto* first = new CountedLight(&doc, &alive, 1);
  auto* kept = new CountedLight(&doc, &alive, 0);
  auto* third = new CountedLight(&doc, &alive, 1);
  EXPECT_EQ(1, doc.AddLight(first, 1));
  EXPECT_EQ(first, doc.LightList());
  doc.AddLight(kept, 1);
  doc.AddLight(third, 1);
  EXPECT_EQ(third, first->Next()->Next());
  // A rendering document refuses.
  doc.Data()->raytrace_thread = -1;
  EXPECT_EQ(0, doc.RemoveAllLights());
  EXPECT_EQ(0, doc.SetScale(3.0));
  doc.Data()->raytrace_thread = 0;
  EXPECT_EQ(1, doc.RemoveAllLights());
  EXPECT_EQ(1, alive);
  EXPECT_EQ(nullptr, doc.LightList());
  EXPECT_EQ(nullptr, kept->Next());
  delete kept;
}

// "Version" TAB "1.0", Scale, Sun:Flags and STOP: four NUL-ended lines.
TEST(Document, WritesFourLinesAndReadsThemBack) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  doc.SetScale(0.0254);
  doc.Data()->sunsky->flags = 3;
  COv3WriteBuffer buffer;
  const int bytes = doc.Write(&buffer);
  const std::u16string expected = std::u16string(u"Version\t1.0\n") + u'\0' + u"Scale\t0.0254\n" + u'\0' +
                                  u"Sun:Flags\t3\n" + u'\0' + u"STOP\t\n" + u'\0';
  ASSERT_EQ(static_cast<int>(expected.size() * 2), bytes);
  EXPECT_EQ(bytes, buffer.Offset());
  EXPECT_EQ(expected, std::u16string(static_cast<const char16_t*>(buffer.Buffer()), expected.size()));

  COv3Doc other;
  EXPECT_EQ(1, other.Read(buffer.Buffer(), bytes));
  EXPECT_DOUBLE_EQ(0.0254, other.Scale());
  EXPECT_DOUBLE_EQ(1.0 / 0.0254, other.Data()->inverse_scale);
  EXPECT_EQ(3, other.Data()->sunsky->flags);
  // Without the scale line the record is refused.
  const std::u16string partial = std::u16string(u"Sun:Flags\t3\n") + u'\0' + u"STOP\t\n" + u'\0';
  EXPECT_EQ(0, other.Read(partial.data(), static_cast<int>(partial.size() * 2)));
}

// The installed picker edits display values; the request the core's sheet passes holds linear ones.
struct HalfPicker : COv3ColorPicker {
  float seen[3] = {};
  int PickColor(HWND, float rgb[3]) override {
    for (int i = 0; i < 3; ++i) {
      seen[i] = rgb[i];
      rgb[i] = 0.5f;
    }
    return 1;
  }
};

TEST(Toolkit, InstalledPickerAnswersTheColourSheet) {
  COv3Toolkit toolkit;
  float rgb[3] = {0.25f, 0.25f, 0.25f};
  EXPECT_EQ(0, toolkit.UIColorPicker(nullptr, rgb));  // the core's own sheet, cancelled
  EXPECT_EQ(0.25f, rgb[0]);
  HalfPicker picker;
  toolkit.InstallColorPicker(&picker);
  EXPECT_EQ(1, toolkit.UIColorPicker(nullptr, rgb));
  EXPECT_NEAR(std::pow(0.25, 1 / 2.2), picker.seen[0], 1e-5);
  EXPECT_NEAR(std::pow(0.5, 2.2), rgb[1], 1e-5);
  toolkit.InstallColorPicker(nullptr);
  EXPECT_EQ(0, toolkit.UIColorPicker(nullptr, rgb));
}

TEST_F(Started, DialogsRecordTheirDocumentAndRefuseWhileRendering) {
  start(new COv3Toolkit());
  COv3Doc other;
  HWND parent = CreateWindowExW(0, u"STATIC", u"host", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  other.UIEnvironmentHaze(parent);
  EXPECT_EQ(&other, toolkit->CurrentDocument());
  EXPECT_EQ(parent, ov_host.host_hwnd());
  EXPECT_EQ(other.Data(), ov_host.host_get_current_doc());
  toolkit->SetCurrentDocument(nullptr);
  other.Data()->radiosity_thread = 1;
  EXPECT_EQ(1, toolkit->IsCalculatingRadiosity());
  EXPECT_EQ(0, other.UISunSettings(parent));
  EXPECT_NE(&other, toolkit->CurrentDocument());
  other.Data()->radiosity_thread = 0;
  DestroyWindow(parent);
}

struct BrowsingDoc : COv3Doc {
  int asked = 0;
  int UIMaterialLibrary(HWND parent, WCHAR* name, WCHAR* library) override {
    ++asked;
    return COv3Doc::UIMaterialLibrary(parent, name, library);
  }
};

// The core's dialogs ask through the browser the toolkit installed: the current document's own,
// which opens the core's browser and answers the chosen record.
TEST_F(Started, AMaterialAskedForByTheCoreIsChosenInTheDocumentsBrowser) {
  start(new COv3Toolkit());
  std::filesystem::create_directories(ov_test::host("TkMaterials"));
  const WCHAR* path = u"C:\\TkMaterials\\USER.mlib";
  HANDLE file = ov_matfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  _OV3_MATERIAL* m = ov_new_default_material();
  ASSERT_NE(0u, ov_matfile_add_record(file, u"Metals\\Brass", m));
  free_material(m);
  CloseHandle(file);
  std::u16string support = ov_support_dir;
  u16cpy(ov_support_dir, u"C:\\TkMaterials\\");
  BrowsingDoc doc;
  toolkit->SetCurrentDocument(&doc);
  ovw::script_look([](HWND browser) {
    WCHAR path_text[256] = {};
    GetDlgItemTextW(browser, 1241, path_text, 256);
    EXPECT_EQ(u"USER\\Metals\\Brass", std::u16string(path_text));
  });
  ovw::script_click(IDOK);
  WCHAR name[512] = u"Metals\\Brass", library[260] = u"user";
  EXPECT_EQ(2, ov_browse_material(nullptr, name, library));
  EXPECT_EQ(0u, ovw::script_pending());
  EXPECT_EQ(1, doc.asked);
  EXPECT_EQ(u"Metals\\Brass", std::u16string(name));
  EXPECT_EQ(u"USER", std::u16string(library));
  toolkit->SetCurrentDocument(nullptr);
  u16cpy(ov_support_dir, support.c_str());
}

int g_rad_calls = 0;
int rad_callback(_OV3_RAD_CB_INFO*) {
  ++g_rad_calls;
  return 7;
}

TEST_F(Started, ProgressAnswersFromTheDocumentUnlessAStopWasAsked) {
  start(new COv3Toolkit());
  COv3Doc* doc = toolkit->CurrentDocument();
  doc->SetRadiosityCallback(rad_callback, nullptr);
  EXPECT_EQ(7, ov_host.host_progress(2, doc->Data(), nullptr, 1, 0.5f, 0));
  ov3_request_stop(1);
  EXPECT_EQ(0, ov_host.host_progress(2, doc->Data(), nullptr, 1, 0.5f, 0));
  EXPECT_EQ(7, ov_host.host_progress(2, doc->Data(), nullptr, 1, 0.5f, 0));
  EXPECT_EQ(2, g_rad_calls);
  // A ray trace without a linked view, and an idle document.
  EXPECT_EQ(-1, ov_host.host_progress(1, doc->Data(), nullptr, 1, 0.5f, 0));
  EXPECT_EQ(0, ov_host.host_progress(0, doc->Data(), nullptr, 1, 0.5f, 0));
}

TEST(Toolkit, NarrowInitReachesTheWideOverride) {
  struct Recording : COv3Toolkit {
    std::u16string support;
    int Init(const WCHAR* s, const WCHAR*, const WCHAR*) override {
      support = s;
      return 0;
    }
    using COv3Toolkit::Init;
  } toolkit;
  EXPECT_EQ(0, toolkit.Init("C:\\support", nullptr, nullptr));
  EXPECT_EQ(u"C:\\support", toolkit.support);
  EXPECT_EQ(nullptr, toolkit.CurrentDocument());
}

// The core's help requests reach the toolkit's Help through its slot, so a host's override answers.
TEST(Toolkit, HelpRequestsReachTheOverride) {
  struct Helping : COv3Toolkit {
    int asked = 0;
    int Help(int topic) override {
      asked = topic;
      return 5;
    }
  } toolkit;
  EXPECT_EQ(5, ov_help(1234));
  EXPECT_EQ(1234, toolkit.asked);
}

// The core is shut down only by a toolkit that started it.
TEST(Toolkit, DestructionEndsTheCoreOnlyAfterAStart) {
  ov_terminated = 0;  // as in a fresh process, also when the program runs every test in one
  delete new COv3Toolkit();
  EXPECT_EQ(0, ov_terminated);
  auto* toolkit = new COv3Toolkit();
  ASSERT_EQ(1, toolkit->Init(tree(u"common\\support").c_str(), tree(u"common\\bin").c_str(), nullptr));
  EXPECT_NE(nullptr, toolkit->Palette());
  EXPECT_EQ(0, ov_terminated);
  delete toolkit;
  EXPECT_EQ(1, ov_terminated);
}

}  // namespace
