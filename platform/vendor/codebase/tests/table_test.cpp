// The xBase kit's tables: rows read in the order of a tag's key with deleted rows left out, field
// readings, and tables whose header disagrees with itself or with the file refused before a row is
// read.
#include "codebase/table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using codebase::Table;

// A dBASE III table of NAME C(6), ID C(1), N N(5,1) and its rows ("*" marks a deleted one).
std::vector<uint8_t> table(const std::vector<std::string>& rows) {
  struct F {
    const char* name;
    char type;
    int length, decimals;
  } fields[] = {{"NAME", 'C', 6, 0}, {"ID", 'C', 1, 0}, {"N", 'N', 5, 1}};
  const int header = 32 + 3 * 32 + 1, record = 1 + 6 + 1 + 5;
  std::vector<uint8_t> b(size_t(header), 0);
  b[0] = 0x03;
  b[4] = uint8_t(rows.size());
  b[8] = uint8_t(header), b[9] = uint8_t(header >> 8);
  b[10] = uint8_t(record);
  for (int i = 0; i < 3; ++i) {
    uint8_t* d = &b[32 + 32 * size_t(i)];
    std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
    d[11] = uint8_t(fields[i].type);
    d[16] = uint8_t(fields[i].length);
    d[17] = uint8_t(fields[i].decimals);
  }
  b[size_t(header) - 1] = 0x0D;
  for (const std::string& r : rows) {
    EXPECT_EQ(r.size(), size_t(record)) << r;
    b.insert(b.end(), r.begin(), r.end());
  }
  b.push_back(0x1A);
  return b;
}

TEST(Tables, RowsComeInTheTagsOrderWithoutDeletedOnesAndFieldsReadAsStored) {
  std::unique_ptr<Table> t = Table::from_bytes(table({" PINE  0-12.5", "*ASH   0  1.0", " BIRCH 1  3.0",
                                                      " BIRCH 0 42.0", "*HUGE  2 9e99"}));
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->index({{"BY_NAME", "NAME+ID", ".NOT.DELETED()", 25, 0}, {"ONES", "NAME", "ID='1'", 0, 0}}));
  ASSERT_TRUE(t->select_tag("by_name"));
  std::vector<std::string> seen;
  for (bool more = t->top(); more; more = t->skip()) {
    char name[32];
    t->text(t->field("name"), name, sizeof name);
    seen.push_back(std::string(name) + "/" + std::to_string(t->integer(t->field("ID"))));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"BIRCH /0", "BIRCH /1", "PINE  /0"}));
  EXPECT_TRUE(t->at_end());
  EXPECT_FALSE(t->skip());

  ASSERT_TRUE(t->top());
  EXPECT_EQ(t->integer(t->field("N")), 42);
  ASSERT_TRUE(t->skip() && t->skip());
  EXPECT_EQ(t->real(t->field("N")), -12.5);
  EXPECT_EQ(t->integer(t->field("N")), -12);
  EXPECT_EQ(std::memcmp(t->raw(t->field("NAME")), "PINE  ", 6), 0);
  char cut[3];
  t->text(t->field("NAME"), cut, sizeof cut);
  EXPECT_STREQ(cut, "PI");
  EXPECT_EQ(t->field("MISSING"), nullptr);
  EXPECT_EQ(t->raw(nullptr), nullptr);

  // A filter on a field's text; deleted rows are kept without ".NOT.DELETED()".
  ASSERT_TRUE(t->select_tag("ONES"));
  ASSERT_TRUE(t->top());
  EXPECT_EQ(t->integer(t->field("N")), 3);
  EXPECT_FALSE(t->skip());
  // Without a tag the table's own order, deleted rows included; a number beyond the integer's range
  // reads as its end.
  ASSERT_TRUE(t->index({}));
  ASSERT_TRUE(t->top() && t->skip() && t->skip() && t->skip() && t->skip());
  EXPECT_TRUE(t->deleted());
  EXPECT_EQ(t->integer(t->field("N")), std::numeric_limits<long>::max());
  EXPECT_FALSE(t->index({{"BAD", "NAME+NOPE", "", 0, 0}}));
  EXPECT_FALSE(t->index({{"BAD", "NAME", "SIZE>3", 0, 0}}));
}

TEST(Tables, HeadersThatDisagreeWithThemselvesOrTheFileAreRefused) {
  const std::vector<uint8_t> good = table({" OAK   0  1.0"});
  ASSERT_NE(Table::from_bytes(good), nullptr);
  struct Case {
    const char* why;
    void (*spoil)(std::vector<uint8_t>&);
  } cases[] = {
      {"cut header", [](std::vector<uint8_t>& b) { b.resize(20); }},
      {"cut rows", [](std::vector<uint8_t>& b) { b.resize(b.size() - 8); }},
      {"row count beyond the file", [](std::vector<uint8_t>& b) { b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0x7F; }},
      {"row length against the fields", [](std::vector<uint8_t>& b) { b[10] = 20; }},
      {"no row length", [](std::vector<uint8_t>& b) { b[10] = 0; }},
      {"header past the file", [](std::vector<uint8_t>& b) { b[8] = 0xFF, b[9] = 0xFF; }},
      {"descriptors past the header", [](std::vector<uint8_t>& b) { b[8] = 40, b[9] = 0; }},
      {"no end of the descriptors", [](std::vector<uint8_t>& b) { b[32 + 3 * 32] = 'X'; }},
      {"field without length", [](std::vector<uint8_t>& b) { b[32 + 16] = 0; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.spoil(b);
    std::string error;
    EXPECT_EQ(Table::from_bytes(b, &error), nullptr) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
  std::string error;
  EXPECT_EQ(Table::open("/nonexistent/WOODS.MLB", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
