// Search-path lists in the registry and file finding in real folders on the stand-in's drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "ov3/memory.h"
#include "ov3/search_paths.h"
#include "ov3/strings.h"
#include "ov_test_env.h"

namespace {

// The registry tests share this key, and values stay from one test to the next. A test has to set
// or delete the values it depends on.
const WCHAR kPathsKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Paths";

// Makes C:\<name> (a file, or a folder when name ends with "/").
void make(const std::string& name) {
  // Drive C of the tests is a folder in the sandbox, so names here use forward slashes and are
  // relative to that drive's root. The name must not be empty, as its last character is read.
  std::filesystem::path host = std::filesystem::path(ov_test_sandbox()) / "drives" / "C" / name;
  if (name.back() == '/') {
    std::filesystem::create_directories(host);
    return;
  }
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host) << "x";
}

// Creating the key opens it when it already exists, so values under other names are kept.
void set_value(const WCHAR* name, const std::u16string& text) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPathsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and counts the closing null: "a;" is passed as three WCHARs.
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The value's text and its size in bytes.
std::u16string get_value(const WCHAR* name, DWORD* bytes) {
  HKEY key;
  // Without the key the caller's byte count is left as it was, and a marker text is returned that
  // no real list would equal.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPathsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
  // Zeroed, so that a short value ends in a null even if it was stored without one.
  WCHAR text[4096] = {};
  DWORD size = sizeof(text);
  LONG status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  *bytes = size;
  return status == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

// Flattens a list into pairs, so that one comparison checks order, directories, flags and length
// together.
std::vector<std::pair<std::u16string, int>> nodes(const _OV3_SEARCH_PATH* list) {
  std::vector<std::pair<std::u16string, int>> out;
  for (; list; list = list->next) out.emplace_back(list->directory, list->flags);
  return out;
}

// Builds a list in the order given. Nodes and texts come from the library's own allocators,
// because callers release the list with ov_free_search_path. The zeroed node ends the list until
// another is linked on.
_OV3_SEARCH_PATH* list_of(std::initializer_list<const char16_t*> directories, int flags) {
  _OV3_SEARCH_PATH* list = nullptr;
  _OV3_SEARCH_PATH** tail = &list;
  for (const char16_t* d : directories) {
    auto* node = static_cast<_OV3_SEARCH_PATH*>(ov_calloc(1, sizeof(_OV3_SEARCH_PATH)));
    node->directory = ov_dupestring(d);
    node->flags = flags;
    *tail = node;
    // Points at the link to fill next, so the first node needs no special case.
    tail = &node->next;
  }
  return list;
}

TEST(SearchPath, ReadsRegistryLists) {
  // The result is ignored, because the key may not exist yet.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPathsKey);  // whatever an earlier test of this process wrote
  _OV3_SEARCH_PATH* list = nullptr;
  EXPECT_EQ(ov_get_search_path_ex(&list, OV_SEARCH_PATH_LIBRARY), 0);  // no key yet
  EXPECT_EQ(list, nullptr);

  // Empty parts are dropped: this text gives a, b and c, with no node for the double or the
  // closing semicolon.
  set_value(u"LIBRARY", u"a;b;;c;");
  set_value(u"SEARCH", u"C:\\maps;");
  set_value(u"OUTPUT", u";;");
  // The answer tells whether the value was read, not whether the list has nodes, so a null list
  // can come with a 1.
  EXPECT_EQ(ov_get_search_path_ex(&list, OV_SEARCH_PATH_OUTPUT), 1);  // read, but holds no directory
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ov_get_search_path_ex(&list, OV_SEARCH_PATH_LIBRARY), 1);
  using Nodes = std::vector<std::pair<std::u16string, int>>;
  EXPECT_EQ(nodes(list), (Nodes{{u"a", 0}, {u"b", 0}, {u"c", 0}}));
  ov_free_search_path(list);

  list = nullptr;
  EXPECT_EQ(ov_get_search_path(&list), 1);
  // Directories from SEARCH carry the recurse flag, while those from LIBRARY above have flags 0.
  EXPECT_EQ(nodes(list), (Nodes{{u"C:\\maps", OV_SEARCH_PATH_RECURSE}}));
  ov_free_search_path(list);
  list = nullptr;
  EXPECT_EQ(ov_get_search_path_ex(&list, 7), 0);  // "UNKNOWN" is not there
}

