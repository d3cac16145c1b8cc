// Object collections over the host's selections, entity extents and result-buffer chains.
#include <browser2/Utility.h>
#include <gtest/gtest.h>
#include <win32/user_script.h>

namespace {

class Collections : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = curDoc();
  }
  void TearDown() override {
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  // A line from a to b; its id.
  AcDbObjectId line(double ax, double ay, double bx, double by) {
    ads_point a{ax, ay, 0}, b{bx, by, 0};
    resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, a, 11, b, 0);
    EXPECT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    ads_name e;
    acdbEntLast(e);
    AcDbObjectId id;
    acdbGetObjectId(id, e);
    return id;
  }
  void preselect(const std::vector<AcDbObjectId>& ids) {
    COV4ObjectCollection c;
    for (const auto& id : ids) c.Add(id);
    ASSERT_TRUE(c.SetPickfirst());
  }
  static void answer_pick(const AcDbObjectId& id) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Pick;
    ACHAR h[20];
    id.handle().getIntoAsciiBuffer(h, 20);
    a.text = h;
    ovw::script_cad_answer(a);
  }
  AcApDocument* doc = nullptr;
};

TEST_F(Collections, OrderedSetWithCursor) {
  const AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1), c = line(0, 2, 1, 2), d = line(0, 3, 1, 3);
  COV4ObjectCollection x;
  EXPECT_TRUE(x.Add(a));
  EXPECT_TRUE(x.Add(b));
  EXPECT_FALSE(x.Add(a));
  COV4ObjectCollection y(c);
  y += b;
  y += d;
  const COV4ObjectCollection sum = x + y;
  ASSERT_EQ(sum.Count(), 4);
  EXPECT_EQ(sum.GetAt(0), a);
  EXPECT_EQ(sum.GetAt(1), b);
  EXPECT_EQ(sum.GetAt(2), c);
  EXPECT_EQ(sum.GetAt(3), d);
  EXPECT_EQ(sum.Find(d), 3);
  EXPECT_TRUE(sum.GetAt(-1).isNull());
  EXPECT_TRUE(sum.GetAt(4).isNull());

  // Removing an id before the cursor moves the ids after it: the next one is skipped.
  COV4ObjectCollection walk(sum);
  walk.ResetCursor();
  AcDbObjectId got;
  ASSERT_TRUE(walk.GetNext(got));
  ASSERT_TRUE(walk.GetNext(got));
  EXPECT_EQ(got, b);
  EXPECT_TRUE(walk.Remove(a));
  EXPECT_FALSE(walk.Remove(a));
  ASSERT_TRUE(walk.GetNext(got));
  EXPECT_EQ(got, d);
  EXPECT_FALSE(walk.GetNext(got));
  EXPECT_EQ(walk.Find(c), 1);  // places follow the removal
  EXPECT_FALSE(walk.Contains(a));
  EXPECT_TRUE(walk.Add(a));
  EXPECT_EQ(walk.Find(a), 3);

  // A copy reads the source through its cursor, which ends past the last id.
  AcDbObjectId none;
  EXPECT_FALSE(sum.GetNext(none));
  sum.ResetCursor();
  AcDbObject* o = sum.OpenNext();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->objectId(), a);
  o->close();
}

TEST_F(Collections, PickfirstCurrentAndInteractiveSelections) {
  const AcDbObjectId a = line(0, 0, 1, 0), b = line(0, 1, 1, 1), c = line(0, 2, 1, 2);
  COV4ObjectCollection x;
  // No implied selection: the user's last choice counts only when allowed.
  ads_name ss;
  ASSERT_EQ(acedSSGet(u"_X", nullptr, nullptr, nullptr, ss), RTNORM);  // becomes the previous set
  acedSSFree(ss);
  EXPECT_FALSE(x.FromPickfirst(FALSE));
  EXPECT_TRUE(x.FromPickfirst(TRUE));
  EXPECT_EQ(x.Count(), 3);

  // Three preselected: SelectOne asks for one and keeps only the picked one.
  preselect({a, b, c});
  EXPECT_EQ(x.ImpliedSelectionCount(), 3);
  answer_pick(b);
  ASSERT_TRUE(x.SelectOne(TRUE));
  ASSERT_EQ(x.Count(), 1);
  EXPECT_EQ(x.GetAt(0), b);
  ovw::CadAnswer left;
  EXPECT_FALSE(ovw::script_take_cad_answer(left));  // the pick was taken
  // One preselected: no prompt.
  preselect({c});
  answer_pick(a);
  ASSERT_TRUE(x.SelectOne(TRUE));
  EXPECT_EQ(x.GetAt(0), c);
  EXPECT_TRUE(ovw::script_take_cad_answer(left));  // still waiting: nobody asked

  // Adding to the pickfirst set keeps what was there first; an empty collection clears it.
  COV4ObjectCollection more(a);
  ASSERT_TRUE(more.AddToPickfirst());
  ASSERT_TRUE(x.FromPickfirst(FALSE));
  ASSERT_EQ(x.Count(), 2);
  EXPECT_EQ(x.GetAt(0), c);
  EXPECT_EQ(x.GetAt(1), a);
  EXPECT_TRUE(ClearPickfirst());
  EXPECT_EQ(x.ImpliedSelectionCount(), 0);
  for (int i = 0; i < 200; ++i) x.ImpliedSelectionCount();
  preselect({a});
  for (int i = 0; i < 200; ++i) EXPECT_EQ(x.ImpliedSelectionCount(), 1);
  EXPECT_EQ(ovacad_open_selection_sets(), 0);

  // A point gathers what passes through it, added to what the collection holds.
  COV4ObjectCollection at(c);
  ads_point p{0.5, 1, 0};
  ASSERT_TRUE(at.SelectAtPoint(p));
  EXPECT_EQ(at.Count(), 2);
  EXPECT_TRUE(at.Contains(b));
  ads_point nowhere{9, 9, 0};
  EXPECT_FALSE(at.SelectAtPoint(nowhere));

  at.RecordGraphicsModified();
  EXPECT_EQ(ovacad_graphics_pending(doc), 0);
  EXPECT_EQ(ovacad_graphics_redrawn(doc), 2);
  EXPECT_EQ(ovacad_open_selection_sets(), 0);
}

