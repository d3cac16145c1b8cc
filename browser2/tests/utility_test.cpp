// The plug-in's settings, content-path, help, locale and module helpers.
#include <aced.h>
#include <acdocman.h>
#include <gtest/gtest.h>
#include <win32/modules.h>
#include <win32/shobjidl.h>

#include "ov4_fixture.h"
#include "ov_test_env.h"

using namespace ov4test;

namespace {
// Makes a string of the pointer, so that comparisons look at the text and not at addresses.
std::u16string w(const WCHAR* s) { return s; }
}  // namespace

TEST(Utility, UserSettingsAreCreatedWithTheFirstDefault) {
  EXPECT_EQ(GetUserDWORDValue(u"ShowStartDockerAtStartup", 1), 1u);
  // The first call stored its default of 1, so the different default given here no longer matters.
  EXPECT_EQ(GetUserDWORDValue(u"ShowStartDockerAtStartup", 0), 1u);
  SetUserDWORDValue(u"ShowStartDockerAtStartup", 7);
  EXPECT_EQ(GetUserDWORDValue(u"ShowStartDockerAtStartup", 0), 7u);
}

TEST(Utility, SemicolonListsFromTheMachineSettings) {
  AppObject app({});
  CNKTRegistry().WriteString(HKEY_LOCAL_MACHINE, OV4_SETTINGS_KEY, u"FactoryLibs", u"Metals;Woods");
  const char16_t* expected[] = {u"Metals", u"Woods"};
  CString out;
  for (UINT i = 0; i < 2; ++i) {
    ASSERT_TRUE(GetSemicolonDelimitedValue(i, u"FactoryLibs", out));
    EXPECT_EQ(out, CString(expected[i]));
  }
  EXPECT_FALSE(GetSemicolonDelimitedValue(2, u"FactoryLibs", out));  // beyond the list
  g_pOV4->SetLoadWithoutUI(TRUE);
  // A drawing is open before the next call because the message about the missing value is looked
  // for in its transcript.
  EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  EXPECT_FALSE(GetSemicolonDelimitedValue(0, u"Missing", out));
  EXPECT_NE(curDoc()->transcript().find(u"Long Integer expected"), std::u16string::npos);
  acDocManagerPtr()->closeDocument(curDoc());
}

TEST(Utility, SplitContentPaths) {
  // The split is at the first backslash, and a run of them counts as one: "Metals", two
  // backslashes and "Steel" give "Metals" and "Steel". A leading backslash gives an empty library,
  // and a path without any gives an empty rest.
  struct Case {
    const char16_t *path, *library, *rest;
  } cases[] = {{u"Metals", u"Metals", u""},
               {u"Metals\\Brushed\\Steel", u"Metals", u"Brushed\\Steel"},
               {u"Metals\\\\Steel", u"Metals", u"Steel"},
               {u"\\Steel", u"", u"Steel"}};
  for (const Case& c : cases) {
    // Both buffers start as "x", so an empty part has to be written as empty and cannot pass by
    // being left alone.
    WCHAR lib[MAX_PATH] = u"x", rest[MAX_PATH] = u"x";
    EXPECT_TRUE(SplitContentPath(c.path, lib, rest));
    EXPECT_EQ(w(lib), c.library);
    EXPECT_EQ(w(rest), c.rest);
    char nlib[MAX_PATH], nrest[MAX_PATH];
    // The narrow overload must split the same paths in the same places.
    EXPECT_TRUE(SplitContentPath(CNKTString(c.path).Ansi(), nlib, nrest));
    EXPECT_EQ(std::string(nlib), CNKTString(c.library).Ansi());
    EXPECT_EQ(std::string(nrest), CNKTString(c.rest).Ansi());
  }
}

