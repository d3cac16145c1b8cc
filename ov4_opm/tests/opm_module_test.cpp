// The module as the host loads it: its rows in the palette from the start, the refresh through the
// AutoLISP function, the command line, the transparent command and the export, the "..." button
// without the UI plug-in, the unload that leaves the plug-in's commands, and the trace log.
#include "opm_test_support.h"

#include <nkt/registry.h>
#include <rxregsvc.h>

#include <filesystem>
#include <fstream>

using namespace opmtest;

namespace {

constexpr WCHAR kSettings[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Settings";
constexpr WCHAR kDesktop[] = u"C:\\Users\\Tester\\Desktop";

void plugin_command() {}

class OpmModule : public PlugInPalette {
 protected:
  void SetUp() override {
    PlugInPalette::SetUp();
    if (HasFatalFailure()) return;
    CNKTRegistry reg;
    reg.WriteString(HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    u"Desktop", kDesktop);
    std::filesystem::create_directories(ovw_host_path(kDesktop));
  }
  void TearDown() override {
    palette.clear();
    if (loaded) acrxUnloadModule(module().c_str(), false);
    acedRegCmds->removeGroup(u"OV4_");
    PlugInPalette::TearDown();
  }
  static std::u16string module() { return acadtest::wpath(OV4_OPM_MODULE); }
  void load() {
    ASSERT_TRUE(acrxLoadModule(module().c_str(), false));
    loaded = true;
  }
  static int invoke(resbuf* args) {
    resbuf* result = nullptr;
    const int status = acedInvoke(args, &result);
    acutRelRb(args);
    acutRelRb(result);
    return status;
  }
  static std::string log_path() { return ovw_host_path(std::u16string(kDesktop) + u"\\OV4OPM.log"); }
  bool loaded = false;
};

}  // namespace

// Loaded, the module shows the drawing's rows; the AutoLISP function refreshes the row of its
// argument and ignores an id no row has; typed as a command it gets no argument and ends normally;
// the refresh command runs inside another command, the export refreshes too.
TEST_F(OpmModule, RefreshesTheRowsThePlugInAsksFor) {
  load();
  palette.show(AcDbObjectId::kNull);
  ASSERT_NE(palette.row(N(1266)), nullptr);
  EXPECT_EQ(palette.rows().size(), 27u);  // the drawing rows added at start (1020 is not)

  EXPECT_EQ(invoke(acutBuildList(RTSTR, u"c:ov4_opm_refresh", RTSHORT, 1301, RTNONE)), RTNORM);
  EXPECT_EQ(palette.takeChanged(), std::vector<std::u16string>{N(1266)});
  EXPECT_EQ(invoke(acutBuildList(RTSTR, u"c:ov4_opm_refresh", RTSHORT, 1299, RTNONE)), RTNORM);
  EXPECT_TRUE(palette.takeChanged().empty());

  const size_t before = curDoc()->transcript().size();
  ovacad_run_script(u"OV4_OPM_REFRESH\n");
  const std::string typed = utf16_to_utf8(curDoc()->transcript().substr(before));
  EXPECT_EQ(typed.find("Unknown command"), std::string::npos) << typed;
  EXPECT_TRUE(palette.takeChanged().empty());

  ovacad_run_script(u"_.LINE 0,0 'OV4_PROPERTY_REFRESH 3,4 \n");
  const std::string inside = utf16_to_utf8(curDoc()->transcript().substr(before));
  EXPECT_EQ(inside.find("may not be invoked transparently"), std::string::npos) << inside;
  EXPECT_EQ(palette.takeChanged(), std::vector<std::u16string>{N(1266)});

  using Refresh = bool (*)();
  auto refresh = reinterpret_cast<Refresh>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(u"ov4_opm18.arx"), "Ov4PropertyRefresh")));
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(refresh());
  EXPECT_EQ(palette.takeChanged(), std::vector<std::u16string>{N(1266)});
}

// The mapping row's button does nothing while the UI plug-in is not there.
TEST_F(OpmModule, ButtonsWithoutThePlugInDoNothing) {
  load();
  const double a[3] = {0, 0, 0}, b[3] = {5, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, RTNONE);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  palette.show(acadtest::last_entity_id());
  const AcOpmRow* mapping = palette.row(N(1103));
  ASSERT_NE(mapping, nullptr);
  ASSERT_TRUE(mapping->hasButton);
  ovw::module_add_alias(u"ov4_ui18", u"ov4_ui18.arx");
  EXPECT_FALSE(palette.pressButton(size_t(mapping - palette.rows().data())));
}

// Unloading takes the module's rows and its command, and leaves the plug-in's commands of the same
// group.
TEST_F(OpmModule, UnloadLeavesThePlugInsCommands) {
  ASSERT_EQ(acedRegCmds->addCommand(u"OV4_", u"ov4_plugin_command", u"ov4_plugin_command", 0, plugin_command),
            Acad::eOk);
  load();
  EXPECT_NE(acedRegCmds->lookupGlobalCmd(u"OV4_PROPERTY_REFRESH"), nullptr);
  ASSERT_TRUE(acrxUnloadModule(module().c_str(), false));
  loaded = false;
  EXPECT_EQ(acedRegCmds->lookupGlobalCmd(u"OV4_PROPERTY_REFRESH"), nullptr);
  EXPECT_NE(acedRegCmds->lookupGlobalCmd(u"ov4_plugin_command"), nullptr);
  palette.show(AcDbObjectId::kNull);
  EXPECT_TRUE(palette.rows().empty());
}

// The switch is made, off, where it is missing. With it on, a process's first line starts a new
// UTF-16 log without byte-order mark, and a log past 65535 bytes starts again empty.
TEST_F(OpmModule, TraceLogRestartsAndIsPlainUtf16) {
  CNKTRegistry reg;
  reg.DeleteValue(HKEY_CURRENT_USER, kSettings, u"EnableOPMLogging");
  load();
  DWORD value = 7;
  EXPECT_TRUE(reg.ReadDWORD(HKEY_CURRENT_USER, kSettings, u"EnableOPMLogging", value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(acrxUnloadModule(module().c_str(), false));
  loaded = false;

  acadtest::write_file(log_path(), "an old log");
  reg.WriteDWORD(HKEY_CURRENT_USER, kSettings, u"EnableOPMLogging", 1);
  load();
  const std::string first = acadtest::read_file(log_path());
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first.substr(0, 4), std::string("C\0o\0", 4));  // no byte-order mark, the old text gone
  int status = -1;
  const std::string text = acadtest::run("iconv -f UTF-16LE -t UTF-8 " + log_path(), &status);
  EXPECT_EQ(status, 0);
  // The start traces more than 65535 bytes: the log has started again on the way.
  EXPECT_NE(text.find(" \tModule: OpmProperty.cpp \tFunction: CBaseProperty::AttachToOPM \tLine #: "), std::string::npos)
      << text.substr(0, 300);

  using Refresh = bool (*)();
  auto refresh = reinterpret_cast<Refresh>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(u"ov4_opm18.arx"), "Ov4PropertyRefresh")));
  ASSERT_NE(refresh, nullptr);
  uintmax_t largest = 0, size = 0;
  for (int i = 0; i < 2000 && !(largest > 65535 && size < largest); ++i) {
    refresh();
    size = std::filesystem::file_size(log_path());
    if (size > largest) largest = size;
  }
  EXPECT_GT(largest, 65535u);
  EXPECT_LT(size, 1024u);  // started again: a few lines
  reg.WriteDWORD(HKEY_CURRENT_USER, kSettings, u"EnableOPMLogging", 0);
}
