// The library-file container on real files of the stand-in's drive C: layout, sorted lists,
// replacement, seeking, the walk, version-3 records, packing, damaged files and the library search.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "ov3/library_file.h"
#include "ov3/search_paths.h"
#include "ov3/sys.h"
#include "ov_test_files.h"
#include "win32/user_script.h"

namespace {

// Maps a name such as "lib.mlib" to the host file behind C:\lib.mlib, so a test can read or damage
// on disk the bytes that the library functions reach through the Win32 calls.
std::filesystem::path host_path(const std::string& name) {
  return std::filesystem::path(ov_test_sandbox()) / "drives" / "C" / name;
}

std::vector<BYTE> file_bytes(const std::string& name) { return ov_test::load(host_path(name)); }

// Reads four bytes as a little-endian word. The top byte is widened to DWORD first, because
// shifting a byte of 0x80 or more by 24 would reach the sign bit of int. The caller must make sure
// that at + 3 lies inside the vector.
DWORD word_at(const std::vector<BYTE>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (DWORD(bytes[at + 3]) << 24);
}

// A fresh library on C:\ opened for reading and writing.
HANDLE new_library(const WCHAR* path) {
  // CREATE_ALWAYS empties a file left under the same name. Share mode 0 holds the file
  // exclusively, so tests close the handle before they use a function that takes a path.
  HANDLE file = ov_libfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ov_file_write_header(file, u"MATERIAL"), 1);
  return file;
}

// A data block holding the record's key, so copies can be checked.
int write_key_block(HANDLE file, DWORD record, void* user) {
  auto* text = static_cast<const WCHAR*>(user);
  BYTE block[64] = {};
  // The copy stops at 31 units of the 32 that fit in the block, so the last unit stays zero and a
  // longer key is cut but still terminated.
  size_t units = u16len(text);
  for (size_t i = 0; i < units && i < 31; ++i) {
    block[2 * i] = BYTE(text[i]);
    block[2 * i + 1] = BYTE(text[i] >> 8);
  }
  DWORD data = ov_file_add_chunk(file, OV_CHUNK_DATA, block, 0, sizeof(block));
  if (!data) return 0;
  // The record's fourth word, at byte 12, holds the offset of its data. The seek has to follow
  // ov_file_add_chunk, since the data is appended elsewhere in the file. Returning 0 makes
  // ov_file_insert_record give up the insert.
  SetFilePointer(file, LONG(record + 12), nullptr, FILE_BEGIN);
  return ov_file_write_dword(file, data);
}

// The reader callback gets no user pointer, so the text it read is handed to the test through this
// global. It keeps the last successful read, so check the result of ov_file_read_record before
// trusting it.
std::u16string g_read;
void* read_key_block(HANDLE file, DWORD data) {
  // One unit more than the 64 bytes read, so the text ends in a zero even when the block is full
  // or the read comes up short.
  WCHAR text[33] = {};
  SetFilePointer(file, LONG(data), nullptr, FILE_BEGIN);
  DWORD got = 0;
  ReadFile(file, text, 64, &got, nullptr);
  g_read = text;
  // The offset serves as a non-null result, which lets callers tell a record that was read from
  // one that was not found.
  return reinterpret_cast<void*>(uintptr_t(data));
}

std::vector<std::u16string> g_keys;
int collect(HANDLE, void*, const WCHAR* key) {
  g_keys.emplace_back(key);
  // A nonzero answer keeps the walk going; 0 would end it.
  return 1;
}

std::vector<std::u16string> walk(HANDLE file) {
  g_keys.clear();
  // The same callback takes folders and records. They can be told apart in the result because a
  // folder's key ends with a backslash, as in "Wood\".
  ov_libfile_in_order_read_ex(file, nullptr, OV_LIBFILE_ROOT_OFFSET, u"", collect, collect);
  return g_keys;
}

