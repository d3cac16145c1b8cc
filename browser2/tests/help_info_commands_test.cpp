// The help, information and miscellaneous commands and the application's AutoLISP functions, in a
// drawing of the CAD stand-in with the application started: the report on the network queue
// manager against a manager of the tests' own in another process, the options on the product's
// tab, the product's toolbars, the image cache, and the flags and help of scripts.
#include "lisp_test_support.h"
#include "queue_announcer.h"

#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <acadi.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/account.h>
#include <win32/clock.h>
#include <win32/mailslots.h>
#include <win32/paths.h>
#include <win32/shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ov4lisp::eval;

// Commands are called directly as functions and judged by what they add to the transcript.
// Expected texts are fetched from the plug-in by string id, so the tests do not depend on their
// wording.
class HelpInfoCommands : public ov4lisp::PlugInDrawing {
 protected:
  // The announcements come on the real clock.
  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    // Comes after the base's SetUp, so it holds whatever clock mode that leaves. The queue manager
    // runs in another process and sends in real time.
    ovw::clock_set_test_mode(false);
  }
  void TearDown() override {
    // The clock mode is global and one test switches it on; it is reset here even if that test
    // ends early.
    ovw::clock_set_test_mode(false);
    ov4lisp::PlugInDrawing::TearDown();
  }
  // What the command printed.
  static std::string run(void (*command)()) {
    // The transcript keeps growing, so the length before the call marks where the command's own
    // output begins.
    const size_t before = curDoc()->transcript().size();
    command();
    return utf16_to_utf8(curDoc()->transcript().substr(before));
  }
  // An announcement's bytes in a file, for the manager to send as they are.
  static std::string message_file(const std::string& bytes) {
    // The name is the same for each call, so a new message replaces the previous one. The stream
    // is binary to keep the bytes as given, and as a temporary it has written and closed the file
    // before the path is returned.
    const std::string path = std::string(ov_test_sandbox()) + "/announcement.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

using namespace std::string_literals;

// The plug-in's text of a string id.
std::string said(int id) { return utf16_to_utf8(g_pOV4->GetOV4String(id, false).Wide()); }

TEST_F(HelpInfoCommands, TheAnnouncementsInformationIsReportedAsFarAsItGoes) {
  // An announcement is a path, a NUL and then the XML. The s suffix keeps the bytes after the NUL,
  // where a plain literal would end. The second case lists its attributes in another order than
  // the report, which goes by computer, address and user.
  struct Case {
    const char* what;
    std::string bytes;
    std::string report;
  } cases[] = {
      {"only the address", "C:\\Queue\0<xml><TheMillInfo IP=\"10.1.2.3\"/></xml>\0"s,
       "H\nA10.1.2.3\n"},
      {"all three, without the closing NUL",
       "C:\\Queue\0<xml><TheMillInfo UserName=\"ann\" IP=\"10.0.0.9\" ComputerName=\"MILL\"/></xml>"s,
       "H\nCMILL\nA10.0.0.9\nUann\n"},
      {"no XML part", "C:\\Queue"s, "N\n"},
      {"no TheMillInfo", "C:\\Queue\0<xml><Other IP=\"1\"/></xml>\0"s, "N\n"},
  };
  for (const Case& c : cases) {
    QueueAnnouncer mill({"--raw", message_file(c.bytes), "--every", "20"});
    ASSERT_TRUE(mill.ready()) << c.what;
    // The report's texts written as letters: H the heading, C, A and U the labels of the computer,
    // its address and the user, N the answer for an announcement without information.
    std::string expected;
    for (char ch : c.report) {
      switch (ch) {
        case 'H': expected += said(50852); break;
        case 'C': expected += said(50853); break;
        case 'A': expected += said(50855); break;
        case 'U': expected += said(50854); break;
        case 'N': expected += said(50851); break;
        default: expected += ch;
      }
    }
    const std::string report = run(ov4_networkrenderinfo);
    EXPECT_EQ(report, expected) << c.what;
  }
}

TEST_F(HelpInfoCommands, ALargeAnnouncementIsReadWhole) {
  // 65536 characters, one more than a 16-bit count can hold, so a fixed buffer or a short length
  // would cut the name.
  const std::string user(64 * 1024, 'u');
  QueueAnnouncer mill(
      {"--raw", message_file("C:\\Queue\0<xml><TheMillInfo UserName=\""s + user + "\"/></xml>\0"s), "--every", "20"});
  ASSERT_TRUE(mill.ready());
  const std::string report = run(ov4_networkrenderinfo);
  // Compared with EXPECT_TRUE so that a failure prints 200 characters and not the whole name
  // twice. With a user name alone, the report has no lines for computer and address.
  EXPECT_TRUE(report == said(50852) + "\n" + said(50854) + user + "\n") << report.substr(0, 200);
}

TEST_F(HelpInfoCommands, WithoutAnAnnouncementTheReportEndsAfterFiveSeconds) {
  // Switched on for this test alone, so the wait is measured on the clock that clock_now_ms reads.
  // TearDown switches it off again.
  ovw::clock_set_test_mode(true);
  const uint64_t before = ovw::clock_now_ms();
  EXPECT_EQ(run(ov4_networkrenderinfo), said(50849) + "\n");
  EXPECT_GE(ovw::clock_now_ms() - before, 5000u);
}

TEST_F(HelpInfoCommands, WithTheQueueManagerHereTheReportIsAboutThisComputer) {
  QueueAnnouncer mill({"--mill", "--hold"});  // nobody can listen for announcements either
  ASSERT_TRUE(mill.ready());
  WCHAR computer[16] = {}, user[260] = {};
  // The size goes in as the buffer's length and comes back changed, so it is set again before the
  // second call. 16 is the longest computer name, 15 characters, and its NUL.
  DWORD size = 16;
  ASSERT_TRUE(GetComputerNameW(computer, &size));
  size = 260;
  ASSERT_TRUE(GetUserNameW(user, &size));
  const std::string report = run(ov4_networkrenderinfo);
  const std::string head = said(50852) + "\n" + said(50853) + utf16_to_utf8(computer) + "\n" + said(50855);
  // Searching backwards from position 0 can match at the start only, so this asks whether the
  // report begins with the head. The head stops at the address label because the address depends
  // on the machine; the user's line is looked for separately.
  EXPECT_EQ(report.rfind(head, 0), 0u) << report;
  EXPECT_NE(report.find("\n" + said(50854) + utf16_to_utf8(user) + "\n"), std::string::npos) << report;
}

TEST_F(HelpInfoCommands, TheApplicationsFlagsAndHelpFromScripts) {
  ov4lisp::expect_error("(ov4_load_without_ui \"x\")", "Integer expected");
  ov4lisp::expect_error("(ov4_load_without_ui 40000)", "Integer expected");  // no 16-bit integer
  EXPECT_EQ(eval("(ov4_load_without_ui 0)"), "1");  // the fixture loads without user interface
  EXPECT_EQ(eval("(ov4_set_load_without_ui 0)"), "1");
  // This call reads the flag and does not set it: it answers the 0 stored by the call before, and
  // the flag is still off afterwards in spite of the 7.
  EXPECT_EQ(eval("(ov4_load_without_ui 7)"), "0");
  ov4lisp::expect_error("(ov4_set_load_without_ui \"1\")", "Integer argument expected");
  EXPECT_FALSE(g_pOV4->LoadedWithoutUI());
  // Puts back the setting the fixture loaded with.
  g_pOV4->SetLoadWithoutUI(TRUE);

  EXPECT_EQ(eval("(ov4_isrendering)"), "0");
  // Among these arguments 1 alone allows the dialog; -3 counts as off, although it is not zero.
  // The answer is 1 in each case, so it does not tell the new state.
  struct Allowed {
    const char* call;
    bool allowed;
  } missing[] = {{"(ov4_enable_missing_content_dlg 0)", false},
                 {"(ov4_enable_missing_content_dlg 1)", true},
                 {"(ov4_enable_missing_content_dlg -3)", false}};
  for (const Allowed& m : missing) {
    EXPECT_EQ(eval(m.call), "1");
    EXPECT_EQ(g_pOV4->IsMissingContentDlgEnabled(), m.allowed) << m.call;
  }
  ov4lisp::expect_error("(ov4_enable_missing_content_dlg 1.5)", "Integer argument expected");
  EXPECT_FALSE(g_pOV4->IsMissingContentDlgEnabled());  // as the last call left it
  // A missing argument gets the same error as one of the wrong type.
  ov4lisp::expect_error("(ov4_normal_priority_rendering)", "Integer argument expected");
  EXPECT_EQ(eval("(ov4_normal_priority_rendering 1)"), "1");

  // The help file has to be there before help is asked for. 1033 is the locale id of US English.
  ov4test::write_text(ov4test::root_path(u"Help\\OV4_1033.chm"), "help");
  ovacad_clear_records();
  // A number is not used as a topic and leads to the welcome page, as does the command without an
  // argument. A string is passed on as the topic itself.
  EXPECT_EQ(eval("(ov4_help 5)"), "1");
  EXPECT_EQ(eval("(ov4_help \"idh_options_orvista\")"), "1");
  ov4_helpcommand();
  const auto topics = ovacad_help_requests();
  ASSERT_EQ(topics.size(), 3u);
  EXPECT_EQ(topics[0].topic, u"idh_welcome");
  EXPECT_EQ(topics[1].topic, u"idh_options_orvista");
  EXPECT_EQ(topics[2].topic, u"idh_welcome");
}

TEST_F(HelpInfoCommands, LoggingTogglesAndTheOptionsLeaveTheActiveTabAsItWas) {
  const bool logging = g_pOV4->IsLoggingEnabledW();
  ov4_togglelogging();
  EXPECT_NE(g_pOV4->IsLoggingEnabledW(), logging);
  ov4_togglelogging();
  EXPECT_EQ(g_pOV4->IsLoggingEnabledW(), logging);

  const CString key = GetCurrentProfileKey() + u"\\Dialogs\\OptionsDialog";
  CNKTRegistry registry;
  // Removes a value left from earlier use, so that the first run starts without a stored tab.
  registry.DeleteValue(HKEY_CURRENT_USER, LPCWSTR(key), u"ActiveTab");
  ov4_ov4_Options();
  DWORD tab = 0;
  EXPECT_FALSE(registry.ReadDWORD(HKEY_CURRENT_USER, LPCWSTR(key), u"ActiveTab", tab));  // never stored: nothing written
  ASSERT_TRUE(registry.WriteDWORD(HKEY_CURRENT_USER, LPCWSTR(key), u"ActiveTab", 3));
  // Showing the product's tab must not change which tab the user finds next time, so the stored 3
  // has to survive the command.
  ov4_ov4_Options();
  ASSERT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, LPCWSTR(key), u"ActiveTab", tab));
  EXPECT_EQ(tab, 3u);
}

