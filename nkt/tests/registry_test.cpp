/*
 * Tests CNKTRegistry and CNKTStringRegistry by writing values under one top key of
 * HKEY_CURRENT_USER and reading them back, partly through the classes and partly through the plain
 * registry calls. The plain calls look at what the classes do not report, such as the stored size,
 * and write values in forms WriteString does not produce. For whole trees, make_tree builds a
 * known source, the method under test deletes or copies it, and dump flattens a copy into a map
 * that is compared in one step. The fixture clears the top key before each test, so a test can
 * count on its keys being absent until it writes them.
 */
#include "nkt/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Lies below the key that SetUp erases, so values written here do not reach the next test.
const WCHAR kBase[] = u"Software\\Halvek\\RegistryTest";

// Stored type and size of a value, as the registry keeps it.
bool stored(const WCHAR* subKey, const WCHAR* name, DWORD& type, DWORD& size) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  // With a null data pointer the query reports only type and size, so no buffer is needed and size
  // need not be set beforehand.
  LSTATUS r = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// Only a successful open counts, so a key without values exists too.
bool key_exists(const CNKTString& subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Every value under a key, by path relative to it ("sub\name" -> text or "#dword").
void dump(const CNKTString& subKey, const std::u16string& prefix, std::map<std::u16string, std::u16string>& out) {
  // Each level of the recursion has its own walk object, so going down into a subkey does not
  // disturb the position in the parent. The values are read through a second object for the same
  // reason.
  CNKTRegistry walk;
  CNKTString name;
  DWORD type = 0;
  walk.OpenKeyForEnum(HKEY_CURRENT_USER, subKey);
  while (walk.EnumValue(name, &type)) {
    CNKTRegistry r;
    CNKTString text;
    DWORD dw = 0;
    // The "#" keeps a number apart from the same digits stored as text: DWORD 3 gives "#3", the
    // string "3" gives "3".
    if (type == REG_DWORD && r.ReadDWORD(HKEY_CURRENT_USER, subKey, name, dw)) {
      out[prefix + name.Wide()] = u"#" + utf8_to_utf16(std::to_string(dw));
    } else {
      // An unnamed value has an empty name, so its path is the bare prefix, such as "b\" for the
      // one in subkey b.
      r.ReadString(HKEY_CURRENT_USER, subKey, name, text);
      out[prefix + name.Wide()] = text.Wide();
    }
  }
  // The value loop has run to its end, so the key is opened afresh before its subkeys are walked.
  walk.OpenKeyForEnum(HKEY_CURRENT_USER, subKey);
  while (walk.EnumSubKey(name)) dump(subKey + u"\\" + name, prefix + name.Wide() + u"\\", out);
}

// A three-level tree: a, a\b, a\b\c with values at every level; b has no unnamed value.
void make_tree(const CNKTString& root) {
  // Writing a value creates the missing keys on its path, so no key is made explicitly. A failed
  // ASSERT leaves only this helper; the calling test goes on.
  CNKTRegistry r;
  ASSERT_TRUE(r.WriteString(HKEY_CURRENT_USER, root, u"top", u"t"));
  ASSERT_TRUE(r.WriteDWORD(HKEY_CURRENT_USER, root, u"count", 3));
  ASSERT_TRUE(r.WriteString(HKEY_CURRENT_USER, root + u"\\b", u"mid", u"m"));
  ASSERT_TRUE(r.WriteString(HKEY_CURRENT_USER, root + u"\\b", u"shared", u"from source"));
  // The empty name addresses the key's unnamed value.
  ASSERT_TRUE(r.WriteString(HKEY_CURRENT_USER, root + u"\\b\\c", u"", u"deep default"));
  ASSERT_TRUE(r.WriteString(HKEY_CURRENT_USER, root + u"\\b\\c", u"leaf", u"l"));
  ASSERT_TRUE(r.WriteDWORD(HKEY_CURRENT_USER, root + u"\\b\\c", u"n", 7));
}

// Removes a key with everything below it, through the registry's own calls.
void erase_tree(const std::u16string& subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  // The index stays 0 because each pass deletes the first subkey and the next one moves up into
  // its place; an advancing index would skip every other one.
  for (;;) {
    WCHAR name[256];
    // Set again on each pass, since the call replaces the buffer size with the length of the name
    // it found.
    DWORD length = 256;
    if (RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    erase_tree(subKey + u"\\" + name);
  }
  // RegDeleteKeyW refuses a key that still has subkeys, hence the children go first. The handle is
  // closed before the deletion because a deleted key lingers until its last handle is closed.
  RegCloseKey(key);
  RegDeleteKeyW(HKEY_CURRENT_USER, subKey.c_str());
}

// The registry file lives as long as the test program: every test starts without the keys the
// others leave behind.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    erase_tree(u"Software\\Halvek");
    // A fatal failure here keeps the test body from running on leftovers.
    ASSERT_FALSE(key_exists(u"Software\\Halvek"));
  }
};

}  // namespace