// The key doubles as the writer's user data, so the block keeps the spelling given here, even
// where the tree matches the key without regard to case.
DWORD insert(HANDLE file, const WCHAR* key) { return ov_file_insert_record(file, key, write_key_block, (void*)key); }

TEST(LibraryFile, NewFileAndTheChunksOfAnInsert) {
  HANDLE file = new_library(u"C:\\lib.mlib");
  EXPECT_EQ(GetFileSize(file, nullptr), 1288u);
  FILETIME stamp = {0x11223344, 0x01D00000};
  // A fixed stamp makes the record's two date words predictable. The setting outlasts the insert,
  // so it is cleared again right after it.
  ov_file_set_filetime(&stamp);
  DWORD record = ov_file_insert_record(file, u"A\\B", nullptr, nullptr);
  ov_file_set_filetime(nullptr);
  CloseHandle(file);
  // A string (8 + 2), a folder node (20), a string (8 + 2), a record (40), in that order.
  EXPECT_EQ(record, 1288u + 10 + 20 + 10);
  auto bytes = file_bytes("lib.mlib");
  ASSERT_EQ(bytes.size(), 1288u + 10 + 20 + 10 + 40);
  // The header takes 1268 bytes and the root folder node follows it with 20, which gives the 1288
  // bytes of a new library. The word at 140 holds the root's offset, here the same 1268.
  EXPECT_EQ(word_at(bytes, 0), 1268u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[4])), "OV_LIBFILE");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[68])), "MATERIAL");
  EXPECT_EQ(word_at(bytes, 132), 4u);
  EXPECT_EQ(word_at(bytes, 140), 1268u);
  EXPECT_EQ(word_at(bytes, 1268 + 12), 1298u);                      // root's first sub-folder
  EXPECT_EQ(word_at(bytes, 1288 + 4), 2u);                          // string length in bytes
  EXPECT_EQ(bytes[1296], 'A');
  EXPECT_EQ(word_at(bytes, 1298 + 4), 1268u);                       // folder's parent
  EXPECT_EQ(word_at(bytes, 1298 + 8), 1288u);                       // folder's name
  EXPECT_EQ(word_at(bytes, 1298 + 16), record);                     // folder's first record
  // The record's words in order: next sibling, parent folder, name string, data offset (0, as no
  // writer was given), -1, -2, the low and high halves of the date, and two zeros. The name lies
  // at 1318 because the folder node at 1298 is 20 bytes long.
  const DWORD expected[10] = {0, 1298, 1318, 0, DWORD(-1), DWORD(-2), 0x11223344, 0x01D00000, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(word_at(bytes, record + 4 * i), expected[i]) << i;
}

