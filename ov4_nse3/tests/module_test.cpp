// The extension module as the shell loads it: its installation check, its strings in the user's
// language with English behind them, and what it exports.
#include "Settings.h"
#include "nse_install.h"
#include "ov4_nse3.h"

#include <nkt/registry.h>
#include <ov3objects/toolkit.h>

#include <gtest/gtest.h>
#include <win32/messagebox.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/shobjidl.h>

#include <filesystem>

namespace {

// Turns null into an empty string, and makes EXPECT_EQ compare text where two raw pointers would
// be compared by address.
std::u16string w(const WCHAR* s) { return s ? s : u""; }

// The installation's two files the module checks for.
void install_files() {
  nse_test::set_root();
  // One zero byte is enough for the module to load, so this file counts by its presence. The three
  // bytes of the next file are recognised later by their number.
  ov_test::save(ov_test::host("Orvista/OV4Resources.dll"), {0});
  ov_test::save(ov_test::host("Orvista/nse_iei.ov4"), {'i', 'e', 'i'});
}

// Loading runs the module's own start code, so the registry and the files must be prepared before
// this call. A null result means that the module refused to start.
HMODULE load_module() { return LoadLibraryW(ovw_windows_path(OV4_NSE3_MODULE).c_str()); }

// The signature is not checked against the export: F has to match it exactly, and a name that is
// not exported gives a null pointer that must not be called.
template <class F>
F bound(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The caption picks out the debug messages, so a box such as "Missing UNI file" does not disturb
// the comparison. The tests that expect such messages set NKTDebug to 1 first.
std::vector<std::u16string> debug_boxes() {
  std::vector<std::u16string> texts;
  for (const auto& box : ovw::msgbox_log())
    if (box.caption == u"Orvista 4 NSE") texts.push_back(box.text);
  return texts;
}

}  // namespace

TEST(NseModule, WithoutItsInstallationFilesTheModuleDoesNotLoad) {
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek", u"NKTDebug", 1);
  // This load has to come before set_root, because it covers the case in which the module finds no
  // installation at all.
  EXPECT_EQ(load_module(), nullptr);  // no "ROOT": no message
  EXPECT_TRUE(debug_boxes().empty());
  nse_test::set_root();
  // Only the second of the two files is written, so the message must name the other one, with the
  // path built from "ROOT".
  ov_test::save(ov_test::host("Orvista/nse_iei.ov4"), {0});
  EXPECT_EQ(load_module(), nullptr);
  // The error code is read straight after the failed load, before another call can replace it.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  EXPECT_EQ(debug_boxes(), (std::vector<std::u16string>{u"C:\\Orvista\\OV4Resources.dll missing"}));
}

// No string file is written here, so the module loads but warns, and then refuses to hand out its
// classes.
TEST(NseModule, LoadsCopiesItsParsingNameFileAndServesNoClassesWithoutStrings) {
  install_files();
  HMODULE module = load_module();
  ASSERT_NE(module, nullptr);
  const auto boxes = ovw::msgbox_log();
  // ASSERT rather than EXPECT, since the lines below index the first box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Missing UNI file");
  EXPECT_EQ(boxes[0].text, u"The file ov4_nse_LCID.xml could not be found");
  // The type also carries the button bits, so it is masked down to the icon before the comparison.
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  // Starts out non-null, so that the null check below proves that the export cleared it.
  void* object = &module;
  const CLSID junction = {0xC60E5934, 0x92E5, 0x4480, {0xBC, 0x05, 0xB1, 0xDA, 0x38, 0xAF, 0xDF, 0x49}};
  EXPECT_EQ(bound<GetClassObject>(module, "DllGetClassObject")(junction, IID_IUnknown, &object), E_NOTIMPL);
  EXPECT_EQ(object, nullptr);
  // S_FALSE tells the caller to keep the module loaded.
  EXPECT_EQ(bound<HRESULT (*)()>(module, "DllCanUnloadNow")(), S_FALSE);
  DWORD iei = 0;
  EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kNseSettingsKey, u"IEISupport", iei));
  EXPECT_EQ(iei, 1u);
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // Three bytes are the length written by install_files, so the copy in the temporary folder came
  // from that file.
  EXPECT_EQ(ov_test::load(ovw_host_path(std::u16string(temp) + u"\\nse_iei.ov4")).size(), 3u);
  FreeLibrary(module);
}

TEST(NseModule, AnotherLanguageWithOnlyEnglishStringsStillLooksForItsDictionary) {
  install_files();
  nse_test::write_english();
  // The language is set for the machine only; reading it back from the user's key below shows that
  // the module copied it there.
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kNseSettingsKey, u"LanguageID", u"1036");
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek", u"NKTDebug", 1);
  HMODULE module = load_module();
  ASSERT_NE(module, nullptr);
  CNKTString copied;
  EXPECT_TRUE(CNKTRegistry().ReadString(HKEY_CURRENT_USER, kNseSettingsKey, u"LanguageID", copied));
  EXPECT_EQ(w(copied.Wide()), u"1036");
  // No string file exists for 1036, so the text comes from the English one. The dictionary has no
  // such substitute: the debug message still names 1036.
  EXPECT_EQ(w(bound<const WCHAR* (*)(int)>(module, "ExtGetNSEWideString")(2)), u"Lights");
  EXPECT_STREQ(bound<const char* (*)(int)>(module, "ExtGetNSEString")(0), "Materials");
  EXPECT_EQ(debug_boxes(), (std::vector<std::u16string>{u"Could not find content translation dictionary 1036"}));
  WCHAR out[MAX_PATH] = u"";
  EXPECT_FALSE(bound<BOOL (*)(const WCHAR*, WCHAR*)>(module, "ExtGetLocalizedContentText")(u"Stone", out));
  FreeLibrary(module);
}