TEST_F(HelpInfoCommands, TheProductsToolbarsAreShownAndNoOthers) {
  IAcadApplication* app = nullptr;
  // FALSE asks for the dispatch pointer without a reference of its own, so there is nothing to
  // release for it. QueryInterface adds the one that app releases at the end.
  acedGetAcadWinApp()->GetIDispatch(FALSE)->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&app));
  ASSERT_NE(app, nullptr);
  IAcadMenuGroups* groups = nullptr;
  ASSERT_EQ(app->get_MenuGroups(&groups), S_OK);
  const std::string dir = std::string(ov_test_sandbox()) + "/menus";
  fs::create_directories(dir);
  // Writes a menu file and loads it as a partial menu, not as the base menu. The name string stays
  // with the caller and is freed after the call; the group returned has to be released by the
  // test.
  auto load = [&](const char* file, const std::string& xml) {
    std::ofstream(dir + "/" + file) << xml;
    BSTR name = SysAllocString(CNKTString(ovw_windows_path(dir + "/" + file).c_str()).Wide());
    VARIANT base;
    VariantInit(&base);
    base.vt = VT_BOOL;
    base.lVal = VARIANT_FALSE;
    IAcadMenuGroup* group = nullptr;
    EXPECT_EQ(groups->Load(name, base, &group), S_OK);
    SysFreeString(name);
    return group;
  };
  IAcadMenuGroup* ours = load("orvista.cui", "<MenuGroup name=\"Orvista\">\n <Toolbar name=\"Render\"/>\n"
                                             " <Toolbar name=\"Lights\"/>\n</MenuGroup>\n");
  IAcadMenuGroup* other = load("other.cui", "<MenuGroup name=\"Other\">\n <Toolbar name=\"Tools\"/>\n</MenuGroup>\n");
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(other, nullptr);
  ov4_showtoolbars();
  // Gives one entry for each toolbar, in the order of the group, whose items are counted from 0.
  // Each toolbar and the collection are released here.
  auto visible = [](IAcadMenuGroup* group) {
    std::vector<bool> shown;
    IAcadToolbars* bars = nullptr;
    group->get_Toolbars(&bars);
    LONG count = 0;
    bars->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
      VARIANT at;
      VariantInit(&at);
      at.vt = VT_I4;
      at.lVal = i;
      IAcadToolbar* bar = nullptr;
      bars->Item(at, &bar);
      VARIANT_BOOL on = VARIANT_FALSE;
      bar->get_Visible(&on);
      shown.push_back(on == VARIANT_TRUE);
      bar->Release();
    }
    bars->Release();
    return shown;
  };
  EXPECT_EQ(visible(ours), (std::vector<bool>{true, true}));
  // The second group is there to show that the command picks toolbars by their group and does not
  // simply show whatever is loaded.
  EXPECT_EQ(visible(other), (std::vector<bool>{false}));
  ours->Release();
  other->Release();
  groups->Release();
  app->Release();
}