TEST_F(Registry, StringsAreStoredWithoutTerminatorAndReadBack) {
  // Sizes are in bytes at two per character, with no terminator counted: "abc" is 3 x 2 = 6, the
  // five letters of the last case make 10, and the empty string takes 0.
  struct Case {
    const WCHAR* text;
    DWORD bytes;
  } cases[] = {{u"", 0}, {u"abc", 6}, {u"Grüße", 10}};
  CNKTRegistry r;
  for (const Case& c : cases) {
    ASSERT_TRUE(r.WriteString(HKEY_CURRENT_USER, kBase, u"s", c.text));
    // The 99 shows that the query really reported a size, which matters for the case that expects
    // 0.
    DWORD type = 0, size = 99;
    ASSERT_TRUE(stored(kBase, u"s", type, size));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, c.bytes);
    // Starts filled, so the empty case passes only if the read replaces the old text.
    CNKTString back(u"unchanged");
    EXPECT_TRUE(r.ReadString(HKEY_CURRENT_USER, kBase, u"s", back));
    EXPECT_EQ(std::u16string(back.Wide()), std::u16string(c.text));
  }
  // A missing value leaves the output as it was.
  CNKTString out(u"kept");
  EXPECT_FALSE(r.ReadString(HKEY_CURRENT_USER, kBase, u"missing", out));
  EXPECT_EQ(std::u16string(out.Wide()), u"kept");
  // A null text writes the empty string.
  ASSERT_TRUE(r.WriteString(HKEY_CURRENT_USER, kBase, u"null", nullptr));
  EXPECT_TRUE(r.ReadString(HKEY_CURRENT_USER, kBase, u"null", out));
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(Registry, StringReadAcceptsTerminatedValuesAndRefusesOversizedOnes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kBase, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const WCHAR terminated[] = u"xy";
  // sizeof counts the terminator, so 6 bytes are stored for two characters. WriteString would
  // store 4, which is why the plain call is used.
  RegSetValueExW(key, u"t", 0, REG_SZ, reinterpret_cast<const BYTE*>(terminated), sizeof terminated);
  std::u16string big(16384, u'q');  // 32768 bytes: one character more than fits
  RegSetValueExW(key, u"big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.data()), DWORD(big.size() * 2));
  // The longest text that is still read: 16383 x 2 = 32766 bytes.
  std::u16string most(16383, u'q');
  RegSetValueExW(key, u"most", 0, REG_SZ, reinterpret_cast<const BYTE*>(most.data()), DWORD(most.size() * 2));
  RegCloseKey(key);

  CNKTStringRegistry r;
  CNKTString out;
  EXPECT_TRUE(r.ReadString(HKEY_CURRENT_USER, kBase, u"t", out));
  EXPECT_EQ(std::u16string(out.Wide()), u"xy");
  EXPECT_TRUE(r.ReadString(HKEY_CURRENT_USER, kBase, u"most", out));
  EXPECT_EQ(out.GetLength(), 16383);
  EXPECT_FALSE(r.ReadString(HKEY_CURRENT_USER, kBase, u"big", out));
}

TEST_F(Registry, DwordAndBinaryValues) {
  CNKTRegistry r;
  DWORD value = 0;
  // The value is missing, so the default 42 is both returned and stored. The later call with 7
  // finds the stored 42 and ignores its default.
  EXPECT_TRUE(r.ReadOrCreateDWORD(HKEY_CURRENT_USER, kBase, u"d", value, 42));
  EXPECT_EQ(value, 42u);
  value = 0;
  EXPECT_TRUE(r.ReadDWORD(HKEY_CURRENT_USER, kBase, u"d", value));  // left in the registry
  EXPECT_EQ(value, 42u);
  EXPECT_TRUE(r.ReadOrCreateDWORD(HKEY_CURRENT_USER, kBase, u"d", value, 7));
  EXPECT_EQ(value, 42u);

  const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(r.WriteBinary(HKEY_CURRENT_USER, kBase, u"b8", eight, 8));
  value = 5;
  // An eight-byte binary value is refused as a DWORD, and the output keeps its 5.
  EXPECT_FALSE(r.ReadDWORD(HKEY_CURRENT_USER, kBase, u"b8", value));
  EXPECT_EQ(value, 5u);

  BYTE* bytes = nullptr;
  DWORD count = 99;
  ASSERT_TRUE(r.ReadBinary(HKEY_CURRENT_USER, kBase, u"b8", bytes, count));
  ASSERT_EQ(count, 8u);
  EXPECT_EQ(std::memcmp(bytes, eight, 8), 0);
  // ReadBinary hands over a buffer that the caller releases with free, not delete.
  std::free(bytes);
  count = 99;
  // A failed ReadBinary sets the count to 0, whereas a failed ReadDWORD leaves its output alone.
  EXPECT_FALSE(r.ReadBinary(HKEY_CURRENT_USER, kBase, u"none", bytes, count));
  EXPECT_EQ(count, 0u);

  CNKTString text;
  EXPECT_TRUE(r.ReadOrCreateString(HKEY_CURRENT_USER, kBase, u"s", text, u"first"));
  EXPECT_TRUE(r.ReadOrCreateString(HKEY_CURRENT_USER, kBase, u"s", text, u"second"));
  EXPECT_EQ(std::u16string(text.Wide()), u"first");
}

TEST_F(Registry, ValueExistsAndDeleteValue) {
  CNKTRegistry r;
  const BYTE large[64] = {};
  // Neither a string nor a DWORD, and 64 bytes long: existence must not depend on the value's type
  // or on it being small.
  ASSERT_TRUE(r.WriteBinary(HKEY_CURRENT_USER, kBase, u"large", large, sizeof large));
  EXPECT_TRUE(r.ValueExists(HKEY_CURRENT_USER, kBase, u"large"));
  EXPECT_FALSE(r.ValueExists(HKEY_CURRENT_USER, kBase, u"missing"));
  EXPECT_FALSE(r.ValueExists(HKEY_CURRENT_USER, u"Software\\Halvek\\NoSuchKey", u"large"));
  EXPECT_TRUE(r.DeleteValue(HKEY_CURRENT_USER, kBase, u"large"));
  EXPECT_FALSE(r.ValueExists(HKEY_CURRENT_USER, kBase, u"large"));
  // Deleting a value that is already gone reports failure.
  EXPECT_FALSE(r.DeleteValue(HKEY_CURRENT_USER, kBase, u"large"));
}

TEST_F(Registry, DeleteKeyRemovesAThreeLevelTree) {
  CNKTString root(u"Software\\Halvek\\Tree");
  make_tree(root);
  CNKTRegistry r;
  // More values than one pass of the advancing index reaches.
  for (int i = 0; i < 9; ++i) r.WriteDWORD(HKEY_CURRENT_USER, root + u"\\b", NKTFormatPlain(u"v%d", i), DWORD(i));
  // Key b now holds 11 values, the two from make_tree and v0 to v8. Only the named key and what
  // lies below it go; its parent stays, and a second deletion reports failure.
  EXPECT_TRUE(r.DeleteKey(HKEY_CURRENT_USER, root));
  EXPECT_FALSE(key_exists(root));
  EXPECT_TRUE(key_exists(u"Software\\Halvek"));
  EXPECT_FALSE(r.DeleteKey(HKEY_CURRENT_USER, root));
}

TEST_F(Registry, CopyKeyWithAndWithoutOverwrite) {
  CNKTString source(u"Software\\Halvek\\Source");
  make_tree(source);
  // The destination already holds "shared" and "count". Without overwrite these keep their own
  // contents, 9 for the count; with it they take the source's, 3. Everything else is copied in
  // both cases.
  struct Case {
    bool overwrite;
    const char16_t* shared;
    const char16_t* count;
  } cases[] = {{false, u"kept in destination", u"#9"}, {true, u"from source", u"#3"}};
  for (const Case& c : cases) {
    CNKTString dest(u"Software\\Halvek\\Dest");
    CNKTRegistry r;
    // Clears what the previous case copied. On the first pass there is nothing to delete, so the
    // result is not checked.
    r.DeleteKey(HKEY_CURRENT_USER, dest);
    ASSERT_TRUE(r.WriteString(HKEY_CURRENT_USER, dest + u"\\b", u"shared", u"kept in destination"));
    ASSERT_TRUE(r.WriteDWORD(HKEY_CURRENT_USER, dest, u"count", 9));
    EXPECT_TRUE(r.CopyKey(HKEY_CURRENT_USER, source, HKEY_CURRENT_USER, dest, c.overwrite));

    std::map<std::u16string, std::u16string> got;
    dump(dest, u"", got);
    std::map<std::u16string, std::u16string> want = {
        {u"top", u"t"},
        {u"count", c.count},
        {u"b\\", u""},  // every copied subkey gets an unnamed string value
        {u"b\\mid", u"m"},
        {u"b\\shared", c.shared},
        {u"b\\c\\", u"deep default"},
        {u"b\\c\\leaf", u"l"},
        {u"b\\c\\n", u"#7"},
    };
    // Comparing whole maps also catches values that should not have been copied or created.
    EXPECT_EQ(got, want) << "overwrite " << c.overwrite;
  }
}

TEST_F(Registry, CopyKeyReportsFailure) {
  CNKTRegistry r;
  // A missing source must fail before the destination key is created.
  EXPECT_FALSE(r.CopyKey(HKEY_CURRENT_USER, u"Software\\Halvek\\Absent", HKEY_CURRENT_USER, u"Software\\Halvek\\To",
                         true));
  EXPECT_FALSE(key_exists(u"Software\\Halvek\\To"));
  // With a valid source in place, the failure below can only come from the destination.
  make_tree(u"Software\\Halvek\\Source");
  // A destination that cannot be made.
  EXPECT_FALSE(r.CopyKey(HKEY_CURRENT_USER, u"Software\\Halvek\\Source", reinterpret_cast<HKEY>(0x1234),
                         u"Software\\Halvek\\To", true));
}

TEST_F(Registry, EnumerationWalksSubkeysAndRestartsValues) {
  CNKTRegistry r;
  CNKTString base(kBase);
  // The names sort in the order they are written, so the expectations below hold whether keys and
  // values are listed alphabetically or by creation.
  r.WriteString(HKEY_CURRENT_USER, base + u"\\one", u"x", u"1");
  r.WriteString(HKEY_CURRENT_USER, base + u"\\two", u"x", u"2");
  r.WriteString(HKEY_CURRENT_USER, base, u"v1", u"a");
  r.WriteString(HKEY_CURRENT_USER, base, u"v2", u"b");

  ASSERT_TRUE(r.OpenKeyForEnum(HKEY_CURRENT_USER, base));
  CNKTString name;
  DWORD type = 0;
  EXPECT_TRUE(r.EnumValue(name, &type));
  EXPECT_EQ(std::u16string(name.Wide()), u"v1");
  EXPECT_EQ(type, REG_SZ);
  // Moving to a subkey sets the value position back to the start, so v1 comes again below and v2
  // is never reached.
  ASSERT_TRUE(r.EnumSubKey(name));
  EXPECT_EQ(std::u16string(name.Wide()), u"one");
  EXPECT_TRUE(r.EnumValue(name));  // values start again after a subkey
  EXPECT_EQ(std::u16string(name.Wide()), u"v1");
  ASSERT_TRUE(r.EnumSubKey(name));
  EXPECT_EQ(std::u16string(name.Wide()), u"two");
  // Running out of subkeys closes the key, and both enumerations then fail until OpenKeyForEnum is
  // called again.
  EXPECT_FALSE(r.EnumSubKey(name));
  EXPECT_FALSE(r.EnumValue(name));  // the key was closed at the end
  EXPECT_FALSE(r.EnumSubKey(name));
  EXPECT_FALSE(r.OpenKeyForEnum(HKEY_CURRENT_USER, u"Software\\Halvek\\NoSuchKey"));
}

TEST_F(Registry, DebugSwitch) {
  CNKTRegistry r;
  // After SetUp the value does not exist, which counts as off.
  EXPECT_FALSE(r.IsDebugEnabled());
  struct Case {
    DWORD value;
    bool on;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  // Any nonzero value switches it on, as the 2 shows. The same object is asked after each write,
  // so an answer remembered from the previous case would fail, and a fresh CNKTStringRegistry must
  // agree.
  for (const Case& c : cases) {
    r.WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek", u"NKTDebug", c.value);
    EXPECT_EQ(r.IsDebugEnabled(), c.on) << c.value;
    EXPECT_EQ(CNKTStringRegistry().IsDebugEnabled(), c.on) << c.value;
  }
}
