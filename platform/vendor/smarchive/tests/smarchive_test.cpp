// The panorama archive library: sections kept across archive objects, replaced by tag, written
// whole under a temporary name, and files that are not whole archives refused.
#include "SMArchive.h"
#include "archive_sections.h"
#include "ov_test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A folder of its own on drive C: for each test; the Windows path of a file in it, in UTF-8.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(ov_test::host(folder_));
  }
  std::string win(const std::string& name) const { return "C:\\" + folder_ + "\\" + name; }
  std::string host(const std::string& name) const { return ov_test::host(folder_ + "/" + name); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ov_test::host(folder_))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string folder_;
};

std::vector<smarchive::Section> sections_of(const Bytes& file) {
  std::vector<smarchive::Section> s;
  EXPECT_TRUE(smarchive::parse_archive(file.data(), file.size(), &s));
  return s;
}

TEST_F(ArchiveTest, WritesTheDocumentedLayout) {
  SM_PAN_ARCHIVE a(win("one.pan").c_str());
  ASSERT_EQ(a.WriteSection("HSPT", "\x01\x02\x03", 3, 0), 1);
  ASSERT_EQ(a.WriteSection("BTMP", "", 0, 0), 1);
  ASSERT_EQ(a.WriteArchive(win("one.pan").c_str()), 1);
  const Bytes want = {'O', 'V', 'P', 'A', 2, 0, 0, 0, 'H', 'S', 'P', 'T', 3, 0, 0, 0, 1, 2, 3,
                      'B', 'T', 'M', 'P', 0, 0, 0, 0};
  EXPECT_EQ(ov_test::load(host("one.pan")), want);
  EXPECT_EQ(files(), std::vector<std::string>{"one.pan"});  // no temporary file left
}

TEST_F(ArchiveTest, SectionsAreKeptAcrossObjectsAndReplacedByTag) {
  {
    SM_PAN_ARCHIVE a(win("tour.pan").c_str());
    ASSERT_EQ(a.WriteSection("HSPT", "spots", 5, 0), 1);
    ASSERT_EQ(a.WriteArchive(win("tour.pan").c_str()), 1);
  }
  {
    SM_PAN_ARCHIVE b(win("tour.pan").c_str());
    ASSERT_EQ(b.WriteSection("BTMP", "picture", 7, 0), 1);
    ASSERT_EQ(b.WriteArchive(win("tour.pan").c_str()), 1);
  }
  {
    // The hot spots written again keep their place before the picture.
    SM_PAN_ARCHIVE c(win("tour.pan").c_str());
    ASSERT_EQ(c.WriteSection("HSPT", "new", 3, 0), 1);
    ASSERT_EQ(c.WriteArchive(win("tour.pan").c_str()), 1);
  }
  const auto s = sections_of(ov_test::load(host("tour.pan")));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(std::string(s[0].tag, 4), "HSPT");
  EXPECT_EQ(s[0].bytes, bytes_of("new"));
  EXPECT_EQ(std::string(s[1].tag, 4), "BTMP");
  EXPECT_EQ(s[1].bytes, bytes_of("picture"));
}

TEST_F(ArchiveTest, ANewFileReplacesTheOldOneWhole) {
  SM_PAN_ARCHIVE a(win("a.pan").c_str());
  ASSERT_EQ(a.WriteSection("HSPT", "old", 3, 0), 1);
  ASSERT_EQ(a.WriteArchive(win("a.pan").c_str()), 1);
  const Bytes old = ov_test::load(host("a.pan"));
  // A second name for the old file keeps its bytes: the archive is renamed into place, not
  // rewritten where it lies, so no reader ever sees half of it.
  ASSERT_EQ(::link(host("a.pan").c_str(), host("kept").c_str()), 0);
  ASSERT_EQ(a.WriteSection("HSPT", "newer", 5, 0), 1);
  ASSERT_EQ(a.WriteArchive(win("a.pan").c_str()), 1);
  EXPECT_EQ(ov_test::load(host("kept")), old);
  EXPECT_EQ(sections_of(ov_test::load(host("a.pan")))[0].bytes, bytes_of("newer"));
  EXPECT_EQ(files(), (std::vector<std::string>{"a.pan", "kept"}));
}

TEST_F(ArchiveTest, PathsAreUtf8) {
  const std::string name = "caf\xC3\xA9.pan";
  SM_PAN_ARCHIVE a(win(name).c_str());
  ASSERT_EQ(a.WriteSection("HSPT", "x", 1, 0), 1);
  ASSERT_EQ(a.WriteArchive(win(name).c_str()), 1);
  EXPECT_EQ(files(), std::vector<std::string>{name});
}

