// The bounded cache of found paths: keys as configured, the least-added entry evicted, vanished
// files forgotten.
#include "nkt/string_cache.h"

#include <win32/paths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void put(const std::u16string& windowsPath) {
  const std::string host = ovw_host_path(windowsPath);
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream(host) << "x";
}

bool has(CNKTSimpleStringCache& cache, const WCHAR* key, std::u16string* value = nullptr) {
  CNKTString v;
  const bool found = cache.Lookup(key, v, false);
  if (found && value) *value = v.Wide();
  return found;
}

}  // namespace

TEST(SimpleStringCache, EvictsTheEntryAddedFewestTimesAndKeepsTheFirstValue) {
  CNKTSimpleStringCache cache(2, false, false);
  cache.Add(u"a", u"A", false);
  cache.Add(u"b", u"B", false);
  cache.Add(u"b", u"B2", false);  // a second use; the value stays
  cache.Add(u"c", u"C", false);
  std::u16string v;
  EXPECT_FALSE(has(cache, u"a"));
  ASSERT_TRUE(has(cache, u"b", &v));
  EXPECT_EQ(v, u"B");
  EXPECT_TRUE(has(cache, u"c"));
  EXPECT_EQ(cache.GetCount(), 2u);
  // Among equal counts the earliest added goes: c (1 use) before a newcomer d.
  cache.Add(u"d", u"D", false);
  EXPECT_FALSE(has(cache, u"c"));
  EXPECT_TRUE(has(cache, u"b"));
  cache.RemoveAll();
  EXPECT_FALSE(has(cache, u"b"));
}

TEST(SimpleStringCache, PathKeysAreLowerCasedTitles) {
  CNKTSimpleStringCache cache(20, false, true);
  cache.Add(u"C:\\lib\\Brick.MAT", u"C:\\lib\\Brick.MAT", true);
  EXPECT_TRUE(has(cache, u"brick"));
  EXPECT_TRUE(has(cache, u"BRICK"));
  EXPECT_FALSE(has(cache, u"brick.mat"));
  CNKTString v;
  EXPECT_TRUE(cache.Lookup(u"D:\\else\\BRICK.tga", v, true));  // a path asked is reduced too
  // Files keyed by their name with extension, or by their title.
  cache.AddFile(u"C:\\lib\\Wood.MLIB", true);
  cache.AddFile(u"C:\\lib\\Stone.MLIB", false);
  EXPECT_TRUE(has(cache, u"wood.mlib"));
  EXPECT_TRUE(has(cache, u"stone"));
  EXPECT_FALSE(has(cache, u"stone.mlib"));
}

TEST(SimpleStringCache, AVanishedFileIsForgottenAtItsLookup) {
  put(u"C:\\cache\\here.bmp");
  CNKTSimpleStringCache checking(5, true, true), trusting(5, false, true);
  for (CNKTSimpleStringCache* c : {&checking, &trusting}) c->AddFile(u"C:\\cache\\here.bmp", true);
  EXPECT_TRUE(has(checking, u"here.bmp"));
  fs::remove(ovw_host_path(u"C:\\cache\\here.bmp"));
  EXPECT_FALSE(has(checking, u"here.bmp"));
  EXPECT_EQ(checking.GetCount(), 0u);
  put(u"C:\\cache\\here.bmp");  // back again, but the entry is gone
  EXPECT_FALSE(has(checking, u"here.bmp"));
  fs::remove(ovw_host_path(u"C:\\cache\\here.bmp"));
  EXPECT_TRUE(has(trusting, u"here.bmp"));
}