TEST(LibraryFile, ListsStaySortedAndAReinsertReplacesTheRecord) {
  HANDLE file = new_library(u"C:\\lib.mlib");
  insert(file, u"b");
  insert(file, u"A");
  insert(file, u"c");
  DWORD oak = insert(file, u"Wood\\Oak");
  // Names sort without regard to case, so "A" comes before "b" although it was inserted later, and
  // the folder follows the root's records.
  EXPECT_EQ(walk(file), (std::vector<std::u16string>{u"A", u"b", u"c", u"Wood\\", u"Wood\\Oak"}));

  // Differs from the stored key in case alone, so it replaces that record. The old one stays in
  // the sibling chain with its name offset set to 0, and the deleted count in the header goes up
  // by one.
  DWORD again = insert(file, u"wood\\OAK");
  EXPECT_EQ(ov_file_get_offset(file, OV_LIBFILE_AT_DELETED), 1u);
  EXPECT_EQ(ov_file_get_offset(file, oak + 8), 0u);       // old name cleared
  EXPECT_EQ(ov_file_get_offset(file, oak), again);        // new one linked right after it
  EXPECT_EQ(ov_file_seek(file, u"Wood\\Oak"), again);
  EXPECT_EQ(ov_file_seek(file, u"wood\\oak"), again);
  EXPECT_NE(ov_file_read_record(file, u"Wood\\Oak", read_key_block), nullptr);
  EXPECT_EQ(g_read, u"wood\\OAK");
  DWORD wood = ov_file_seek(file, u"Wood\\");
  // The folder still points at the dead record, and the live one is reached through its link. Code
  // that follows these lists must therefore step over nameless entries instead of stopping at
  // them.
  EXPECT_EQ(ov_file_get_offset(file, wood + 16), oak);   // the folder's first record
  EXPECT_EQ(ov_file_seek(file, u""), DWORD(OV_LIBFILE_ROOT_OFFSET));
  EXPECT_EQ(ov_file_seek(file, u"Wood\\Elm"), 0u);
  EXPECT_EQ(ov_file_seek(file, u"Stone\\Oak"), 0u);
  // A folder has no data, so reading one gives null even though seeking the same key succeeds.
  EXPECT_EQ(ov_file_read_record(file, u"Wood\\", read_key_block), nullptr);
  // A key ending with "\" makes folders only; an empty key nothing.
  DWORD folder = ov_file_insert_record(file, u"Metal\\Steel\\", nullptr, nullptr);
  EXPECT_EQ(ov_file_seek(file, u"Metal\\Steel\\"), folder);
  EXPECT_EQ(ov_file_insert_record(file, u"", nullptr, nullptr), 0u);
  CloseHandle(file);
}

TEST(LibraryFile, WalkGivesRecordsBeforeFoldersAndSkipsDeleted) {
  HANDLE file = new_library(u"C:\\lib.mlib");
  insert(file, u"F\\x");
  insert(file, u"r2");
  insert(file, u"r1");
  insert(file, u"G\\y");
  insert(file, u"G\\H\\z");
  // Deleting the branch hides G with its record y and its sub-folder H, so none of them turns up
  // in the walk.
  ov_file_delete_branch(file, ov_file_seek(file, u"G\\"));
  EXPECT_EQ(walk(file), (std::vector<std::u16string>{u"r1", u"r2", u"F\\", u"F\\x"}));
  // A callback's 0 ends the whole walk with 0.
  EXPECT_EQ(ov_libfile_in_order_read(file, nullptr, OV_LIBFILE_ROOT_OFFSET, u"",
                                     [](HANDLE, void*, const WCHAR*) { return 0; }),
            0);
  // Unlinking takes the entry out of its parent's list.
  EXPECT_EQ(ov_file_delete_node(file, OV_LIBFILE_ROOT_OFFSET, ov_file_seek(file, u"r1"), OV_CHUNK_RECORD), 1);
  EXPECT_EQ(ov_file_seek(file, u"r1"), 0u);
  // No entry of the root's list lies at offset 12345, so there is nothing to unlink and the result
  // is 0.
  EXPECT_EQ(ov_file_delete_node(file, OV_LIBFILE_ROOT_OFFSET, 12345, OV_CHUNK_RECORD), 0);
  CloseHandle(file);
  // The functions that take a path answer 2 for a deleted record, 1 for a deleted folder, -1 for a
  // key that is not there and 0 when the library file does not exist.
  EXPECT_EQ(ov_libfile_delete_record(u"C:\\lib.mlib", u"r2"), 2);
  EXPECT_EQ(ov_libfile_delete_record(u"C:\\lib.mlib", u"r2"), -1);
  EXPECT_EQ(ov_libfile_delete_folder(u"C:\\lib.mlib", u"F"), 1);
  EXPECT_EQ(ov_libfile_delete_folder(u"C:\\lib.mlib", u"F"), -1);
  EXPECT_EQ(ov_libfile_delete_record(u"C:\\none.mlib", u"r2"), 0);
}

