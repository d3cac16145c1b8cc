// The loader in a host of the test's own: an installation in C:\Orvista holding the language table,
// a render host and a UI plug-in of the test's (tests/modules), nothing in System\ and RPC\, and the
// staged camera module in the common files folder. The loader is loaded as the host loads it, with
// a drawing open; commands are typed on its command line.
#include "acad_test_util.h"
#include "LoaderTexts.h"

#include "acdocman.h"
#include "aced.h"
#include "acedservices.h"
#include "ed_internal.h"

#include <acadi.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/messagebox.h>
#include <win32/module_record.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace acadtest;
namespace fs = std::filesystem;

namespace {

const WCHAR kRoot[] = u"C:\\Orvista";
const WCHAR kKey[] = u"Software\\Halvek\\Orvista\\Version 4.0";
const WCHAR kSettings[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
const WCHAR kLibSettings[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings";
const WCHAR kLibPaths[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";
const WCHAR kSupport[] = u"C:\\Support";
const WCHAR kCommonData[] = u"C:\\ProgramData";

std::string host(const std::u16string& windows) { return ovw_host_path(windows); }

std::u16string read_string(HKEY root, const WCHAR* key, const WCHAR* name, bool* found = nullptr) {
  CNKTString text;
  const bool ok = CNKTRegistry().ReadString(root, key, name, text);
  if (found) *found = ok;
  return ok ? std::u16string(text.Wide()) : std::u16string();
}
DWORD read_dword(const WCHAR* key, const WCHAR* name, DWORD missing = 0xFFFFFFFF) {
  DWORD v = missing;
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, key, name, v);
  return v;
}

// The test's installation and machine values; the menu file in the common application data folder.
void install(bool renderHostFails = false) {
  fs::create_directories(host(std::u16string(kRoot) + u"\\Languages"));
  fs::create_directories(host(std::u16string(kRoot) + u"\\System"));
  fs::create_directories(host(std::u16string(kRoot) + u"\\support"));
  const auto over = fs::copy_options::overwrite_existing;
  fs::copy_file(OV4_STRINGS, host(std::u16string(kRoot) + u"\\Languages\\OV4_1033.xml"), over);
  fs::copy_file(TEST_RENDER_HOST, host(std::u16string(kRoot) + u"\\libov4_r18.so"), over);
  fs::copy_file(TEST_UI, host(std::u16string(kRoot) + u"\\libov4_UI18.so"), over);
  fs::create_directories(host(std::u16string(kCommonData) + u"\\Orvista\\support"));
  fs::copy_file(std::string(OV_INSTALL_TREE_DIR) + "/ProgramData/Orvista/support/orvista.cui",
                host(std::u16string(kCommonData) + u"\\Orvista\\support\\orvista.cui"), over);
  CNKTRegistry reg;
  reg.WriteString(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"ROOT", kRoot);
  reg.WriteString(HKEY_LOCAL_MACHINE, kKey, u"VersionType", u"Professional");
  reg.WriteString(HKEY_LOCAL_MACHINE, kKey, u"VersionDate", u"2026-12-16");
  reg.WriteString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", u"CommonFilesDir",
                  (wpath(OV_INSTALL_TREE_DIR) + u"\\Common Files").c_str());
  reg.WriteString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  u"Common AppData", kCommonData);
  reg.WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\LoaderTest", u"RenderHostFails", renderHostFails ? 1 : 0);
}

std::u16string& transcript() { return curDoc()->m_transcript; }

// The text the command line shows from here on.
struct Since {
  size_t at = transcript().size();
  std::string text() const { return utf16_to_utf8(transcript().substr(at)); }
};

std::string type(const std::u16string& line) {
  Since s;
  acDocManagerPtr()->sendStringToExecute(curDoc(), (line + u"\n").c_str(), false);
  ovacad_run_pending_input();
  return s.text();
}

std::u16string loader_path() { return wpath(OV4_LOADER); }

// A drawing open, then the loader, as the host starts.
std::string start_loader() {
  EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  Since s;
  EXPECT_TRUE(acrxLoadModule(loader_path().c_str(), true));
  return s.text();
}

// Every registration of a group: global name to flags.
std::map<std::u16string, int> group(const WCHAR* name) {
  std::map<std::u16string, int> out;
  std::unique_ptr<AcEdCommandIterator> it(acedRegCmds->iterator());
  for (; !it->done(); it->next())
    if (std::u16string(it->commandGroup()) == name) out[it->command()->globalName()] = it->command()->commandFlags();
  return out;
}

std::vector<std::u16string> record_names() {
  std::vector<std::u16string> names;
  for (const ovw::ModuleLoad& m : ovw::module_load_record()) names.push_back(m.name);
  return names;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char* const kStubMissing = "Unknown command \"OV4_TAGLIGHT\"";

}  // namespace

// The loader alone: "OV4_" holds the 113 stubs with their flags, each named command is alone in its
// group, the banner carries the version and the years up to the version date's, and the camera
// module is loaded from the common files folder with its class registered. Unloaded, every group
// of the loader is gone and a stub's name is unknown (the typed name reaches no freed code).
TEST(LoaderStartUp, StubsNamedCommandsBannerAndCamera) {
  install();
  const std::string t = start_loader();
  const auto stubs = group(u"OV4_");
  EXPECT_EQ(stubs.size(), 113u);
  const std::map<std::u16string, int> flagged = {
      {u"ov4_taglight", 7}, {u"ov4_emptycommand", 6}, {u"ov4_editlight", 6}, {u"ov4_missingmaterialcount", 4},
      {u"ov4_render", 3},   {u"ov4_parallelview", 3}, {u"ov4_mapping", 2},   {u"ov4_contentcheck", 1},
      {u"ov4_help", 1},     {u"ov4_rtm", 0},          {u"ov4_emptycommand2", 0}};
  for (const auto& [name, flags] : flagged) {
    ASSERT_TRUE(stubs.count(name)) << utf16_to_utf8(name);
    EXPECT_EQ(stubs.at(name), flags) << utf16_to_utf8(name);
  }
  std::map<int, int> byFlags;
  for (const auto& s : stubs) ++byFlags[s.second];
  EXPECT_EQ(byFlags, (std::map<int, int>{{0, 86}, {1, 8}, {2, 8}, {3, 7}, {4, 1}, {6, 2}, {7, 1}}));
  const std::pair<const WCHAR*, std::map<std::u16string, int>> named[] = {
      {u"OV4_OV4NR", {{u"ov4nr", 0x200000}, {u"OV4_NRLOAD", 0x200000}}},
      {u"OV4_OV4_LEGACY", {{u"ov4_legacy", 0x200000}}},
      {u"OV4_OV4_REMOVEDICTS", {{u"ov4_removedicts", 0}}},
      {u"OV4_OV4_LISTDICTS", {{u"ov4_listdicts", 0}}},
      {u"OV4_OV4_LOADMENU", {{u"ov4_loadmenu", 0}}},
      {u"OV4_OV4_TKLOAD", {{u"ov4_tkload", 0x200000}}}};
  for (const auto& [g, want] : named) EXPECT_EQ(group(g), want) << utf16_to_utf8(g);

  EXPECT_NE(t.find("\n\nOrvista v4.0 Professional 2026-12-16\nCopyright (c) 1997-2026 Halvek\n"), std::string::npos) << t;
  const std::string camera = utf16_to_utf8(wpath(OV_INSTALL_TREE_DIR)) + "\\Common Files\\Autodesk Shared\\HVX-OvCameraDb18.dbx";
  EXPECT_NE(t.find("\nLoading " + camera + "\nCamera loaded\n"), std::string::npos) << t;
  EXPECT_NE(acrxFindClass(u"ov4_OvCamera"), nullptr);
  EXPECT_TRUE(ovw::msgbox_log().empty());
  // Unloadable and MDI-aware, as the base says.
  for (auto& m : ovacad::editor().modules)
    if (m->name == loader_path()) {
      EXPECT_TRUE(m->mdiAware);
      EXPECT_FALSE(m->locked);
    }

  EXPECT_EQ(acedArxUnload(loader_path().c_str()), RTNORM);
  for (const WCHAR* g : {u"OV4_", u"OV4_OV4NR", u"OV4_OV4_LEGACY", u"OV4_OV4_REMOVEDICTS", u"OV4_OV4_LISTDICTS",
                         u"OV4_OV4_LOADMENU", u"OV4_OV4_TKLOAD"})
    EXPECT_TRUE(group(g).empty()) << utf16_to_utf8(g);
  EXPECT_NE(type(u"ov4_taglight").find(kStubMissing), std::string::npos);
  EXPECT_NE(type(u"ov4_listdicts").find("Unknown command"), std::string::npos);
}

// Which language the names come from: the user's LanguageID, else the machine's (copied to the
// user), else 1033 with nothing written; a language without its table warns once and every name is
// English; a table of the language gives the local names.
namespace {
struct LanguageCase {
  const char* name;
  const WCHAR* user;     // null: none
  const WCHAR* machine;  // null: none
  bool germanTable;
  const WCHAR* userAfter;  // null: none
  size_t boxes;
  const WCHAR* localTagLight;
};
const LanguageCase kLanguageCases[] = {
      {"Neither", nullptr, nullptr, false, nullptr, 0, u"ov4_taglight"},
      {"MachinesCopiedWithoutItsTable", nullptr, u"1031", false, u"1031", 1, u"ov4_taglight"},
      {"UsersWithoutItsTable", u"1031", u"1033", false, u"1031", 1, u"ov4_taglight"},
      {"UsersWithItsTable", u"1031", nullptr, true, u"1031", 0, u"ov4_lichtmarke"},
  };

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }
class LoaderLanguage : public ::testing::TestWithParam<LanguageCase> {};

}  // namespace

