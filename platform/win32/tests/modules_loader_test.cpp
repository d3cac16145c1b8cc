/*
 * Checks how Windows module names are turned into files of this build, and how those files are
 * loaded, counted, queried and freed through the Win32 calls. The resolver tests compare paths
 * only; the later ones load small libraries lying beside the program or copied to the sandbox's C:
 * drive, and look up known exports in them. Loaded modules, the last error and the environment
 * belong to the whole process, so a test that loads a module also frees it.
 */
#include "win32/kernel.h"
#include "win32/modules.h"
#include "win32/paths.h"
#include "win32/text.h"

#include "ov_test_env.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Resolving the process's own link gives the real folder of the program, whatever the working
// directory or the way it was started.
std::string program_dir() { return fs::canonical("/proc/self/exe").parent_path().string(); }
std::string beside(const std::string& file) { return program_dir() + "/" + file; }

// RTLD_NOLOAD yields a handle only if the library is already in memory, but that handle counts as
// a reference. It has to be given back, or the probe itself would keep the module loaded and spoil
// a later check that it is gone.
bool in_process(const std::string& path) {
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (dl) dlclose(dl);
  return dl != nullptr;
}

// A folder of the sandbox's C: drive, made on the host; returns its host path.
std::string drive_folder(const char* name) {
  std::string dir = std::string(ov_test_sandbox()) + "/drives/C/" + name;
  fs::create_directories(dir);
  return dir;
}

using AnswerFn = int (*)();

}  // namespace

TEST(ModuleResolver, MapsWindowsModuleNamesToTheFilesBuiltHere) {
  const std::string answer = beside("libovtestmod.so");
  ASSERT_TRUE(fs::exists(answer));
  struct Case {
    const WCHAR* name;
    std::string file;
  };
  // An empty file means that the name must not resolve. Case is ignored, and a bare name, .dll,
  // .arx and .dbx lead to the same library: "OvTestMod.arx" ends at libovtestmod.so. A .pep name
  // leads to the file that has that extension itself.
  const Case cases[] = {
      {u"ovtestmod", answer},
      {u"ovtestmod.dll", answer},
      {u"OVTESTMOD.DLL", answer},
      {u"OvTestMod.arx", answer},
      {u"ovtestmod.dbx", answer},
      {u"testeffect.pep", beside("TestEffect.pep")},
      {u"TESTEFFECT.PEP", beside("TestEffect.pep")},
      {u"testeffect.dll", ""},  // a plug-in keeps its own extension
      {u"nosuchmodule.dll", ""},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ovw::module_resolve(c.name), c.file) << utf16_to_utf8(c.name);
  EXPECT_EQ(ovw::module_resolve(nullptr), "");

  // The alias is registered with an extension and in lower case, yet it must also answer to other
  // case and to the bare name.
  ovw::module_add_alias(u"ovtest_old.arx", u"ovtestmod");
  EXPECT_EQ(ovw::module_resolve(u"OVTEST_OLD.arx"), answer);
  EXPECT_EQ(ovw::module_resolve(u"ovtest_old"), answer);
}

TEST(ModuleResolver, AFolderIsTheOnlyPlaceLookedInABareNameAlsoSearchesTheModulePath) {
  std::string mods = drive_folder("mods");
  // The copy has capitals in its file name while the lookups below use all lower or all upper
  // case, so the match inside the folder has to ignore case even though the host's file system may
  // not.
  fs::copy_file(beside("libovtestmod.so"), mods + "/libOvTestMod.so");
  EXPECT_EQ(ovw::module_resolve(u"C:\\mods\\ovtestmod.dll"), mods + "/libOvTestMod.so");
  EXPECT_EQ(ovw::module_resolve(u"C:/mods/OVTESTMOD"), mods + "/libOvTestMod.so");
  drive_folder("empty");
  EXPECT_EQ(ovw::module_resolve(u"C:\\empty\\ovtestmod.dll"), "");  // never taken from beside the program
  EXPECT_EQ(ovw::module_resolve(u"C:\\missing\\ovtestmod.dll"), "");

  std::string extra = drive_folder("extra");
  fs::copy_file(beside("libovtestmod.so"), extra + "/libpathonly.so");
  EXPECT_EQ(ovw::module_resolve(u"pathonly.dll"), "");
  // The list starts with a folder that does not exist and an empty entry, and both must be passed
  // over. The same name failed one line earlier, so the variable has to be read at each lookup,
  // not once at the start.
  setenv("OV_MODULE_PATH", ("/nonexistent::" + mods + ":" + extra).c_str(), 1);
  EXPECT_EQ(ovw::module_resolve(u"PathOnly.dll"), extra + "/libpathonly.so");
  EXPECT_EQ(ovw::module_resolve(u"ovtestmod"), beside("libovtestmod.so"));  // beside the program first
}

