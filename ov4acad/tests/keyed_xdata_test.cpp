// Numbered values in extended data: the chunk layout of wide strings as stored in drawings (our
// drawing file and DXF, judged by ezdxf), the entry walk, and the typed getters and setters.
#include "acad_test_util.h"
#include "ov3/memory.h"
#include "ov4acad/xdata.h"
#include "resbuf_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

// 62 letters and a character outside the basic plane: its surrogate pair is split by the end of
// the first chunk (code units 62 and 63).
const std::u16string kSplit = std::u16string(62, u'a') + u"\U0001F600";
const std::u16string k63 = [] {
  std::u16string s;
  for (int i = 0; i < 63; ++i) s += char16_t(u'A' + i % 26);
  return s;
}();

std::vector<int> chunk_lengths(const resbuf* r) {
  std::vector<int> v;
  for (; r && r->restype == 1004; r = r->rbnext) v.push_back(r->resval.rbinary.clen);
  return v;
}

std::string hex(const char* p, int n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < n; ++i) s += d[(p[i] >> 4) & 15], s += d[p[i] & 15];
  return s;
}

// The stored items of a chain from its -3 on, as "code=value" words.
std::string xdata_text(const resbuf* r) {
  while (r && r->restype != -3) r = r->rbnext;
  std::string s;
  for (; r; r = r->rbnext) {
    s += (s.empty() ? "" : " ") + std::to_string(r->restype);
    if (r->restype == 1004) s += "=#" + std::to_string(r->resval.rbinary.clen);
    else if (r->restype != -3) s += "=" + value_text(r);
  }
  return s;
}

std::u16string read_string(int key, resbuf* chain, int size, int* result) {
  std::vector<char16_t> buf(size_t(size) + 1, u'?');
  *result = ac_xd_get_string(key, chain, buf.data(), size);
  return buf.data();
}

class KeyedXdata : public ::testing::Test {
 protected:
  void SetUp() override {
    acdbHostApplicationServices()->setWorkingDatabase(&db);
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    static const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 8, u"0", 62, 5, 10, a, 11, b, 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    acdbEntLast(ent);
  }
  resbuf* fetch() { return acdbEntGetX(ent, RegappRb()); }
  AcDbDatabase db{true};
  ads_name ent{};
};

TEST(KeyedXdataChunks, StringsAreCutInto126ByteChunksWithAFillerByte) {
  struct Case {
    std::u16string text;
    std::vector<int> lengths;
  } cases[] = {
      {u"", {0}},
      {u"abc", {6}},
      {k63, {126}},
      {kSplit, {127, 2}},
      {std::u16string(126, u'x'), {127, 126}},
      {std::u16string(127, u'x'), {127, 127, 2}},
  };
  for (const Case& c : cases) {
    resbuf* chunks = ac_xd_make_chunks(ov4::default_rb_ops(), c.text.c_str());
    EXPECT_EQ(chunk_lengths(chunks), c.lengths) << c.text.size();
    // Every chunk's text is the next run of UTF-16LE bytes of the string.
    size_t at = 0;
    for (const resbuf* r = chunks; r; r = r->rbnext) {
      const int m = std::min<int>(r->resval.rbinary.clen, 126);
      EXPECT_EQ(std::memcmp(r->resval.rbinary.buf, reinterpret_cast<const char*>(c.text.data()) + at, size_t(m)), 0);
      at += size_t(m);
    }
    EXPECT_EQ(at, c.text.size() * 2);
    WCHAR* joined = ac_xd_join_chunks(chunks);
    EXPECT_EQ(std::u16string(joined), c.text);
    ov_free(joined);
    acutRelRb(chunks);
  }
}