TEST_F(Collections, ExtentsAndCorners) {
  ads_point lo{0, 0, 0}, hi{1, 2, 3};
  resbuf* l = acutBuildList(RTDXF0, u"LINE", 10, lo, 11, hi, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name e;
  acdbEntLast(e);
  AcDbObjectId id;
  acdbGetObjectId(id, e);
  CObjectExtents box(id);
  EXPECT_EQ(box.SizeZ(), 3);
  EXPECT_EQ(box.Center().y, 1);
  std::vector<AcGePoint3d> corners;
  box.GetCorners(corners);
  ASSERT_EQ(corners.size(), 8u);
  EXPECT_EQ(corners.front().x, 1);
  EXPECT_EQ(corners.front().y, 2);
  EXPECT_EQ(corners.front().z, 3);
  EXPECT_EQ(corners[1].z, 0);  // z changes first
  EXPECT_EQ(corners.back().x + corners.back().y + corners.back().z, 0);
  AcGeMatrix3d m;
  m.setToTranslation(AcGeVector3d(10, 0, 0));
  box.TransformBy(m);
  EXPECT_EQ(box.MinPoint().x, 10);
}

// Every chain is released exactly once whatever holders share it (the leak and address checkers
// judge); a constant chain is never released by its holder.
TEST_F(Collections, ResultBufferHoldersReleaseEachChainOnce) {
  resbuf* constant = acutBuildList(RTSTR, u"kept", RTSHORT, 3, 0);
  {
    CResbufPtr a(static_cast<const resbuf*>(constant));
    CResbufPtr b(a);
    b = b;
    a = static_cast<const resbuf*>(constant);
    a.Free();
  }
  EXPECT_EQ(constant->rbnext->resval.rint, 3);  // still there
  {
    CResbufPtr owner(acutBuildList(RTREAL, 1.5, 0));
    CResbufPtr second(owner);
    EXPECT_FALSE(owner.Owns());
    EXPECT_TRUE(second.Owns());
    CResbufPtr third;
    third = second;
    third = third;
    second = third;  // the same chain again: one owner stays
    EXPECT_TRUE(second.Owns() != third.Owns());
    owner = static_cast<const resbuf*>(third.Get());
    CResbufPtr fourth;
    *fourth.GetAddressForOutput() = acutBuildList(RTSTR, u"out", 0);
    fourth.Attach(acutBuildList(RTSHORT, 1, 0));
    EXPECT_EQ(fourth.Count(), 1);
  }
  {
    CResbufPtr empty;
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.GetAt(0), nullptr);
    resbuf* first = empty.Append(RTSHORT);
    EXPECT_EQ(empty.Get(), first);
    EXPECT_FALSE(empty.Owns());
    empty.Own();
    empty.Append(RTREAL);
    EXPECT_EQ(empty.GetAt(empty.Count()), nullptr);
    EXPECT_EQ(empty.Last()->restype, RTREAL);
    CNKTVariant null;
    null.SetNull();
    CResbufPtr none(null);
    EXPECT_TRUE(none.IsNull());
    CResbufPtr text(CNKTVariant(u"abc"));
    ASSERT_TRUE(text.IsValid());
    EXPECT_EQ(text.Get()->restype, RTSTR);
    EXPECT_EQ(std::u16string(text.Get()->resval.rstring), u"abc");
  }
  // A duplicate owns its strings; an entity list is refused and its half-made copy released.
  resbuf* copy = DuplicateResbuf(constant);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->resval.rstring, constant->resval.rstring);
  EXPECT_EQ(std::u16string(copy->resval.rstring), u"kept");
  acutRelRb(copy);
  resbuf* entity = acutBuildList(RTSTR, u"head", RTDXF0, u"LINE", 0);
  EXPECT_EQ(DuplicateResbuf(entity), nullptr);
  EXPECT_NE(doc->transcript().find(u"Attempting to copy an entity list\n"), std::u16string::npos);
  acutRelRb(entity);
  acutRelRb(constant);
}

}  // namespace
