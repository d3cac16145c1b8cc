// The product's page in the host's options dialog, driven as a person would through the scriptable
// user: what it creates and writes on OK and Cancel, the path browser, the worker switch, the
// language files a new language installs, the tab hook, and the settings dialogs it opens. The
// registry is read back after each run.
#include <browser2/OV4OptionsDLG.h>
#include <browser2/OV4OptionsDialogs.h>

#include "dialog_test_support.h"
#include "plugin_scene_fixture.h"

#include <aced.h>
#include <aduitab.h>
#include <nkt/registry.h>
#include <win32/clock.h>
#include <win32/commctrl.h>
#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const WCHAR* const S = OV4_OPTIONS_SETTINGS_KEY;
const WCHAR* const SC = OV4_OPTIONS_CAMERAS_KEY;
const WCHAR* const LP = OV4_OPTIONS_LIBRARY_PATHS_KEY;
const WCHAR* const LS = OV4_OPTIONS_LIBRARY_SETTINGS_KEY;
const WCHAR* const W = OV4_OPTIONS_WORKER_KEY;
const WCHAR* const V = OV4_OPTIONS_VERSION_KEY;
constexpr int kTab = 0x3020;

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},
    {24, u"Orvista:"},
    {40, u"The folder %S does not exist. Create it?"},
    {41, u"The folder %S could not be created."},
    {789, u"Please enter an output folder."},
    {1570, u"Metres"}, {1571, u"Millimetres"}, {1572, u"Centimetres"}, {1573, u"Inches"}, {1574, u"Feet"},
    {3000, u"Lowest"}, {3001, u"Low"}, {3002, u"Medium"}, {3003, u"High"}, {3004, u"Higher"}, {3005, u"Highest"},
    {3020, u"Icons"}, {3021, u"Small icons"}, {3022, u"List"}, {3023, u"Details"}, {3024, u"Thumbnails"},
    {3030, u"Library paths"}, {3031, u"Search paths"},
    {3205, u"This computer no longer accepts network renderings once the render node program is closed."},
    {3206, u"Network rendering"},
    {3700, u"The new language takes effect when the program is started again."},
    {3800, u"New (Ins)"}, {3801, u"Delete (Del)"}, {3802, u"Move up (Alt-Up)"},
    {3803, u"A translation of the move-down button's tooltip that is far longer than the bar's buffer holds, "
           u"so that it has to be cut"},
    {35019, u"Sound files"},
};

std::u16string read_string(HKEY root, const WCHAR* key, const WCHAR* name, bool* present = nullptr) {
  CNKTString value;
  const bool there = CNKTRegistry().ReadString(root, key, name, value);
  if (present) *present = there;
  return there ? std::u16string(value.Wide()) : std::u16string();
}

DWORD read_dword(const WCHAR* key, const WCHAR* name, bool* present = nullptr) {
  DWORD value = 0xDEADBEEF;
  const bool there = CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, key, name, value);
  if (present) *present = there;
  return value;
}

std::string file_text(const std::u16string& windowsPath) {
  std::ifstream in(ov4test::host(windowsPath), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return in ? s.str() : std::string("<missing>");
}

class OptionsPage : public PlugInScene {
 protected:
  OptionsPage() : PlugInScene(kStrings) {}
  void SetUp() override {
    PlugInScene::SetUp();
    if (HasFatalFailure()) return;
    g_pOV4->SetLoadWithoutUI(FALSE);
  }
  void TearDown() override {
    if (COV4OptionsDLG::m_hSwitchHook) UnhookWindowsHookEx(COV4OptionsDLG::m_hSwitchHook);
    COV4OptionsDLG::m_hSwitchHook = nullptr;
    PlugInScene::TearDown();
  }
  // The host's options dialog with the product's page; the script brings the page to the front.
  static INT_PTR run(COV4OptionsDLG& page) {
    CAdUiTabExtensionManager manager(u"OptionsDialog");
    manager.AddTab(g_pOV4->LocalizedResources(), COV4OptionsDLG::IDD, u"Orvista", &page);
    return AdUiRunTabDialog(&manager);
  }
  static void front() { ovw::script_choose(kTab, u"Orvista"); }
};

}  // namespace

