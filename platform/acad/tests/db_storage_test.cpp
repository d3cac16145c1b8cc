// The database's compact storage: groups holding one value of their kind, header variables found
// without regard to case, the handle table, and lists that cost a pointer while empty.
#include "acad_test_util.h"
#include "db_internal.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <unordered_map>

using namespace acadtest;
using ovacad::GKind;
using ovacad::Group;

namespace {

TEST(CadGroups, EachKindKeepsItsValueAndOtherKindsReadEmpty) {
  const std::string inlineText(24, 'a'), heapText(25, 'b'), longText(5000, 'c');
  const uint8_t bytes[3] = {0, 0xAB, 0xFF};
  struct Case {
    const char* name;
    Group g;
    std::string s;
    double r;
    int64_t i;
    uint64_t h;
    double p[3];
    size_t bin;
  };
  const Case cases[] = {
      {"empty text", Group::str(1, ""), "", 0, 0, 0, {0, 0, 0}, 0},
      {"text in place", Group::str(1, inlineText), inlineText, 0, 0, 0, {0, 0, 0}, 0},
      {"text of its own block", Group::str(3, heapText), heapText, 0, 0, 0, {0, 0, 0}, 0},
      {"long text", Group::str(1000, longText), longText, 0, 0, 0, {0, 0, 0}, 0},
      {"real", Group::real(40, -2.5), "", -2.5, 0, 0, {0, 0, 0}, 0},
      {"point", Group::point(10, 1, -2, 3.25), "", 0, 0, 0, {1, -2, 3.25}, 0},
      {"integer", Group::integer(70, -7), "", 0, -7, 0, {0, 0, 0}, 0},
      {"64-bit integer", Group::integer(160, INT64_MIN), "", 0, INT64_MIN, 0, {0, 0, 0}, 0},
      {"handle", Group::handle(330, 0xFFFFFFFFFFull), "", 0, 0, 0xFFFFFFFFFFull, {0, 0, 0}, 0},
      {"binary", Group::binary(310, bytes, 3), "", 0, 0, 0, {0, 0, 0}, 3},
      // A value given under a code of another kind reads as that kind's empty value, as the
      // writers, which go by the kind, file it.
      {"integer under a text code", Group::integer(1, 5), "", 0, 0, 0, {0, 0, 0}, 0},
      {"text under an integer code", Group::str(70, "5"), "", 0, 0, 0, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied and moved, the value stays.
    Group copy = c.g;
    Group moved = std::move(copy);
    for (const Group* g : {&c.g, static_cast<const Group*>(&moved)}) {
      EXPECT_EQ(g->s(), c.s);
      EXPECT_EQ(g->r(), c.r);
      EXPECT_EQ(g->i(), c.i);
      EXPECT_EQ(g->h(), c.h);
      EXPECT_EQ(g->p()[0], c.p[0]);
      EXPECT_EQ(g->p()[1], c.p[1]);
      EXPECT_EQ(g->p()[2], c.p[2]);
      ASSERT_EQ(g->bin().size(), c.bin);
    }
    EXPECT_TRUE(moved == c.g);
  }
  const Group b = Group::binary(1004, bytes, 3);
  EXPECT_EQ(std::vector<uint8_t>(b.bin().begin(), b.bin().end()), std::vector<uint8_t>(bytes, bytes + 3));
  EXPECT_EQ(sizeof(Group), 32u);
}

TEST(CadGroups, ValuesReplaceEachOtherAndMayComeFromTheGroupItself) {
  Group g = Group::str(1, std::string(100, 'x') + "tail");
  g.setText(g.s().substr(100));  // the new value lies in the block it replaces
  EXPECT_EQ(g.s(), "tail");
  g.setText(std::string(40, 'y'));
  const Group before = g;
  g.setText(g.s().substr(1, 30));
  EXPECT_EQ(g.s(), std::string(30, 'y'));
  EXPECT_EQ(before.s(), std::string(40, 'y'));
  // A number stored over text, and text over a number, leave nothing of the other behind.
  g.kind = GKind::Int16;
  g.setInt(12);
  EXPECT_EQ(g.i(), 12);
  g.kind = GKind::Str;
  EXPECT_EQ(g.s(), "");
  g.setText(std::string(64, 'z'));
  g = Group::real(40, 1.5);
  EXPECT_EQ(g.r(), 1.5);
  const Group& same = g;
  g = same;
  EXPECT_EQ(g.r(), 1.5);
  // Points keep the form they were filed in.
  EXPECT_FALSE(Group::point(10, 1, 2, 0, 2) == Group::point(10, 1, 2, 0, 3));
  EXPECT_TRUE(Group::point(10, 1, 2, 0, 2) == Group::point(10, 1, 2, 0, 2));
}

TEST(CadHeader, VariablesAreFoundWithoutRegardToCaseTheFirstOfANameWinningAndKeepTheirOrder) {
  ovacad::HeaderVars h;
  h.push_back({"$ACADVER", {Group::str(1, "AC1024")}});
  h.push_back({"$Clayer", {Group::str(8, "Walls")}});
  h.push_back({"$\xC3\x84NDERUNG", {Group::integer(70, 1)}});  // "$ÄNDERUNG"
  h.push_back({"$CLAYER", {Group::str(8, "Later")}});          // a file may name one twice
  ASSERT_NE(h.find("$clayer"), nullptr);
  EXPECT_EQ(h.find("$clayer")->groups[0].s(), "Walls");
  ASSERT_NE(h.find("$\xC3\xA4nderung"), nullptr);  // "$änderung"
  EXPECT_EQ(h.find("$\xC3\xA4nderung")->groups[0].i(), 1);
  EXPECT_EQ(h.find("$CLAYE"), nullptr);
  EXPECT_EQ(h.find("$CLAYERS"), nullptr);
  std::vector<std::string> names;
  for (const ovacad::HeaderVar& v : h) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"$ACADVER", "$Clayer", "$\xC3\x84NDERUNG", "$CLAYER"}));

  // Through the database: setting a variable changes the one found, under any case.
  AcDbDatabase db(true);
  ovacad::DbImpl* d = db.impl();
  d->setHeaderVar("$userr1", {Group::real(40, 2)});
  d->setHeaderVar("$USERR1", {Group::real(40, 3)});
  ASSERT_NE(d->headerVar("$UserR1"), nullptr);
  EXPECT_EQ(d->headerVar("$UserR1")->groups[0].r(), 3);
  EXPECT_EQ(d->headerVar("$UserR1")->name, "$userr1");
}