TEST_F(HelpInfoCommands, TheImageCacheLosesItsOwnFilesOnly) {
  WCHAR common[MAX_PATH] = {};
  ASSERT_TRUE(NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_COMMON_APPDATA, false));
  const std::string cache = ovw_host_path(std::u16string(common) + u"\\Orvista\\Image Cache");
  const std::string outside = std::string(ov_test_sandbox()) + "/outside";
  fs::create_directories(cache + "/kept");
  fs::create_directories(outside + "/folder");
  std::ofstream(cache + "/a.png") << "a";
  std::ofstream(cache + "/b.tmp") << "b";
  std::ofstream(cache + "/kept/c.png") << "c";
  std::ofstream(outside + "/target.png") << "t";
  std::ofstream(outside + "/folder/inner.png") << "i";
  // Both links lead out of the cache. A deletion that followed them would take target.png or
  // inner.png, so those two files are checked at the end.
  fs::create_symlink(outside + "/target.png", cache + "/link.png");
  fs::create_directory_symlink(outside + "/folder", cache + "/folderlink");
  ov4_emptyimagecache();
  EXPECT_FALSE(fs::exists(cache + "/a.png"));
  EXPECT_FALSE(fs::exists(cache + "/b.tmp"));
  EXPECT_TRUE(fs::exists(cache + "/kept/c.png"));  // subfolders are left alone
  // symlink_status looks at the link itself. Plain exists follows it and would also report false
  // for a link whose target had gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache + "/link.png")));  // links go, their targets stay
  EXPECT_TRUE(fs::exists(outside + "/target.png"));
  EXPECT_TRUE(fs::exists(outside + "/folder/inner.png"));
}