// A first opening creates every value the page reads with its default, even when cancelled; the
// path list switched in between is written at once with a ';' after each folder, and Cancel puts
// the lists back as they were (a list absent before now stored empty). The search depth the page
// never found stays absent.
TEST_F(OptionsPage, CancelKeepsTheCreatedDefaultsAndPutsThePathsBack) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_CURRENT_USER, LP, u"LIBRARY", u"C:\\Lib");
  reg.WriteString(HKEY_CURRENT_USER, LP, u"UserLibraries", u"C:\\Mine");
  reg.DeleteValue(HKEY_CURRENT_USER, S, u"MaxSelectedForProps");  // the application's start made it already
  COV4OptionsDLG page;
  int dirtyAtOpening = -1, texts = 0;
  std::u16string atSwitch;
  front();
  ovw::script_look([&](HWND d) {
    texts = check_dialog_look(d, png("options_page"));
    dirtyAtOpening = page.IsDirty();
    SendDlgItemMessageW(page.m_hWnd, 8122, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"D:\\More"));
  });
  ovw::script_choose(8103, u"Search paths");
  ovw::script_look([&](HWND) { atSwitch = read_string(HKEY_CURRENT_USER, LP, u"LIBRARY"); });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(page), IDCANCEL);
  EXPECT_GE(texts, 30);
  EXPECT_EQ(dirtyAtOpening, 0);
  EXPECT_EQ(atSwitch, u"C:\\Lib;D:\\More;");
  bool present = false;
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LP, u"LIBRARY"), u"C:\\Lib");
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LP, u"SEARCH", &present), u"");
  EXPECT_TRUE(present);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LP, u"UserLibraries"), u"C:\\Mine");
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LP, u"InternalLibraries", &present), u"");
  EXPECT_TRUE(present);
  read_dword(LS, u"MaxRecursiveSearchDepth", &present);
  EXPECT_FALSE(present);

  const struct {
    const WCHAR* key;
    const WCHAR* name;
    DWORD value;
  } created[] = {
      {S, u"MaxSelectedForProps", 300}, {S, u"DefaultUnitsType", 0}, {S, u"PaperUnits", 0},
      {S, u"ViewModeOthers", 5}, {S, u"ViewModeFolders", 5}, {S, u"ViewModeLibraries", 5},
      {S, u"WalkaboutCameraVisibleInNewDoc", 1}, {S, u"RaytraceUpdate", 0}, {S, u"RadiosityUpdate", 0},
      {S, u"AutoCloseDockersForRendering", 0}, {S, u"SwitchLayoutsOnTabChange", 1}, {S, u"IsCompletionAcadCommand", 0},
      {S, u"IsCompletionDOSCommand", 0}, {S, u"ZipUpRPCs", 0}, {S, u"SaveContentWithDwg", 1},
      {S, u"UseRenderFinishedSound", 0}, {S, u"UseDroppingSounds", 0}, {W, u"NetworkSlave", 0},
      {LS, u"PlantPreviewBackground", 0x00FFFFE0}, {SC, u"AlwaysExpandCameras", 0},
  };
  for (const auto& c : created) EXPECT_EQ(read_dword(c.key, c.name), c.value) << utf16_to_utf8(c.name);
}

