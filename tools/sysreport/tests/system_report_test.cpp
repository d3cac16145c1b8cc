// The support report: its text on a made-up computer, what goes into the archive, and what the
// user sees when the archive cannot be made.
#include "SystemReportApp.h"
#include "SystemReportWriter.h"
#include "VersionResource.h"

#include "ov_test_files.h"
#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/errors.h>
#include <win32/messagebox.h>
#include <win32/registry.h>
#include <win32/paths.h>
#include <win32/system_version.h>
#include <win32/text.h>
#include <win32/user_script.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// 16 October 2009, 14:05:09 UTC.
constexpr time_t kStamp = 1255701909;

void make_file(const std::string& windowsRelative, const std::string& text = "x") {
  const std::string path = ov_test::host(windowsRelative);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  utimbuf times{kStamp, kStamp};
  utime(path.c_str(), &times);
}

void write_text(HKEY root, const char16_t* key, const char16_t* name, const char16_t* text) {
  CNKTRegistry().WriteString(root, key, name, text);
}

void write_dword(HKEY root, const char16_t* key, const char16_t* name, DWORD value) {
  CNKTRegistry().WriteDWORD(root, key, name, value);
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

const std::string kStars(64, '*');

class SystemReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ovw::set_windows_version(6, 0, VER_PLATFORM_WIN32_NT);
    const struct {
      const char16_t* name;
      const char16_t* value;
    } env[] = {{u"WINDIR", u"C:\\Windows"},         {u"NUMBER_OF_PROCESSORS", u"2"},
               {u"OS", u"Windows_NT"},              {u"PROCESSOR_ARCHITECTURE", u"x86"},
               {u"PROCESSOR_IDENTIFIER", u"x86 Family 6"}, {u"PROCESSOR_LEVEL", u"6"},
               {u"PROCESSOR_REVISION", u"0f0b"}};
    for (const auto& e : env) SetEnvironmentVariableW(e.name, e.value);
    fs::create_directories(ov_test::host("out"));
  }
  void TearDown() override { ovw::set_windows_version(5, 1, VER_PLATFORM_WIN32_NT); }

  // A computer with the product's version 4.0 only, a shared CAD folder, two system files, a
  // settings tree with every kind of value and a display driver whose image path the report cannot
  // follow.
  void MakeComputer() {
    write_text(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"ROOT", u"C:\\Orvista");
    write_dword(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", u"EnableLogging", 1);
    write_dword(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", u"Offset", DWORD(-2));
    const BYTE blob[] = {1, 2, 3};
    CNKTRegistry().WriteBinary(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", u"Blob", blob, 3);
    CNKTRegistry().WriteBinary(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Orvista\\Version 4.0\\Binary", u"Only", blob, 3);
    write_text(HKEY_CURRENT_USER, u"Software\\Autodesk\\AutoCAD\\R17.0", u"CurVer", u"ACAD-5001:409");
    write_text(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", u"CommonFilesDir", u"C:\\Common");
    make_file("Orvista/ov4.ini", "abc");
    fs::create_directories(ov_test::host("Orvista/Support"));
    make_file("Common/Autodesk Shared/acshared.dll");
    make_file("Windows/system32/ov3core.dll");
    make_file("Windows/system32/mfc42.dll");
    write_text(HKEY_LOCAL_MACHINE, u"Hardware\\DeviceMap\\Video", u"\\Device\\Video0",
               u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{ABC}\\0000");
    write_text(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Video\\{ABC}\\0000", u"Device Description",
               u"Plain Display");
    write_text(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Video\\{ABC}\\Video", u"Service", u"plain");
    write_text(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\plain", u"ImagePath",
               u"\\SystemRoot\\System32\\drivers\\plain.sys");
  }
};

// The report written on the made-up computer equals its expected text, read back from the archive
// it was packed in; the text beside the archive is gone.
TEST_F(SystemReport, GoldenTextInsideTheArchive) {
  MakeComputer();
  CSystemReportWriter writer("C:\\out\\support.ov4report");
  ASSERT_TRUE(writer.WriteReport());
  const std::string archive = ov_test::host("out/support.ov4report");
  EXPECT_FALSE(fs::exists(archive + ".tmp"));
  const std::string listing = ov_test_exec({"unzip", "-l", archive});
  EXPECT_NE(listing.find("support.ov4report.tmp"), std::string::npos) << listing;
  EXPECT_NE(listing.find("1 file"), std::string::npos) << listing;
  const std::string text = ov_test_exec({"unzip", "-p", archive, "support.ov4report.tmp"});

  const std::string noFiles = "";
  auto listed = [](const std::string& pattern, std::vector<std::string> files) {
    std::vector<std::string> out{"", pattern, ""};
    for (auto& f : files) out.push_back(f + "\t\t\t\t10/16/2009  2:05:09 PM");
    return out;
  };
  std::vector<std::string> expected{kStars, "**\t              Environment Section                **", kStars, "",
                                    "Windows XP+ ", "OS Major Version # = 6  Minor Version # = 0, Build# = 2600",
                                    "WINDIR = C:\\Windows", "NUMBER_OF_PROCESSORS = 2", "OS = Windows_NT",
                                    "PROCESSOR_ARCHITECTURE = x86", "PROCESSOR_IDENTIFIER = x86 Family 6",
                                    "PROCESSOR_LEVEL = 6", "PROCESSOR_REVISION = 0f0b", "", kStars,
                                    "**\t              End Environment Section                **", kStars,
                                    kStars, "**\t              Orvista Related Files                **", kStars, ""};
  auto add = [&](const std::vector<std::string>& lines) { expected.insert(expected.end(), lines.begin(), lines.end()); };
  add(listed("C:\\Orvista\\*.*", {"ov4.ini"}));
  add(listed("C:\\Orvista\\Support\\*.*", {}));
  add(listed("C:\\Orvista\\Common\\Bin\\*.*", {}));
  add({"********NO ORVISTA LIBRARIES ROOT VALUE*********", "********NO OV3 ROOT VALUE*********"});
  add(listed("C:\\Common\\Autodesk Shared\\*.*", {"acshared.dll"}));
  add(listed("C:\\Windows\\system32\\ov*.*", {"ov3core.dll"}));
  add(listed("C:\\Windows\\system32\\hvx*.*", {}));
  add(listed("C:\\Windows\\system32\\sma*.*", {}));
  add(listed("C:\\Windows\\system32\\rpc*.*", {}));
  add(listed("C:\\Windows\\system32\\msv*.dll", {}));
  add(listed("C:\\Windows\\system32\\mfc*.dll", {"mfc42.dll"}));
  add({"", kStars, "**\t              End File Section\t\t\t\t          **", kStars});
  add({kStars, "**\t            Orvista Registry Entries               **", kStars});
  add({"", "****HKEY_LOCAL_MACHINE****", "",
       "", "HKEY_LOCAL_MACHINE\\Software\\Halvek\\Orvista\\Version 4.0",
       "", "HKEY_LOCAL_MACHINE\\Software\\Halvek\\Orvista\\Version 4.0\\Binary",
       "", "HKEY_LOCAL_MACHINE\\Software\\Halvek\\Orvista\\Version 4.0\\Paths", "    ROOT = C:\\Orvista",
       "", "HKEY_LOCAL_MACHINE\\Software\\Halvek\\Orvista\\Version 4.0\\Settings", "    EnableLogging = 1",
       "    Offset = -2"});
  add({"", "****HKEY_CURRENT_USER****", ""});
  add({"", "****HKEY_LOCAL_MACHINE- LIBRARIES****", ""});
  add({"", "****HKEY_CURRENT_USER - LIBRARIES****", ""});
  add({kStars, "**\t              AutoCAD Registry Entries                **", kStars});
  add({"", "****AUTOCAD HKEY_LOCAL_MACHINE****", ""});
  add({"", "****AUTOCAD HKEY_CURRENT_USER****", "", "", "HKEY_CURRENT_USER\\Software\\Autodesk\\AutoCAD\\R17.0",
       "    CurVer = ACAD-5001:409"});
  add({"", kStars, "**\t                End Registry Section                  **", kStars, ""});
  add({kStars, "**\t            Video Driver Section\t\t\t\t\t\t **", kStars,
       "Installed Display Driver = Plain Display"});
  EXPECT_EQ(text, join(expected));
}

// The crash dump of the last loaded drawing's folder goes first, then its error file; without the
// drawing's dump the temporary folder's minidump is taken.
TEST_F(SystemReport, PacksTheCrashFilesFound) {
  write_text(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"LastLoadedDocument",
             u"C:\\work\\house.dwg");
  make_file("work/acad.err", "error");
  WCHAR temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::string tempFolder = utf16_to_ansi(temp);
  EXPECT_EQ(CSystemReportWriter::FindCrashDump(), "");
  std::ofstream(ovw_host_path(std::u16string(temp) + u"acminidump.dmp")) << "mini";
  EXPECT_EQ(CSystemReportWriter::FindCrashDump(), tempFolder + "acminidump.dmp");
  make_file("work/acadstk.dmp", "stack");
  EXPECT_EQ(CSystemReportWriter::FindCrashDump(), "C:\\work\\acadstk.dmp");
  EXPECT_EQ(CSystemReportWriter::FindErrorFile(), "C:\\work\\acad.err");

  CSystemReportWriter writer("C:\\out\\crash.ov4report");
  ASSERT_TRUE(writer.WriteReport());
  const std::string archive = ov_test::host("out/crash.ov4report");
  EXPECT_EQ(ov_test_exec({"unzip", "-p", archive, "acadstk.dmp"}), "stack");
  EXPECT_EQ(ov_test_exec({"unzip", "-p", archive, "acad.err"}), "error");
}

// An archive that cannot be made is reported, and the report text stays beside the chosen path.
TEST_F(SystemReport, AFailedArchiveIsShownAndKeepsTheText) {
  fs::create_directories(ov_test::host("out/blocked.ov4report"));  // a folder where the archive should go
  CSystemReportWriter writer("C:\\out\\blocked.ov4report");
  EXPECT_FALSE(writer.WriteReport());
  // The zip module has said what went wrong in its own box; the report's box comes last.
  const auto boxes = ovw::msgbox_log();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, u"Orvista System Reporter");
  EXPECT_NE(boxes.back().text.find(u"C:\\out\\blocked.ov4report.tmp"), std::u16string::npos);
  std::ifstream kept(ov_test::host("out/blocked.ov4report.tmp"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(text.rfind(kStars + "\r\n**\t              Environment Section", 0), 0u);
}

// A text too long for the string reader and a 32-bit value of the wrong size each give an empty
// line; text of other types gives nothing. No text file beside the archive: nothing is written.
TEST_F(SystemReport, UnreadableValuesGiveEmptyLines) {
  const char16_t* key = u"Software\\Halvek\\Unread\\Odd";
  write_text(HKEY_LOCAL_MACHINE, key, u"Long", std::u16string(16383, u'x').c_str());
  write_text(HKEY_LOCAL_MACHINE, key, u"Short", std::u16string(16382, u'y').c_str());
  HKEY opened = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &opened), ERROR_SUCCESS);
  const BYTE eight[8] = {1};
  RegSetValueExW(opened, u"Wide", 0, REG_DWORD, eight, 8);
  RegSetValueExW(opened, u"Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(u"%TEMP%"), 14);
  RegCloseKey(opened);
  CSystemReportWriter writer("C:\\out\\odd.ov4report");
  writer.DumpKey(HKEY_LOCAL_MACHINE, "Software\\Halvek\\Unread");
  EXPECT_TRUE(writer.Text() == join({"", "HKEY_LOCAL_MACHINE\\Software\\Halvek\\Unread\\Odd", "",
                                    "    Short = " + std::string(16382, 'y'), ""}));

  const size_t boxes = ovw::msgbox_log().size();
  CSystemReportWriter nowhere("C:\\missing\\folder\\r.ov4report");
  EXPECT_FALSE(nowhere.WriteReport());
  EXPECT_EQ(ovw::msgbox_log().size(), boxes);
  EXPECT_FALSE(fs::exists(ov_test::host("missing")));
}

// Save asks for the archive and writes it, replacing an earlier archive of the same name; Cancel
// ends the program without a report.
TEST_F(SystemReport, DialogSavesWhereTheUserChose) {
  make_file("out/old.ov4report", "not a zip");
  ovw::script_click(IDOK);
  ovw::script_file_answer(u"C:\\out\\old.ov4report");
  COV4SystemReportApp app;
  EXPECT_FALSE(app.InitInstance());
  const std::string listing = ov_test_exec({"unzip", "-l", ov_test::host("out/old.ov4report")});
  EXPECT_NE(listing.find("old.ov4report.tmp"), std::string::npos) << listing;

  ovw::script_click(IDCANCEL);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_FALSE(fs::exists(ov_test::host("out/old.ov4report.tmp")));
}

// A driver file with version information gives its six lines and the section's end banner.
TEST_F(SystemReport, VideoDriverVersion) {
  MakeComputer();
  write_text(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\plain", u"ImagePath",
             u"system32\\drivers\\plain.sys");
  fs::create_directories(ov_test::host("Windows/system32/drivers"));
  fs::copy_file(SYSREPORT_VERSIONED_MODULE, ov_test::host("Windows/system32/drivers/plain.sys"));
  CSystemReportWriter writer("C:\\out\\video.ov4report");
  writer.WriteVideoDriverSection();
  EXPECT_EQ(writer.Text(), join({kStars, "**\t            Video Driver Section\t\t\t\t\t\t **", kStars,
                                 "Installed Display Driver = Plain Display", "Company = Plain Displays",
                                 "File Version = 6.14.10.1", "Internal Name = plain.sys",
                                 "Original Filename = plain.sys", "Product Name = Plain Display Driver",
                                 "Product Version = 6.14", kStars,
                                 "**\t            End Video Driver Section\t\t\t\t     **", kStars}));
}

// The string table is chosen by the user's language first, then by its primary language, then a
// neutral one, then English, else the first.
TEST(VersionResource, ChoosesTheTranslation) {
  const struct {
    std::vector<DWORD> entries;
    DWORD chosen;
  } cases[] = {
      {{0x04b00407, 0x04b00409}, 0x04b00409},  // the user's own language
      {{0x04b00407, 0x04e40809}, 0x04e40809},  // same primary language
      {{0x04b00407, 0x04b00000}, 0x04b00000},  // neutral
      {{0x04b00407, 0x04b00c00}, 0x04b00c00},  // low byte neutral
      {{0x04b00407, 0x04b00009}, 0x04b00009},  // ... checked before English alone
      {{0x04b00407, 0x04b0040c}, 0x04b00407},  // none fits: the first
  };
  for (const auto& c : cases)
    EXPECT_EQ(CVersionResource::ChooseTranslation(c.entries.data(), c.entries.size(), 0x0409), c.chosen);
}

// The build gave the module its version section: a copy of it under a driver's name is read from
// that section without being loaded.
TEST(VersionResource, ReadFromTheSectionWithoutLoading) {
  const std::string mark = std::string(ov_test_sandbox()) + "/loaded";
  setenv("SYSREPORT_LOAD_MARK", mark.c_str(), 1);
  fs::create_directories(ov_test::host("drivers"));
  fs::copy_file(SYSREPORT_VERSIONED_MODULE, ov_test::host("drivers/plain.sys"));
  CVersionResource version;
  ASSERT_TRUE(version.Read("C:\\drivers\\plain.sys"));
  EXPECT_EQ(version.m_strCompanyName, "Plain Displays");
  EXPECT_EQ(version.m_FixedInfo.dwFileVersionMS, 0x0006000Eu);
  EXPECT_EQ(version.m_FixedInfo.dwFileVersionLS, 0x000A0001u);
  EXPECT_FALSE(fs::exists(mark));
  unsetenv("SYSREPORT_LOAD_MARK");
}

// A file without version information reads as none; a module with one gives its texts.
TEST(VersionResource, ReadsAModulesTexts) {
  CVersionResource none;
  EXPECT_FALSE(none.Read("C:\\nothing.sys"));
  CVersionResource zip;
  ASSERT_TRUE(zip.Read(SYSREPORT_VERSIONED_MODULE));
  EXPECT_TRUE(zip.m_bHasFixedInfo);
  EXPECT_EQ(zip.m_FixedInfo.dwSignature, 0xFEEF04BDu);
  EXPECT_FALSE(zip.m_strFileVersion.empty());
}

}  // namespace