TEST(LibraryFile, VersionThreeRecordReadsItsDataFromTheFifthWord) {
  HANDLE file = new_library(u"C:\\old.mlib");
  DWORD name = ov_file_add_string(file, u"old");
  BYTE data[4] = {1, 2, 3, 4};
  DWORD block = ov_file_add_chunk(file, OV_CHUNK_DATA, data, 0, 4);
  BYTE node[36] = {};
  // This older record has nine words instead of ten: -1 stands in the fourth, where a newer record
  // keeps its data offset, the data offset is in the fifth, and the date is in the sixth and
  // seventh.
  DWORD words[9] = {0, OV_LIBFILE_ROOT_OFFSET, name, DWORD(-1), block, 0xAABBCCDD, 0x01020304, 0, 0};
  for (int i = 0; i < 9; ++i) std::memcpy(node + 4 * i, &words[i], 4);
  DWORD record = ov_file_add_chunk(file, OV_CHUNK_DATA, node, 0, 36);
  // The node was appended as plain data, so it is linked by hand: byte 16 of a folder node holds
  // the offset of its first record.
  SetFilePointer(file, OV_LIBFILE_ROOT_OFFSET + 16, nullptr, FILE_BEGIN);
  ov_file_write_dword(file, record);
  // Date capture has to be on before the read, since the date is picked up while the record is
  // being read.
  ov_get_date_during_read(1);
  void* got = ov_file_read_record(file, u"old", [](HANDLE, DWORD offset) -> void* {
    return reinterpret_cast<void*>(uintptr_t(offset));
  });
  ov_get_date_during_read(0);
  EXPECT_EQ(uintptr_t(got), block);
  EXPECT_EQ(ov_get_captured_date().dwLowDateTime, 0xAABBCCDDu);
  EXPECT_EQ(ov_get_captured_date().dwHighDateTime, 0x01020304u);
  CloseHandle(file);
}

// Copier for ov_libfile_pack, whose user pointer is the target library. It writes the text read
// from the source block, not the key, so a later read of the target proves that the data itself
// was carried over. A 0 for a failed read or insert makes the pack fail.
int copy_record(HANDLE source, void* target, const WCHAR* key) {
  if (!ov_file_read_record(source, key, read_key_block)) return 0;
  std::u16string text = g_read;
  return ov_file_insert_record(static_cast<HANDLE>(target), key, write_key_block, text.data()) != 0;
}