// OK keeps a stored unit index and thumbnail quality that the combos do not offer, maps a view
// mode they do not offer to 1, stores the switches without handlers (which now mark the page
// dirty), and a number out of its range keeps every bound value as stored. The page's help button
// opens its topic.
TEST_F(OptionsPage, OkKeepsWhatTheCombosDoNotOfferAndStoresTheSwitches) {
  CNKTRegistry reg;
  reg.WriteDWORD(HKEY_CURRENT_USER, S, u"DefaultUnitsType", 7);
  reg.WriteDWORD(HKEY_CURRENT_USER, S, u"PaperUnits", 2);
  reg.WriteDWORD(HKEY_CURRENT_USER, LS, u"ThumbnailDetail", 9);
  reg.WriteDWORD(HKEY_CURRENT_USER, S, u"ViewModeFolders", 9);
  reg.WriteDWORD(HKEY_CURRENT_USER, S, u"RaytraceUpdate", 250);
  reg.WriteDWORD(HKEY_CURRENT_USER, S, u"MaxSelectedForProps", 300);
  COV4OptionsDLG page;
  int dirty = -1;
  front();
  ovw::script_click(8265);
  ovw::script_look([&](HWND) { dirty = page.IsDirty(); });
  ovw::script_click(8301);
  ovw::script_choose(8107, u"Feet");
  ovw::script_click(9);  // the page's help
  ovw::script_click(IDOK);
  ov4test::write_text(ov4test::root_path(u"Help\\OV4_1033.chm"), "help");
  ovacad_clear_records();
  EXPECT_EQ(run(page), IDOK);
  const auto help = ovacad_help_requests();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_NE(help[0].topic.find(u"idh_options_orvista"), std::u16string::npos);
  EXPECT_EQ(dirty, 1);
  EXPECT_EQ(read_dword(S, u"DefaultUnitsType"), 7u);
  EXPECT_EQ(read_dword(LS, u"PreviewUnits"), 7u);
  EXPECT_EQ(read_dword(S, u"PaperUnits"), 4u);
  EXPECT_EQ(read_dword(LS, u"ThumbnailDetail"), 9u);
  EXPECT_EQ(read_dword(S, u"ViewModeFolders"), 1u);
  EXPECT_EQ(read_dword(S, u"SaveContentWithDwg"), 0u);
  EXPECT_EQ(read_dword(SC, u"AlwaysExpandCameras"), 1u);
  EXPECT_EQ(read_dword(S, u"RaytraceUpdate"), 250u);

  COV4OptionsDLG again;
  front();
  ovw::script_type(8108, u"2500");  // above 2000
  ovw::script_type(8100, u"900");
  ovw::msgbox_push_answer(IDOK);  // the range message
  ovw::script_click(IDOK);
  EXPECT_EQ(run(again), IDOK);
  EXPECT_EQ(read_dword(S, u"MaxSelectedForProps"), 300u);
  EXPECT_EQ(read_dword(S, u"RaytraceUpdate"), 250u);
}

// The worker switch: turned on, the worker program of the installation root (which holds a blank)
// is started, not a program named by the root's first word; turned off, the message says the
// program goes on running.
TEST_F(OptionsPage, TheWorkerSwitchStartsTheRootsProgram) {
  const std::string worker = ov4test::host(ov4test::root_path(u"SliceRunner"));
  const std::string decoy = ov4test::host(u"C:\\Program");
  for (const std::string& p : {worker, decoy}) {
    fs::create_directories(fs::path(p).parent_path());
    fs::copy_file(START_RECORDER, p, fs::copy_options::overwrite_existing);
    fs::remove(p + ".started");
  }
  COV4OptionsDLG page;
  front();
  ovw::script_click(8089);
  ovw::script_click(IDOK);
  EXPECT_EQ(run(page), IDOK);
  EXPECT_EQ(read_dword(W, u"NetworkSlave"), 1u);
  // The program runs on its own: its note is waited for.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(worker + ".started") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(worker + ".started"));
  EXPECT_FALSE(fs::exists(decoy + ".started"));

  ovw::msgbox_clear();
  COV4OptionsDLG off;
  front();
  ovw::script_click(8089);
  ovw::script_click(IDOK);
  EXPECT_EQ(run(off), IDOK);
  EXPECT_EQ(read_dword(W, u"NetworkSlave"), 0u);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Network rendering");
  EXPECT_EQ(boxes[0].type & 0xF, UINT(MB_OK));
}

