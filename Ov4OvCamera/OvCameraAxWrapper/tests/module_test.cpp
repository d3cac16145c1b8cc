// The wrapper module: its registration (written on every load, once over, undone leaving the
// shared keys), the class the host finds for the alias camera class, its version record and type
// library, its refusal to load without the camera entity module, and its trace log.
#include "wrapper_test_util.h"

#include <axtempl.h>
#include <win32/files.h>
#include <win32/modules.h>
#include <win32/registry.h>
#include <win32/resources.h>
#include <win32/shell.h>

#include <filesystem>
#include <fstream>

using namespace wraptest;

namespace {

bool key_exists(HKEY root, const char16_t* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, name, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

std::string registry_file() { return acadtest::read_file(getenv("OV_REGISTRY")); }

template <class F>
F exported(const char* name) {
  HMODULE m = LoadLibraryW(wrapper_module().c_str());  // already loaded: the same module
  F f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  FreeLibrary(m);
  return f;
}

}  // namespace

TEST_F(CameraWrapper, RegistrationIsRewrittenOnceOverAndUndoneLeavingSharedKeys) {
  const auto reg = exported<HRESULT (*)()>("DllRegisterServer");
  const auto unreg = exported<HRESULT (*)()>("DllUnregisterServer");
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(unreg, nullptr);
  // Loading registered the class; a fresh registry got the logging switch, off.
  EXPECT_TRUE(key_exists(HKEY_CLASSES_ROOT, u"CLSID\\{6AA50B1B-145C-46FC-A650-2C40302D8E1B}\\Programmable"));
  DWORD logging = 7, size = sizeof logging;
  HKEY settings = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", 0, KEY_READ, &settings),
            ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(settings, u"EnableCameraWrapperLogging", nullptr, nullptr, reinterpret_cast<BYTE*>(&logging), &size),
            ERROR_SUCCESS);
  RegCloseKey(settings);
  EXPECT_EQ(logging, 0u);
  const std::string once = registry_file();
  ASSERT_EQ(reg(), S_OK);
  EXPECT_EQ(registry_file(), once);  // the same keys again, no second set
  EXPECT_NE(once.find("OvCamera Class"), std::string::npos);

  // The host's object model finds the class of the alias camera by its registered name.
  const AcDbObjectId alias = add(new CHvxOvCamera());
  IDispatch* d = automation(alias);
  ASSERT_NE(d, nullptr);
  IAcadBaseObject* base = as<IAcadBaseObject>(d, IID_IAcadBaseObject);
  CLSID clsid{};
  base->GetClassID(clsid);
  EXPECT_EQ(clsid, kCameraClass);
  base->Release(), d->Release();

  ASSERT_EQ(unreg(), S_OK);
  for (const char16_t* gone : {u"OvCameraAxWrapper.OvCamera.1", u"OvCameraAxWrapper.OvCamera",
                               u"CLSID\\{6AA50B1B-145C-46FC-A650-2C40302D8E1B}", u"TypeLib\\{3219F4D8-A403-4BB2-B737-CFD053B7FBBC}"})
    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, gone)) << utf16_to_utf8(gone);
  EXPECT_TRUE(key_exists(HKEY_CLASSES_ROOT, u"CLSID"));
  EXPECT_TRUE(key_exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID"));
  EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\CHvxOvCamera"));
}

TEST_F(CameraWrapper, VersionRecordAndTypeLibrary) {
  const std::u16string file = wrapper_module();
  DWORD handle = 0;
  std::vector<BYTE> block(GetFileVersionInfoSizeW(file.c_str(), &handle));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, DWORD(block.size()), block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &len));
  EXPECT_EQ(fixed->dwFileVersionMS, (4u << 16) | 0u);
  EXPECT_EQ(fixed->dwFileVersionLS, (1248u << 16) | 0u);
  WCHAR* description = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\FileDescription",
                             reinterpret_cast<void**>(&description), &len));
  EXPECT_EQ(std::u16string(description), u"OvCameraAxWrapper ObjectARX application");

  HMODULE m = LoadLibraryW(file.c_str());
  WCHAR* project = nullptr;
  EXPECT_EQ(LoadStringW(m, 100, reinterpret_cast<LPWSTR>(&project), 0), 17);
  HRSRC res = FindResourceW(m, MAKEINTRESOURCEW(1), u"TYPELIB");
  ASSERT_NE(res, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(m, res)));
  const std::string typelib(bytes, SizeofResource(m, res));
  FreeLibrary(m);
  for (const char* line : {"{3219F4D8-A403-4BB2-B737-CFD053B7FBBC}\r\n1.0\r\nov4_OvCameraAxWrapper 1.0 Type Library\r\n",
                           "\tIOvCamera Interface\r\n", "31\tVisibility\tproperty Visiblity\r\n", "2\tcamera\tproperty Camera\r\n",
                           "40\tSaveMaterialChannel\tproperty SaveMaterialChannel\r\n"})
    EXPECT_NE(typelib.find(line), std::string::npos) << line;
  EXPECT_EQ(typelib.find("\n6\t"), std::string::npos);  // no DISPID 6
  EXPECT_TRUE(key_exists(HKEY_CLASSES_ROOT, u"TypeLib\\{3219F4D8-A403-4BB2-B737-CFD053B7FBBC}\\1.0\\0\\win32"));
}

