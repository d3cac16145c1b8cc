// Drags of a program's entity: the scriptable user moves the pointer and picks, cancels or answers
// a keyword; the jig follows, and its entity joins the drawing only when appended.
#include "acad_test_util.h"
#include "acdocman.h"
#include "dbjig.h"

#include <win32/user_script.h>

#include <gtest/gtest.h>

using namespace acadtest;

namespace {

// A line from the base point whose end follows the pointer; a point equal to the last one changes
// nothing. It counts its updates.
class LineJig : public AcEdJig {
 public:
  // The line begins with no length at m_base, and m_last starts at the same point, so a drag that
  // ends before a new point arrives leaves the end at (1, 1, 0).
  explicit LineJig(bool fromBase) : m_fromBase(fromBase) {
    m_line = new AcDbLine;
    m_line->setStartPoint(m_base);
    m_line->setEndPoint(m_base);
  }
  ~LineJig() override { delete m_owned; }
  // A status other than kNormal goes back before m_last is touched, so after a cancel or a keyword
  // the line keeps the last point accepted.
  DragStatus sampler() override {
    // Set on each sample, so a change to m_controls between two drags of the same jig takes
    // effect.
    setUserInputControls(m_controls);
    AcGePoint3d p;
    const DragStatus s = m_fromBase ? acquirePoint(p, m_base) : acquirePoint(p);
    if (s != kNormal) return s;
    if (p.isEqualTo(m_last)) return kNoChange;
    m_last = p;
    return kNormal;
  }
  Adesk::Boolean update() override {
    ++updates;
    m_line->setEndPoint(m_last);
    return Adesk::kTrue;
  }
  AcDbEntity* entity() const override { return m_line; }
  // The line stays the jig's (deleted with it) unless appended.
  void keep_unless_appended(bool appended) { m_owned = appended ? nullptr : m_line; }

  int updates = 0;
  UserInputControls m_controls = UserInputControls(kAccept3dCoordinates);
  AcDbLine* m_line;
  // Null or the same pointer as m_line. The destructor frees only this one, so
  // keep_unless_appended() has to be called once it is known whether the drawing took the line.
  AcDbLine* m_owned = nullptr;
  AcGePoint3d m_base{1, 1, 0}, m_last{1, 1, 0};
  bool m_fromBase;
};

class Jigs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    ovw::script_clear();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  static void answers(const std::string& text) {
    std::string error;
    ASSERT_TRUE(ovacad_queue_answers(text, error)) << error;
  }
  static size_t entity_count() {
    AcDbBlockTableRecord* ms = nullptr;
    // EXPECT, because a fatal ASSERT can only stand in a function that returns void.
    EXPECT_EQ(acdbOpenObject(ms, curDoc()->database()->currentSpaceId(), AcDb::kForRead), Acad::eOk);
    const size_t n = ms->entityIds().size();
    ms->close();
    return n;
  }
};

TEST_F(Jigs, TheEntityFollowsThePointerUntilThePickAndJoinsTheDrawingWhenAppended) {
  answers("move 2,1,0\nmove 2,1,0\nmove 3,4,5\npoint 6,5,0\n");
  LineJig jig(true);
  jig.setDispPrompt(u"Second point: ");
  const size_t before = entity_count();
  ASSERT_EQ(jig.drag(), AcEdJig::kNormal);
  EXPECT_EQ(jig.updates, 3);  // the repeated point changed nothing
  EXPECT_TRUE(jig.m_line->endPoint().isEqualTo({6, 5, 0}));
  const AcDbObjectId id = jig.append();
  // Settled before the assertion below, which leaves the test when it fails: a line that was not
  // appended is then still deleted with the jig.
  jig.keep_unless_appended(!id.isNull());
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(entity_count(), before + 1);
  AcDbEntity* e = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForRead), Acad::eOk);  // append closed it
  e->close();
}

