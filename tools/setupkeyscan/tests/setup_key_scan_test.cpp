// The installer's support library as the setup program uses it: loaded by name, its helpers
// called by name, AutoPlay cancelled while it is loaded on the Windows versions that need it.
#include "ov_test_env.h"
#include "ov_test_files.h"
#include "ov_test_registry.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/errors.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/registry.h>
#include <win32/running_objects.h>
#include <win32/system_version.h>
#include <win32/text.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr char16_t kCancelKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\CancelAutoplay\\CLSID";
constexpr char16_t kCancelValue[] = u"30A3484A-6D44-4E96-A6E2-D0851A06A96F";
constexpr char16_t kLibraryPaths[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths";
constexpr char16_t kOv3Paths[] = u"Software\\Halvek\\Orvista\\Version 3.0\\Paths";

template <class F>
F bind(HMODULE module, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(module, name));
}

bool autoplay_value_exists() { return CNKTRegistry().ValueExists(HKEY_LOCAL_MACHINE, kCancelKey, kCancelValue); }

std::string read_text(HKEY root, const char16_t* key, const char16_t* name) {
  CNKTString text;
  return CNKTRegistry().ReadString(root, key, name, text) ? utf16_to_utf8(text.Wide()) : "<missing>";
}

// Before Vista (and on a 5.x the table does not know) the library cancels AutoPlay while it is
// loaded; at its unload the object leaves the table and the value it wrote goes with it. From
// Vista on nothing is registered.
TEST(SetupKeyScan, CancelsAutoPlayWhileLoadedBeforeVista) {
  const struct {
    DWORD major, minor, platform;
    bool cancels;
  } cases[] = {{5, 1, VER_PLATFORM_WIN32_NT, true},  {5, 2, VER_PLATFORM_WIN32_NT, true},
               {4, 10, VER_PLATFORM_WIN32_WINDOWS, true}, {6, 0, VER_PLATFORM_WIN32_NT, false},
               {6, 1, VER_PLATFORM_WIN32_NT, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    ovw::set_windows_version(c.major, c.minor, c.platform);
    HMODULE module = LoadLibraryW(u"SetupKeyScan.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(autoplay_value_exists(), c.cancels);
    EXPECT_EQ(ovw::shell_autoplay_allowed(u"D:\\", 0, u"SETUP", 7), !c.cancels);
    FreeLibrary(module);
    EXPECT_FALSE(autoplay_value_exists());
    EXPECT_TRUE(ovw::shell_autoplay_allowed(u"D:\\", 0, u"SETUP", 7));
  }
  ovw::set_windows_version(5, 1, VER_PLATFORM_WIN32_NT);
}

// With the utility library's debug switch on, loading shows the version code and registers nothing.
TEST(SetupKeyScan, DebugSwitchShowsTheVersionAndLeavesAutoPlay) {
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek", u"NKTDebug", 1);
  HMODULE module = LoadLibraryW(u"SetupKeyScan.dll");
  ASSERT_NE(module, nullptr);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Windows Version = 5");
  EXPECT_EQ(boxes[0].caption, u"SetupKeyScan Debug Mode");
  EXPECT_FALSE(autoplay_value_exists());
  FreeLibrary(module);
  CNKTRegistry().DeleteValue(HKEY_CURRENT_USER, u"Software\\Halvek", u"NKTDebug");
}

class SetupKeyScanExports : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"SetupKeyScan.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(module_);
    ovw::set_windows_version(5, 1, VER_PLATFORM_WIN32_NT);
  }
  HMODULE module_ = nullptr;
};

TEST_F(SetupKeyScanExports, OSVersionCodes) {
  auto getOSVer = bind<int (*)()>(module_, "GetOSVer");
  ASSERT_NE(getOSVer, nullptr);
  const struct {
    DWORD major, minor, platform;
    int code;
  } cases[] = {{4, 0, VER_PLATFORM_WIN32_WINDOWS, 0}, {4, 0, VER_PLATFORM_WIN32_NT, 1},
               {4, 10, VER_PLATFORM_WIN32_WINDOWS, 2}, {5, 0, VER_PLATFORM_WIN32_NT, 3},
               {4, 90, VER_PLATFORM_WIN32_WINDOWS, 4}, {5, 1, VER_PLATFORM_WIN32_NT, 5},
               {6, 0, VER_PLATFORM_WIN32_NT, 6},       {6, 1, VER_PLATFORM_WIN32_NT, 7},
               {5, 2, VER_PLATFORM_WIN32_NT, -1}};
  for (const auto& c : cases) {
    ovw::set_windows_version(c.major, c.minor, c.platform);
    EXPECT_EQ(getOSVer(), c.code) << c.major << "." << c.minor;
  }
}

