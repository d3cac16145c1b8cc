// The registry the build stages with the installation tree: a program given it (OV_REGISTRY) finds
// the installation as installed, and a mistake in the list of values fails the writer.
#include <browser2/OV4.h>
#include <browser2/OV4UpdateCheck.h>
#include <browser2/Utility.h>
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/paths.h>

#include "ov_test_files.h"
#include "ov_test_programs.h"
#include "ov_test_registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The staged file becomes this process's registry: copied beside the sandbox's registry file and
// moved over it, as a writer replaces it, so the registry reads it on its next use.
void use_staged_registry() {
  const std::string file = std::getenv("OV_REGISTRY");
  std::filesystem::copy_file(OV_STAGED_REGISTRY, file + ".staged", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(file + ".staged", file);
}

CNKTString machine(const WCHAR* key, const WCHAR* name) {
  CNKTString text;
  EXPECT_TRUE(CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, key, name, text)) << utf16_to_utf8(name);
  return text;
}

}  // namespace

// The update check sends what the installation wrote, and the application object finds its root,
// its language and the English resources and texts staged under that root.
TEST(StagedRegistry, ServesThePlugIn) {
  use_staged_registry();
  const std::u16string root = ovw_windows_path(OV_INSTALL_TREE_DIR);

  COV4UpdateCheck check;
  ASSERT_TRUE(check.ReadInstallData());
  CString url;
  ASSERT_TRUE(check.GetManualQueryUrl(url));
  EXPECT_EQ(utf16_to_utf8(url.GetString()),
            "http://update.halvek.com/sr/sr.asp?product=Orvista&version=4.0&keylanguage=English&language=1033"
            "&installtype=Professional&build=" OV_BUILD_DATE);

  OV4SetModuleHandle(GetModuleHandleW(nullptr));
  g_pOV4 = new COV4;
  EXPECT_EQ(std::u16string(g_pOV4->GetRootPath().Wide()), root);
  EXPECT_TRUE(g_pOV4->ExtractLocaleId());
  EXPECT_EQ(g_pOV4->LocaleId(), 1033);
  EXPECT_TRUE(g_pOV4->InitializeLocalizedResources());  // Languages\OV4_1033.dll under the root
  EXPECT_TRUE(g_pOV4->Ov4StringTableInit());            // Languages\OV4_1033.xml
  EXPECT_EQ(std::u16string(g_pOV4->GetOV4String(35110, false).Wide()), u"Orvista");
  delete g_pOV4;
  g_pOV4 = nullptr;

  // The content-library extension's root holds its resource file and string table.
  const WCHAR kLibraries[] = u"Software\\Halvek\\Orvista Libraries\\Version 1.0";
  const std::u16string nseRoot = machine(u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"ROOT").Wide();
  EXPECT_EQ(nseRoot, root);
  EXPECT_TRUE(std::filesystem::exists(ovw_host_path(nseRoot + u"\\OV4Resources.dll")));
  EXPECT_TRUE(std::filesystem::exists(ovw_host_path(nseRoot + u"\\Languages\\ov4_nse_1033.xml")));
  EXPECT_EQ(std::u16string(machine(u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings", u"LanguageID").Wide()),
            u"1033");
  EXPECT_EQ(std::u16string(machine(kLibraries, u"Name").Wide()), u"Orvista Libraries");
  // The shipped content libraries: none, and the value is there to say so.
  EXPECT_EQ(std::u16string(machine(OV4_SETTINGS_KEY, u"FactoryLibs").Wide()), u"");
}

// A list the writer cannot read whole writes nothing and fails, so the build stops rather than
// staging an installation with a value missing.
TEST(StagedRegistry, WriterRefusesAFaultyList) {
  const struct {
    const char* what;
    const char* list;
  } cases[] = {
      {"value before any key", "Version = 4.0\n[Software\\Halvek\\Orvista\\Version 4.0]\n"},
      {"unknown placeholder", "[Software\\Halvek\\Orvista\\Version 4.0]\nVersion = 4.0\nROOT = %ROTO%\n"},
      {"open placeholder", "[Software\\Halvek\\Orvista\\Version 4.0]\nROOT = %ROOT\n"},
      {"line without a value", "[Software\\Halvek\\Orvista\\Version 4.0]\nVersion 4.0\n"},
      {"number that is none", "[Software\\Halvek\\Slice Runner\\Version 1.0]\nNetworkSlave = dword:one\n"},
      {"number too large", "[Software\\Halvek\\Slice Runner\\Version 1.0]\nNetworkSlave = dword:4294967296\n"},
  };
  for (const auto& c : cases) {
    const std::string list = ov_test::sandbox("list.txt");
    std::FILE* f = std::fopen(list.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(c.list, f);
    std::fclose(f);
    int status = -1;
    ov_test_exec({REGISTRY_WRITER, list, "/opt/orvista", "2026-01-02"}, &status);
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_TRUE(ov_test::registry_tree(HKEY_LOCAL_MACHINE, u"Software\\Halvek", "HKLM").empty()) << c.what;
  }
  // The list as it ships, for another root: every root value names that root.
  int status = -1;
  ov_test_exec({REGISTRY_WRITER, OV_MACHINE_REGISTRY, "/opt/orvista", "2026-01-02"}, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::u16string(machine(u"Software\\Halvek\\Orvista\\Version 4.0\\Paths", u"ROOT").Wide()), u"\\opt\\orvista");
  EXPECT_EQ(std::u16string(machine(u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths", u"UNI").Wide()),
            u"\\opt\\orvista");
  EXPECT_EQ(std::u16string(machine(OV4_REG_ROOT_KEY, u"VersionDate").Wide()), u"2026-01-02");
  // The machine is a network worker: SliceRunner's switch is a 32-bit value.
  DWORD worker = 0;
  EXPECT_TRUE(
      CNKTRegistry().ReadDWORD(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Slice Runner\\Version 1.0", u"NetworkSlave", worker));
  EXPECT_EQ(worker, 1u);
  // The CAD program as its installation registers it, its local server loading the product's
  // loader; its list without a CAD program named is refused.
  ov_test_exec({REGISTRY_WRITER, OV_CAD_PROGRAM_REGISTRY, "/opt/orvista", "2026-01-02"}, &status);
  EXPECT_EQ(status, 1);
  ov_test_exec({REGISTRY_WRITER, OV_CAD_PROGRAM_REGISTRY, "/opt/orvista", "2026-01-02", "/opt/cad/cadhost"}, &status);
  ASSERT_EQ(status, 0);
  CNKTString clsid, server;
  EXPECT_TRUE(CNKTRegistry().ReadString(HKEY_CLASSES_ROOT, u"AutoCAD.Application.17\\CLSID", nullptr, clsid));
  EXPECT_TRUE(CNKTRegistry().ReadString(HKEY_CLASSES_ROOT, (u"CLSID\\" + std::u16string(clsid.Wide()) + u"\\LocalServer32").c_str(),
                                        nullptr, server));
  EXPECT_EQ(std::u16string(server.Wide()),
            u"\"\\opt\\cad\\cadhost.exe\" --automation --load \"\\opt\\orvista\\ov4_2010loader.arx\"");
}
