// Keys and values through the Reg* calls.
#include "win32/errors.h"
#include "win32/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// EXPECT is used because ASSERT cannot return from a function that has a result. On failure the
// caller gets whatever the call left in k; otherwise the handle is the caller's to close.
HKEY create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, disposition), ERROR_SUCCESS);
  return k;
}

// Lists by rising index until ERROR_NO_MORE_ITEMS, so the keys must not change meanwhile.
std::vector<std::u16string> subkeys(HKEY k) {
  std::vector<std::u16string> out;
  WCHAR name[256];
  for (DWORD i = 0;; ++i) {
    // The length goes in as the room in the buffer and comes out as the length of the name, so it
    // has to be set again for each key.
    DWORD len = 256;
    LONG r = RegEnumKeyExW(k, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(r, ERROR_SUCCESS);
    // Any other error must end the loop as well, or it might never reach the end of the list.
    if (r != ERROR_SUCCESS) break;
    EXPECT_EQ(len, std::char_traits<char16_t>::length(name));
    out.push_back(name);
  }
  return out;
}

TEST(RegistryKeys, NamesIgnoreCaseKeepTheirSpellingAndListInOrder) {
  DWORD disp = 0;
  // Every missing key on the path is made in one call, and the disposition speaks of the last one.
  HKEY k = create(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0", &disp);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  RegCloseKey(k);
  k = create(HKEY_CURRENT_USER, u"SOFTWARE\\halvek\\ORVISTA\\version 4.0", &disp);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);

  HKEY sw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, KEY_ALL_ACCESS, &sw), ERROR_SUCCESS);
  // The spelling is that of the first creation, although the path was later opened as "halvek".
  EXPECT_EQ(subkeys(sw), std::vector<std::u16string>{u"Halvek"});
  // Made out of order on purpose. '_' (0x5F) lies after 'Z' (0x5A) but before 'a' (0x61), so its
  // place in the list tells which case the names were compared in.
  for (const char16_t* n : {u"beta", u"Alpha", u"gamma", u"Delta", u"_under"}) RegCloseKey(create(sw, n));
  // Compared in upper case, as the platform does: '_' comes after the letters.
  EXPECT_EQ(subkeys(sw),
            (std::vector<std::u16string>{u"Alpha", u"beta", u"Delta", u"gamma", u"Halvek", u"_under"}));
  // Too small a buffer: ERROR_MORE_DATA.
  WCHAR name[5];
  DWORD len = 5;
  // "gamma" needs six units with its terminator and there are five; "beta" just fits. The length
  // that comes back for it, 4, leaves the terminator out.
  EXPECT_EQ(RegEnumKeyExW(sw, 3, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);  // "gamma"
  len = 5;
  EXPECT_EQ(RegEnumKeyExW(sw, 1, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);  // "beta"
  EXPECT_EQ(len, 4u);
  RegCloseKey(sw);

  // Starts as a non-null value, so the null check below proves that the failed call cleared it.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Halvek", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryKeys, ValuesRoundTripWithTypeAndSize) {
  HKEY k = create(HKEY_LOCAL_MACHINE, u"Software\\Halvek\\Test");
  const char16_t sz[] = u"C:\\Program Files\\Orvista\\";
  const DWORD dw = 0xDEADBEEF;
  const ULONGLONG qw = 0x0123456789ABCDEFull;
  // Data is kept as bytes whatever the type says: a string without a terminator, a string of odd
  // length and a REG_DWORD of two bytes must all come back unchanged, with nothing added or cut.
  struct Case {
    const char16_t* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {u"Path", REG_SZ, std::string(reinterpret_cast<const char*>(sz), sizeof sz)},
      {u"Raw", REG_SZ, std::string("a\0b\0\0\0c\0", 8)},  // embedded zero, no terminator
      {u"Odd", REG_EXPAND_SZ, std::string("%\0T", 3)},
      {u"List", REG_MULTI_SZ, std::string("a\0\0\0b\0\0\0\0\0", 10)},
      {u"Count", REG_DWORD, std::string(reinterpret_cast<const char*>(&dw), 4)},
      {u"Big", REG_QWORD, std::string(reinterpret_cast<const char*>(&qw), 8)},
      {u"Short", REG_DWORD, std::string("\x01\x02", 2)},
      {u"Nothing", REG_NONE, std::string()},
      {u"", REG_SZ, std::string("d\0\0\0", 4)},  // the default value
  };
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueExW(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()), DWORD(c.data.size())),
              ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    DWORD type = 99, size = 0;
    // Without a buffer the call succeeds and reports the size needed.
    ASSERT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);  // size only
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    // The buffer is four bytes larger than the value, so the size that comes back must be the
    // value's own and not the room offered.
    std::string buf(size + 4, '\x7f');
    size = DWORD(buf.size());
    ASSERT_EQ(RegQueryValueExW(k, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &size), ERROR_SUCCESS);
    EXPECT_EQ(buf.substr(0, size), c.data);
    // One byte too few must fail and still report the full size. An empty value is left out
    // because no size is smaller, and 0 - 1 would wrap to a huge DWORD.
    if (!c.data.empty()) {
      size = DWORD(c.data.size() - 1);
      EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &size),
                ERROR_MORE_DATA);
      EXPECT_EQ(size, c.data.size());
    }
  }
  // Value names ignore case; setting again replaces type and data in place.
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(k, u"COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(k, u"count", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 1u);

  // Values list in the order they were made, with the spelling of their creation.
  WCHAR name[64];
  DWORD nameLen = 64, type = 0;
  // "Count" is the fifth value made. It keeps that place and its spelling although it was just set
  // again as "COUNT".
  ASSERT_EQ(RegEnumValueW(k, 4, name, &nameLen, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Count");
  EXPECT_EQ(nameLen, 5u);
  // Five units hold the letters but not the terminating zero.
  nameLen = 5;
  EXPECT_EQ(RegEnumValueW(k, 4, name, &nameLen, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  nameLen = 64;
  // The index equals the number of values, one past the last.
  EXPECT_EQ(RegEnumValueW(k, DWORD(std::size(cases)), name, &nameLen, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  // The counters start at values that differ from the expected results, so each of them must
  // really be written.
  DWORD subKeys = 9, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, DWORD(std::size(cases)));
  // Name lengths are in characters without the terminator, while data sizes are in bytes: the path
  // has 25 characters and a terminator, which makes 52 bytes.
  EXPECT_EQ(maxName, 7u);               // "Nothing"
  EXPECT_EQ(maxData, DWORD(sizeof sz));  // "Path"

  ASSERT_EQ(RegDeleteValueW(k, u"path"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"Path"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(k, u"Path", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST(RegistryKeys, DeletingKeysAndStaleHandles) {
  // Creating the child makes "Gone" on the way; the variable is then used again for a handle to
  // "Gone" itself.
  HKEY parent = create(HKEY_CURRENT_USER, u"Software\\Gone\\Child");
  RegCloseKey(parent);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Gone", 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Gone"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(parent, u"CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\gone"), ERROR_SUCCESS);
  // The handle outlives its key.
  DWORD v = 1;
  // The handle is still valid and only its key is gone, hence ERROR_KEY_DELETED. Once it has been
  // closed, the same query gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegSetValueExW(parent, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(parent, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(parent, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);  // a root stays
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST(RegistryKeys, AccessAskedForIsChecked) {
  RegCloseKey(create(HKEY_CURRENT_USER, u"Software\\Locked"));
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Locked", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  // Making a subkey is a right of its own that KEY_READ does not include. The access asked for in
  // the new key does not make up for what the parent handle lacks.
  EXPECT_EQ(RegCreateKeyExW(k, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Locked", 0, KEY_SET_VALUE, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  // Rights do not imply one another: the handle that has just written the value may neither read
  // it nor list subkeys.
  EXPECT_EQ(RegQueryValueExW(k, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  WCHAR name[8];
  DWORD len = 8;
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
}

TEST(RegistryKeys, ClassesRootIsTheMachinesClassesKey) {
  HKEY k = nullptr;
  // These two checks need a registry in which no class has been registered yet.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  WCHAR name[64];
  DWORD len = 64;
  EXPECT_EQ(RegEnumKeyExW(HKEY_CLASSES_ROOT, 0, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // Creating through the classes root puts the key under the machine's Software\Classes, where the
  // next call finds it in other case.
  RegCloseKey(create(HKEY_CLASSES_ROOT, u"CLSID\\{0A1B}\\InprocServer32"));
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\clsid\\{0a1b}", 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(subkeys(k), std::vector<std::u16string>{u"InprocServer32"});
  RegCloseKey(k);
  EXPECT_EQ(subkeys(HKEY_CLASSES_ROOT), std::vector<std::u16string>{u"CLSID"});
}

TEST(RegistryKeys, ClassesRootOpensTheUsersOwnRegistrationFirst) {
  auto set_default = [](HKEY root, const char16_t* path, const char16_t* text) {
    HKEY k = create(root, path);
    // A null name means the default value. The size is in bytes with the terminator: "UserPicture"
    // has 11 characters, so (11 + 1) * 2 = 24.
    ASSERT_EQ(RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             DWORD((std::char_traits<char16_t>::length(text) + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(k);
  };
  // A missing key and a key without a default value give different marks, so a failed comparison
  // shows which of the two happened.
  auto read_default = [](const char16_t* path) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::u16string(u"<none>");
    WCHAR text[64] = {};
    DWORD size = sizeof text;
    LONG r = RegQueryValueExW(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? std::u16string(text) : std::u16string(u"<no value>");
  };
  set_default(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.ovpic", u"MachinePicture");
  set_default(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.ovdoc", u"MachineDocument");
  // The user's key differs in case from the machine's and must still hide it. ".ovdoc" exists only
  // for the machine, so the lookup has to fall back to that.
  set_default(HKEY_CURRENT_USER, u"Software\\Classes\\.OVPIC", u"UserPicture");
  EXPECT_EQ(read_default(u".ovpic"), u"UserPicture");
  EXPECT_EQ(read_default(u".ovdoc"), u"MachineDocument");
  EXPECT_EQ(read_default(u".ovnone"), u"<none>");
}

}  // namespace