// The loader reads the language once, when it is loaded: one process each.
TEST_P(LoaderLanguage, OfTheNames) {
  OV_TEST_IN_FRESH_PROCESS();
  const LanguageCase& c = GetParam();
  install();
  CNKTRegistry reg;
  if (c.user) reg.WriteString(HKEY_CURRENT_USER, kKey, u"LanguageID", c.user);
  if (c.machine) reg.WriteString(HKEY_LOCAL_MACHINE, kKey, u"LanguageID", c.machine);
  if (c.germanTable) {
    std::ofstream f(host(std::u16string(kRoot) + u"\\Languages\\OV4_1031.xml"), std::ios::binary);
    const std::u16string xml = u"\xFEFF<xml>\r\n\t<string id=\"90041\" localized=\"90041: ov4_lichtmarke\"/>\r\n</xml>\r\n";
    f.write(reinterpret_cast<const char*>(xml.data()), std::streamsize(xml.size() * 2));
  }
  start_loader();
  bool found = false;
  const std::u16string after = read_string(HKEY_CURRENT_USER, kKey, u"LanguageID", &found);
  EXPECT_EQ(found, c.userAfter != nullptr);
  if (c.userAfter) EXPECT_EQ(after, c.userAfter);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), c.boxes);
  if (!boxes.empty()) {
    EXPECT_EQ(boxes[0].text, u"OV4 string tables could not be initialized!");
    EXPECT_EQ(boxes[0].caption, u"Orvista 4 Loader");
    EXPECT_EQ(boxes[0].type, UINT(MB_ICONWARNING));
    EXPECT_EQ(boxes[0].owner, nullptr);
  }
  AcEdCommand* cmd = acedRegCmds->lookupGlobalCmd(u"ov4_taglight");
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(std::u16string(cmd->localName()), c.localTagLight);
  EXPECT_EQ(group(u"OV4_").size(), 113u);
}
INSTANTIATE_TEST_SUITE_P(Cases, LoaderLanguage, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an installation the warning comes, the names are the missing-text marks, and the banner
// and the camera step still run.
TEST(LoaderStartUp, WithoutRootNamesAreMarksAndTheBannerStillComes) {
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kKey, u"VersionDate", u"20");
  const std::string t = start_loader();
  EXPECT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_TRUE(group(u"OV4_").count(u"??? [90041]"));
  EXPECT_NE(t.find("Orvista v4.0  20\nCopyright (c) 1997-20 Halvek\n??? [90200]\n??? [90201]\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Camera loaded\n"), std::string::npos);
}

