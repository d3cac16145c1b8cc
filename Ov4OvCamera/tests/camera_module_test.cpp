// The module: its classes and service while it is loaded, the settings store, its version record.
#include "camera_test_util.h"

#include <win32/modules.h>
#include <win32/registry.h>
#include <win32/resources.h>

#include <vector>

using namespace camtest;

namespace {

// Copies the value into data and its registry type into type. The buffer holds 64 bytes, so a
// longer value fails and gives false. If the key cannot be opened, both outputs keep what the
// caller passed in.
bool query(const WCHAR* name, DWORD& type, std::vector<BYTE>& data) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kCameraSettingsKey, 0, KEY_READ, &key) != 0) return false;
  DWORD size = 64;
  data.assign(size, 0);
  const LONG st = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  data.resize(size);
  return st == 0;
}

// Creates the settings key if it is absent, so a test can plant a value without loading the
// module. The function must return void because ASSERT_EQ leaves by a plain return; a failure ends
// only this helper, and the calling test runs on.
void store(const WCHAR* name, DWORD type, const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kCameraSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
  RegSetValueExW(key, name, 0, type, data.data(), DWORD(data.size()));
  RegCloseKey(key);
}

}  // namespace

// A plain TEST, not the CameraModule fixture, because it has to look at the registry before
// loading and at the class dictionary after unloading.
TEST(CameraModuleLoad, AFreshRegistryGetsTheTraceSwitchAndUnloadingRemovesClassesAndService) {
  DWORD type = 0;
  std::vector<BYTE> data;
  // Holds only if no earlier run or test has left EnableLogging in this key.
  EXPECT_FALSE(query(u"EnableLogging", type, data));
  ASSERT_TRUE(acrxLoadModule(module_path().c_str(), false));
  ASSERT_TRUE(query(u"EnableLogging", type, data));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, std::vector<BYTE>({0, 0, 0, 0}));

  AcRxClass* cam = acrxFindClass(u"ov4_OvCamera");
  AcRxClass* alias = acrxFindClass(u"CHvxOvCamera");
  ASSERT_TRUE(cam && alias);
  // Compares addresses: the class the host registered must be the very object the test binary sees
  // through desc().
  EXPECT_EQ(cam, ov4_OvCamera::desc());
  EXPECT_EQ(alias->myParent(), cam);
  EXPECT_EQ(cam->myParent(), AcDbEntity::desc());
  EXPECT_TRUE(acrxServiceIsRegistered(u"OV4_OV_CAMERA_SVC"));
  for (AcRxClass* c : {cam, alias}) {
    EXPECT_EQ(c->proxyFlags(), 3071);
    EXPECT_EQ(c->dwgVersion(), 29);
    EXPECT_EQ(c->maintenanceVersion(), 6);
    const std::string app = utf16_to_utf8(c->appName());
    // The leading _T( and the inner quotes are characters of the registered name itself, so the
    // comparison needs them.
    EXPECT_EQ(app, "_T(\"HVXOvCamera|Product Desc: Orvista camera|Company: Halvek|WEB Address: www.halvek.com\")");
  }
  EXPECT_EQ(utf16_to_utf8(cam->dxfName()), "OV4OVCAMERA");
  EXPECT_EQ(utf16_to_utf8(alias->dxfName()), "HVXOVCAMERA");
  // The factories: the alias makes a camera of its own identity.
  std::unique_ptr<AcRxObject> made(alias->create());
  ASSERT_NE(ov4_OvCamera::cast(made.get()), nullptr);
  EXPECT_EQ(made->isA(), alias);
  EXPECT_NE(CHvxOvCamera::cast(made.get()), nullptr);
  std::unique_ptr<AcRxObject> plain(cam->create());
  // The cast works upwards only: an alias object is also an ov4_OvCamera, but a plain camera is no
  // CHvxOvCamera.
  EXPECT_EQ(CHvxOvCamera::cast(plain.get()), nullptr);
  // Both objects must go before the module is unloaded. Left to the end of the scope, they would
  // be destroyed after their classes had been removed.
  made.reset();
  plain.reset();

  ASSERT_TRUE(acrxUnloadModule(module_path().c_str()));
  EXPECT_EQ(acrxFindClass(u"ov4_OvCamera"), nullptr);
  EXPECT_EQ(acrxFindClass(u"CHvxOvCamera"), nullptr);
  EXPECT_FALSE(acrxServiceIsRegistered(u"OV4_OV_CAMERA_SVC"));
}