// A language changed while the page is open installs that language's menu files, or the US
// English ones where it ships none, removes the derived menu files, replaces read-only files,
// and keeps an installed text table the language has no copy of; then the message tells when it
// takes effect. Changing back before OK installs nothing.
TEST_F(OptionsPage, ANewLanguageInstallsItsMenuAndTextFiles) {
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  u"Common AppData", u"C:\\ProgramData");
  reg.WriteString(HKEY_CURRENT_USER, V, u"LanguageID", u"1033");
  const std::u16string s = u"C:\\ProgramData\\Orvista\\support\\";
  for (const WCHAR* release : {u"R15.0", u"R16.0", u"R16.1"})
    for (const WCHAR* ext : {u".mnu", u".mnr", u".mns", u".mnc"})
      ov4test::write_text(s + release + u"\\ov4" + ext, "old");
  ov4test::write_text(s + u"orvista.cui", "old cui");
  ov4test::write_text(s + u"orvista.mnr", "old");
  SetFileAttributesW((s + u"orvista.cui").c_str(), FILE_ATTRIBUTE_READONLY);
  ov4test::write_text(ov4test::root_path(u"Languages\\ov4_1033.cui"), "english cui");
  ov4test::write_text(ov4test::root_path(u"Languages\\ov4_16_1031.mnu"), "german menu");
  const std::u16string t = ov4test::root_path(u"common\\support\\");
  ov4test::write_text(t + u"ov_city.uni", "old cities");
  ov4test::write_text(t + u"ov_maps.uni", "old maps");
  ov4test::write_text(t + u"ov_maps_1031.uni", "german maps");

  ovw::msgbox_clear();
  auto run_with_language = [&](std::vector<const WCHAR*> languages) {
    COV4OptionsDLG page;
    front();
    for (const WCHAR* id : languages)
      ovw::script_look([id](HWND) { CNKTRegistry().WriteString(HKEY_CURRENT_USER, V, u"LanguageID", id); });
    ovw::script_click(IDOK);
    return run(page);
  };
  EXPECT_EQ(run_with_language({u"1031", u"1033"}), IDOK);
  EXPECT_TRUE(ovw::msgbox_log().empty());
  EXPECT_EQ(file_text(s + u"R15.0\\ov4.mnr"), "old");

  EXPECT_EQ(run_with_language({u"1031"}), IDOK);
  EXPECT_EQ(file_text(s + u"orvista.cui"), "english cui");
  EXPECT_EQ(file_text(s + u"R16.0\\ov4.mnu"), "german menu");
  EXPECT_EQ(file_text(s + u"R16.1\\ov4.mnu"), "german menu");
  EXPECT_EQ(file_text(s + u"R15.0\\ov4.mnu"), "<missing>");  // neither copy ships for that release
  for (const WCHAR* release : {u"R15.0", u"R16.0", u"R16.1"})
    for (const WCHAR* ext : {u".mnr", u".mns", u".mnc"}) EXPECT_EQ(file_text(s + release + u"\\ov4" + ext), "<missing>");
  EXPECT_EQ(file_text(s + u"orvista.mnr"), "<missing>");
  EXPECT_EQ(file_text(t + u"ov_city.uni"), "old cities");
  EXPECT_EQ(file_text(t + u"ov_maps.uni"), "german maps");
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The new language takes effect when the program is started again.");
  EXPECT_EQ(boxes[0].caption, u"Orvista");
}