TEST(Modules, LoadCountsReferencesAndUnloadsWithTheLast) {
  const std::string path = beside("libovtestmod.so");
  HMODULE a = LoadLibraryW(u"ovtestmod");
  ASSERT_NE(a, nullptr);
  // Another spelling and the data-file flag still give the same handle, and the module now has two
  // references.
  HMODULE b = LoadLibraryExW(u"OVTESTMOD.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetModuleHandleW(u"ovtestmod.dll"), a);
  auto fn = reinterpret_cast<AnswerFn>(GetProcAddress(a, "ovtestmod_answer"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 42);

  // The count falls from two to one, so the library stays. in_process asks the dynamic linker
  // rather than the loader under test.
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(in_process(path));
  EXPECT_EQ(GetModuleHandleW(u"OvTestMod.arx"), a);
  // This is the last reference only because the GetModuleHandleW calls above added none.
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_FALSE(in_process(path));
  EXPECT_EQ(GetModuleHandleW(u"ovtestmod.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  // The handle is stale from here on; both calls must recognise that and fail instead of acting on
  // it.
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(a, "ovtestmod_answer"), nullptr);
}

TEST(Modules, FullPathsPlugInsAndFailures) {
  std::string mods = drive_folder("full");
  fs::copy_file(beside("libovtestmod.so"), mods + "/libcopy.so");
  HMODULE copy = LoadLibraryW(u"C:\\full\\COPY.DLL");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(GetProcAddress(copy, "ovtestmod_answer"), nullptr);
  // A loaded module is found by its full path or by its bare name, but a path in another folder
  // does not match even though the file name is the same.
  EXPECT_EQ(GetModuleHandleW(u"C:\\full\\copy.dll"), copy);
  EXPECT_EQ(GetModuleHandleW(u"copy.dll"), copy);
  EXPECT_EQ(GetModuleHandleW(u"C:\\elsewhere\\copy.dll"), nullptr);
  EXPECT_TRUE(FreeLibrary(copy));

  HMODULE effect = LoadLibraryExW(u"testeffect.pep", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(effect, nullptr);
  auto id = reinterpret_cast<AnswerFn>(GetProcAddress(effect, "ovtesteffect_id"));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id(), 7);
  FreeLibrary(effect);

  // The file exists, so the name resolves and only the load itself fails. That is why the error is
  // ERROR_BAD_EXE_FORMAT and not ERROR_MOD_NOT_FOUND.
  std::ofstream(mods + "/libjunk.so") << "not a module";
  struct Case {
    const WCHAR* name;
    DWORD error;
  };
  for (Case c : {Case{u"nosuchmodule", ERROR_MOD_NOT_FOUND}, Case{u"C:\\full\\junk.dll", ERROR_BAD_EXE_FORMAT},
                 Case{nullptr, ERROR_INVALID_PARAMETER}}) {
    // Cleared so that the error checked below comes from this call and not from the round before.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(Modules, GetProcAddressFindsOnlyTheModulesOwnExports) {
  HMODULE user = LoadLibraryW(u"ovtestuser.dll");
  ASSERT_NE(user, nullptr);
  auto twice = reinterpret_cast<AnswerFn>(GetProcAddress(user, "ovtestuser_twice"));
  ASSERT_NE(twice, nullptr);
  // 84 is twice the 42 that ovtestmod_answer returns.
  EXPECT_EQ(twice(), 84);
  struct Case {
    LPCSTR name;
  };
  // A plain dlsym on this handle would also search the libraries it depends on and find
  // ovtestmod_answer there; on Windows a module answers for its own exports only. The last entry
  // is an ordinal, the number 1 in place of a pointer, which must be recognised before it is read
  // as a string.
  for (LPCSTR name : {"ovtestmod_answer", "no_such_export", static_cast<LPCSTR>(nullptr),
                      reinterpret_cast<LPCSTR>(MAKEINTRESOURCEW(1))}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(user, name), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  }
  // The library it links is in the process without having been loaded here.
  HMODULE linked = GetModuleHandleW(u"ovtestmod.dll");
  ASSERT_NE(linked, nullptr);
  EXPECT_NE(GetProcAddress(linked, "ovtestmod_answer"), nullptr);
  EXPECT_TRUE(FreeLibrary(user));
  EXPECT_TRUE(DisableThreadLibraryCalls(GetModuleHandleW(nullptr)));
  EXPECT_FALSE(DisableThreadLibraryCalls(reinterpret_cast<HMODULE>(uintptr_t(0x1230))));
}

TEST(Modules, TheProgramAndItsLinkedLibraries) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), program);
  EXPECT_NE(GetModuleHandleW(u"ovwin32.dll"), nullptr);  // linked, never loaded by name
  EXPECT_EQ(GetProcAddress(GetModuleHandleW(u"ovwin32.dll"), "no_such_export"), nullptr);

  std::u16string expected = ovw_windows_path(fs::canonical("/proc/self/exe").string());
  WCHAR buf[MAX_PATH * 4];
  // The result counts characters without the terminating zero.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, MAX_PATH * 4), expected.size());
  EXPECT_EQ(std::u16string(buf), expected);
  EXPECT_EQ(GetModuleFileNameW(program, buf, MAX_PATH * 4), expected.size());

  // Too small: cut and terminated, with the buffer's size as the result.
  WCHAR small[5];
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(small), expected.substr(0, 4));

  HMODULE m = LoadLibraryW(u"ovtestmod");
  ASSERT_NE(m, nullptr);
  // The name reported is that of the file the module was loaded from, in Windows form, not the
  // short name passed to LoadLibraryW.
  EXPECT_EQ(GetModuleFileNameW(m, buf, MAX_PATH * 4), ovw_windows_path(beside("libovtestmod.so")).size());
  EXPECT_EQ(std::u16string(buf), ovw_windows_path(beside("libovtestmod.so")));
  FreeLibrary(m);
}