TEST(KeyedXdataChunks, ReadersTakeAtMost126BytesOfAChunk) {
  // A filler that is not zero and a chunk that claims 127 bytes of text: neither reaches the text.
  char full[127];
  std::memset(full, 'Q', sizeof full);
  for (int i = 0; i < 126; i += 2) full[i] = 'b', full[i + 1] = 0;
  char tail[3] = {'c', 0, 'Z'};
  ads_binary a{127, full}, b{3, tail};
  resbuf* chunks = acutBuildList(1004, &a, 1004, &b, 1000, u"not a chunk", RTNONE);
  WCHAR* joined = ac_xd_join_chunks(chunks);
  EXPECT_EQ(std::u16string(joined), std::u16string(63, u'b') + u"c");
  ov_free(joined);
  acutRelRb(chunks);
}

// The caller's own table makes and releases the chunks: the builder is the only one used.
int g_built = 0;
resbuf* counting_build(int type, ...) {
  EXPECT_EQ(type, 1004);
  va_list ap;
  va_start(ap, type);
  const ads_binary* b = va_arg(ap, const ads_binary*);
  EXPECT_EQ(va_arg(ap, int), RTNONE);
  va_end(ap);
  ++g_built;
  return acutBuildList(1004, b, RTNONE);
}

TEST(KeyedXdataChunks, ACallersOwnTableBuildsTheChunks) {
  const ac_rb_ops mine = {counting_build, nullptr, acutRelRb, nullptr};
  g_built = 0;
  resbuf* chunks = ac_xd_make_chunks(&mine, kSplit.c_str());
  EXPECT_EQ(g_built, 2);
  EXPECT_EQ(chunk_lengths(chunks), (std::vector<int>{127, 2}));
  mine.release(chunks);
}

TEST_F(KeyedXdata, ASetOnAnObjectWithoutOurDataAppendsTheApplicationAndTheEntry) {
  resbuf* chain = fetch();
  ASSERT_EQ(xdata_text(chain), "");
  ASSERT_EQ(ac_xd_set(1002, chain, acutBuildList(1040, 2.5, RTNONE)), 1);
  EXPECT_EQ(xdata_text(chain), "-3 1001=Orvista3 1070=1002 1040=2.5");
  ASSERT_EQ(acdbEntMod(chain), RTNORM);
  acutRelRb(chain);
  chain = fetch();
  EXPECT_EQ(xdata_text(chain), "-3 1001=Orvista3 1070=1002 1040=2.5");
  acutRelRb(chain);
}