// The hook keeps a tab control "Tab1" made while it is in place and, once it has more than eight
// tabs, clicks the product's tab; with eight it waits, and a control that goes ends the wait and
// the hook.
TEST_F(OptionsPage, TheHookBringsTheProductsTabForward) {
  HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  auto make_tabs = [&](int count) {
    HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"tab1", WS_CHILD | WS_VISIBLE, 0, 0, 600, 300, parent, nullptr,
                               nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      std::u16string name = i == 5 ? u"ORVISTA" : u"Page " + utf8_to_utf16(std::to_string(i));
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = name.data();
      SendMessageW(tab, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
    return tab;
  };
  auto pump = [] {
    // Half a second passes, as the host's loop goes on meanwhile.
    ovw::clock_advance(500);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  const bool testClock = ovw::clock_test_mode();
  ovw::clock_set_test_mode(true);
  COV4OptionsDLG::m_hSwitchHook = SetWindowsHookExW(WH_CBT, COV4OptionsDLG::SwitchHookProc, nullptr, GetCurrentThreadId());
  ASSERT_NE(COV4OptionsDLG::m_hSwitchHook, nullptr);
  HWND nine = make_tabs(9);
  pump();
  EXPECT_EQ(SendMessageW(nine, TCM_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(COV4OptionsDLG::m_hTabControl, nullptr);

  HWND eight = make_tabs(8);
  pump();
  EXPECT_EQ(SendMessageW(eight, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(COV4OptionsDLG::m_hTabControl, eight);  // still waited for
  DestroyWindow(eight);
  pump();
  EXPECT_EQ(COV4OptionsDLG::m_hTabControl, nullptr);
  EXPECT_EQ(COV4OptionsDLG::m_hSwitchHook, nullptr);
  DestroyWindow(parent);
  ovw::clock_set_test_mode(testClock);
}

// ---- The settings dialogs ------------------------------------------------------------------------------

namespace {

class SettingsDialogs : public OptionsPage {
 protected:
  template <class Dialog>
  static INT_PTR run_dialog() {
    COV4ResourceOverride localized(true);
    Dialog dialog;
    return dialog.DoModal();
  }
};

}  // namespace

// The library folders: a stored depth above 20 opens as 20; an empty output folder is refused, one
// typed with a trailing backslash is stored without it, and a missing one is created with its
// parents after Yes (No keeps the dialog open). The drawing's folder leaves the stored output alone.
TEST_F(SettingsDialogs, LibraryFoldersCapTheDepthAndCreateTheOutputFolder) {
  CNKTRegistry reg;
  reg.WriteDWORD(HKEY_CURRENT_USER, LS, u"MaxRecursiveSearchDepth", 35);
  reg.WriteString(HKEY_CURRENT_USER, LP, u"UserLibraries", u"C:\\Mine");
  int depthShown = -1, texts = 0;
  ovw::msgbox_clear();
  ovw::script_look([&](HWND d) {
    texts = check_dialog_look(d, png("library_folders"));
    depthShown = int(GetDlgItemInt(d, 8262, nullptr, FALSE));
  });
  ovw::script_click(2772);
  ovw::script_type(8326, u"");  // the edit's text selected (the drawing's folder, when it has one) ...
  ovw::script_key(VK_DELETE);    // ... and deleted
  ovw::msgbox_push_answer(IDOK);  // 789: no folder
  ovw::script_click(IDOK);
  ovw::script_type(8326, u"C:\\Renders\\Night\\");
  ovw::msgbox_push_answer(IDNO);  // 40: not created, the dialog stays
  ovw::script_click(IDOK);
  ovw::msgbox_push_answer(IDYES);
  ovw::script_click(IDOK);
  EXPECT_EQ(run_dialog<COV4AdvancedDirectoriesDlg>(), IDOK);
  EXPECT_GE(texts, 8);
  EXPECT_EQ(depthShown, 20);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, u"Please enter an output folder.");
  EXPECT_EQ(boxes[1].text, u"The folder C:\\Renders\\Night does not exist. Create it?");
  for (const auto& b : boxes) EXPECT_EQ(b.caption, u"Orvista");
  EXPECT_TRUE(fs::is_directory(ov4test::host(u"C:\\Renders\\Night")));
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LP, u"BatchRenderingOutput"), u"C:\\Renders\\Night");
  EXPECT_EQ(read_dword(LS, u"BatchRenderingOutputPathType"), 1u);
  EXPECT_EQ(read_dword(LS, u"MaxRecursiveSearchDepth"), 20u);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LP, u"UserLibraries"), u"C:\\Mine");

  // Defaults: the machine's folders, the drawing's folder for the output; the depth stays.
  reg.WriteString(HKEY_LOCAL_MACHINE, LP, u"UserLibraries", u"D:\\Shared");
  enter(8262, u"7");
  ovw::script_click(3);
  ovw::script_click(IDOK);
  EXPECT_EQ(run_dialog<COV4AdvancedDirectoriesDlg>(), IDOK);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LP, u"UserLibraries"), u"D:\\Shared");
  EXPECT_EQ(read_dword(LS, u"MaxRecursiveSearchDepth"), 7u);
  EXPECT_EQ(read_dword(LS, u"BatchRenderingOutputPathType"), 0u);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LP, u"BatchRenderingOutput"), u"C:\\Renders\\Night");
}

// Colours and language, from the page's button: the languages of the installation's string tables
// by their native names, capitalised, the stored one selected; OK writes the language to both keys
// and each button's colour to its own value (the body colour's button to the body colour).
TEST_F(SettingsDialogs, ColoursAndLanguageListTheShippedLanguages) {
  ov4test::write_table(ov4test::root_path(u"Languages\\OV4_1031.xml"), {{14, u"Orvista"}});
  ov4test::write_text(ov4test::root_path(u"Languages\\OV4_10xy.xml"), "no language");
  CNKTRegistry reg;
  reg.WriteString(HKEY_CURRENT_USER, V, u"LanguageID", u"1031");
  reg.WriteDWORD(HKEY_CURRENT_USER, SC, u"CameraLensColorWalkabout", 6);
  std::vector<std::u16string> names;
  std::u16string selected;
  int texts = 0;
  COV4OptionsDLG page;
  front();
  ovw::script_click(8277);
  ovw::script_look([&](HWND d) {
    texts = check_dialog_look(d, png("colours_and_language"));
    names = item_texts(GetDlgItem(d, 8312));
    WCHAR t[64] = {};
    GetDlgItemTextW(d, 8312, t, 64);
    selected = t;
  });
  auto colour = [](double index) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Real;
    a.v[0] = index;
    ovw::script_cad_answer(a);
  };
  colour(40);
  ovw::script_click(8304);
  colour(90);
  ovw::script_click(8308);
  ovw::script_choose(8312, u"English");
  ovw::script_click(IDOK);  // the colours dialog
  ovw::script_click(IDCANCEL);  // the options dialog: the language stays chosen
  EXPECT_EQ(run(page), IDCANCEL);
  EXPECT_GE(texts, 10);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Deutsch", u"English"}));
  EXPECT_EQ(selected, u"Deutsch");
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, V, u"LanguageID"), u"1033");
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, LS, u"LanguageID"), u"1033");
  EXPECT_EQ(read_dword(SC, u"CameraBody"), 40u);
  EXPECT_EQ(read_dword(SC, u"CameraLensColorWalkabout"), 90u);
  EXPECT_EQ(read_dword(SC, u"CameraTargetColor"), 1u);
  EXPECT_EQ(read_dword(S, u"AbbreviateManagerTabNames"), 1u);
}