// Start-up reads OUTPUT into a list the library keeps, so the value has to be set first. Saving
// then has to change both the registry and that kept list.
TEST(SearchPath, StoringAKeptListReplacesIt) {
  set_value(u"OUTPUT", u"C:\\old;");
  ASSERT_EQ(ov_init_search_paths(u"C:\\support\\", 2), 1);
  WCHAR out[MAX_PATH];
  EXPECT_EQ(ov_get_output_path(out, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(out), u"C:\\old");

  _OV3_SEARCH_PATH* list = list_of({u"x", u"y"}, 0);
  EXPECT_EQ(ov_save_search_path_ex(list, OV_SEARCH_PATH_OUTPUT), 1);
  // Freed before the output path is asked for again; x still comes back, so the library does not
  // depend on the caller's nodes.
  ov_free_search_path(list);
  DWORD bytes = 0;
  EXPECT_EQ(get_value(u"OUTPUT", &bytes), u"x;y;");
  // Each directory is followed by a semicolon: "x;y;" is four characters, and the closing null
  // makes five.
  EXPECT_EQ(bytes, 5u * sizeof(WCHAR));
  EXPECT_EQ(ov_get_output_path(out, MAX_PATH), 1);
  EXPECT_EQ(std::u16string(out), u"x");
  // A buffer of one WCHAR has room for the null alone, yet the call still answers 1.
  EXPECT_EQ(ov_get_output_path(out, 1), 1);  // cut to the buffer
  EXPECT_EQ(std::u16string(out), u"");

  // SEARCH had no value at start-up, so storing it changes only the registry.
  list = list_of({u"C:\\s"}, 1);
  ov_save_search_path(list);
  ov_free_search_path(list);
  EXPECT_EQ(get_value(u"SEARCH", &bytes), u"C:\\s;");
  ov_term_search_paths();
  // Once the kept lists are dropped the call answers 0 and also empties the buffer, which still
  // held text from before.
  EXPECT_EQ(ov_get_output_path(out, MAX_PATH), 0);
  EXPECT_EQ(std::u16string(out), u"");
}

// With 0 in place of 2 at start-up, the OUTPUT value in the registry is not taken up, and saving a
// new list does not create a kept one either.
TEST(SearchPath, ToolkitModeKeepsNoRegistryList) {
  set_value(u"OUTPUT", u"C:\\out;");
  ov_init_search_paths(u"C:\\support\\", 0);
  WCHAR out[MAX_PATH] = u"untouched";
  EXPECT_EQ(ov_get_output_path(out, MAX_PATH), 0);
  EXPECT_EQ(std::u16string(out), u"");
  _OV3_SEARCH_PATH* list = list_of({u"C:\\new"}, 0);
  ov_save_search_path_ex(list, OV_SEARCH_PATH_OUTPUT);
  ov_free_search_path(list);
  EXPECT_EQ(ov_get_output_path(out, MAX_PATH), 0);
  ov_term_search_paths();
}

// Counts each question to the host, so the test can tell a lookup that was skipped from one that
// failed.
int g_host_calls = 0;
int host_findfile(const WCHAR* name, WCHAR* path) {
  ++g_host_calls;
  if (std::u16string(name) != u"host.txt") return 0;
  u16cpy(path, u"C:\\from\\host.txt");
  return 1;
}
int hook_findfile(const WCHAR* name, WCHAR* path) {
  if (std::u16string(name) != u"hooked.txt") return 0;
  u16cpy(path, u"C:\\from\\hook.txt");
  return 1;
}
const WCHAR* model_path() { return u"C:\\model\\"; }

// Each source holds a file the others lack, so the path found shows which source answered.
// both.txt lies in two of them and settles the order: the caller's list comes before the
// registry's SEARCH list.
TEST(SearchPath, FindsFilesInOrder) {
  for (const char* f : {"support/sup.txt", "search/maps/wood/oak.jpg", "search/.hidden/secret.jpg",
                        "search/both.txt", "model/m.txt", "model/deeper/deep_model.txt", "mine/mine.txt",
                        "mine/both.txt", "mine/sub/deep.txt"})
    make(f);
  set_value(u"SEARCH", u"C:\\search;");
  ov_init_search_paths(u"C:\\support\\", 2);
  ov_host.host_findfile = host_findfile;
  ov_host.host_get_model_path = model_path;
  ov_hostfuncs_on = 1;
  ov_install_new_host_findfile(hook_findfile);
  // Flags 0 means the folder itself without its subfolders, which is why deep.txt in mine\sub is
  // not found.
  _OV3_SEARCH_PATH* mine = list_of({u"C:\\mine"}, 0);

  // A full path that does not exist falls back to its file name, so C:\nowhere\oak.jpg is found
  // under search. secret.jpg is missed because its folder's name starts with a dot.
  const struct {
    const char16_t* name;
    const char16_t* found;  // null: not found
  } cases[] = {
      {u"C:\\search\\maps\\wood\\oak.jpg", u"C:\\search\\maps\\wood\\oak.jpg"},
      {u"oak.jpg", u"C:\\search\\maps\\wood\\oak.jpg"},
      {u"C:\\nowhere\\oak.jpg", u"C:\\search\\maps\\wood\\oak.jpg"},
      {u"secret.jpg", nullptr},
      {u"sup.txt", u"C:\\support\\sup.txt"},
      {u"m.txt", u"C:\\model\\m.txt"},
      {u"deep_model.txt", u"C:\\model\\deeper\\deep_model.txt"},
      {u"mine.txt", u"C:\\mine\\mine.txt"},
      {u"both.txt", u"C:\\mine\\both.txt"},
      {u"deep.txt", nullptr},
      {u"hooked.txt", u"C:\\from\\hook.txt"},
      {u"host.txt", u"C:\\from\\host.txt"},
      {u"absent.txt", nullptr},
  };
  for (const auto& c : cases) {
    // Filled beforehand to show that a failed search leaves the buffer alone, unlike
    // ov_get_output_path.
    WCHAR out[MAX_PATH] = u"untouched";
    int found = ov_findfile(mine, c.name, out);
    EXPECT_EQ(found, c.found ? 1 : 0) << utf16_to_utf8(c.name);
    EXPECT_EQ(std::u16string(out), c.found ? c.found : u"untouched") << utf16_to_utf8(c.name);
  }

  // A name whose full path exists is returned without asking the host.
  g_host_calls = 0;
  WCHAR out[MAX_PATH];
  ov_findfile(nullptr, u"C:\\model\\m.txt", out);
  EXPECT_EQ(g_host_calls, 0);
  // The host's lookup runs only while host functions are on.
  ov_hostfuncs_on = 0;
  EXPECT_EQ(ov_findfile(nullptr, u"host.txt", out), 0);
  EXPECT_EQ(g_host_calls, 0);

  // The hooks are globals of the process, so they are taken out again before later tests search
  // for files.
  ov_install_new_host_findfile(nullptr);
  ov_host.host_findfile = nullptr;
  ov_host.host_get_model_path = nullptr;
  ov_free_search_path(mine);
  ov_term_search_paths();
}

TEST(SearchPath, ValidDirectory) {
  make("dir/");
  make("dir/file.txt");
  const struct {
    const char16_t* path;
    int valid;
  } cases[] = {{u"C:\\dir\\", 1}, {u"C:\\dir", 1}, {u"C:\\dir\\file.txt", 0}, {u"", 0}, {u"C:\\nodir", 0}};
  // The closing backslash is optional, while a file, an empty text and a missing folder all give
  // 0.
  for (const auto& c : cases) EXPECT_EQ(ov_is_valid_directory(c.path), c.valid) << utf16_to_utf8(c.path);
}

// Carries data both ways through the callback's user pointer: the names met come out, and the
// answer to give goes in.
struct Seen {
  std::vector<std::u16string> names;
  int answer = 0;
};
int collect(const WCHAR* directory, WIN32_FIND_DATAW* find, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->names.emplace_back(find->cFileName);
  return seen->answer;
}

// A match contributes 1 and the callback's answer is or-ed in, so two matches answering 4 give 1 |
// 4 = 5. An answer of -1 is returned as it is, after a single call.
TEST(SearchPath, SearchDirectory) {
  for (const char* f : {"libs/a.mlib", "libs/b.mlib", "libs/c.plib"}) make(f);
  const struct {
    int flags;
    const char16_t* extension;
    int answer;
    int result;
    size_t calls;
  } cases[] = {
      {1, u".mlib", 4, 1 | 4, 2},  // every match, results or-ed
      {0, u".mlib", 2, 1 | 2, 1},  // the first match only
      {1, u".mlib", -1, -1, 1},    // the callback stops the search
      {1, u".llib", 0, 0, 0},      // nothing matches
  };
  for (const auto& c : cases) {
    Seen seen;
    seen.answer = c.answer;
    EXPECT_EQ(ov_file_search_directory(c.flags, u"C:\\libs\\", u"*", c.extension, collect, &seen), c.result);
    // The number of calls shows where the search stopped, which the result alone does not: c.plib
    // must not be counted, and flags 0 must end after one name.
    EXPECT_EQ(seen.names.size(), c.calls);
  }
}

TEST(SearchPath, DupeCopiesNodesAndTexts) {
  _OV3_SEARCH_PATH* list = list_of({u"p", u"q"}, 1);
  _OV3_SEARCH_PATH* copy = ov_dupe_search_path(list);
  EXPECT_EQ(nodes(copy), nodes(list));
  // Separate texts are what allow both lists to be freed below.
  EXPECT_NE(copy->directory, list->directory);
  EXPECT_EQ(ov_dupe_search_path(nullptr), nullptr);
  ov_free_search_path(list);
  ov_free_search_path(copy);
}

}  // namespace