TEST_F(KeyedXdata, KeysBelow1000ReadTheObjectsOwnItems) {
  resbuf* chain = fetch();
  // An entry keyed 62 in our data does not hide the colour; only the keyed reader sees it.
  ac_xd_set(62, chain, acutBuildList(1070, 9, RTNONE));
  ac_xd_set(1200, chain, acutBuildList(1000, u"Glas", RTNONE));
  int v = 0;
  EXPECT_EQ(ac_xd_get_int(62, chain, &v, -1), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(ac_xd_get_key_int(62, chain, &v, -1), 1);
  EXPECT_EQ(v, 9);
  char layer[8] = "x", name[3], none[8] = "keep";
  EXPECT_EQ(ac_xd_get_cstring(8, chain, layer, "d", 8), 1);
  EXPECT_STREQ(layer, "0");
  EXPECT_EQ(ac_xd_get_cstring(1200, chain, name, "d", 3), 1);
  EXPECT_STREQ(name, "Gl");  // cut to the buffer, terminated
  EXPECT_EQ(ac_xd_get_cstring(1201, chain, name, "default", 3), 0);
  EXPECT_STREQ(name, "de");
  EXPECT_EQ(ac_xd_get_cstring(1201, chain, none, nullptr, 8), 0);
  EXPECT_STREQ(none, "keep");
  acutRelRb(chain);
}

TEST_F(KeyedXdata, TypedValuesReplaceAndReadBackWithDefaultsWhenAbsent) {
  resbuf* chain = fetch();
  const double p[3] = {1.5, -2, 1e-3};
  ac_xd_set(1001, chain, acutBuildList(1070, -7, RTNONE));
  ac_xd_set(1002, chain, acutBuildList(1071, 70000, RTNONE));
  ac_xd_set(1003, chain, acutBuildList(1040, 0.1, RTNONE));
  ac_xd_set(1004, chain, acutBuildList(1010, p, RTNONE));
  ac_xd_set(1003, chain, acutBuildList(1040, 0.3, RTNONE));  // replaces in place
  EXPECT_EQ(xdata_text(chain),
            "-3 1001=Orvista3 1070=1001 1070=-7 1070=1002 1071=70000 1070=1003 1040=0.3 1070=1004 1010=1.5 -2 0.001");
  int i = 0, l = 0;
  double r = 0, q[3] = {9, 9, 9};
  float f = 0, vf[3] = {};
  EXPECT_EQ(ac_xd_get_int(1001, chain, &i, 0), 1);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(ac_xd_get_long(1002, chain, &l, 0), 1);
  EXPECT_EQ(l, 70000);
  EXPECT_EQ(ac_xd_get_real(1003, chain, &r, 0), 1);
  EXPECT_EQ(r, 0.3);
  EXPECT_EQ(ac_xd_get_float(1003, chain, &f, 0), 1);
  EXPECT_EQ(f, 0.3f);
  EXPECT_EQ(ac_xd_get_point(1004, chain, q, nullptr), 1);
  EXPECT_EQ(std::vector<double>(q, q + 3), std::vector<double>(p, p + 3));
  EXPECT_EQ(ac_xd_get_vec3f(1004, chain, vf, p), 1);
  EXPECT_EQ(vf[2], 1e-3f);
  // Absent keys: the default, or the point left as it was without one.
  EXPECT_EQ(ac_xd_get_int(1005, chain, &i, 42), 0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(ac_xd_get_float(1005, chain, &f, 0.1), 0);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(ac_xd_get_point(1005, chain, q, nullptr), 0);
  EXPECT_EQ(q[0], 1.5);
  acutRelRb(chain);
}

// Drawings written elsewhere may hold a key's value as another item kind: numbers cross number
// kinds, anything else reads as absent.
TEST_F(KeyedXdata, AValueOfAnotherKindCrossesNumberKindsElseTakesTheDefault) {
  resbuf* chain = fetch();
  const double p[3] = {1, 2, 3};
  ac_xd_set(1001, chain, acutBuildList(1040, -2.75, RTNONE));
  ac_xd_set(1002, chain, acutBuildList(1071, 70000, RTNONE));
  ac_xd_set(1003, chain, acutBuildList(1070, 5, RTNONE));
  ac_xd_set(1004, chain, acutBuildList(1000, u"text", RTNONE));
  ac_xd_set(1005, chain, acutBuildList(1010, p, RTNONE));
  ac_xd_set(1006, chain, acutBuildList(1040, 1e300, RTNONE));
  struct Case {
    int key;
    int found;
    int integer;
    double real;
  } cases[] = {
      {1001, 1, -2, -2.75}, {1002, 1, 70000, 70000}, {1003, 1, 5, 5},
      {1004, 0, 42, 0.5},   {1005, 0, 42, 0.5},      {1006, 1, INT32_MAX, 1e300},
  };
  for (const Case& c : cases) {
    int i = 0, l = 0;
    double r = 0;
    float f = 0;
    EXPECT_EQ(ac_xd_get_int(c.key, chain, &i, 42), c.found) << c.key;
    EXPECT_EQ(i, c.integer) << c.key;
    EXPECT_EQ(ac_xd_get_long(c.key, chain, &l, 42), c.found) << c.key;
    EXPECT_EQ(l, c.integer) << c.key;
    EXPECT_EQ(ac_xd_get_real(c.key, chain, &r, 0.5), c.found) << c.key;
    EXPECT_EQ(r, c.real) << c.key;
    EXPECT_EQ(ac_xd_get_float(c.key, chain, &f, 0.5), c.found) << c.key;
  }
  // Points and text only from their own kinds.
  double q[3] = {9, 9, 9};
  float vf[3] = {};
  EXPECT_EQ(ac_xd_get_point(1003, chain, q, p), 0);
  EXPECT_EQ(q[2], 3.0);
  EXPECT_EQ(ac_xd_get_vec3f(1004, chain, vf, p), 0);
  EXPECT_EQ(vf[1], 2.0f);
  char text[8];
  EXPECT_EQ(ac_xd_get_cstring(1003, chain, text, "none", sizeof text), 0);
  EXPECT_STREQ(text, "none");
  EXPECT_EQ(ac_xd_get_cstring(1004, chain, text, "none", sizeof text), 1);
  EXPECT_STREQ(text, "text");
  acutRelRb(chain);
}

TEST_F(KeyedXdata, GroupsAndSingleValuesOfOneKeyNeverMeetAndNestedGroupsAreSkipped) {
  resbuf* chain = fetch();
  // Group 3000 holds a nested group whose items look like entries of key 3001.
  ac_xd_set_group(3000, chain,
                  acutBuildList(1002, u"{", 1070, 3001, 1070, 3001, 1070, 1, 1002, u"}", 1070, 5, RTNONE));
  ac_xd_set(3000, chain, acutBuildList(1070, 11, RTNONE));
  ac_xd_set_string(3002, chain, u"Holz");
  int v = 0;
  EXPECT_EQ(ac_xd_get_int(3001, chain, &v, -1), 0);
  EXPECT_EQ(ac_xd_get_int(3000, chain, &v, -1), 1);
  EXPECT_EQ(v, 11);
  resbuf* before = ac_xd_find_group(3000, chain);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->rbnext->restype, 1002);
  EXPECT_EQ(before->rbnext->rbnext->rbnext->restype, 1002);  // the nested group, first content
  // A new list replaces the group's content, the nested group included; null empties it.
  ac_xd_set_group(3000, chain, acutBuildList(1040, 1.0, RTNONE));
  const std::string tail = " 1070=3000 1070=11 1002={ 1070=3002 1004=#8 1002=}";
  EXPECT_EQ(xdata_text(chain), "-3 1001=Orvista3 1002={ 1070=3000 1040=1 1002=}" + tail);
  ac_xd_set_group(3000, chain, nullptr);
  EXPECT_EQ(xdata_text(chain), "-3 1001=Orvista3 1002={ 1070=3000 1002=}" + tail);
  int r = 0;
  EXPECT_EQ(read_string(3002, chain, 16, &r), u"Holz");
  EXPECT_EQ(r, 1);
  // Keys compare as 16-bit numbers.
  EXPECT_EQ(ac_xd_get_string(3002 + 65536, chain, nullptr, 0), -1);
  acutRelRb(chain);
}

TEST_F(KeyedXdata, StringsReadIntoSmallBuffersAreCutAndTerminated) {
  resbuf* chain = fetch();
  ac_xd_set_string(1100, chain, k63.c_str());
  ac_xd_set_string(1101, chain, kSplit.c_str());
  int r = 0;
  EXPECT_EQ(read_string(1100, chain, 10, &r), k63.substr(0, 9));
  EXPECT_EQ(r, -1);
  EXPECT_EQ(read_string(1100, chain, 63, &r), k63.substr(0, 62));
  EXPECT_EQ(r, -1);
  EXPECT_EQ(read_string(1100, chain, 64, &r), k63);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(read_string(1101, chain, 64, &r), kSplit.substr(0, 63));  // cut inside the second chunk
  EXPECT_EQ(r, -1);
  EXPECT_EQ(read_string(1102, chain, 8, &r), u"");
  EXPECT_EQ(r, 0);
  WCHAR buf[6];
  EXPECT_EQ(ac_xd_get_wstring(1100, chain, buf, u"none", 6), 1);  // found, also when cut
  EXPECT_EQ(std::u16string(buf), k63.substr(0, 5));
  EXPECT_EQ(ac_xd_get_wstring(1102, chain, buf, u"default", 6), 0);
  EXPECT_EQ(std::u16string(buf), u"defau");
  acutRelRb(chain);
}

TEST_F(KeyedXdata, ChunkedStringsSurviveOurDrawingFileAndDxfAsEzdxfReadsThem) {
  resbuf* chain = fetch();
  ac_xd_set_string(1100, chain, k63.c_str());
  ac_xd_set_string(1101, chain, kSplit.c_str());
  ASSERT_EQ(acdbEntMod(chain), RTNORM);
  acutRelRb(chain);
  const std::string handle = handle_of(ent);
  const std::string dwg = temp_path("keyed.dwg"), dxf = temp_path("keyed.dxf");
  ASSERT_EQ(db.saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db.dxfOut(wpath(dxf).c_str()), Acad::eOk);

  // The chunks' bytes in the DXF, as another program reads them: the text's UTF-16LE bytes, cut
  // at 126, the full chunk with its filler.
  const std::string b63 = hex(reinterpret_cast<const char*>(k63.data()), 126);
  const std::string bSplit = hex(reinterpret_cast<const char*>(kSplit.data()), 128);
  int status = 0;
  const std::string chunks = run(python() + " " + OV_TEST_DATA_DIR + "/xdata_chunks.py " + dxf + " " + handle + " Orvista3", &status);
  ASSERT_EQ(status, 0) << chunks;
  EXPECT_EQ(chunks, b63 + "\n" + bSplit.substr(0, 252) + "00\n" + bSplit.substr(252) + "\n");

  for (const std::string& file : {dwg, dxf}) {
    AcDbDatabase other(false);
    ASSERT_EQ(other.readDwgFile(wpath(file).c_str()), Acad::eOk) << file << ": " << s8(other.lastErrorMessage());
    acdbHostApplicationServices()->setWorkingDatabase(&other);
    ads_name e;
    ASSERT_EQ(acdbHandEnt(utf8_to_utf16(handle).c_str(), e), RTNORM);
    resbuf* back = acdbEntGetX(e, RegappRb());
    int r = 0;
    EXPECT_EQ(read_string(1100, back, 100, &r), k63) << file;
    EXPECT_EQ(read_string(1101, back, 100, &r), kSplit) << file;
    EXPECT_EQ(chunk_lengths(ac_xd_find_group(1101, back)->rbnext->rbnext->rbnext), (std::vector<int>{127, 2})) << file;
    acutRelRb(back);
    acdbHostApplicationServices()->setWorkingDatabase(&db);
  }
}

TEST_F(KeyedXdata, RemovingAnApplicationDeletesItsDataWhenWrittenBack) {
  resbuf* chain = fetch();
  ac_xd_set(1001, chain, acutBuildList(1070, 3, RTNONE));
  resbuf* copy = fetch();
  ac_xd_set(1001, copy, acutBuildList(1070, 3, RTNONE));
  EXPECT_EQ(ac_xd_remove_app(chain, u"OV3_LIGHT"), 0);
  EXPECT_EQ(xdata_text(chain), xdata_text(copy));
  acutRelRb(copy);
  ASSERT_EQ(acdbEntMod(chain), RTNORM);
  EXPECT_EQ(ac_xd_remove_app(chain, u"ORVISTA3"), 1);
  EXPECT_EQ(xdata_text(chain), "-3 1001=Orvista3");
  ASSERT_EQ(acdbEntMod(chain), RTNORM);
  acutRelRb(chain);
  chain = fetch();
  EXPECT_EQ(xdata_text(chain), "");
  acutRelRb(chain);
}

// One entity with our data followed by another application's: reading, setting and replacing keys
// of ours never reads or changes the other's, even where its keys match ours or our last group was
// left unclosed; written back, both applications keep their own data.
TEST_F(KeyedXdata, AnotherApplicationsDataAfterOursIsNeitherReadNorWritten) {
  ASSERT_EQ(acdbRegApp(u"OTHERAPP"), RTNORM);
  struct Case {
    const char* name;
    bool unclosed;  // our string group 3002 lost its "}"
  } cases[] = {{"closed", false}, {"unclosed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An entity of its own for each case.
    static const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    acdbEntLast(ent);
    resbuf* chain = fetch();
    const char text[4] = {'H', 0, 'i', 0};
    ads_binary chunk{4, const_cast<char*>(text)};
    resbuf* ours = c.unclosed
                       ? acutBuildList(-3, 1001, u"Orvista3", 1070, 5000, 1070, 1, 1002, u"{", 1070, 3002, 1004, &chunk, RTNONE)
                       : acutBuildList(-3, 1001, u"Orvista3", 1070, 5000, 1070, 1, 1002, u"{", 1070, 3002, 1004, &chunk,
                                       1002, u"}", RTNONE);
    ac_rb_append(chain, ours);
    ac_rb_append(chain, acutBuildList(1001, u"OTHERAPP", 1070, 5001, 1070, 9, 1002, u"{", 1070, 7000, 1000, u"x",
                                      1002, u"}", RTNONE));
    const std::string other = " 1001=OTHERAPP 1070=5001 1070=9 1002={ 1070=7000 1000=x 1002=}";
    int v = 0;
    EXPECT_EQ(ac_xd_get_int(5001, chain, &v, -1), 0);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(ac_xd_find_group(7000, chain), nullptr);
    // The string first: an unclosed group runs to the end of our section, and gets its "}" there.
    EXPECT_EQ(ac_xd_set_string(3002, chain, u"Holz"), 1);
    EXPECT_EQ(ac_xd_set(5001, chain, acutBuildList(1070, 4, RTNONE)), 1);
    EXPECT_EQ(ac_xd_set(5000, chain, acutBuildList(1070, 2, RTNONE)), 1);
    EXPECT_EQ(ac_xd_set_group(7000, chain, acutBuildList(1070, 8, RTNONE)), 1);
    const std::string expected = "-3 1001=Orvista3 1070=5000 1070=2 1002={ 1070=3002 1004=#8 1002=} 1070=5001 1070=4"
                                 " 1002={ 1070=7000 1070=8 1002=}" + other;
    EXPECT_EQ(xdata_text(chain), expected);
    EXPECT_EQ(ac_xd_get_int(5001, chain, &v, -1), 1);
    EXPECT_EQ(v, 4);
    ASSERT_EQ(acdbEntMod(chain), RTNORM);
    acutRelRb(chain);
    resbuf* both = acutBuildList(RTSTR, u"Orvista3", RTSTR, u"OTHERAPP", RTNONE);
    chain = acdbEntGetX(ent, both);
    acutRelRb(both);
    EXPECT_EQ(xdata_text(chain), expected);
    acutRelRb(chain);
  }
}

TEST(ResultBufferHelpers, AssocAppendAndReplaceKeepTheChainsHead) {
  resbuf* chain = acutBuildList(RTDXF0, u"LINE", 8, u"Walls", 62, 3, RTNONE);
  EXPECT_EQ(ov4::ac_rb_assoc(chain, 62)->resval.rint, 3);
  EXPECT_EQ(ov4::ac_rb_assoc(chain, 6), nullptr);
  EXPECT_EQ(ac_rb_append(nullptr, chain), 0);
  EXPECT_EQ(ac_rb_append(chain, acutBuildList(6, u"DASHED", RTNONE)), 1);
  resbuf* head = chain;
  EXPECT_EQ(ov4::ac_rb_replace(chain, acutBuildList(RTDXF0, u"CIRCLE", RTNONE)), 1);
  EXPECT_EQ(ov4::ac_rb_replace(chain, acutBuildList(8, u"Doors", RTNONE)), 1);
  resbuf* absent = acutBuildList(40, 1.0, RTNONE);
  EXPECT_EQ(ov4::ac_rb_replace(chain, absent), 0);
  acutRelRb(absent);
  ASSERT_EQ(chain, head);
  std::string s;
  for (const resbuf* r = chain; r; r = r->rbnext) s += std::to_string(r->restype) + "=" + value_text(r) + " ";
  EXPECT_EQ(s, "0=CIRCLE 8=Doors 62=3 6=DASHED ");
  acutRelRb(chain);
}

}  // namespace