TEST_F(ArchiveTest, RefusesSectionsItCannotKeep) {
  SM_PAN_ARCHIVE a(win("r.pan").c_str());
  const char data[8] = "bytes";
  struct Case {
    const char* tag;
    const void* data;
    DWORD size;
    int flags;
  } cases[] = {
      {nullptr, data, 4, 0},     {"HSP", data, 4, 0},        {"HSPTX", data, 4, 0}, {"", data, 4, 0},
      {"HSPT", nullptr, 4, 0},   {"HSPT", data, 4, 1},
      // Beyond what an archive may hold: refused before a byte is read.
      {"HSPT", data, 0xFFFFFFFFu, 0}, {"HSPT", data, DWORD(smarchive::kMaxArchiveBytes - 8), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(a.WriteSection(c.tag, c.data, c.size, c.flags), 0) << (c.tag ? c.tag : "null") << " " << c.size;
  ASSERT_EQ(a.WriteArchive(win("r.pan").c_str()), 1);
  EXPECT_TRUE(sections_of(ov_test::load(host("r.pan"))).empty());
}

TEST_F(ArchiveTest, FilesThatAreNotWholeArchivesAreRefusedAndLeftAlone) {
  const Bytes good = {'O', 'V', 'P', 'A', 1, 0, 0, 0, 'H', 'S', 'P', 'T', 2, 0, 0, 0, 7, 7};
  auto with = [&](size_t at, std::initializer_list<unsigned char> b) {
    Bytes v = good;
    std::copy(b.begin(), b.end(), v.begin() + long(at));
    return v;
  };
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes twice = good;
  twice[4] = 2;
  twice.insert(twice.end(), good.begin() + 8, good.end());
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"short head", Bytes(good.begin(), good.begin() + 6)},
      {"magic", with(0, {'O', 'V', 'P', 'B'})},
      {"count beyond the file", with(4, {2})},
      {"huge count", with(4, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"size beyond the file", with(12, {3})},
      {"huge size", with(12, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"cut in a section", Bytes(good.begin(), good.end() - 1)},
      {"zero in a tag", with(9, {0})},
      {"bytes after the end", trailing},
      {"a tag twice", twice},
  };
  for (const auto& [what, bytes] : cases) {
    ov_test::save(host("bad.pan"), bytes);
    SM_PAN_ARCHIVE a(win("bad.pan").c_str());
    EXPECT_EQ(a.WriteSection("BTMP", "x", 1, 0), 0) << what;
    EXPECT_EQ(a.WriteArchive(win("bad.pan").c_str()), 0) << what;
    EXPECT_EQ(ov_test::load(host("bad.pan")), bytes) << what;
  }
  ov_test::save(host("good.pan"), good);
  SM_PAN_ARCHIVE ok(win("good.pan").c_str());
  EXPECT_EQ(ok.WriteSection("BTMP", "x", 1, 0), 1);
}

// Sections of distinct tags up to the count no archive passes are read, a count past it is refused
// though the bytes hold it, and a tag given again after many others is still found. An archive
// that holds the most sections takes no new one, though its sections may still be replaced.
TEST_F(ArchiveTest, SectionCountsUpToTheLimit) {
  auto archive = [](uint64_t n, bool lastRepeatsFirst) {
    Bytes b = {'O', 'V', 'P', 'A'};
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(n >> (8 * k)));
    for (uint64_t i = 0; i < n; ++i) {
      uint64_t t = lastRepeatsFirst && i + 1 == n ? 0 : i;
      for (int k = 0; k < 4; ++k, t /= 255) b.push_back(static_cast<unsigned char>(1 + t % 255));  // no zero byte
      b.insert(b.end(), 4, 0);
    }
    return b;
  };
  std::vector<smarchive::Section> out;
  Bytes most = archive(smarchive::kMaxSections, false);
  ASSERT_TRUE(smarchive::parse_archive(most.data(), most.size(), &out));
  EXPECT_EQ(out.size(), smarchive::kMaxSections);
  ov_test::save(host("full.pan"), most);
  SM_PAN_ARCHIVE full(win("full.pan").c_str());
  EXPECT_EQ(full.WriteSection("NEW!", "x", 1, 0), 0);
  EXPECT_EQ(full.WriteSection("\x01\x01\x01\x01", "x", 1, 0), 1);
  most = archive(smarchive::kMaxSections, true);
  EXPECT_FALSE(smarchive::parse_archive(most.data(), most.size(), &out));
  EXPECT_TRUE(out.empty());
  most = archive(smarchive::kMaxSections + 1, false);
  EXPECT_FALSE(smarchive::parse_archive(most.data(), most.size(), &out));
}

TEST_F(ArchiveTest, OversizedFilesAreRefusedUnread) {
  // A sparse file just over the bound: refused by its size, before a byte is read.
  ov_test::save(host("big.pan"), {'O', 'V', 'P', 'A', 0, 0, 0, 0});
  ASSERT_EQ(::truncate(host("big.pan").c_str(), off_t(smarchive::kMaxArchiveBytes + 1)), 0);
  SM_PAN_ARCHIVE a(win("big.pan").c_str());
  EXPECT_EQ(a.WriteSection("HSPT", "x", 1, 0), 0);
  EXPECT_EQ(a.WriteArchive(win("big.pan").c_str()), 0);
}

TEST_F(ArchiveTest, WritesThatCannotBeDoneReportFailureAndLeaveNoFile) {
  ov_test::save(host("plain"), bytes_of("not a folder"));
  const Bytes empty_archive = {'O', 'V', 'P', 'A', 0, 0, 0, 0};
  ov_test::save(host("locked.pan"), empty_archive);
  ::chmod(host("locked.pan").c_str(), 0444);
  std::filesystem::create_directories(host("folder.pan"));
  for (const std::string& name : {std::string("plain\\x.pan"), std::string("missing\\x.pan"), std::string("locked.pan"),
                                  std::string("folder.pan"), std::string("")}) {
    SM_PAN_ARCHIVE a(win(name).c_str());
    a.WriteSection("HSPT", "x", 1, 0);
    EXPECT_EQ(a.WriteArchive(name.empty() ? "" : win(name).c_str()), 0) << name;
  }
  SM_PAN_ARCHIVE none(nullptr);
  EXPECT_EQ(none.WriteArchive(nullptr), 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"folder.pan", "locked.pan", "plain"}));
  EXPECT_EQ(ov_test::load(host("locked.pan")), empty_archive);
}

}  // namespace