// Entries below "\support\internal" go from both lists, whatever their case; the rest keep their
// order, each closed by a separator; a missing value is written empty.
TEST_F(SetupKeyScanExports, RemoveAllInternalPaths) {
  auto remove = bind<int (*)()>(module_, "RemoveAllInternalPaths");
  ASSERT_NE(remove, nullptr);
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, kLibraryPaths, u"SEARCH",
                             u"C:\\Lib;D:\\Prod\\Support\\Internal\\x;;E:\\More");
  EXPECT_EQ(remove(), 1);
  EXPECT_EQ(read_text(HKEY_CURRENT_USER, kLibraryPaths, u"SEARCH"), "C:\\Lib;E:\\More;");
  EXPECT_EQ(read_text(HKEY_CURRENT_USER, kLibraryPaths, u"LIBRARY"), "");
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, kLibraryPaths, u"LIBRARY", u";  ;C:\\support\\INTERNAL;F:\\Mine;");
  EXPECT_EQ(remove(), 1);
  EXPECT_EQ(read_text(HKEY_CURRENT_USER, kLibraryPaths, u"LIBRARY"), "F:\\Mine;");
}

TEST_F(SetupKeyScanExports, EnumRegKeyAndParentDirectory) {
  auto enumKey = bind<int (*)(int, const char*, int, char*)>(module_, "EnumRegKey");
  auto parent = bind<int (*)(const char*, char*)>(module_, "GetParentDirectory");
  ASSERT_TRUE(enumKey && parent);
  CNKTRegistry().WriteDWORD(HKEY_LOCAL_MACHINE, u"Software\\Alpha", u"x", 1);
  CNKTRegistry().WriteDWORD(HKEY_LOCAL_MACHINE, u"Software\\Beta", u"x", 1);
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, u"Software\\Gamma", u"x", 1);
  std::vector<std::string> machine;
  char name[256] = "unchanged";
  for (int i = 0; enumKey(1, "Software", i, name); ++i) machine.push_back(name);
  ASSERT_GE(machine.size(), 2u);
  EXPECT_EQ(machine[0], "Alpha");  // the first subkey of the machine's Software
  EXPECT_NE(std::find(machine.begin(), machine.end(), "Beta"), machine.end());
  EXPECT_EQ(std::find(machine.begin(), machine.end(), "Gamma"), machine.end());
  EXPECT_EQ(enumKey(0, "Software\\Gamma", 0, name), 0);  // no subkeys
  EXPECT_EQ(enumKey(0, "Software\\Missing", 0, name), 0);
  EXPECT_EQ(enumKey(1, "Software", -1, name), 1);
  EXPECT_STREQ(name, "");

  const struct {
    const char* path;
    const char* folder;
    int result;
  } cases[] = {{"C:\\Folder", "C:", 1}, {"C:\\Folder\\Sub\\", "C:\\Folder\\Sub", 1}, {"file.txt", "", 0}, {"", "", 0}};
  for (const auto& c : cases) {
    char folder[64] = "x";
    EXPECT_EQ(parent(c.path, folder), c.result) << c.path;
    EXPECT_STREQ(folder, c.folder);
  }
}

// ROOT is found by walking up from SEARCH to the folder holding the marker file; an existing ROOT
// or a missing SEARCH changes nothing.
TEST_F(SetupKeyScanExports, FixOV3RootValue) {
  auto fix = bind<int (*)()>(module_, "FixOV3RootValue");
  ASSERT_NE(fix, nullptr);
  EXPECT_EQ(fix(), 0);
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kOv3Paths, u"SEARCH", u"C:\\Old\\Support\\");
  EXPECT_EQ(fix(), 0);  // no marker anywhere
  EXPECT_EQ(read_text(HKEY_LOCAL_MACHINE, kOv3Paths, u"ROOT"), "<missing>");
  fs::create_directories(ov_test::host("Old/Support"));
  std::ofstream(ov_test::host("Old/VELMORAD.ICO")) << "icon";
  EXPECT_EQ(fix(), 1);
  EXPECT_EQ(read_text(HKEY_LOCAL_MACHINE, kOv3Paths, u"ROOT"), "C:\\Old");
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kOv3Paths, u"ROOT", u"C:\\Kept");
  EXPECT_EQ(fix(), 0);
  EXPECT_EQ(read_text(HKEY_LOCAL_MACHINE, kOv3Paths, u"ROOT"), "C:\\Kept");
}