// The storage commands: listed on a drawing without product data, nine zeros; with two of the
// dictionaries (one holding two entries), their counts; removed, none is left and the others stay.
TEST(LoaderStorageCommands, ListAndRemove) {
  install();
  start_loader();
  EXPECT_NE(type(u"ov4_listdicts").find("\nCont = 0, Env = 0, LiZone=0, PlZone=0, RPCZone=0, CamZone=0, Doc=0, ClZone=0, Ba=0\n"),
            std::string::npos);
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(curDoc()->database()->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  auto* env = new AcDbDictionary;
  nod->setAt(u"OV4ENVIRONMENTSTORAGEDICT", env, id);
  for (const WCHAR* key : {u"A", u"B"}) {
    auto* entry = new AcDbDictionary;
    env->setAt(key, entry, id);
    entry->close();
  }
  env->close();
  auto* batch = new AcDbDictionary;
  nod->setAt(u"OV4BATCHSTORAGEDICT", batch, id);
  batch->close();
  auto* other = new AcDbDictionary;
  nod->setAt(u"SOMEONEELSE", other, id);
  other->close();
  nod->close();
  EXPECT_NE(type(u"ov4_listdicts").find("Cont = 0, Env = 2, LiZone=0, PlZone=0, RPCZone=0, CamZone=0, Doc=0, ClZone=0, Ba=0\n"),
            std::string::npos);
  type(u"ov4_removedicts");
  ASSERT_EQ(curDoc()->database()->getNamedObjectsDictionary(nod, AcDb::kForRead), Acad::eOk);
  EXPECT_NE(nod->getAt(u"OV4ENVIRONMENTSTORAGEDICT", id), Acad::eOk);
  EXPECT_NE(nod->getAt(u"OV4BATCHSTORAGEDICT", id), Acad::eOk);
  EXPECT_EQ(nod->getAt(u"SOMEONEELSE", id), Acad::eOk);
  nod->close();
}

namespace {

int g_copyData = 0;
std::u16string g_copyText;
DWORD g_copyBytes = 0;
ULONG_PTR g_copyKind = 0;
WNDPROC g_frameProc = nullptr;
LRESULT CALLBACK counting_frame(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    ++g_copyData;
    g_copyKind = cds->dwData;
    g_copyBytes = cds->cbData;
    g_copyText.assign(static_cast<const WCHAR*>(cds->lpData), cds->cbData / 2);
  }
  return CallWindowProcW(g_frameProc, hwnd, msg, wp, lp);
}

}  // namespace

