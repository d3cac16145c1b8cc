// The registry file: its text form, and what one process writes the next one reads.
#include "registry/registry_store.h"
#include "win32/errors.h"
#include "win32/registry.h"

#include <gtest/gtest.h>

#include "ov_test_programs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>


namespace fs = std::filesystem;
using ovw::reg::Key;
using ovw::reg::kRootCount;
using ovw::reg::Value;

namespace {

// OV_REGISTRY must be set before this is called, since a std::string cannot be made from a null
// pointer.
std::string registry_file() { return std::getenv("OV_REGISTRY"); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives text as the registry stores it, two bytes a unit with the low byte first: u"A" becomes 41
// 00. A plain literal passed here ends at its first zero, so cases that need a zero inside pass a
// std::u16string with an explicit length.
std::string units_as_bytes(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

// Walks down from the machine root and returns null as soon as a key on the path is missing. The
// result points into the tree passed in, so it is good only while that tree lives unchanged.
const Value* find_value(Key (&roots)[kRootCount], std::initializer_list<std::u16string> path, std::u16string name) {
  Key* k = &roots[ovw::reg::kMachine];
  for (const auto& p : path)
    if (!(k = k->child(p))) return nullptr;
  return k->value(name);
}

TEST(RegistryFile, TextFormKeepsEveryByteOfNamesAndData) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += char(i);
  // The cases are those a text form loses most easily: quotes, line ends and zeros in names, lone
  // surrogates that have no valid UTF-8 form, a REG_SZ of three bytes that is no whole number of
  // units, a REG_DWORD of three bytes, and a type number without a name.
  struct Case {
    std::u16string key, name;
    DWORD type;
    std::string data;
  } cases[] = {
      {u"Quote\"Slash/", u"q\"\\\n\r\t", REG_SZ, units_as_bytes(u"say \"hi\"\\ \r\n\t end\0")},
      {u"Zero", std::u16string(u"nul\0inside", 10), REG_SZ, units_as_bytes(std::u16string(u"a\0b", 3))},
      {u"Surrogates", u"\xD800lone", REG_SZ, units_as_bytes(u"\xDC00 \xD83D\xDE00 \xD83D")},
      {u"Z\u00FCrich 100%]", u"\u00E9t\u00E9", REG_EXPAND_SZ, units_as_bytes(u"%TEMP%\\\u00E9")},
      {u"Multi", u"m", REG_MULTI_SZ, units_as_bytes(std::u16string(u"one\0two\0\0", 9))},
      {u"Odd", u"odd", REG_SZ, "abc"},
      {u"Bin", u"all", REG_BINARY, allBytes},
      {u"Bin", u"empty", REG_BINARY, ""},
      {u"Num", u"dw", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {u"Num", u"dw3", REG_DWORD, std::string("\x01\x02\x03", 3)},
      {u"Num", u"qw", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x80", 8)},
      {u"Num", u"be", REG_DWORD_BIG_ENDIAN, std::string("\x12\x34\x56\x78", 4)},
      {u"Other", u"none", REG_NONE, "x"},
      {u"Other", u"custom", 0x12345678, std::string("\x00\xff", 2)},
      {u"Ctl\x01Key\x7F", u"", REG_SZ, units_as_bytes(std::u16string(u"default\0", 8))},
  };
  Key roots[kRootCount];
  for (const auto& c : cases) {
    // Some keys come up more than once, "Num" four times. The lookups after parsing need all of
    // their values under one key.
    Key& k = roots[ovw::reg::kMachine].add_child(u"Software").add_child(c.key);
    k.values.push_back(Value{c.name, c.type, c.data});
  }
  std::string text = ovw::reg::serialize(roots);
  // One line a key or value: the only control character in the text is the line end.
  for (char ch : text) EXPECT_TRUE(ch == '\n' || (unsigned char)ch >= 0x20) << int(ch);

  Key back[kRootCount];
  ovw::reg::parse(text, back);
  for (const auto& c : cases) {
    const Value* v = find_value(back, {u"Software", c.key}, c.name);
    ASSERT_NE(v, nullptr) << text;
    EXPECT_EQ(v->name, c.name);
    EXPECT_EQ(v->type, c.type);
    EXPECT_EQ(v->data, c.data);
  }
  // Writing the parsed tree again must give the same text, so nothing was dropped, added or
  // reordered on the way.
  EXPECT_EQ(ovw::reg::serialize(back), text);

  // A damaged line costs that value only.
  std::string damaged = text;
  // The closing quote in the search keeps it from stopping at "dw3".
  size_t at = damaged.find("\"dw\"=");
  ASSERT_NE(at, std::string::npos);
  // Overwrites the first two characters after the colon, so the number can no longer be read while
  // the rest of the line and its neighbours stay whole.
  damaged.replace(damaged.find(':', at) + 1, 2, "zz");
  Key partial[kRootCount];
  ovw::reg::parse(damaged, partial);
  EXPECT_EQ(find_value(partial, {u"Software", u"Num"}, u"dw"), nullptr);
  EXPECT_NE(find_value(partial, {u"Software", u"Num"}, u"qw"), nullptr);
}

// A key whose name holds a backslash is one key in the file as in memory, not a path of two.
TEST(RegistryFile, KeyNamesWithBackslashesComeBackAsOneKey) {
  Key roots[kRootCount];
  roots[ovw::reg::kUser].add_child(u"Software").add_child(u"a\\b").values.push_back(Value{u"v", REG_SZ, "x"});
  // "%5C" is how percent-encoding writes a backslash. A writer that escapes that way must escape
  // the percent sign too, or this key would come back named "\".
  roots[ovw::reg::kUser].add_child(u"Software").add_child(u"%5C").values.push_back(Value{u"w", REG_SZ, "y"});
  const std::string text = ovw::reg::serialize(roots);
  Key back[kRootCount];
  ovw::reg::parse(text, back);
  Key* software = back[ovw::reg::kUser].child(u"Software");
  ASSERT_NE(software, nullptr);
  EXPECT_EQ(software->children.size(), 2u) << text;
  ASSERT_NE(software->child(u"a\\b"), nullptr) << text;
  EXPECT_NE(software->child(u"a\\b")->value(u"v"), nullptr);
  EXPECT_EQ(software->child(u"a"), nullptr);
  ASSERT_NE(software->child(u"%5C"), nullptr) << text;
  EXPECT_EQ(ovw::reg::serialize(back), text);
}

// Sections nest as deep as the platform lets keys nest (512 below a root); a deeper one is damage.
TEST(RegistryFile, SectionsDeeperThanThePlatformAllowsAreDropped) {
  auto section = [](int levels) {
    std::string line = "[HKEY_LOCAL_MACHINE";
    for (int i = 0; i < levels; ++i) line += "\\k";
    return line + "]\n";
  };
  // 512 is the last depth accepted and 513 the first refused; 40000 shows that a huge depth is
  // handled the same way.
  for (int levels : {512, 513, 40000}) {
    Key roots[kRootCount];
    ovw::reg::parse("ORVISTA REGISTRY 1\n" + section(levels), roots);
    int depth = 0;
    // Counts the levels really made. A section that is too deep must leave none at all, rather
    // than be cut off at 512.
    for (Key* k = &roots[ovw::reg::kMachine]; (k = k->child(u"k")); ) ++depth;
    EXPECT_EQ(depth, levels <= 512 ? levels : 0) << levels;
  }
}

TEST(RegistryFile, EveryChangeIsInTheFileWhenTheCallReturns) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Halvek", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  DWORD v = 42;
  ASSERT_EQ(RegSetValueExW(k, u"Answer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  // The file is read while the key is still open and without a flush, so RegSetValueExW itself
  // must have written it.
  Key roots[kRootCount];
  ovw::reg::parse(read_file(registry_file()), roots);
  Key* halvek = roots[ovw::reg::kUser].child(u"Software");
  ASSERT_NE(halvek, nullptr);
  halvek = halvek->child(u"halvek");
  ASSERT_NE(halvek, nullptr);
  ASSERT_NE(halvek->value(u"answer"), nullptr);
  // 42 is 0x2A, stored with the low byte first.
  EXPECT_EQ(halvek->value(u"answer")->data, std::string("\x2A\0\0\0", 4));
  // Only the registry and its lock file are left beside it: no temporary file stays behind.
  for (const auto& e : fs::directory_iterator(fs::path(registry_file()).parent_path()))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  RegCloseKey(k);
}

TEST(RegistryFile, AFileReplacedByAnotherWriterIsReadAgain) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  DWORD v = 1;
  ASSERT_EQ(RegSetValueExW(k, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  // Another writer replaces the file with one of the same size.
  std::string text = read_file(registry_file());
  size_t at = text.find("0x00000001");
  ASSERT_NE(at, std::string::npos);
  // Both texts are ten characters long, so the file's size cannot give the change away.
  text.replace(at, 10, "0x00000002");
  std::string tmp = registry_file() + ".other";
  std::ofstream(tmp, std::ios::binary) << text;
  // The temporary file lies beside the registry, so the rename stays on one file system and swaps
  // the file in a single step. The handle opened before the swap must then read the new contents.
  fs::rename(tmp, registry_file());
  DWORD got = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(k, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 2u);
  RegCloseKey(k);
}

// ---- Two processes --------------------------------------------------------------------------------

constexpr int kEach = 40;
constexpr const char16_t* kShared = u"Software\\Shared";

// The prefix keeps the names of the two processes apart. A failed ASSERT leaves only this
// function; the caller goes on.
void write_values(const char16_t* prefix) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kShared, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  for (int i = 0; i < kEach; ++i) {
    // A letter and a digit make each name unique: 0 gives "A0", 25 "Z0", 26 "A1" and 39, the last,
    // "N1".
    std::u16string name = prefix + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26);
    DWORD v = DWORD(i);
    ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  }
  RegCloseKey(k);
}

// A key that cannot be opened counts as 0, the same as a key without values.
DWORD value_count() {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kShared, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  DWORD values = 0;
  RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(k);
  return values;
}

// The child's half of ProcessesShareOneRegistry; it runs only when that test starts it.
TEST(RegistryProcesses, ChildHalf) {
  if (!std::getenv("OV_REGISTRY_CHILD")) GTEST_SKIP() << "started by RegistryProcesses.ShareOneRegistry";
  HKEY k = nullptr;
  // Opens and does not create, so the parent must have made the key before it starts this process.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kShared, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  WCHAR text[64];
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(k, u"FromParent", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"hello child");
  const char16_t reply[] = u"hello parent";
  // The reply must come before the bulk of the values, because the parent waits for it before it
  // starts its own writing. Its size includes the terminator, so the parent can read the text as a
  // string.
  ASSERT_EQ(RegSetValueExW(k, u"FromChild", 0, REG_SZ, reinterpret_cast<const BYTE*>(reply), sizeof reply),
            ERROR_SUCCESS);
  RegCloseKey(k);
  write_values(u"child");
}

TEST(RegistryProcesses, ShareOneRegistry) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kShared, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const char16_t hello[] = u"hello child";
  // Written before the child is started, since the child reads it once and does not wait for it.
  ASSERT_EQ(RegSetValueExW(k, u"FromParent", 0, REG_SZ, reinterpret_cast<const BYTE*>(hello), sizeof hello),
            ERROR_SUCCESS);

  // This program again, running only the child's half, with the same registry file.
  const pid_t pid = ov_test_spawn_half("RegistryProcesses.ChildHalf", "OV_REGISTRY_CHILD");
  ASSERT_NE(pid, 0);

  // The child answers, then writes its values; once the answer is here the parent writes its own,
  // so that both write at the same time. Every value of both must survive.
  int status = 0;
  bool exited = false;
  for (;;) {
    // Asks again until the other process's write shows through this handle, opened before that
    // write was made.
    if (RegQueryValueExW(k, u"FromChild", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) break;
    // A child that ends without answering would otherwise keep this loop running forever. WNOHANG
    // makes the check return at once while the child is still running.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
  }
  write_values(u"parent");
  // A child already collected in the loop cannot be waited for a second time, so its status from
  // there is used.
  if (!exited) ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's half failed";

  WCHAR text[64];
  DWORD size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(k, u"FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"hello parent");
  RegCloseKey(k);
  // 82 in all: FromParent, FromChild and 40 from each process. If one process wrote back a stale
  // copy of the file, values of the other would be missing here.
  EXPECT_EQ(value_count(), DWORD(2 + 2 * kEach));
}

}  // namespace