// Without the namespace extension every name stays as it is; with it (loaded by someone else)
// each component is translated, and empty components end the walk.
TEST(Utility, LocalizedContentText) {
  // An empty component after the second name cuts off what follows, so "Steel" is lost there even
  // without the extension. Directly after the first name it makes the whole text come back
  // unchanged, and "Metals" is then not translated either. "Wood" stays as it is because the
  // extension has no other text for it.
  struct Case {
    const char16_t *text, *without, *with;
  } cases[] = {{u"Metals", u"Metals", u"Metalle"},
               {u"Metals\\Brushed\\", u"Metals\\Brushed", u"Metalle\\Geb\u00FCrstet"},
               {u"Metals\\Brushed\\\\Steel", u"Metals\\Brushed", u"Metalle\\Geb\u00FCrstet"},
               {u"Metals\\\\Steel", u"Metals\\\\Steel", u"Metals\\\\Steel"},
               {u"Wood", u"Wood", u"Wood"}};
  for (const Case& c : cases) EXPECT_EQ(w(GetLocalizedContentText(c.text).Wide()), c.without) << CNKTString(c.text).Ansi();
  // The test loads the extension itself; the function under test has to find the module already in
  // the process.
  HMODULE nse = LoadLibraryW(ovw_windows_path(TEST_NSE).c_str());
  ASSERT_NE(nse, nullptr);
  for (const Case& c : cases) EXPECT_EQ(w(GetLocalizedContentText(c.text).Wide()), c.with) << CNKTString(c.text).Ansi();
  FreeLibrary(nse);
}

// The namespace extension's own texts come from it while it is loaded, "???" otherwise.
TEST(Utility, NamespaceTextsComeFromTheLoadedExtension) {
  AppObject app({});
  EXPECT_EQ(w(g_pOV4->GetNSEWString(1)), u"???");
  EXPECT_EQ(std::string(g_pOV4->GetNSEString(3)), "???");
  HMODULE nse = LoadLibraryW(ovw_windows_path(TEST_NSE).c_str());
  ASSERT_NE(nse, nullptr);
  EXPECT_EQ(w(g_pOV4->GetNSEWString(1)), u"Pflanzen");
  EXPECT_EQ(std::string(g_pOV4->GetNSEString(3)), "Inhalte");
  FreeLibrary(nse);
  // Once the module is freed the placeholder returns, so a text fetched earlier must not be served
  // from a cache.
  EXPECT_EQ(w(g_pOV4->GetNSEWString(1)), u"???");
}

// A material made from an image by the extension's image handler, which is found by its ProgID and
// handed the image as a file drop: its content path comes back. Without the handler registered, or
// when the user cancels it, nothing is made and the output is left alone.
TEST(Utility, ImagesBecomeMaterialsThroughTheExtensionsHandler) {
  OV_TEST_IN_FRESH_PROCESS();  // the handler's class stays registered
  AppObject app({});
  WCHAR out[260] = u"untouched";
  EXPECT_FALSE(ConvertImageToMaterial(u"C:\\Pictures\\brick.jpg", nullptr, out));
  EXPECT_EQ(w(out), u"untouched");

  const WCHAR clsid[] = u"{5B0E5E1D-2C1A-4F57-9A35-0B4F3C1D2E77}";
  CNKTRegistry reg;
  // The lookup takes two steps, from the ProgID to the class identifier and from there to the
  // module in InprocServer32, so both keys are needed.
  ASSERT_TRUE(reg.WriteString(HKEY_CLASSES_ROOT, u"Ov4_nse3.OV4ImageCtxExt.1\\CLSID", nullptr, clsid));
  ASSERT_TRUE(reg.WriteString(HKEY_CLASSES_ROOT, (std::u16string(u"CLSID\\") + clsid + u"\\InprocServer32").c_str(), nullptr,
                              ovw_windows_path(TEST_IMAGE_HANDLER).c_str()));
  EXPECT_TRUE(ConvertImageToMaterial(u"C:\\Pictures\\brick.jpg", nullptr, out));
  EXPECT_EQ(w(out), u"Images\\brick");
  // The output buffer is optional: with null the material is still made and the call succeeds.
  EXPECT_TRUE(ConvertImageToMaterial(u"C:\\Pictures\\slate.png", nullptr, nullptr));
  // The buffer holds the earlier result by now, so the marker text is put back before the refused
  // image is tried.
  lstrcpynW(out, u"untouched", 260);
  EXPECT_FALSE(ConvertImageToMaterial(u"C:\\Pictures\\refused.jpg", nullptr, out));
  EXPECT_EQ(w(out), u"untouched");
}