// The first product command typed: the 17 modules in their order (the UI plug-in only after the
// render host answered), one WM_COPYDATA of kind 1 with CMDNAMES, a blank and its zero, and the UI
// plug-in's command runs; the stubs are gone and the named load commands do nothing. Unloaded
// then, the loader leaves "OV4_" to the UI plug-in.
TEST(LoaderDemandLoad, FirstCommandLoadsEverythingAndHandsTheCommandBack) {
  install();
  start_loader();
  HWND frame = acedGetAcadFrame()->m_hWnd;
  g_frameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_frame)));
  ovw::module_load_record_clear();
  const std::string t = type(u"_.ov4_taglight");
  SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
  const std::u16string r = kRoot;
  const std::vector<std::u16string> want = {
      r + u"\\System\\ov3core.dll",     r + u"\\System\\smarchive.dll",   r + u"\\System\\ov3objects.dll",
      r + u"\\System\\ov3objectsopengl.dll", r + u"\\System\\dbghelp.dll", r + u"\\System\\ov4gl.dll",
      r + u"\\RPC\\RPCJPeg.dll",        r + u"\\RPC\\RPCFilterHost.dll",  r + u"\\RPC\\RPCapi3.dll",
      r + u"\\RPC\\RPCdcmp.dll",        r + u"\\RPC\\rpcapi.dll",         r + u"\\System\\ov3rpc.dll",
      r + u"\\ov4_r18.arx",             r + u"\\System\\Ov4PostProcessPluginManager.dll",
      r + u"\\ov4shellsupport90.dll",   r + u"\\System\\ov4acObjects18.arx", r + u"\\ov4_UI18.arx"};
  std::vector<std::u16string> loads = record_names();
  // The camera class's and the host's own loads are not the loader's.
  loads.erase(std::remove_if(loads.begin(), loads.end(), [&](const std::u16string& n) { return n.rfind(r, 0) != 0; }),
              loads.end());
  EXPECT_EQ(loads, want);
  EXPECT_EQ(count(t, "Orvista could not load C:\\Orvista\\System\\ov3core.dll.\n"), 1u) << t;
  EXPECT_EQ(g_copyData, 1);
  EXPECT_EQ(g_copyKind, 1u);
  EXPECT_EQ(g_copyText, std::u16string(u"ov4_taglight ") + u'\0');  // CMDNAMES holds the name as registered
  EXPECT_EQ(g_copyBytes, (13u + 1u) * 2u);
  EXPECT_EQ(count(t, "UI plug-in started, LoadWithoutUI 0\n"), 1u) << t;
  EXPECT_EQ(count(t, "UI plug-in: ov4_taglight ran\n"), 1u) << t;
  EXPECT_EQ(group(u"OV4_").size(), 2u);  // the UI plug-in's own
  EXPECT_EQ(read_dword(kSettings, u"LoadWithoutUI"), 0u);
  EXPECT_EQ(read_dword(kSettings, u"EnableWalkaboutView"), 1u);
  for (const WCHAR* s : {u"EnableLogging", u"EnableCameraWrapperLogging", u"EnableNSELogging",
                         u"EnableShellSupportLogging", u"EnableOPMLogging"})
    EXPECT_EQ(read_dword(kSettings, s), 0u) << utf16_to_utf8(s);
  EXPECT_EQ(read_dword(u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\Cameras", u"EnableLogging"), 0u);
  int64_t lastRun = 0;
  EXPECT_TRUE(ParseLoaderTime(read_string(HKEY_CURRENT_USER, kKey, u"LastRunTime").c_str(), lastRun));

  ovw::module_load_record_clear();
  for (const WCHAR* c : {u"ov4nr", u"ov4_legacy", u"ov4_tkload"}) type(c);
  EXPECT_TRUE(ovw::module_load_record().empty());
  EXPECT_EQ(acedArxUnload(loader_path().c_str()), RTNORM);
  EXPECT_EQ(group(u"OV4_").size(), 2u);
  EXPECT_EQ(count(type(u"ov4_taglight"), "UI plug-in: ov4_taglight ran\n"), 1u);
}

// A render host that fails: 90205 naming it, then 90204; no toolkit module, no UI plug-in, no stubs
// left, and the flag stays down so the named commands still try.
TEST(LoaderDemandLoad, AFailingRenderHostLeavesNoStubsAndNoUIPlugIn) {
  install(true);
  start_loader();
  ovw::module_load_record_clear();
  const std::string t = type(u"ov4_rtm");
  const size_t named = t.find("\nOrvista could not load ov4_r18.arx.\n");
  ASSERT_NE(named, std::string::npos) << t;
  EXPECT_NE(t.find("\nOrvista could not be loaded: its render host did not load.\n", named), std::string::npos) << t;
  const std::vector<std::u16string> loads = record_names();
  EXPECT_EQ(std::count(loads.begin(), loads.end(), std::u16string(kRoot) + u"\\ov4_UI18.arx"), 0);
  EXPECT_EQ(std::count(loads.begin(), loads.end(), std::u16string(kRoot) + u"\\System\\ov4acObjects18.arx"), 0);
  EXPECT_TRUE(group(u"OV4_").empty());
  EXPECT_NE(type(u"ov4_taglight").find(kStubMissing), std::string::npos);
  ovw::module_load_record_clear();
  type(u"ov4_legacy");
  EXPECT_EQ(record_names().back(), std::u16string(kRoot) + u"\\ov4_r18.arx");
}

// A loaded module of the previous generation blocks every load path with 90211 (box, command line
// and prompt) and leaves the stubs.
class LoaderPreviousGeneration : public ::testing::TestWithParam<const char*> {};
TEST_P(LoaderPreviousGeneration, BlocksEveryLoadPath) {
  OV_TEST_IN_FRESH_PROCESS();
  const char* name = GetParam();
  install();
  const std::string folder = temp_path("previous");
  fs::create_directories(folder);
  fs::copy_file(TEST_RENDER_HOST, folder + "/lib" + name + ".so", fs::copy_options::overwrite_existing);
  setenv("OV_MODULE_PATH", folder.c_str(), 1);
  start_loader();
  ASSERT_TRUE(acrxLoadModule((utf8_to_utf16(name) + u".arx").c_str(), true));
  ovw::module_load_record_clear();
  for (const WCHAR* c : {u"ov4_rtm", u"ov4nr", u"ov4_legacy", u"ov4_tkload", u"ov4_taglight"}) {
    const std::string t = type(c);
    EXPECT_EQ(count(t, "\nAn older version of Orvista is loaded. Orvista 4 cannot be loaded beside it.\nCommand:\n"), 1u) << t;
  }
  EXPECT_TRUE(ovw::module_load_record().empty());
  EXPECT_EQ(ovw::msgbox_log().size(), 5u);
  EXPECT_EQ(group(u"OV4_").size(), 113u);
}
INSTANTIATE_TEST_SUITE_P(Names, LoaderPreviousGeneration, ::testing::Values("VELMORA3x", "ov3_y"));

// The load without the user interface: the UI plug-in sees LoadWithoutUI 1, nothing is re-typed,
// and the value is 0 afterwards, also when nothing could be loaded (no installation).
class LoaderWithoutUI : public ::testing::TestWithParam<bool> {};
TEST_P(LoaderWithoutUI, LeavesTheValueAtZero) {
  OV_TEST_IN_FRESH_PROCESS();
  const bool installed = GetParam();
  install();
  start_loader();
  // Without ROOT nothing can be loaded (the names are already registered).
  if (!installed) CNKTRegistry().DeleteValue(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"ROOT");
  // The worker's name for the command, as it sends it, does the same.
  const std::string t = type(installed ? u"_OV4_NRLOAD" : u"ov4nr");
  EXPECT_EQ(count(t, "UI plug-in started, LoadWithoutUI 1\n"), installed ? 1u : 0u) << t;
  EXPECT_EQ(count(t, "ran\n"), 0u) << t;
  EXPECT_EQ(read_dword(kSettings, u"LoadWithoutUI"), 0u);
  bool lastRun = false;
  read_string(HKEY_CURRENT_USER, kKey, u"LastRunTime", &lastRun);
  EXPECT_FALSE(lastRun);  // the settings step is skipped
}
INSTANTIATE_TEST_SUITE_P(InstalledOrNot, LoaderWithoutUI, ::testing::Bool());

// The questions on the way: a logging switch on asks 90208 (No switches all six off), the walkabout
// view off asks 90209 (No switches it on); both question boxes default to No.
TEST(LoaderDemandLoad, LoggingAndWalkaboutQuestions) {
  install();
  CNKTRegistry reg;
  reg.WriteDWORD(HKEY_CURRENT_USER, kSettings, u"EnableNSELogging", 1);
  reg.WriteDWORD(HKEY_CURRENT_USER, kSettings, u"EnableOPMLogging", 1);
  reg.WriteDWORD(HKEY_CURRENT_USER, kSettings, u"EnableWalkaboutView", 0);
  start_loader();
  type(u"ov4_rtm");  // both answered by the default button
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Diagnostic logging is switched on, which slows Orvista down. Keep it on?");
  EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(boxes[0].caption, u"Orvista 4");
  EXPECT_EQ(boxes[0].owner, acedGetAcadFrame()->m_hWnd);
  EXPECT_EQ(boxes[1].text, u"The walkabout view is switched off. Keep it off?");
  EXPECT_EQ(read_dword(kSettings, u"EnableNSELogging"), 0u);
  EXPECT_EQ(read_dword(kSettings, u"EnableOPMLogging"), 0u);
  EXPECT_EQ(read_dword(kSettings, u"EnableWalkaboutView"), 1u);
}

// The per-user settings after a new installation, one load each: LanguageID values go when the
// install time is not earlier than the last run (a malformed time counts as missing); the library
// question comes only with the migration flag and a differing non-empty user value; Yes deletes the
// four user values, No shows 90213. The machine's folders reach a user without them.
namespace {
struct SettingsCase {
  const char* name;
  const WCHAR* lastRun;
  const WCHAR* installed;
  DWORD migration;
  const WCHAR* userLibrary;  // LIBRARY of the user ("" empty)
  const WCHAR* userDefault;  // DefaultLibraries of the user (null: none)
  int answer;                // to the library question
  bool languageDeleted;
  bool asked;
  bool userValuesDeleted;
};
const SettingsCase kSettingsCases[] = {
      {"EqualTimes", u"03/04/2026 10:00:00", u"03/04/2026 10:00:00", 0, nullptr, nullptr, 0, true, false, false},
      {"InstalledBeforeTheLastRun", u"03/04/2026 10:00:01", u"03/04/2026 10:00:00", 1, u"D:\\Mine", nullptr, 0,
       false, false, false},
      {"MonthOutOfRange", u"13/04/2026 10:00:00", u"03/04/2026 10:00:00", 1, u"D:\\Mine", nullptr, 0, false,
       false, false},
      {"ShortInstallTime", u"03/04/2026 10:00:00", u"03/04/2026 10:00", 1, u"D:\\Mine", nullptr, 0, false, false,
       false},
      {"SameFoldersButCase", u"01/01/2020 00:00:00", u"03/04/2026 10:00:00", 1, u"C:\\ORVISTA\\LIBRARIES", nullptr,
       0, true, false, false},
      {"EmptyLibraryOthersDifferYes", u"01/01/2020 00:00:00", u"03/04/2026 10:00:00", 1, u"", u"D:\\Mine", IDYES,
       true, true, true},
      {"DifferingLibraryNo", u"01/01/2020 00:00:00", u"03/04/2026 10:00:00", 1, u"D:\\Mine", nullptr, IDNO, true,
       true, false},
      {"DifferingWithoutMigration", u"01/01/2020 00:00:00", u"03/04/2026 10:00:00", 0, u"D:\\Mine", nullptr,
       0, true, false, false},
  };
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
class LoaderUserSettings : public ::testing::TestWithParam<SettingsCase> {};
}  // namespace

TEST_P(LoaderUserSettings, AfterANewInstallation) {
  OV_TEST_IN_FRESH_PROCESS();
  const SettingsCase& c = GetParam();
  install(true);  // the settings step comes before the render host
  CNKTRegistry reg;
  reg.WriteString(HKEY_CURRENT_USER, kKey, u"LastRunTime", c.lastRun);
  reg.WriteString(HKEY_LOCAL_MACHINE, kKey, u"LastInstallTime", c.installed);
  if (c.migration) reg.WriteDWORD(HKEY_LOCAL_MACHINE, kKey, u"LastInstallRequestsMigration", c.migration);
  reg.WriteString(HKEY_CURRENT_USER, kKey, u"LanguageID", u"1033");
  reg.WriteString(HKEY_CURRENT_USER, kLibSettings, u"LanguageID", u"1033");
  for (const WCHAR* v : {u"UserLibraries", u"DefaultLibraries", u"InternalLibraries", u"LIBRARY"})
    reg.WriteString(HKEY_LOCAL_MACHINE, kLibPaths, v, u"C:\\Orvista\\Libraries");
  reg.WriteString(HKEY_CURRENT_USER, kLibPaths, u"LIBRARY", c.userLibrary);
  if (c.userDefault) reg.WriteString(HKEY_CURRENT_USER, kLibPaths, u"DefaultLibraries", c.userDefault);
  start_loader();
  if (c.answer) ovw::msgbox_push_answer(c.answer);
  type(u"ov4_rtm");
  bool language = false, libLanguage = false, library = false;
  read_string(HKEY_CURRENT_USER, kKey, u"LanguageID", &language);
  read_string(HKEY_CURRENT_USER, kLibSettings, u"LanguageID", &libLanguage);
  EXPECT_EQ(!language, c.languageDeleted);
  EXPECT_EQ(!libLanguage, c.languageDeleted);
  std::vector<std::u16string> texts;
  for (const auto& b : ovw::msgbox_log()) texts.push_back(b.text);
  const std::u16string question =
      u"This installation has library folders of its own. Use them in place of your own library folders?";
  EXPECT_EQ(std::count(texts.begin(), texts.end(), question), c.asked ? 1 : 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(),
                       u"Your library folders are kept. The Options dialog can change them later."),
            c.answer == IDNO ? 1 : 0);
  read_string(HKEY_CURRENT_USER, kLibPaths, u"LIBRARY", &library);
  EXPECT_EQ(!library, c.userValuesDeleted);
  // The three folder lists are the machine's wherever the user had none (again after a Yes).
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, kLibPaths, u"UserLibraries"), u"C:\\Orvista\\Libraries");
  EXPECT_EQ(read_string(HKEY_CURRENT_USER, kLibPaths, u"InternalLibraries"), u"C:\\Orvista\\Libraries");
}
INSTANTIATE_TEST_SUITE_P(Cases, LoaderUserSettings, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With neither the user's nor the machine's folder lists nothing is written for them.
TEST(LoaderDemandLoad, NoFolderListsAreWrittenWhenTheMachineHasNone) {
  install(true);
  start_loader();
  type(u"ov4_rtm");
  for (const WCHAR* v : {u"UserLibraries", u"DefaultLibraries", u"InternalLibraries"}) {
    bool found = true;
    read_string(HKEY_CURRENT_USER, kLibPaths, v, &found);
    EXPECT_FALSE(found) << utf16_to_utf8(v);
  }
}

namespace {

void write_bytes(const std::u16string& windows, const std::string& bytes) {
  fs::create_directories(fs::path(host(windows)).parent_path());
  std::ofstream(host(windows), std::ios::binary) << bytes;
}
std::string read_bytes(const std::u16string& windows) { return read_file(host(windows)); }

IAcadMenuGroups* menu_groups() {
  IDispatch* d = acedGetAcadWinApp()->GetIDispatch(FALSE);
  IAcadApplication* app = nullptr;
  d->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app));
  IAcadMenuGroups* groups = nullptr;
  app->get_MenuGroups(&groups);
  app->Release();
  return groups;
}

