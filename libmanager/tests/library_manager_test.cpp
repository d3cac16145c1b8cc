// The library manager as Explorer starts it on a library file: what it asks, what it copies and
// where it opens the content libraries.
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <shellsupport/OV4SSPidlMgr.h>
#include <shellsupport/OV4ShellUtilities.h>
#include <win32/files.h>
#include <win32/messagebox.h>
#include <win32/shellapi.h>

#include <filesystem>
#include <memory>

#include "library_manager.h"
#include "ov_test_files.h"
#include "shell_namespace.h"

namespace {

namespace fs = std::filesystem;

const WCHAR kLibraryPaths[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";
const WCHAR kOrvistaPaths[] = u"Software\\Halvek\\Orvista\\Version 4.0\\Paths";
const WCHAR kVersion[] = u"Software\\Halvek\\Orvista\\Version 4.0\\";

// The texts of the language file, each with its id in front, so a box shows which text it is.
void write_language_file(const char* name) {
  std::string xml = "<xml>\r\n";
  for (int id = 95000; id <= 95007; ++id)
    xml += "\t<string id=\"" + std::to_string(id) + "\" localized=\"" + std::to_string(id) + ": [" +
           std::to_string(id) + "] %s %s\"/>\r\n";
  xml += "</xml>\r\n";
  std::u16string utf16;
  utf16.push_back(u'\xFEFF');
  for (char c : xml) utf16.push_back(char16_t(c));
  fs::create_directories(ov_test::host("Orvista/Languages"));
  ov_test::save(ov_test::host(std::string("Orvista/Languages/") + name),
                std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(utf16.data()),
                                           reinterpret_cast<const unsigned char*>(utf16.data() + utf16.size())));
}

void write_file(const std::string& name, const std::string& bytes, fs::file_time_type time) {
  fs::create_directories(fs::path(ov_test::host(name)).parent_path());
  ov_test::save(ov_test::host(name), std::vector<unsigned char>(bytes.begin(), bytes.end()));
  fs::last_write_time(ov_test::host(name), time);
}

std::string read_file(const std::string& name) {
  const auto bytes = ov_test::load(ov_test::host(name));
  return std::string(bytes.begin(), bytes.end());
}

class LibraryManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ss_test::stage_namespace();
    CNKTRegistry registry;
    registry.WriteString(HKEY_LOCAL_MACHINE, kOrvistaPaths, u"ROOT", u"C:\\Orvista");
    registry.WriteString(HKEY_CURRENT_USER, kLibraryPaths, u"UserLibraries", u"C:\\User Libraries\\");
    write_language_file("OV4_1033.xml");
    fs::create_directories(ov_test::host("User Libraries"));
    ovw::msgbox_clear();
    ovw::shell_requests_clear();
  }
  void TearDown() override { ovw::msgbox_clear(); }

  // One run of the program with the argument.
  void Run(const char* argument) {
    COV4LibManagerApp app;
    app.m_arguments.push_back(CString(u"OV4LibManager"));
    if (argument) app.m_arguments.push_back(CString(CNKTString(argument).Wide()));
    EXPECT_FALSE(app.InitInstance());
  }
  // The boxes shown, by the id in their text ("?" for a text without one).
  static std::vector<std::string> Boxes() {
    std::vector<std::string> ids;
    for (const auto& box : ovw::msgbox_log()) {
      const std::string text = CNKTString(box.text.c_str()).Ansi();
      ids.push_back(text.rfind("[950", 0) == 0 ? text.substr(1, 5) : text);
    }
    return ids;
  }
  // The Explorer window opened on the library in its content type's root.
  static void ExpectOpenedOn(int type, const char* library) {
    const auto requests = ovw::shell_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].operation, u"explore");
    EXPECT_EQ(requests[0].className, u"folder");
    EXPECT_EQ(requests[0].mask, ULONG(SEE_MASK_IDLIST | SEE_MASK_CLASSNAME));
    EXPECT_EQ(requests[0].showCommand, SW_SHOWNORMAL);
    ITEMIDLIST* expected = COV4ShellUtilities::GetPidlFromPath((COV4ShellUtilities::GetRootPathA(type) + "\\" + library).c_str());
    ASSERT_NE(expected, nullptr);
    const auto* bytes = reinterpret_cast<const BYTE*>(expected);
    EXPECT_EQ(requests[0].idList, std::vector<BYTE>(bytes, bytes + COV4SSPidlMgr::SizeInBytes(expected)));
    CoTaskMemFree(expected);
  }

  const fs::file_time_type older = fs::file_time_type::clock::now() - std::chrono::hours(48);
  const fs::file_time_type newer = fs::file_time_type::clock::now() - std::chrono::hours(1);
};