// The locale's help file, else the English one, else nothing.
TEST(Utility, HelpFallsBackToEnglish) {
  AppObject app({});
  ovacad_clear_records();
  // No help file exists yet, so no request may be recorded.
  ShowHelpTopic(CString());
  EXPECT_TRUE(ovacad_help_requests().empty());
  write_text(root_path(u"Help\\OV4_1033.chm"), "help");
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"LanguageID", u"1036");
  // The application object existed before LanguageID was changed, so the locale has to be
  // extracted again for 1036 to count.
  g_pOV4->ExtractLocaleId();
  // Only the 1033 file exists at this point, so it is opened although the locale is 1036; the
  // empty topic turns into idh_welcome.
  ShowHelpTopic(CString());
  write_text(root_path(u"Help\\OV4_1036.chm"), "aide");
  ShowHelpTopic(CString(u"Lights/idh_light_daylight"));
  const auto help = ovacad_help_requests();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].file, root_path(u"Help\\OV4_1033.chm"));
  EXPECT_EQ(help[0].topic, u"idh_welcome");
  EXPECT_EQ(help[1].file, root_path(u"Help\\OV4_1036.chm"));
  EXPECT_EQ(help[1].topic, u"Lights/idh_light_daylight");
}

TEST(Utility, LocaleCodesAndFileKinds) {
  // The codes are hexadecimal and the results decimal: 40C is 4*256 + 12 = 1036, and 816 is 8*256
  // + 22 = 2070. Letter case does not matter, and an empty or unknown code gives 1033.
  struct Case {
    const char16_t* code;
    int locale;
  } cases[] = {{u"409", 1033}, {u"40C", 1036}, {u"40c", 1036}, {u"407", 1031}, {u"816", 2070},
               {u"40A", 1034}, {u"", 1033},    {u"999", 1033}};
  for (const Case& c : cases) EXPECT_EQ(ConvertToHalvekLocaleID(c.code), c.locale) << CNKTString(c.code).Ansi();
  // The dot in the folder name must not be taken for the start of the extension, and upper case
  // counts too.
  EXPECT_TRUE(IsTargaOrTiffFile(u"C:\\a.b\\image.TIFF"));
  EXPECT_FALSE(IsTargaOrTiffFile(u"C:\\image.png"));
  EXPECT_TRUE(IsJpegFile(u"photo.Jp2"));
  // The whole extension has to match, not just its beginning.
  EXPECT_FALSE(IsJpegFile(u"photo.jpgx"));
}

// The two paths the namespace extension asks for, bound by their C names.
TEST(Utility, PathExportsAnswerByTheirCNames) {
  using Ext = BOOL (*)(WCHAR*, int);
  auto toRoot = reinterpret_cast<Ext>(reinterpret_cast<void*>(GetProcAddress(nullptr, "ExtGetPathToRoot")));
  auto toDoc = reinterpret_cast<Ext>(reinterpret_cast<void*>(GetProcAddress(nullptr, "ExtGetPathToActiveDoc")));
  ASSERT_NE(toRoot, nullptr);
  ASSERT_NE(toDoc, nullptr);
  WCHAR out[MAX_PATH] = u"untouched";
  // With nothing installed and no drawing open, both report failure and leave the buffer alone; a
  // null buffer is refused as well.
  EXPECT_FALSE(toRoot(out, MAX_PATH));
  EXPECT_FALSE(toDoc(out, MAX_PATH));
  EXPECT_FALSE(toDoc(nullptr, MAX_PATH));
  EXPECT_EQ(w(out), u"untouched");
  install(false);
  // A buffer of 8 takes 7 characters and the terminator, so the root comes back cut short and the
  // call still reports success.
  EXPECT_TRUE(toRoot(out, 8));
  EXPECT_EQ(w(out), std::u16string(kRoot).substr(0, 7));
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  EXPECT_TRUE(toDoc(out, MAX_PATH));
  EXPECT_EQ(w(out), w(curDoc()->fileName()));
  acDocManagerPtr()->closeDocument(curDoc());
}