// The running commands are reported innermost last, one line for the host's list, and an empty
// name when none runs.
TEST_F(HelpInfoCommands, TheActiveCommandsArePrintedAsTheHostListsThem) {
  // Registered as transparent because the script below also runs it with an apostrophe, inside
  // another command.
  ASSERT_EQ(acedRegCmds->addCommand(u"OVACTIVETEST", u"ov4_printactivecommands", u"ov4_printactivecommands",
                                    ACRX_CMD::kTRANSPARENT, ov4_printactivecommands),
            Acad::eOk);
  ASSERT_EQ(acedRegCmds->addCommand(u"OVACTIVETEST", u"OVOUTER", u"OVOUTER", 0,
                                    [] {
                                      // Waiting for text keeps OVOUTER active while the
                                      // transparent command runs; the x in the script then answers
                                      // it. The buffer takes the 132 characters acedGetString can
                                      // return and the NUL.
                                      WCHAR text[133] = {};
                                      acedGetString(0, u"Text: ", text);
                                    }),
            Acad::eOk);
  const size_t before = curDoc()->transcript().size();
  ovacad_run_script(u"ov4_printactivecommands\nOVOUTER\n'ov4_printactivecommands\nx\n");
  const std::string said = utf16_to_utf8(curDoc()->transcript().substr(before));
  // The commands are registered for the whole process, so the group is removed once the script has
  // run.
  acedRegCmds->removeGroup(u"OVACTIVETEST");
  EXPECT_NE(said.find("Active Command ov4_printactivecommands\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Active Command OVOUTER'ov4_printactivecommands\n"), std::string::npos) << said;
  // Called as a plain function, with no command running, it prints the heading and an empty name.
  EXPECT_EQ(run(ov4_printactivecommands), "Active Command \n");
}