TEST_F(LibraryManager, ANewerFileReplacesTheInstalledCopyWithItsTime) {
  write_file("Downloads/Oak Trees.plib", "new", newer);
  write_file("User Libraries/Oak Trees.plib", "old", older);
  ovw::msgbox_push_answer(IDYES);
  Run("C:\\Downloads\\Oak Trees.plib");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"95002"});
  const auto box = ovw::msgbox_log().at(0);
  EXPECT_EQ(box.text, u"[95002] Oak Trees.plib ");
  EXPECT_EQ(box.caption, u"[95000] %s %s");
  EXPECT_EQ(box.type, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(read_file("User Libraries/Oak Trees.plib"), "new");
  EXPECT_EQ(fs::last_write_time(ov_test::host("User Libraries/Oak Trees.plib")), newer);
  ExpectOpenedOn(5, "Oak Trees");
}

// Without a newer file nothing is asked or copied; the library opens at once. No keeps the older
// copy and still opens it.
TEST_F(LibraryManager, TheSameOrAnOlderFileOpensWithoutCopying) {
  const struct {
    const char* argument;
    fs::file_time_type sourceTime;
    int answer;  // 0: no question
  } cases[] = {{"C:\\Downloads\\Stone.mlib", newer, 0},
               {"C:\\Downloads\\Stone.mlib", older, 0},
               {"C:\\User Libraries\\Stone.mlib", newer, 0},  // the installed file itself
               {"C:\\Downloads\\Stone.mlib", newer + std::chrono::hours(2), IDNO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    ovw::msgbox_clear();
    ovw::shell_requests_clear();
    write_file("User Libraries/Stone.mlib", "installed", newer);
    if (std::string(c.argument).find("Downloads") != std::string::npos) write_file("Downloads/Stone.mlib", "other", c.sourceTime);
    if (c.answer) ovw::msgbox_push_answer(c.answer);
    Run(c.argument);
    EXPECT_EQ(Boxes(), c.answer ? std::vector<std::string>{"95002"} : std::vector<std::string>{});
    EXPECT_EQ(read_file("User Libraries/Stone.mlib"), "installed");
    ExpectOpenedOn(0, "Stone");
  }
}

TEST_F(LibraryManager, ANewLibraryIsInstalledOnlyWhenTheUserAgrees) {
  write_file("Downloads/MYLIB.MLIB", "lib", older);
  ovw::msgbox_push_answer(IDNO);
  Run("C:\\Downloads\\MYLIB.MLIB");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"95007"});
  EXPECT_FALSE(fs::exists(ov_test::host("User Libraries/MYLIB.MLIB")));
  EXPECT_TRUE(ovw::shell_requests().empty());

  ovw::msgbox_clear();
  ovw::msgbox_push_answer(IDYES);
  Run("C:\\Downloads\\MYLIB.MLIB");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"95007"});
  EXPECT_EQ(ovw::msgbox_log().at(0).text, u"[95007] MYLIB.MLIB ");
  EXPECT_EQ(read_file("User Libraries/MYLIB.MLIB"), "lib");
  EXPECT_EQ(fs::last_write_time(ov_test::host("User Libraries/MYLIB.MLIB")), older);
  ExpectOpenedOn(0, "MYLIB");

  // A forward slash separates folders too: the file goes into the library folder itself.
  ovw::msgbox_clear();
  ovw::shell_requests_clear();
  write_file("Downloads/Lamps.llib", "lamps", older);
  ovw::msgbox_push_answer(IDYES);
  Run("C:\\Downloads/Lamps.llib");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"95007"});
  EXPECT_EQ(read_file("User Libraries/Lamps.llib"), "lamps");
}