TEST(Modules, AlteredSearchPathFindsWhatAModuleNeedsInItsOwnFolder) {
  const std::u16string wide = ovw_windows_path(std::string(OV_ALTERED_SEARCH_DIR) + "/ovtestneeds.pep");
  char name[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, name, sizeof name, nullptr, nullptr);
  // The path is right, but without the flag a library the module needs is not found, which is
  // reported as a missing module. The same path loads below once the module's own folder is
  // searched too.
  EXPECT_EQ(nullptr, LoadLibraryExA(name, nullptr, 0));
  EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(nullptr, module);
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(module, "ovtestneeds_value"));
  ASSERT_NE(nullptr, value);
  EXPECT_EQ(42, value());
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, AnsiNamesFindTheSameModuleAndItsFileName) {
  HMODULE m = LoadLibraryW(u"ovtestmod");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetModuleHandleA("OvTestMod.arx"), m);
  WCHAR wide[512];
  ASSERT_GT(GetModuleFileNameW(m, wide, 512), 0u);
  char narrow[512];
  const DWORD n = GetModuleFileNameA(m, narrow, 512);
  EXPECT_EQ(std::string(narrow), utf16_to_ansi(wide));
  EXPECT_EQ(n, strlen(narrow));
  char cut[5];
  EXPECT_EQ(GetModuleFileNameA(m, cut, 5), 5u);  // cut to 4 characters, as the wide form
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(cut), std::string(narrow, 4));
  FreeLibrary(m);
}

// The module's entry sees the first load and the last free; refusing the attach fails the load.
TEST(Modules, TheEntrySeesAttachAndDetachAndCanRefuse) {
  // The module writes its own log into this variable, A for an attach and D for a detach, so it
  // must start out unset.
  unsetenv("OV_ATTACH_LOG");
  HMODULE a = LoadLibraryW(u"ovtestattach.dll");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LoadLibraryW(u"ovtestattach.dll"), a);
  EXPECT_STREQ(getenv("OV_ATTACH_LOG"), "A");
  FreeLibrary(a);
  EXPECT_STREQ(getenv("OV_ATTACH_LOG"), "A");
  FreeLibrary(a);
  EXPECT_STREQ(getenv("OV_ATTACH_LOG"), "AD");
  EXPECT_EQ(GetModuleHandleW(u"ovtestattach.dll"), nullptr);

  setenv("OV_ATTACH_REFUSE", "1", 1);
  // The entry runs and logs its A before it refuses, so the log grows from "AD" to "ADA".
  EXPECT_EQ(LoadLibraryW(u"ovtestattach.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  EXPECT_STREQ(getenv("OV_ATTACH_LOG"), "ADA");  // no detach for a module that never attached
  EXPECT_EQ(GetModuleHandleW(u"ovtestattach.dll"), nullptr);
  unsetenv("OV_ATTACH_REFUSE");
  // A data file is only read.
  HMODULE data = LoadLibraryExW(u"ovtestattach.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  FreeLibrary(data);
  EXPECT_STREQ(getenv("OV_ATTACH_LOG"), "ADA");
}