TEST_F(SetupKeyScanExports, DatesInTheUsersShortFormat) {
  auto format = bind<int (*)(const char*, char*)>(module_, "GetDateInLocalizedFormat");
  ASSERT_NE(format, nullptr);
  const struct {
    const char* date;
    const char* text;
  } cases[] = {{"20091016", "10/16/2009"}, {"20000229", "2/29/2000"}, {"20091399", ""}, {"2009", ""}, {"2009x016", ""}};
  for (const auto& c : cases) {
    char text[200] = "x";
    EXPECT_EQ(format(c.date, text), 1);
    EXPECT_STREQ(text, c.text) << c.date;
  }
}

// The first file named makes the table for every later call; a missing id gives "???" and 0.
TEST_F(SetupKeyScanExports, StringsByIndexFromTheFirstTable) {
  auto lookup = bind<int (*)(const char*, int, char*)>(module_, "GetStringByIndex");
  ASSERT_NE(lookup, nullptr);
  auto table = [](const char* name, const std::u16string& lines) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : lines) bytes += {char(c & 0xFF), char(c >> 8)};
    std::ofstream(ov_test::host(name), std::ios::binary) << bytes;
  };
  table("setup_1033.xml", u"<string id=\"10\" localized=\"10: Installing\"/>\r\n");
  table("other_1033.xml", u"<string id=\"10\" localized=\"10: Other\"/>\r\n<string id=\"11\" localized=\"11: Eleven\"/>\r\n");
  char text[200] = {};
  EXPECT_EQ(lookup("C:\\setup_1033.xml", 10, text), 1);
  EXPECT_STREQ(text, "Installing");
  EXPECT_EQ(lookup("C:\\other_1033.xml", 11, text), 0);
  EXPECT_STREQ(text, "???");
  EXPECT_EQ(lookup("C:\\other_1033.xml", 10, text), 1);
  EXPECT_STREQ(text, "Installing");
}

// Registration writes the class's keys from its script; the library carries no type library, so
// the type library's step fails and that is the answer. Unregistration removes the keys again.
TEST_F(SetupKeyScanExports, RegistersTheCancelClass) {
  auto reg = bind<HRESULT (*)()>(module_, "DllRegisterServer");
  auto unreg = bind<HRESULT (*)()>(module_, "DllUnregisterServer");
  ASSERT_TRUE(reg && unreg);
  EXPECT_TRUE(FAILED(reg()));
  const auto tree = ov_test::registry_tree(HKEY_CLASSES_ROOT, u"CLSID\\{30A3484A-6D44-4E96-A6E2-D0851A06A96F}", "C");
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[1], "C [] = s 'MyQueryCancelAutoPlay Class'");
  const std::string all = [&] {
    std::string s;
    for (auto& l : tree) s += l + "\n";
    return s;
  }();
  EXPECT_NE(all.find("C\\InprocServer32 [ThreadingModel] = s 'Apartment'"), std::string::npos) << all;
  EXPECT_NE(all.find("C\\TypeLib [] = s '{46F587F2-0106-4A7A-B559-93774D889DF9}'"), std::string::npos) << all;
  EXPECT_NE(all.find("C\\ProgID [] = s 'SetupKeyScan.MyQueryCancelAutoPlay.1'"), std::string::npos) << all;
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, u"SetupKeyScan.MyQueryCancelAutoPlay", u"CurVer"), "<missing>");
  EXPECT_EQ(read_text(HKEY_CLASSES_ROOT, u"SetupKeyScan.MyQueryCancelAutoPlay\\CurVer", u""),
            "SetupKeyScan.MyQueryCancelAutoPlay.1");
  EXPECT_EQ(unreg(), S_OK);
  EXPECT_TRUE(ov_test::registry_tree(HKEY_CLASSES_ROOT, u"CLSID\\{30A3484A-6D44-4E96-A6E2-D0851A06A96F}", "C").empty());
  EXPECT_TRUE(ov_test::registry_tree(HKEY_CLASSES_ROOT, u"SetupKeyScan.MyQueryCancelAutoPlay", "P").empty());
}

}  // namespace