// The completion commands and the message defaults store what the person set; asking for the
// drawing scale is stored as its negation.
TEST_F(SettingsDialogs, CommandsAndMessageDefaultsStoreTheirSwitches) {
  int texts = 0;
  ovw::script_look([&](HWND d) { texts += check_dialog_look(d, png("completion_commands")); });
  ovw::script_type(8125, u"_.zoom _e");
  ovw::script_click(4334);
  ovw::script_click(IDOK);
  EXPECT_EQ(run_dialog<COV4CommandsDlg>(), IDOK);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, S, u"CompletionAcadCommand"), u"_.zoom _e");
  bool present = false;
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, S, u"CompletionDOSCommand", &present), u"");
  EXPECT_TRUE(present);
  EXPECT_EQ(read_dword(S, u"IncludeFilenameForDOSCommand"), 1u);

  int scaleShown = -1;
  ovw::script_look([&](HWND d) {
    texts += check_dialog_look(d, png("message_defaults"));
    scaleShown = int(IsDlgButtonChecked(d, 8277));
  });
  ovw::script_click(8277);  // no longer ask for the scale
  ovw::script_click(8275);  // nor for the camera height
  ovw::script_click(IDOK);
  {
    COV4ResourceOverride localized(true);
    EXPECT_EQ(OV4RunDialogDefaults(), IDOK);
  }
  EXPECT_GE(texts, 14);
  EXPECT_EQ(scaleShown, 1);
  EXPECT_EQ(read_dword(S, u"ScaleDontAsk"), 1u);
  EXPECT_EQ(read_dword(S, u"ShowCameraElevation"), 0u);
  EXPECT_EQ(read_dword(S, u"ShowLightElevation"), 1u);
  EXPECT_EQ(read_dword(S, u"ShowZoneChangedMessage"), 1u);
}

// The sounds: a name typed into a field is stored; Defaults then OK stores the default files.
TEST_F(SettingsDialogs, SoundsStoreTypedNamesAndDefaults) {
  // The play buttons' picture comes from the plug-in's module, a library of the framework's.
  static AFX_EXTENSION_MODULE pictures = {FALSE, nullptr, nullptr};
  static const bool registered = [] {
    HMODULE module = LoadLibraryW(ovw_windows_path(PLUGIN_RESOURCES).c_str());
    if (module && AfxInitExtensionModule(pictures, module)) new CDynLinkLibrary(pictures);
    return module != nullptr;
  }();
  ASSERT_TRUE(registered);
  int texts = 0;
  ovw::script_look([&](HWND d) { texts = check_dialog_look(d, png("sounds")); });
  ovw::script_type(8124, u"C:\\Sounds\\click.wav");
  ovw::script_click(IDOK);
  EXPECT_EQ(run_dialog<COV4SoundsDlg>(), IDOK);
  EXPECT_GE(texts, 4);
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, S, u"AttachSound"), u"C:\\Sounds\\click.wav");

  ovw::script_click(3);
  ovw::script_click(IDOK);
  EXPECT_EQ(run_dialog<COV4SoundsDlg>(), IDOK);
  const std::u16string sounds = std::u16string(ov4test::kRoot) + u"\\support\\sounds\\";
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, S, u"RenderCompleteSound"), sounds + u"ding.wav");
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, S, u"AttachSound"), sounds + u"stapler.wav");
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, S, u"DropSound"), sounds + u"plonk.wav");
}