VARIANT name_index(const WCHAR* name) {
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(name);
  return v;
}

std::vector<VARIANT_BOOL> toolbars_visible(const WCHAR* groupName) {
  std::vector<VARIANT_BOOL> out;
  IAcadMenuGroup* g = nullptr;
  VARIANT n = name_index(groupName);
  if (SUCCEEDED(menu_groups()->Item(n, &g))) {
    IAcadToolbars* bars = nullptr;
    g->get_Toolbars(&bars);
    LONG count = 0;
    bars->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
      VARIANT at;
      at.vt = VT_I4;
      at.lVal = i;
      IAcadToolbar* b = nullptr;
      bars->Item(at, &b);
      VARIANT_BOOL v = 0;
      b->get_Visible(&v);
      out.push_back(v);
    }
  }
  VariantClear(&n);
  return out;
}

void set_support_path(const WCHAR* path) {
  IDispatch* d = acedGetAcadWinApp()->GetIDispatch(FALSE);
  IAcadApplication* app = nullptr;
  d->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app));
  IAcadPreferences* prefs = nullptr;
  app->get_Preferences(&prefs);
  IAcadPreferencesFiles* files = nullptr;
  prefs->get_Files(&files);
  BSTR p = SysAllocString(path);
  files->put_SupportPath(p);
  SysFreeString(p);
}

}  // namespace