TEST_F(CameraModule, AnotherClassObjectUnderTheCameraNameIsAClassMismatch) {
  ov4_OvCamera::rxInit();  // the same object again: nothing happens
  EXPECT_EQ(acrxFindClass(u"ov4_OvCamera"), ov4_OvCamera::desc());
  AcRxClass* mine = ov4_OvCamera::desc();
  // Same name, parent and version numbers as the real class but a different address, so it is the
  // object's identity that rxInit has to check.
  AcRxClass other(u"ov4_OvCamera", AcDbEntity::desc(), 29, 6, 0, nullptr, u"OTHER", u"");
  acrxClassDictionary()->atPut(u"ov4_OvCamera", &other);
  try {
    ov4_OvCamera::rxInit();
    ADD_FAILURE() << "no abort";
  } catch (const AcRxAbort& a) {
    EXPECT_EQ(utf16_to_utf8(a.message), "Class mismatch");
  }
  // Puts the real class back before other goes out of scope, so the dictionary does not keep the
  // address of a dead local, and before TearDown unloads the module.
  acrxClassDictionary()->atPut(u"ov4_OvCamera", mine);
}

TEST(CameraSettings, ValuesOfOtherTypesAndSizes) {
  // A 2-byte binary value is a little-endian number.
  store(u"CameraBody", REG_BINARY, {0x05, 0x00});
  // Bytes 05 00 read as 0x0005, which is 5. The default of 8 differs, so a fallback to it would
  // show.
  EXPECT_EQ(ReadCameraSetting(u"CameraBody", 8), 5);
  // An 8-byte value is no setting: the default is read and stored in its place as a DWORD.
  store(u"CameraLensColor", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(ReadCameraSetting(u"CameraLensColor", 2), 2);
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(query(u"CameraLensColor", type, data));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, std::vector<BYTE>({2, 0, 0, 0}));
  // A missing value is created with its default; only the low 16 bits are handed out.
  EXPECT_EQ(ReadCameraSetting(u"CameraTargetColor", 1), 1);
  ASSERT_TRUE(query(u"CameraTargetColor", type, data));
  // The default is now 9, yet 1 comes back: the first read stored its own default, and a stored
  // value wins.
  EXPECT_EQ(ReadCameraSetting(u"CameraTargetColor", 9), 1);
  // The write reports success with 0. Reading gives 0x12345 & 0xFFFF = 0x2345, and the default of
  // 0 would reveal a value that was not stored.
  EXPECT_EQ(WriteCameraSetting(u"AlwaysExpandCameras", 0x12345), 0);
  EXPECT_EQ(ReadCameraSetting(u"AlwaysExpandCameras", 0), 0x2345);
}

TEST(CameraModuleFile, VersionRecordReads4_0_1248_0) {
  const std::u16string path = module_path();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, block.data()));
  void* p = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &p, &len));
  const auto* f = static_cast<const VS_FIXEDFILEINFO*>(p);
  // Each DWORD packs two version parts, the first in the high word: 4 << 16 is 4.0, and 1248 << 16
  // is 1248.0.
  EXPECT_EQ(f->dwFileVersionMS, 4u << 16);
  EXPECT_EQ(f->dwFileVersionLS, 1248u << 16);
  EXPECT_EQ(f->dwProductVersionMS, 4u << 16);
  EXPECT_EQ(f->dwProductVersionLS, 0u);
  // p is pointed at another part of block from here on; f still refers to the fixed record, so
  // block must outlive both.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\FileDescription", &p, &len));
  EXPECT_EQ(utf16_to_utf8(static_cast<const WCHAR*>(p)), "Ov4OvCamera ObjectDBX application");
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\InternalName", &p, &len));
  EXPECT_EQ(utf16_to_utf8(static_cast<const WCHAR*>(p)), "Ov4OvCamera");
  HMODULE m = LoadLibraryW(path.c_str());
  ASSERT_NE(m, nullptr);
  WCHAR text[32] = {};
  // LoadStringW returns the number of characters without the terminator, and the name has 11.
  EXPECT_EQ(LoadStringW(m, 100, text, 32), 11);
  EXPECT_EQ(utf16_to_utf8(text), "Ov4OvCamera");
  FreeLibrary(m);
}