TEST(NseModule, LocalizedContentTextOnlyForADifferentTranslation) {
  install_files();
  nse_test::write_english();
  // Only id 0 exists in this language, so id 0 shows the translation and id 2 the English text
  // behind it. The file stores "0: Matériaux", and the number in front must not come back.
  nse_test::write_strings(1036, {{0, u"Matériaux"}});
  nse_test::write_dictionary(1036, {{u"Stone", u"Pierre"}, {u"Grey", u"grey"}});
  nse_test::set_language(u"1036");
  HMODULE module = load_module();
  ASSERT_NE(module, nullptr);
  auto localized = bound<BOOL (*)(const WCHAR*, WCHAR*)>(module, "ExtGetLocalizedContentText");
  WCHAR out[MAX_PATH] = u"";
  EXPECT_TRUE(localized(u"Stone", out));
  EXPECT_EQ(w(out), u"Pierre");
  EXPECT_FALSE(localized(u"Grey", out));   // only the letter case differs
  EXPECT_FALSE(localized(u"Brick", out));  // no key
  EXPECT_EQ(w(bound<const WCHAR* (*)(int)>(module, "ExtGetNSEWideString")(0)), u"Matériaux");
  EXPECT_EQ(w(bound<const WCHAR* (*)(int)>(module, "ExtGetNSEWideString")(2)), u"Lights");
  FreeLibrary(module);
}

TEST(NseModule, EnglishHasNoDictionary) {
  install_files();
  nse_test::write_english();
  // The entry differs from its key, so a module that did use this dictionary would return TRUE for
  // Stone.
  nse_test::write_dictionary(1033, {{u"Stone", u"Rock"}});
  HMODULE module = load_module();
  ASSERT_NE(module, nullptr);
  WCHAR out[MAX_PATH] = u"";
  EXPECT_FALSE(bound<BOOL (*)(const WCHAR*, WCHAR*)>(module, "ExtGetLocalizedContentText")(u"Stone", out));
  FreeLibrary(module);
}

TEST(NseModule, OSCodes) {
  struct Case {
    DWORD major, minor, platform;
    int code;
  } cases[] = {{4, 0, VER_PLATFORM_WIN32_WINDOWS, 0}, {4, 10, VER_PLATFORM_WIN32_WINDOWS, 2},
               {4, 90, VER_PLATFORM_WIN32_WINDOWS, 4}, {4, 0, VER_PLATFORM_WIN32_NT, 1},
               {5, 0, VER_PLATFORM_WIN32_NT, 3},       {5, 1, VER_PLATFORM_WIN32_NT, 5},
               {5, 2, VER_PLATFORM_WIN32_NT, 6},       {6, 0, VER_PLATFORM_WIN32_NT, 3}};
  // The platform has to be part of the decision: version 4.0 gives 0 on the one platform and 1 on
  // the other. Version 6.0 shares the code 3 with 5.0.
  for (const Case& c : cases) {
    OSVERSIONINFOW v{};
    v.dwMajorVersion = c.major;
    v.dwMinorVersion = c.minor;
    v.dwPlatformId = c.platform;
    EXPECT_EQ(NseOSCode(v), c.code) << c.major << "." << c.minor;
  }
  EXPECT_EQ(theApp.GetOSCode(), 5);  // the platform layer reports 5.1
}

// The installation the build stages: the module starts from it with its English strings, and its
// start brings up the toolkit's core once.
TEST(NseModule, StartsFromTheStagedInstallation) {
  const std::u16string root = ovw_windows_path(OV4NSE_INSTALL_ROOT);
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"ROOT", root.c_str());
  // "UNI" is given a closing backslash and "ROOT" is not, so the module must cope with a root
  // without one.
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"UNI", (root + u"\\").c_str());
  HMODULE module = load_module();
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(ovw::msgbox_log().empty());  // no "Missing UNI file"
  EXPECT_EQ(w(bound<const WCHAR* (*)(int)>(module, "ExtGetNSEWideString")(0)), u"Materials");
  EXPECT_EQ(w(bound<const WCHAR* (*)(int)>(module, "ExtGetNSEWideString")(121)), u"Please choose a place inside an Orvista library.");
  // ASSERT, because the next line calls through this pointer.
  ASSERT_NE(ov3_toolkit(), nullptr);
  EXPECT_NE(ov3_toolkit()->CurrentDocument(), nullptr);  // the core started
  // Starts at a value other than the expected one, so a failed read cannot pass the comparison.
  DWORD sky = 0;
  EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, kNseSettingsKey, u"PlantPreviewBackground", sky));
  EXPECT_EQ(sky, 0xFFFFE0u);
  FreeLibrary(module);
}