// The first drawing on release 18.0: the menu file is loaded, its two menus go to the end of the
// menu bar (index 99), its toolbars are shown; of the toolbar pictures only the "16" ones are
// copied, never one naming "splash" in any case, and only over a missing or older file. A second
// drawing installs nothing; the menu command inserts the menus again but loads nothing.
TEST(LoaderMenus, FirstDrawingInstallsTheMenusAndToolbarPictures) {
  install();
  const std::u16string support = std::u16string(kRoot) + u"\\support\\";
  for (const WCHAR* name : {u"ov4_render16.bmp", u"ov4_render.bmp", u"ov4_Splash16.bmp", u"ov4_new16.bmp",
                            u"ov4_old16.bmp", u"ov4_same16.bmp", u"other16.bmp"})
    write_bytes(support + name, "source " + utf16_to_utf8(name));
  // Target files: one newer than its source, one older, one as new.
  const std::u16string target = kSupport;
  write_bytes(target + u"\\ov4_new16.bmp", "newer target");
  write_bytes(target + u"\\ov4_old16.bmp", "older target");
  write_bytes(target + u"\\ov4_same16.bmp", "same-time target");
  const auto now = fs::last_write_time(host(support + u"ov4_new16.bmp"));
  fs::last_write_time(host(target + u"\\ov4_new16.bmp"), now + std::chrono::hours(1));
  fs::last_write_time(host(target + u"\\ov4_old16.bmp"), now - std::chrono::hours(1));
  fs::last_write_time(host(target + u"\\ov4_same16.bmp"), fs::last_write_time(host(support + u"ov4_same16.bmp")));
  set_support_path((target + u";C:\\Elsewhere").c_str());

  const std::vector<std::u16string> barBefore = ovacad_menu_bar();
  start_loader();
  std::vector<std::u16string> bar = barBefore;
  bar.push_back(u"Orvista");
  bar.push_back(u"Orvista Content");
  EXPECT_EQ(ovacad_menu_bar(), bar);
  EXPECT_EQ(toolbars_visible(u"ORVISTA"), (std::vector<VARIANT_BOOL>{VARIANT_TRUE, VARIANT_TRUE}));
  std::vector<std::string> copied;
  for (const auto& e : fs::directory_iterator(host(target))) copied.push_back(e.path().filename().string());
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"ov4_new16.bmp", "ov4_old16.bmp", "ov4_render16.bmp", "ov4_same16.bmp"}));
  EXPECT_EQ(read_bytes(target + u"\\ov4_render16.bmp"), "source ov4_render16.bmp");
  EXPECT_EQ(read_bytes(target + u"\\ov4_old16.bmp"), "source ov4_old16.bmp");
  EXPECT_EQ(read_bytes(target + u"\\ov4_new16.bmp"), "newer target");
  EXPECT_EQ(read_bytes(target + u"\\ov4_same16.bmp"), "same-time target");

  LONG groups = 0;
  menu_groups()->get_Count(&groups);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);  // a second drawing
  LONG after = 0;
  menu_groups()->get_Count(&after);
  EXPECT_EQ(after, groups);
  EXPECT_EQ(ovacad_menu_bar(), bar);
  type(u"ov4_loadmenu");
  menu_groups()->get_Count(&after);
  EXPECT_EQ(after, groups);
  EXPECT_EQ(ovacad_menu_bar(), bar);
}