// A host started from a folder without the camera entity module: the wrapper does not load.
TEST(CameraWrapperHost, RefusesToLoadWithoutTheEntityModule) {
  namespace fs = std::filesystem;
  const fs::path alone = fs::path(acadtest::temp_path("alone"));
  fs::create_directories(alone);
  fs::copy_file(CADHOST, alone / "cadhost", fs::copy_options::overwrite_existing);
  int status = -1;
  const std::string out = acadtest::run((alone / "cadhost").string() + " --load " + OVWRAP_MODULE + " --exit 2>&1", &status);
  EXPECT_NE(out.find("failed to initialize"), std::string::npos) << out;
  EXPECT_NE(out.find("cadhost: cannot load"), std::string::npos) << out;
  // Beside the entity module it loads, and asks for nothing to be printed.
  const std::string beside = acadtest::run(std::string(CADHOST) + " --load " + OVWRAP_MODULE + " --exit 2>&1", &status);
  EXPECT_EQ(beside.find("cannot load"), std::string::npos) << beside;
  EXPECT_EQ(beside.find("Failed to register."), std::string::npos) << beside;
}

// Logging switched on before the module loads: the first trace replaces the log a previous run
// left, and past 65535 bytes the next line is written at the start without shrinking the file.
TEST(CameraWrapperLog, TheLogStartsAnewAndWrapsPast65535Bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0\\Settings", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  RegSetValueExW(key, u"EnableCameraWrapperLogging", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
  RegCloseKey(key);
  WCHAR desktop[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr, 0, desktop), S_OK);
  const std::string log = ovw_host_path(std::u16string(desktop) + u"\\OV4CameraWrapper.log");
  acadtest::write_file(log, "left by an earlier run\n");

  ASSERT_TRUE(acrxLoadModule(entity_module().c_str(), false));
  ASSERT_TRUE(acrxLoadModule(wrapper_module().c_str(), false));
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcDbObjectId id = level();
  IUnknown* u = nullptr;
  ASSERT_EQ(AcAxGetIUnknownOfObject(&u, id, nullptr), S_OK);
  IDispatch* cam = as<IDispatch>(u, IID_IDispatch);
  u->Release();
  std::string text = acadtest::read_file(log);
  EXPECT_EQ(text.find("left by"), std::string::npos);
  EXPECT_EQ(text.rfind("Compile Date: Oct 16 2009 \t Tick Count: ", 0), 0u) << text.substr(0, 200);
  VARIANT v;
  size_t size = text.size();
  int calls = 0;
  for (; size <= 65535 && calls < 5000; ++calls) {
    ASSERT_EQ(get(cam, 4, &v), S_OK);
    const size_t now = acadtest::read_file(log).size();
    ASSERT_GE(now, size);
    size = now;
  }
  ASSERT_GT(size, 65535u);
  ASSERT_EQ(get(cam, 5, &v), S_OK);
  text = acadtest::read_file(log);
  EXPECT_EQ(text.size(), size);  // overwritten from the start, not cut
  const std::string first = text.substr(0, text.find("\r\n") + 2);
  EXPECT_NE(first.find("\tFunction: COvCamera::get_Lens \tLine #: "), std::string::npos) << first;
  EXPECT_NE(first.find("\tModule: \\OvCameraAxWrapper\\OvCamera.cpp \t"), std::string::npos) << first;
  cam->Release();
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  acrxUnloadModule(wrapper_module().c_str());
  acrxUnloadModule(entity_module().c_str());
}