TEST(LibraryFile, PackKeepsLiveRecordsAndFolders) {
  // Packing puts its backup below this folder, so it must be set first. The path ends with a
  // backslash.
  u16cpy(ov_home_dir, u"C:\\home\\");
  std::filesystem::create_directories(host_path("home"));
  HANDLE file = new_library(u"C:\\pack.mlib");
  insert(file, u"a");
  insert(file, u"a");           // the first a is deleted
  insert(file, u"F\\b");
  insert(file, u"F\\gone");
  insert(file, u"c");
  ov_file_insert_record(file, u"Empty\\", nullptr, nullptr);
  ov_file_delete_leaf(file, ov_file_seek(file, u"F\\gone"));
  // The replaced "a" and the deleted "F\gone" make two.
  EXPECT_EQ(ov_file_get_offset(file, OV_LIBFILE_AT_DELETED), 2u);
  CloseHandle(file);
  auto before = file_bytes("pack.mlib").size();

  // INVALID_HANDLE_VALUE as the window lets the pack run without a question; with nullptr, further
  // down, the user is asked.
  ASSERT_EQ(ov_libfile_pack(u"C:\\pack.mlib", u"MATERIAL", copy_record, reinterpret_cast<HWND>(INVALID_HANDLE_VALUE)),
            1);
  EXPECT_FALSE(std::filesystem::exists(host_path("pack.temp")));
  file = ov_libfile_open(u"C:\\pack.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The folder without records survives, and the lists come out sorted although "c" was inserted
  // after F's records.
  EXPECT_EQ(walk(file), (std::vector<std::u16string>{u"a", u"c", u"Empty\\", u"F\\", u"F\\b"}));
  EXPECT_EQ(ov_file_get_offset(file, OV_LIBFILE_AT_DELETED), 0u);
  EXPECT_LT(GetFileSize(file, nullptr), before);
  ov_file_read_record(file, u"F\\b", read_key_block);
  EXPECT_EQ(g_read, u"F\\b");
  CloseHandle(file);
  // The backup folder under the home folder holds the library as it was before packing.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ov_test_sandbox()) / "drives/C/home/common/backup/pack.mlib"));

  // A copier that fails leaves the library as it was.
  auto packed = file_bytes("pack.mlib");
  EXPECT_EQ(ov_libfile_pack(u"C:\\pack.mlib", u"MATERIAL", [](HANDLE, void*, const WCHAR*) { return 0; },
                            reinterpret_cast<HWND>(INVALID_HANDLE_VALUE)),
            0);
  EXPECT_EQ(file_bytes("pack.mlib"), packed);
  // The user's No leaves it too.
  ovw::script_message_box(IDNO);
  EXPECT_EQ(ov_libfile_pack(u"C:\\pack.mlib", u"MATERIAL", copy_record, nullptr), 0);
}

TEST(LibraryFile, AFailedWriterLeavesTheTreeAsItWas) {
  HANDLE file = new_library(u"C:\\lib.mlib");
  insert(file, u"Keep");
  DWORD size = GetFileSize(file, nullptr);
  // By the time the writer runs, this key needs two folders, a record and their names. The
  // unchanged size below shows that whatever was appended is cut off again, not just left
  // unlinked.
  EXPECT_EQ(ov_file_insert_record(file, u"New\\Deep\\x", [](HANDLE, DWORD, void*) { return 0; }, nullptr), 0u);
  EXPECT_EQ(GetFileSize(file, nullptr), size);
  EXPECT_EQ(walk(file), (std::vector<std::u16string>{u"Keep"}));
  // Re-inserting an existing key with a failing writer keeps the old record live.
  EXPECT_EQ(ov_file_insert_record(file, u"Keep", [](HANDLE, DWORD, void*) { return 0; }, nullptr), 0u);
  // The count stays 0 because the old record is not marked deleted unless the writer succeeds.
  EXPECT_EQ(ov_file_get_offset(file, OV_LIBFILE_AT_DELETED), 0u);
  EXPECT_NE(ov_file_seek(file, u"Keep"), 0u);
  CloseHandle(file);
}

// Writes bytes into a library at an offset, as damage.
void patch(const std::string& name, DWORD at, DWORD value) {
  // Opening for both input and output keeps the rest of the file; output alone would truncate it.
  std::fstream f(host_path(name), std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  f.write(reinterpret_cast<const char*>(&value), 4);
}

TEST(LibraryFile, DamagedFilesReadAsNotFound) {
  HANDLE file = new_library(u"C:\\d.mlib");
  DWORD a = insert(file, u"a");
  DWORD b = insert(file, u"b");
  DWORD f = ov_file_insert_record(file, u"F\\", nullptr, nullptr);
  CloseHandle(file);
  auto good = file_bytes("d.mlib");
  // Rewrites the whole file, which undoes the last case's patch and whatever its inserts appended.
  // The temporary stream closes at the end of the statement, so patch() then finds the complete
  // file.
  auto restore = [&] { std::ofstream(host_path("d.mlib"), std::ios::binary).write((const char*)good.data(), good.size()); };

  struct Case {
    const char* what;
    DWORD at, value;
    bool opens;
  } cases[] = {
      {"foreign signature", 4, 0x4F4F4F4F, false},
      {"version 5", 132, 5, false},
      {"root past the end", 140, 0x10000000, false},
      {"sibling link past the end", a, 0x7FFFFFF0, true},
      {"sibling cycle", b, a, true},
      {"name string past the end", b + 8, DWORD(good.size() - 4), true},
      {"name length past the end", 1288 + 4, 0x7FFFFFFE, true},
      {"folder cycle", f + 12, f, true},
  };
  // Damage to the signature, version or root offset is refused on opening. The other cases open,
  // and there the lookups and walks must end by themselves: with b's link set to a, for instance,
  // the chain would run a, b, a, b without end.
  for (const Case& c : cases) {
    restore();
    patch("d.mlib", c.at, c.value);
    HANDLE damaged = ov_libfile_open(u"C:\\d.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(damaged != INVALID_HANDLE_VALUE, c.opens) << c.what;
    if (damaged == INVALID_HANDLE_VALUE) continue;
    EXPECT_EQ(ov_file_seek(damaged, u"zz"), 0u) << c.what;
    EXPECT_EQ(ov_file_seek(damaged, u"F\\zz"), 0u) << c.what;
    g_keys.clear();
    ov_libfile_in_order_read_ex(damaged, nullptr, OV_LIBFILE_ROOT_OFFSET, u"", collect, collect);
    // The undamaged library has three entries, a, b and F\, so a higher count would mean that the
    // walk went round a cycle.
    EXPECT_LE(g_keys.size(), 3u) << c.what;
    CloseHandle(damaged);
    damaged = ov_libfile_open(u"C:\\d.mlib", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    DWORD size = GetFileSize(damaged, nullptr);
    ov_file_insert_record(damaged, u"zz", nullptr, nullptr);
    ov_file_insert_record(damaged, u"F\\zz", nullptr, nullptr);
    // A record without data named "zz" takes 8 + 4 bytes for its string and 40 for its node, so
    // the two inserts need 104 bytes if both succeed. The limit allows 130, which keeps damage
    // from making the file grow without bound.
    EXPECT_LE(GetFileSize(damaged, nullptr), size + 2 * (10 + 40) + 30) << c.what;
    CloseHandle(damaged);
  }
  // An empty file opens: it is a library about to be made.
  std::ofstream(host_path("empty.mlib"));
  HANDLE empty = ov_libfile_open(u"C:\\empty.mlib", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(empty, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ov_file_seek(empty, u"a"), 0u);
  CloseHandle(empty);
}

TEST(LibraryFile, StringsAreCutAndTerminated) {
  HANDLE file = new_library(u"C:\\s.mlib");
  std::u16string longer(1100, u'x');
  DWORD at = ov_file_add_string(file, longer.c_str());
  WCHAR buffer[8];
  // The result is the length stored in the file, not the number of bytes copied, so a caller can
  // see that its buffer was too small.
  EXPECT_EQ(ov_file_read_string(file, at, buffer, 7), 2048);  // stored bytes: 1024 characters
  EXPECT_EQ(std::u16string(buffer), u"xxx");                   // 6 bytes fit before the terminator
  // A chunk kind that is not known gives 0. No chunk can have that offset, since the header starts
  // there.
  EXPECT_EQ(ov_file_add_chunk(file, 7, buffer, 0, 4), 0u);
  CloseHandle(file);
}

// ---- The library search --------------------------------------------------------------------------

std::vector<std::u16string> g_found;
int note_found(const WCHAR* directory, WIN32_FIND_DATAW* find, void*) {
  // The directory arrives with its closing backslash, so the name can be appended directly.
  // Returning 1 asks for further matches.
  g_found.push_back(std::u16string(directory) + find->cFileName);
  return 1;
}

void make_file(const std::string& name) {
  std::filesystem::create_directories(host_path(name).parent_path());
  // One byte is enough here, because the search goes by file name and does not need a valid
  // library.
  std::ofstream(host_path(name)) << "x";
}

class LibrarySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    u16cpy(ov_support_dir, u"C:\\Support\\");
    make_file("Support/Stone.mlib");
    make_file("Support/internal/Stone.mlib");
    make_file("extra/Stone.mlib");
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Paths", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The first entry is the support folder again, in other case and without the closing
    // backslash, to check that it is not searched twice. The final semicolon leaves an empty
    // entry, which must add nothing.
    std::u16string value = u"c:\\support;C:\\extra;";
    RegSetValueExW(key, u"LIBRARY", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * 2));
    RegCloseKey(key);
    // Comes after the registry value and ov_support_dir are set, because the search folders are
    // built from them here.
    ov_init_search_paths(ov_support_dir, 1);
    g_found.clear();
  }
  void TearDown() override {
    // The installed search is global and would otherwise answer for the tests that run later.
    ov_install_new_lib_search(nullptr);
    ov_term_search_paths();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Paths");
  }
};

TEST_F(LibrarySearch, SupportFolderOnceThenLibraryFoldersThenInternal) {
  // The last argument asks for the "internal" folder under the support folder as well, which is
  // searched after the others.
  EXPECT_NE(ov_libfile_search_ex(u"Stone", u".mlib", note_found, nullptr, 1), 0);
  EXPECT_EQ(g_found, (std::vector<std::u16string>{u"C:\\Support\\Stone.mlib", u"C:\\extra\\Stone.mlib",
                                                  u"C:\\Support\\internal\\Stone.mlib"}));
  g_found.clear();
  EXPECT_EQ(ov_libfile_search(u"Granite", u".mlib", note_found, nullptr), 0);
  // The kinds' callback takes the first match.
  WCHAR path[MAX_PATH] = {};
  EXPECT_EQ(ov_libfile_search_ex(u"Stone", u".mlib", ov_libfile_take_first, path, 1), 1);
  EXPECT_EQ(std::u16string(path), u"C:\\Support\\Stone.mlib");
}

TEST_F(LibrarySearch, AHostSearchAnsweringMinusTwoLeavesOnlyInternal) {
  // The answer -2 skips the support and library folders but still lets the internal folder be
  // searched when the caller asks for it.
  ov_install_new_lib_search([](const WCHAR*, const WCHAR*, OV3_LIBFILE_FOUND_FN, void*) { return -2; });
  EXPECT_NE(ov_libfile_search_ex(u"Stone", u".mlib", note_found, nullptr, 1), 0);
  EXPECT_EQ(g_found, (std::vector<std::u16string>{u"C:\\Support\\internal\\Stone.mlib"}));
  g_found.clear();
  EXPECT_NE(ov_libfile_search_ex(u"Nothing", u".mlib", note_found, nullptr, 0), 0);  // counts as found
  EXPECT_TRUE(g_found.empty());
  // The answer -1 ends the search altogether: the result is 1, and even the internal folder is
  // left out although it was asked for.
  ov_install_new_lib_search([](const WCHAR*, const WCHAR*, OV3_LIBFILE_FOUND_FN, void*) { return -1; });
  EXPECT_EQ(ov_libfile_search_ex(u"Stone", u".mlib", note_found, nullptr, 1), 1);
  EXPECT_TRUE(g_found.empty());
}

TEST(LibraryTools, DumpWritesEveryLiveKey) {
  HANDLE file = new_library(u"C:\\Stone.mlib");
  insert(file, u"Granite\\Grey");
  insert(file, u"Marble");
  CloseHandle(file);
  // The scripted answer stands for the user's choice in the file dialog. The dump goes beside the
  // chosen library, with the extension .uni.
  ovw::script_file_answer(u"C:\\Stone.mlib");
  EXPECT_EQ(ov_libfile_dump(nullptr), 1);
  auto bytes = file_bytes("Stone.uni");
  std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  // The text is UTF-16 with a byte order mark, and a line break precedes each key instead of
  // following it. Marble comes first because the root's records are walked before its folders, and
  // the folder Granite gets no line of its own.
  EXPECT_EQ(text, u"\xFEFF\r\nMarble\r\nGranite\\Grey");
  ovw::script_file_cancel();
  EXPECT_EQ(ov_libfile_dump(nullptr), 0);
}

}  // namespace