namespace {

TEST(SearchPath, AFailedRegistryWriteIsReported) {
  // A folder where the registry keeps its lock makes every write fail, even for the superuser.
  const char* registry = std::getenv("OV_REGISTRY");
  // Fatal, because building a std::string from a null pointer is undefined.
  ASSERT_NE(registry, nullptr);
  // An earlier write in this process left the lock file; nothing else writes the registry now.
  std::filesystem::remove(std::string(registry) + ".lock");
  std::filesystem::create_directories(std::string(registry) + ".lock");
  _OV3_SEARCH_PATH* list = list_of({u"C:\\x"}, 0);
  EXPECT_EQ(ov_save_search_path_ex(list, OV_SEARCH_PATH_OUTPUT), 0);
  std::filesystem::remove(std::string(registry) + ".lock");
  // The same call works once the folder is gone, so the failure above came from the lock and not
  // from the list.
  EXPECT_EQ(ov_save_search_path_ex(list, OV_SEARCH_PATH_OUTPUT), 1);
  ov_free_search_path(list);
}

// The loop link leads back to its own parent, so a walk that followed it would descend again and
// again. The other link is the one way from search to linked.txt, which must therefore stay
// unfound.
TEST(SearchPath, LinkedFoldersAreNotWalked) {
  make("search/real/deep.txt");
  make("elsewhere/linked.txt");
  auto root = std::filesystem::path(ov_test_sandbox()) / "drives" / "C";
  std::filesystem::create_directory_symlink(root / "search", root / "search" / "loop");
  std::filesystem::create_directory_symlink(root / "elsewhere", root / "search" / "link");
  // The drive is the process's: a later search of C:\search must not meet these.
  struct Remove {
    std::filesystem::path root;
    // Removing a link deletes the link and not its target, so search itself survives. search/real
    // has to go too: its deep.txt would be found by FindsFilesInOrder, which expects none.
    ~Remove() {
      for (const char* made : {"search/real", "search/loop", "search/link", "elsewhere"})
        std::filesystem::remove_all(root / made);
    }
  } remove{root};
  _OV3_SEARCH_PATH* list = list_of({u"C:\\search"}, OV_SEARCH_PATH_RECURSE);
  WCHAR path[MAX_PATH] = {};
  EXPECT_EQ(ov_findfile(list, u"deep.txt", path), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\search\\real\\deep.txt");
  EXPECT_EQ(ov_findfile(list, u"linked.txt", path), 0);
  EXPECT_EQ(ov_findfile(list, u"nowhere.txt", path), 0);  // the loop does not run away
  ov_free_search_path(list);
}

}  // namespace