// A group named "orvista" already there (in lower case) is not loaded again and its toolbars stay
// hidden, but its menus are inserted; a support path whose first folder is empty copies nothing.
TEST(LoaderMenus, AGroupAlreadyPresentIsNotLoadedAgain) {
  install();
  write_bytes(std::u16string(kRoot) + u"\\support\\ov4_render16.bmp", "source");
  set_support_path(u";C:\\Support");
  fs::create_directories(host(kSupport));
  write_bytes(u"C:\\Menus\\mine.cui",
              "<MenuGroup name=\"orvista\"><PopupMenu name=\"Mine\"/><Toolbar name=\"My Bar\"/></MenuGroup>");
  VARIANT base;
  base.vt = VT_BOOL;
  base.lVal = VARIANT_FALSE;
  BSTR file = SysAllocString(u"C:\\Menus\\mine.cui");
  ASSERT_EQ(menu_groups()->Load(file, base, nullptr), S_OK);
  SysFreeString(file);
  LONG groups = 0;
  menu_groups()->get_Count(&groups);
  start_loader();
  LONG after = 0;
  menu_groups()->get_Count(&after);
  EXPECT_EQ(after, groups);
  EXPECT_EQ(ovacad_menu_bar().back(), u"Mine");
  EXPECT_EQ(toolbars_visible(u"orvista"), std::vector<VARIANT_BOOL>{VARIANT_FALSE});
  EXPECT_TRUE(fs::is_empty(host(kSupport)));
}