TEST_F(Jigs, APickOnTheLastPointStillEndsTheDragAndOtherAnswersEndItTheirWay) {
  // One drag per row, with the line's expected end in the last field. "@2,0" counts from the base
  // (1, 1, 0) and gives (3, 1, 0). With controls 0 the picked z of 7 becomes 0, while
  // kAccept3dCoordinates keeps it. A real number is no answer to a point, so the drag waits for
  // the pick that follows.
  struct Case {
    const char* script;
    AcEdJig::DragStatus status;
    int controls;
    double end[3];
  } cases[] = {
      {"move 4,4,0\npoint 4,4,0\n", AcEdJig::kNormal, AcEdJig::kAccept3dCoordinates, {4, 4, 0}},
      {"move 4,4,0\ncancel\n", AcEdJig::kCancel, AcEdJig::kAccept3dCoordinates, {4, 4, 0}},
      {"", AcEdJig::kCancel, AcEdJig::kAccept3dCoordinates, {1, 1, 0}},  // nobody answers
      {"keyword U\n", AcEdJig::kKW2, AcEdJig::kAccept3dCoordinates, {1, 1, 0}},
      {"text \ntext @2,0\n", AcEdJig::kNormal, AcEdJig::kAccept3dCoordinates, {3, 1, 0}},  // empty skipped
      {"text \n", AcEdJig::kNull, AcEdJig::kNullResponseAccepted, {1, 1, 0}},
      {"point 2,3,7\n", AcEdJig::kNormal, 0, {2, 3, 0}},  // onto the user plane
      {"real 5\npoint 2,3,7\n", AcEdJig::kNormal, AcEdJig::kAccept3dCoordinates, {2, 3, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Answers left over from one row must not feed the next.
    ovw::script_clear();
    answers(c.script);
    LineJig jig(true);
    // U is short for Undo, the second keyword in the list, hence kKW2 in its row.
    jig.setKeywordList(u"Close Undo _ Close Undo");
    jig.m_controls = AcEdJig::UserInputControls(c.controls);
    const size_t before = entity_count();
    EXPECT_EQ(jig.drag(), c.status);
    jig.keep_unless_appended(false);
    EXPECT_TRUE(jig.m_line->endPoint().isEqualTo({c.end[0], c.end[1], c.end[2]}));
    EXPECT_EQ(entity_count(), before);
  }
}

TEST_F(Jigs, PromptsDoNotSeeThePointerPassAndAJigWithoutInputEnds) {
  // The prompt passes over the move and takes the pick, so p is (1, 2) and not (9, 9).
  answers("move 9,9,0\npoint 1,2,0\n");
  ads_point p;
  ASSERT_EQ(acedGetPoint(nullptr, u"Point: ", p), RTNORM);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 2);
  AcEdJig idle;  // its sampler asks for nothing
  EXPECT_EQ(idle.drag(), AcEdJig::kOther);
  std::string error;
  // A move with a single coordinate is refused when it is queued, before any prompt could read it.
  EXPECT_FALSE(ovacad_queue_answers("move 1\n", error));
}

TEST_F(Jigs, OtherInputEndsADragThatAcceptsItAndPointsGoToAnExtrusionsOwnCoordinates) {
  LineJig jig(false);
  jig.m_controls = AcEdJig::UserInputControls(AcEdJig::kAccept3dCoordinates | AcEdJig::kAcceptOtherInputString);
  answers("move 2,2,0\ntext \n");
  EXPECT_EQ(jig.drag(), AcEdJig::kOther);  // an empty answer is other input here
  answers("text done\n");
  EXPECT_EQ(jig.drag(), AcEdJig::kOther);
  jig.m_controls = AcEdJig::UserInputControls(AcEdJig::kAccept3dCoordinates);
  answers("text done\ntext \npoint 4,4,0\n");  // refused, skipped, then the pick
  EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
  jig.keep_unless_appended(false);

  // With world x as the normal, the arbitrary axis rule makes world y the own x axis and world z
  // the own y axis. So (2, 5, 6) becomes (5, 6, 2), the 2 being the height along the normal. A
  // zero normal gives no axes and the call fails.
  const ads_point world = {2, 5, 6}, xAxis = {1, 0, 0}, none = {0, 0, 0};
  ads_point own;
  ASSERT_TRUE(acdbWcs2Ecs(world, own, xAxis, false));
  EXPECT_NEAR(own[0], 5, 1e-12);
  EXPECT_NEAR(own[1], 6, 1e-12);
  EXPECT_NEAR(own[2], 2, 1e-12);
  EXPECT_FALSE(acdbWcs2Ecs(world, own, none, false));
}

}  // namespace