// A program in a folder with a blank in its name runs to its end, quoted or not; a shorter program
// that the unquoted line's first word names is never started.
TEST(Utility, RunProcessAndWaitStartsTheWholeProgramName) {
  // Copies the marker tool to where the Windows path lies on the host. The names given here have
  // no .exe although the command lines say marker.exe; both must lead to the same file.
  auto place = [](const std::u16string& windowsPath) {
    const std::string h = host(windowsPath);
    std::filesystem::create_directories(std::filesystem::path(h).parent_path());
    std::filesystem::copy_file(MARKER_TOOL, h, std::filesystem::copy_options::overwrite_existing);
  };
  place(u"C:\\Program Files\\Orvista Test\\marker");
  // A decoy for the unquoted line: if its first word were run, this copy would get "Files\Orvista"
  // as its first argument and b.txt would not receive its text.
  place(u"C:\\Program");  // "C:\Program.exe"
  std::filesystem::create_directories(host(u"C:\\out"));
  RunProcessAndWait(u"\"C:\\Program Files\\Orvista Test\\marker.exe\" C:\\out\\a.txt one");
  RunProcessAndWait(u"C:\\Program Files\\Orvista Test\\marker.exe C:\\out\\b.txt \"two words\"");
  // A program that does not exist must neither block the call nor leave a file behind.
  RunProcessAndWait(u"C:\\Nowhere\\missing.exe C:\\out\\c.txt");
  // Gives an empty string when the file cannot be opened, so a program that did not run fails the
  // comparison. The files are read straight after the calls, which therefore have to return after
  // the programs have finished.
  auto read = [](const char16_t* p) {
    std::ifstream f(host(p), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(u"C:\\out\\a.txt"), "one");
  EXPECT_EQ(read(u"C:\\out\\b.txt"), "two words");
  EXPECT_FALSE(std::filesystem::exists(host(u"C:\\out\\c.txt")));
  // Exactly a.txt and b.txt: a stray file from a wrongly started program would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host(u"C:\\out")), std::filesystem::directory_iterator()), 2);
}

// The namespace's root goes through the computer folder to the junction, which must be registered.
TEST(Utility, NamespaceRootAndParsingNames) {
  EXPECT_EQ(GetPidlToNamespaceRoot(), nullptr);
  HKEY key = nullptr;
  // The key's existence is enough; no value is written into it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{C60E5934-92E5-4480-BC05-B1DA38AFDF49}", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  LPITEMIDLIST root = GetPidlToNamespaceRoot();
  ASSERT_NE(root, nullptr);
  CString name;
  ASSERT_TRUE(GetStringFromPidl(root, SHGDN_FORPARSING, name));
  // The parsing name joins the computer folder's identifier and the junction's with a backslash.
  EXPECT_EQ(name, CString(u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{C60E5934-92E5-4480-BC05-B1DA38AFDF49}"));
  WCHAR path[MAX_PATH];
  EXPECT_FALSE(SHGetPathFromIDListW(root, path));  // no file-system path
  EXPECT_FALSE(IsCurrentDwgContentFolder(root));
  // The list belongs to the caller, who has to free it.
  ILFree(root);
  EXPECT_FALSE(GetStringFromPidl(nullptr, SHGDN_FORPARSING, name));

  // The drawing's content folder, by its file-system list.
  WCHAR common[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common), S_OK);
  std::u16string folder = std::u16string(common) + u"\\Orvista\\Current DWG Content";
  // The folder has to exist before the desktop can parse its path into an item list.
  std::filesystem::create_directories(host(folder));
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, folder.data(), nullptr, &list, nullptr), S_OK);
  EXPECT_TRUE(IsCurrentDwgContentFolder(list));
  ILFree(list);
  // The parent folder must not match: the whole path counts, not a shared beginning.
  std::u16string other = std::u16string(common) + u"\\Orvista";
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, other.data(), nullptr, &list, nullptr), S_OK);
  EXPECT_FALSE(IsCurrentDwgContentFolder(list));
  ILFree(list);
  desktop->Release();
  CString chosen;
  EXPECT_FALSE(BrowseForFolder(nullptr, u"Folder", common, chosen));  // nobody answers: cancelled
}