// The readers of stored texts: a time by its fixed positions, refused when short or out of range
// (then it counts as missing); a release's value from its first four characters.
TEST(LoaderTexts, TimesAndReleases) {
  struct TimeCase {
    const WCHAR* text;
    bool valid;
  };
  const TimeCase times[] = {
      {u"03/04/2026 10:00:00", true},  {u"12/31/1999 23:59:59", true}, {u"01/01/1900 00:00:00", true},
      {u"03/04/2026 10:00:0", false},  {u"", false},                   {u"00/04/2026 10:00:00", false},
      {u"13/04/2026 10:00:00", false}, {u"03/00/2026 10:00:00", false}, {u"03/32/2026 10:00:00", false},
      {u"03/04/1899 10:00:00", false}, {u"03/04/2026 24:00:00", false}, {u"03/04/2026 10:60:00", false},
      {u"03/04/2026 10:00:60", false}, {u"0x/04/2026 10:00:00", false}, {u"03/04/2026 1 :00:00", false},
  };
  for (const TimeCase& c : times) {
    int64_t t = -7;
    EXPECT_EQ(ParseLoaderTime(c.text, t), c.valid) << utf16_to_utf8(c.text);
  }
  int64_t early = 0, late = 0;
  ASSERT_TRUE(ParseLoaderTime(u"03/04/2026 10:00:00 and more", early));
  ASSERT_TRUE(ParseLoaderTime(u"03/04/2026 10:00:01", late));
  EXPECT_EQ(late - early, 1);
  EXPECT_FALSE(ParseLoaderTime(nullptr, early));

  EXPECT_DOUBLE_EQ(ReleaseValue(u"18.0s (LMS Tech)"), 18.0);
  EXPECT_DOUBLE_EQ(ReleaseValue(u"16.1"), 16.1);
  EXPECT_DOUBLE_EQ(ReleaseValue(u"9"), 9.0);
  EXPECT_DOUBLE_EQ(ReleaseValue(u""), 0.0);
  EXPECT_DOUBLE_EQ(ReleaseValue(nullptr), 0.0);
  EXPECT_EQ(FirstChars(u"R1", 4), u"R1");
  EXPECT_EQ(FirstChars(u"2026-12-16", 4), u"2026");
}