TEST(CadHandles, TheTableFindsEveryHandleThroughFilingsReplacementsAndErasures) {
  // Checked against the standard map over a long random run: neighbouring and scattered handles,
  // many erasures (which move entries back within their runs) and the table's growth.
  // A stub is filed under the handle it holds; a filing under a handle filed already replaces the
  // stub there.
  std::deque<ovacad::Stub> stubs;
  ovacad::HandleIndex index;
  std::unordered_map<uint64_t, ovacad::Stub*> model;
  std::mt19937_64 rng(7);
  for (int step = 0; step < 200000; ++step) {
    const uint64_t h = rng() % 4 == 0 ? rng() : 1 + rng() % 3000;
    ovacad::Stub* s = &stubs.emplace_back();
    s->handle = h;
    if (rng() % 3 == 0) {
      index.erase(h);
      model.erase(h);
    } else {
      index[h] = s;
      model[h] = s;
    }
    if (step % 997 == 0) {
      ASSERT_EQ(index.size(), model.size()) << step;
      for (const auto& [k, v] : model) {
        ASSERT_EQ(index.find(k), v) << step;
      }
      for (uint64_t k = 1; k <= 3000; ++k) ASSERT_EQ(index.count(k), model.count(k)) << step << " " << k;
    }
  }
}

TEST(CadStorage, AnEmptyListReadsEmptyAndTakesItsFirstItemWhereverItIsPut) {
  ovacad::SparseVector<int> v;
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.begin(), v.end());
  EXPECT_EQ(v.erase(v.begin(), v.end()), v.end());
  v.insert(v.begin(), 3);
  v.insert(v.begin(), 1);
  v.push_back(4);
  v.insert(v.begin() + 1, 2);
  EXPECT_EQ(static_cast<const std::vector<int>&>(v), (std::vector<int>{1, 2, 3, 4}));
  ovacad::SparseVector<int> copy = v;
  v.erase(v.begin());
  EXPECT_EQ(copy.size(), 4u);
  EXPECT_EQ(v.front(), 2);
  v = std::vector<int>();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(copy.back(), 4);
  ovacad::SparseText t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(static_cast<const std::string&>(t), "");
  t = std::string("LINE");
  EXPECT_TRUE(t == "LINE");
}

}  // namespace