// A shortcut of the namespace resolves to its target, whatever the case of its extension;
// folders, other files and dangling shortcuts give nothing.
TEST(Utility, ShortcutsResolveToTheirTargets) {
  std::filesystem::create_directories(host(u"C:\\Lib\\Woods"));
  write_text(u"C:\\Lib\\Woods\\oak.mat", "x");
  IShellLinkW* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link)),
            S_OK);
  ASSERT_EQ(link->SetPath(u"C:\\Lib\\Woods\\oak.mat"), S_OK);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  // Saved with an upper-case extension on purpose, to cover the comparison without regard to case.
  ASSERT_EQ(file->Save(u"C:\\Lib\\Oak.LNK", TRUE), S_OK);
  file->Release();
  link->Release();
  write_text(u"C:\\Lib\\plain", "x");
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // Returns a list the caller must free. A failed parse is recorded with EXPECT, since ASSERT
  // cannot be used in a function that returns a value. The path is taken by value because
  // ParseDisplayName wants a writable buffer.
  auto list_of = [&](std::u16string path) {
    LPITEMIDLIST l = nullptr;
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &l, nullptr), S_OK);
    return l;
  };
  LPITEMIDLIST shortcut = list_of(u"C:\\Lib\\Oak.LNK");
  LPITEMIDLIST target = ResolveNSEShortcut(shortcut);
  ASSERT_NE(target, nullptr);
  WCHAR path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListW(target, path));
  EXPECT_EQ(w(path), u"C:\\Lib\\Woods\\oak.mat");
  // The target is a list of its own; the shortcut's list stays valid and is used again below.
  ILFree(target);
  // A folder and a file without an extension: both parse well, but neither is a shortcut.
  for (const char16_t* p : {u"C:\\Lib\\Woods", u"C:\\Lib\\plain"}) {
    LPITEMIDLIST l = list_of(p);
    EXPECT_EQ(ResolveNSEShortcut(l), nullptr);
    ILFree(l);
  }
  // With the target gone the shortcut file itself still exists, so this is the dangling case and
  // not a missing link.
  std::filesystem::remove(host(u"C:\\Lib\\Woods\\oak.mat"));
  EXPECT_EQ(ResolveNSEShortcut(shortcut), nullptr);
  ILFree(shortcut);
  desktop->Release();
  EXPECT_EQ(ResolveNSEShortcut(nullptr), nullptr);
}

TEST(Utility, ProfileKeyUnitsAndThePaletteRefresh) {
  const std::u16string profiles = u"Software\\Halvek\\CAD Host\\R18.0\\Profiles";
  // Before a current profile is stored the key ends in the bare backslash; afterwards the name
  // "Render" follows it.
  EXPECT_EQ(GetCurrentProfileKey(), CString((profiles + u"\\").c_str()));
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, profiles.c_str(), u"", u"Render");
  EXPECT_EQ(GetCurrentProfileKey(), CString((profiles + u"\\Render").c_str()));
  EXPECT_EQ(OV4PropertyRefresh(), 0);  // the palette module is not loaded
  // LUNITS is a drawing's setting, so a drawing has to be open before it is set.
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = 2;
  ASSERT_EQ(acedSetVar(u"LUNITS", &rb), RTNORM);
  // The code is LUNITS less one: 2 gives 1 here, and 4 gives 3 below.
  EXPECT_EQ(GetLinearUnitsCode(), 1);
  rb.resval.rint = 4;
  ASSERT_EQ(acedSetVar(u"LUNITS", &rb), RTNORM);
  EXPECT_EQ(GetLinearUnitsCode(), 3);
  acDocManagerPtr()->closeDocument(curDoc());
}