TEST_F(HelpInfoCommands, WebPagesAndTheUserGuideGoToTheShell) {
  // The record of shell requests is shared by the tests, and the indexes below count from an empty
  // one.
  ovw::shell_requests_clear();
  ov4_orvistawebsite();
  ov4_newsgroup();
  ov4_lumidesk();
  ov4_userguide();  // no guide installed: nothing
  // Only the English guide: a German user gets it, until there is a German one.
  ov4test::language(u"1031");
  // The plug-in keeps its locale id, so it has to read the language again after the change.
  g_pOV4->ExtractLocaleId();
  ASSERT_EQ(g_pOV4->LocaleId(), 1031);
  ov4test::write_text(ov4test::root_path(u"User Guide\\1033\\Orvista Users Guide.pdf"), "guide");
  ov4_userguide();
  // With both guides present the next call must choose the German one; the call before had just
  // the English one to fall back on.
  ov4test::write_text(ov4test::root_path(u"User Guide\\1031\\Orvista Users Guide.pdf"), "Handbuch");
  ov4_userguide();
  // Put back before the next ASSERT could end the test and leave the language changed.
  ov4test::language(u"1033");
  const auto asked = ovw::shell_requests();
  // Three pages and two guides. The first call for the guide, made before one was installed, adds
  // no request, or the count would be six.
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[4].file, ov4test::root_path(u"User Guide\\1031\\Orvista Users Guide.pdf"));
  EXPECT_EQ(asked[0].file, u"http://www.halvek.com/orvista");
  EXPECT_EQ(asked[1].file, u"news://news.halvek.com/halvek.orvista");
  EXPECT_EQ(asked[2].file, u"http://www.halvek.com/lumidesk");
  EXPECT_EQ(asked[3].file, ov4test::root_path(u"User Guide\\1033\\Orvista Users Guide.pdf"));
  EXPECT_EQ(asked[3].operation, u"open");
  EXPECT_EQ(asked[3].showCommand, SW_SHOWNORMAL);
}

}  // namespace