// A file of another kind is refused before anything is asked or copied; a failed copy still opens
// the library; a missing library folder stops everything.
TEST_F(LibraryManager, RefusalsAndFailures) {
  write_file("Downloads/notes.txt", "text", newer);
  Run("C:\\Downloads\\notes.txt");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"95004"});
  EXPECT_EQ(ovw::msgbox_log().at(0).type, UINT(MB_OK | MB_ICONERROR));
  EXPECT_FALSE(fs::exists(ov_test::host("User Libraries/notes.txt")));
  EXPECT_TRUE(ovw::shell_requests().empty());

  ovw::msgbox_clear();
  ovw::msgbox_push_answer(IDYES);
  Run("C:\\Downloads\\Missing.llib");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"95007", "95003", "95006"}));
  EXPECT_EQ(ovw::msgbox_log().at(1).text, u"[95003] C:\\Downloads\\Missing.llib C:\\User Libraries\\Missing.llib");

  ovw::msgbox_clear();
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, kLibraryPaths, u"UserLibraries", u"");
  write_file("Downloads/Oak Trees.plib", "new", newer);
  Run("C:\\Downloads\\Oak Trees.plib");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"95001"});
  EXPECT_TRUE(ovw::shell_requests().empty());
}

// Without an argument nothing happens; without language files every text is "???" after the
// warning; a language file alone serves as both tables; the machine's language is copied to the
// user for the next run.
TEST_F(LibraryManager, LanguageAndStringTables) {
  Run(nullptr);
  Run("");
  EXPECT_TRUE(Boxes().empty());

  fs::remove(ov_test::host("Orvista/Languages/OV4_1033.xml"));
  Run(nullptr);
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"OV4 String tables missing!");
  EXPECT_EQ(ovw::msgbox_log()[0].caption, u"Orvista Library Manager");
  EXPECT_EQ(ovw::msgbox_log()[0].type, UINT(MB_OK | MB_ICONWARNING));
  ovw::msgbox_clear();
  Run("C:\\Downloads\\x.txt");
  ASSERT_EQ(ovw::msgbox_log().size(), 2u);
  EXPECT_EQ(ovw::msgbox_log()[1].text, u"???");
  EXPECT_EQ(ovw::msgbox_log()[1].caption, u"???");

  CNKTRegistry registry;
  registry.WriteString(HKEY_LOCAL_MACHINE, kVersion, u"LanguageID", u"1031");
  write_language_file("OV4_1031.xml");
  {
    COV4LibManagerApp app;
    app.ReadLanguageId();
    EXPECT_EQ(app.LanguageId(), 1033);
  }
  CNKTString copied;
  ASSERT_TRUE(registry.ReadString(HKEY_CURRENT_USER, kVersion, u"LanguageID", copied));
  EXPECT_EQ(std::u16string(copied.Wide()), u"1031");
  COV4LibManagerApp app;
  app.ReadLanguageId();
  EXPECT_EQ(app.LanguageId(), 1031);
  EXPECT_TRUE(app.LoadStringTables());
  EXPECT_EQ(app.GetString(95004), "[95004] %s %s");
}

TEST(LibraryContentTypes, ByExtensionWithoutRegardToCase) {
  const struct {
    const char* name;
    int type;
  } cases[] = {{"a.mlib", 0}, {"A.MLIB", 0}, {"b.Plib", 5}, {"c.llib", 1}, {"d.txt", -1}, {"mlib", -1}, {"e.mlib.bak", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(LibraryContentType(c.name), c.type) << c.name;
}

}  // namespace
