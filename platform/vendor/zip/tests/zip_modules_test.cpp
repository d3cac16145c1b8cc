// The zip modules: which entry names may be extracted and which a pattern picks; an archive
// with hostile names extracts only what stays inside the current folder, and says what it skipped.
#include "entry_names.h"
#include "zip_params.h"

#include <win32/files.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Accepted names come out with '/' as separator and without empty or "." parts, and a trailing
// separator marks a folder. A ".." part is refused even where the path would stay inside, as in
// "a\..\x", and so is a name that leaves nothing, as "./" does. The outputs are compared only for
// accepted names.
TEST(ZipEntryNames, SafeAndUnsafe) {
  struct Case {
    const char* name;
    bool safe;
    const char* relative;
    bool folder;
  } cases[] = {
      {"plain.txt", true, "plain.txt", false},
      {"maps\\wood.bmp", true, "maps/wood.bmp", false},
      {"./a//b/./c", true, "a/b/c", false},
      {"textures/", true, "textures", true},
      {"a..b/..c", true, "a..b/..c", false},  // dots inside a name are no step up
      {"", false, "", false},
      {"/etc/passwd", false, "", false},
      {"\\Windows\\x", false, "", false},
      {"C:\\x.txt", false, "", false},
      {"c:x.txt", false, "", false},
      {".\\C:xt", false, "", false},
      {"..", false, "", false},
      {"a/../../x", false, "", false},
      {"a\\..\\x", false, "", false},
      {"./", false, "", false},
  };
  for (const Case& c : cases) {
    std::string relative;
    bool folder = false;
    EXPECT_EQ(ovzip::entry_relative_path(c.name, relative, folder), c.safe) << c.name;
    if (c.safe) {
      EXPECT_EQ(relative, c.relative) << c.name;
      EXPECT_EQ(folder, c.folder) << c.name;
    }
  }
}

// "*.*" also takes names without a dot, case is ignored, and '?' stands for exactly one character,
// so "a?c" does not match "ac".
TEST(ZipEntryNames, Specifications) {
  EXPECT_TRUE(ovzip::pattern_matches("*.*", "noext"));
  EXPECT_TRUE(ovzip::pattern_matches("*.*", "dir/a.b"));
  EXPECT_TRUE(ovzip::pattern_matches("*.BMP", "maps/wood.bmp"));
  EXPECT_TRUE(ovzip::pattern_matches("a?c", "abc"));
  EXPECT_FALSE(ovzip::pattern_matches("a?c", "ac"));
  EXPECT_FALSE(ovzip::pattern_matches("*.bmp", "wood.bmpx"));
  EXPECT_TRUE(ovzip::pattern_matches("*a*b*c*", "xxaxxbxxcxx"));
  // Many stars against a long name that fails at its end: answered without exponential work.
  const std::string stars(60, '*');
  EXPECT_FALSE(ovzip::pattern_matches(stars + "b", std::string(5000, 'a')));
}

namespace {

std::vector<std::string> g_reports;
// The callback is a plain function pointer and cannot capture, so the reports go to a global list,
// each as its code, a space and the message.
DWORD record_report(ZipCallbackRecord* r) {
  g_reports.push_back(std::to_string(r->ErrorCode) + " " + r->Message);
  return 0;
}

void add_entry(zip_t* z, const char* name, const std::string& text) {
  // The last argument of zip_source_buffer (1) makes libzip release the buffer with free, hence
  // malloc. The copy is needed because the data is read at zip_close, after the caller's text is
  // gone.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  zip_source_t* s = zip_source_buffer(z, copy, text.size(), 1);
  ASSERT_GE(zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8), 0) << name;
}

}  // namespace

TEST(ZipModules, ExtractionStaysInsideTheFolder) {
  const fs::path root = ovw_host_path(u"C:\\unz");
  fs::create_directories(root / "target");
  const std::string archive = (root / "hostile.zip").string();
  int err = 0;
  // ZIP_TRUNCATE drops the entries of an archive left by an earlier run, which would upset the
  // counts below.
  zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_TRUE(z);
  add_entry(z, "good.txt", "good");
  add_entry(z, "sub/inner.txt", "inner");
  add_entry(z, "../escaped.txt", "bad");
  add_entry(z, "/tmp/absolute-ov-test.txt", "bad");
  add_entry(z, "C:\\drive.txt", "bad");
  // The name itself is harmless; it is the link made below in the target folder that leads it
  // outside.
  add_entry(z, "link/through.txt", "bad");
  ASSERT_EQ(zip_close(z), 0);
  // A link in the target folder that points outside it: nothing may be written through it.
  fs::create_directories(root / "outside");
  fs::create_directory_symlink(root / "outside", root / "target" / "link");

  HMODULE unz = LoadLibraryW(u"UNZDLL.DLL");
  ASSERT_TRUE(unz);
  auto exec = reinterpret_cast<UnzDllExecFn>(reinterpret_cast<void*>(GetProcAddress(unz, "UnzDllExec")));
  ASSERT_TRUE(exec);
  auto params = std::make_unique<UnzipParams>();
  params->Callback = record_report;
  const std::string archiveName = "C:\\unz\\hostile.zip";
  params->ZipFileName = const_cast<char*>(archiveName.c_str());
  char all[] = "*.*";
  params->FileSpecs[0] = all;
  params->FileCount = 1;
  const fs::path before = fs::current_path();
  // The module extracts into the current folder. That is shared by the whole process, so it is put
  // back right after the call.
  fs::current_path(root / "target");
  EXPECT_EQ(exec(params.get()), 2u);
  fs::current_path(before);

  EXPECT_TRUE(fs::exists(root / "target" / "good.txt"));
  EXPECT_TRUE(fs::exists(root / "target" / "sub" / "inner.txt"));
  EXPECT_FALSE(fs::exists(root / "escaped.txt"));
  EXPECT_FALSE(fs::exists("/tmp/absolute-ov-test.txt"));
  EXPECT_TRUE(fs::is_empty(root / "outside"));
  size_t unsafe = 0;
  // rfind with position 0 tests for a prefix; the space after the code keeps it from matching a
  // longer number.
  for (const std::string& r : g_reports) unsafe += r.rfind(std::to_string(ZIP_DLL_ERROR_UNSAFE_NAME) + " ", 0) == 0;
  // The three are the "..", the absolute and the drive name. The link entry is reported under
  // another code, which makes four reports in all.
  EXPECT_EQ(unsafe, 3u);
  EXPECT_EQ(g_reports.size(), 4u);  // and the link that was not followed
  FreeLibrary(unz);
}
