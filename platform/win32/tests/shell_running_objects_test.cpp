// The running-object table: a registration keeps its object alive until revoked, class monikers
// find it by class, and the AutoPlay question is answered by a listed class's running object.
#include <gtest/gtest.h>
#include <win32/errors.h>
#include <win32/registry.h>
#include <win32/running_objects.h>
#include <win32/shell.h>

namespace {

// The same digits appear in the expected display name and in the registry value name in the tests
// below, so the class can be changed only in step with both.
const CLSID kClass = {0x30A3484A, 0x6D44, 0x4E96, {0xA6, 0xE2, 0xD0, 0x85, 0x1A, 0x06, 0xA9, 0x6F}};
const CLSID kOther = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

struct Canceller final : IQueryCancelAutoPlay {
  // Answers a single interface. IID_IUnknown is refused like the rest, with the out pointer set to
  // null and the count left alone.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IQueryCancelAutoPlay ? this : nullptr;
    if (*object) ++refs;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Nothing is deleted at zero, because the tests keep the object on their stack. The count exists
  // to be checked, and its start of 1 stands for the test's own reference.
  ULONG Release() override { return --refs; }
  HRESULT AllowAutoPlay(LPCWSTR, DWORD, LPCWSTR, DWORD) override {
    ++asked;
    return answer;
  }
  ULONG refs = 1;
  int asked = 0;
  // S_FALSE cancels AutoPlay and S_OK lets it go on; the last test switches between them.
  HRESULT answer = S_FALSE;
};

// Hands the caller a reference of its own, to be given up with Release.
IMoniker* moniker(const CLSID& clsid) {
  IMoniker* m = nullptr;
  EXPECT_EQ(CreateClassMoniker(clsid, &m), S_OK);
  return m;
}

TEST(RunningObjects, RegistrationHoldsTheObjectUntilRevoked) {
  IRunningObjectTable* table = nullptr;
  ASSERT_EQ(GetRunningObjectTable(0, &table), S_OK);
  Canceller object;
  IMoniker* name = moniker(kClass);
  IMoniker* other = moniker(kOther);
  DWORD cookie = 0;
  ASSERT_EQ(table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, &object, name, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(object.refs, 2u);
  // A separate moniker of the same class, so the lookups that follow succeed by comparing classes
  // and not pointers.
  IMoniker* again = moniker(kClass);
  EXPECT_EQ(table->IsRunning(again), S_OK);
  EXPECT_EQ(table->IsRunning(other), S_FALSE);
  IUnknown* found = nullptr;
  ASSERT_EQ(table->GetObject(again, &found), S_OK);
  EXPECT_EQ(found, static_cast<IUnknown*>(&object));
  // GetObject gave out a reference. Kept, it would leave the count at 2 after the revocation
  // instead of 1.
  found->Release();
  EXPECT_EQ(table->GetObject(other, &found), MK_E_UNAVAILABLE);
  LPOLESTR text = nullptr;
  ASSERT_EQ(name->GetDisplayName(nullptr, nullptr, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"clsid:30A3484A-6D44-4E96-A6E2-D0851A06A96F:");
  CoTaskMemFree(text);

  // The registration has to end before the object leaves the stack, or the table would hold a
  // dangling pointer. A cookie works once: the second Revoke below fails.
  EXPECT_EQ(table->Revoke(cookie), S_OK);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(table->Revoke(cookie), E_INVALIDARG);
  EXPECT_EQ(table->IsRunning(again), S_FALSE);
  for (IMoniker* m : {name, other, again}) m->Release();
}

TEST(RunningObjects, AutoPlayIsCancelledByAListedRunningObject) {
  EXPECT_TRUE(ovw::shell_autoplay_allowed(u"D:\\", 0, u"DISC", 1));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\CancelAutoplay\\CLSID",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The class is listed as the name of a value, written without braces.
  RegSetValueExW(key, u"30A3484A-6D44-4E96-A6E2-D0851A06A96F", 0, REG_SZ, reinterpret_cast<const BYTE*>(u""), 2);
  RegCloseKey(key);
  Canceller object;
  EXPECT_TRUE(ovw::shell_autoplay_allowed(u"D:\\", 0, u"DISC", 1));  // listed, but not running
  EXPECT_EQ(object.asked, 0);

  IRunningObjectTable* table = nullptr;
  GetRunningObjectTable(0, &table);
  IMoniker* name = moniker(kClass);
  DWORD cookie = 0;
  table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, &object, name, &cookie);
  EXPECT_FALSE(ovw::shell_autoplay_allowed(u"D:\\", 0, u"DISC", 1));
  EXPECT_EQ(object.asked, 1);
  // The registration stays as it was and just the answer changes, so being listed and running is
  // not enough to cancel: the object's reply decides.
  object.answer = S_OK;
  EXPECT_TRUE(ovw::shell_autoplay_allowed(u"D:\\", 0, u"DISC", 1));
  table->Revoke(cookie);
  name->Release();
}

}  // namespace
