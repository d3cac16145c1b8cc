// Parameter text byte for byte: the entity record, the reader's byte counts and number rules, and
// lines longer than the format allows.
#include "ov3objects/entity.h"
#include "ov3objects/param_text.h"
#include "ov3objects/toolkit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "ov3/memory.h"
#include <string>

namespace {

// Appending a literal stops at its terminator, so the zero character that ends each line in the
// format is added by hand. "I\t5\n" becomes 5 characters, or 10 bytes.
std::u16string lines(std::initializer_list<const char16_t*> each) {
  std::u16string out;
  for (const char16_t* l : each) {
    out += l;
    out += u'\0';
  }
  return out;
}

TEST(ParamText, NewEntityRecordIsByteExact) {
  COv3Entity entity;
  COv3WriteBuffer buffer;
  const int bytes = entity.Write(&buffer);
  // The break angle is the float nearest to 0.7, written with twelve decimals.
  const std::u16string expected =
      lines({u"Flags\t0\n", u"Color\t0\n", u"BreakAngle\t0.699999988079\n", u"SelfLuminance\t0\n",
             u"SelfLuminanceColor\t0 0 0\n", u"RadiosityParam\t-1 -1 -1 -1\n", u"STOP\t\n"});
  ASSERT_EQ(static_cast<int>(expected.size() * 2), bytes);
  EXPECT_EQ(bytes, buffer.Offset());
  // Built with an explicit length, as the text holds zero characters between its lines.
  EXPECT_EQ(expected, std::u16string(static_cast<const char16_t*>(buffer.Buffer()), expected.size()));
}

TEST(ParamText, EntityRecordReadsBackAndRebuildsItsGlow) {
  COv3Entity written;
  const unsigned char color[4] = {1, 2, 3, 4};
  written.SetColor(color);
  written.SetNoRaytraceShadows(1);
  written.SetBreakAngle(0.25f);
  const float glow[3] = {1.0f, 0.5f, 0.25f};
  written.SetSelfLuminance(0.5f, glow);  // no document: the glow node cannot be made
  COv3WriteBuffer buffer;
  const int bytes = written.Write(&buffer);
  COv3Entity read;
  // The STOP line is 6 characters and a zero, 14 bytes, and the reader leaves it out of its count.
  EXPECT_EQ(bytes - 14, read.Read(buffer.Buffer(), bytes));
  unsigned char back[4];
  read.Color(back);
  EXPECT_EQ(0, std::memcmp(color, back, 4));
  EXPECT_EQ(0x100, read.PrimFlags());
  EXPECT_EQ(0.25f, read.BreakAngle());
  float c[3];
  EXPECT_EQ(0.5f, read.SelfLuminance(c));
  EXPECT_EQ(0.25f, c[2]);
}

struct Fields {
  int32_t i;
  int32_t i3[3];
  double d;
  float f4[4];
  WCHAR name[8];
  WCHAR* text;
};
// Each row gives the key, a type code, the offset in Fields and, for the fixed text, its room in
// characters with the terminator. The row with a null key ends the table. Codes and offsets must
// match the members of Fields, since the reader writes through them.
const _OV3_PARAM_DESC kTable[] = {{u"I", 1, offsetof(Fields, i), 0, 0},
                                  {u"I3", 2, offsetof(Fields, i3), 0, 0},
                                  {u"D", 10, offsetof(Fields, d), 0, 0},
                                  {u"F4", 18, offsetof(Fields, f4), 0, 0},
                                  {u"Name", 20, offsetof(Fields, name), 8, 0},
                                  {u"Text", 21, offsetof(Fields, text), 0, 0},
                                  {nullptr, 0, 0, 0, 0}};

int read(const std::u16string& text, Fields& f) {
  return ReadParamText(kTable, text.data(), &f, static_cast<int>(text.size() * 2));
}

TEST(ParamText, ReaderCountsLinesAndNeedsStop) {
  // Flags is no key of this table, yet its line counts: unknown lines are passed over but still
  // measured.
  Fields f{};
  // 7 characters counted as 7 x 2 + 4 bytes; STOP itself is not counted.
  EXPECT_EQ(18, read(lines({u"Flags\t5\n", u"STOP\t\n"}), f));
  EXPECT_EQ(-1, read(lines({u"I\t5\n"}), f));
  EXPECT_EQ(5, f.i);  // read before the text ran out
  const struct {
    const char16_t* line;
    // Fractions are cut towards zero, text that is no number gives 0, and a number too large stops
    // at the largest int.
    int i;
  } ints[] = {{u"I\t3.9\n", 3}, {u"I\t-3.9\n", -3}, {u"I\tnonsense\n", 0}, {u"I\t1e300\n", 2147483647}};
  for (const auto& c : ints) {
    Fields g{};
    // Starts at 77 so that the 0 for the nonsense line is seen to be written.
    g.i = 77;
    EXPECT_GE(read(lines({c.line, u"STOP\t\n"}), g), 0);
    EXPECT_EQ(c.i, g.i) << std::string(c.line, c.line + 3);
  }
  Fields g{};
  ASSERT_GE(read(lines({u"I3\t1 2 3\n", u"F4\t0.5 1.5 2.5 3.5\n", u"D\t0.125\n", u"Unknown\t9\n", u"no tab\n",
                        u"STOP\t\n", u"I\t9\n"}),
                 g),
            0);
  EXPECT_EQ(3, g.i3[2]);
  EXPECT_EQ(3.5f, g.f4[3]);
  EXPECT_EQ(0.125, g.d);
  EXPECT_EQ(0, g.i);  // after STOP nothing is read
}

TEST(ParamText, TextFieldsKeepToTheirSize) {
  Fields f{};
  ASSERT_GE(read(lines({u"Name\tA long name\n", u"Text\tfirst\n", u"Text\tfree text\n", u"STOP\t\n"}), f), 0);
  EXPECT_EQ(u"A long ", std::u16string(f.name));  // 7 characters and the terminator
  ASSERT_NE(nullptr, f.text);
  EXPECT_EQ(u"free text", std::u16string(f.text));
  // The reader allocates the text and the caller frees it. Of two lines with the same key, the
  // later one stands.
  ov_free(f.text);
}

TEST(ParamText, OverlongLinesAreCutOnReadAndRefusedOnWrite) {
  Fields f{};
  const std::u16string long_value(600, u'x');
  const std::u16string record = lines({(u"Name\t" + long_value + u"\n").c_str(), u"I\t4\n", u"STOP\t\n"});
  // The long line counts at its full length although its value is cut: 1214 bytes for it and 10
  // for the next, 1224 in all.
  EXPECT_EQ(static_cast<int>((5 + 600) * 2 + 4 + 3 * 2 + 4), read(record, f));
  EXPECT_EQ(u"xxxxxxx", std::u16string(f.name));
  EXPECT_EQ(4, f.i);

  std::u16string text(600, u'y');
  Fields w{};
  // Borrowed from the string, so it must not go to ov_free.
  w.text = text.data();
  COv3WriteBuffer buffer;
  int position = 0;
  EXPECT_EQ(-1, WriteParamText(kTable, &w, &buffer, &position));
  // The lines before the long one were written.
  EXPECT_GT(position, 0);
  w.text = nullptr;  // a null text writes no line
  // Back to the start, so that the second record overwrites the partial first one.
  position = 0;
  EXPECT_EQ(1, WriteParamText(kTable, &w, &buffer, &position));
  // The position counts bytes, hence half as many characters.
  const std::u16string out(static_cast<const char16_t*>(buffer.Buffer()), position / 2);
  EXPECT_EQ(std::u16string::npos, out.find(u"Text"));
  EXPECT_NE(std::u16string::npos, out.find(u"F4\t0 0 0 0\n"));
}

}  // namespace
