// Clipping planes of the drawing as scene objects: a new plane, the on flag, planes loaded from
// tagged inserts and stored back through a reopened drawing, copies, names cut to the caller's
// buffer, and a refused lock.
#include "ov4acad/clip_planes.h"
#include "ov4acobjects/clip_plane.h"
#include "scene_fixture.h"

#include "aced.h"
#include "dbmain.h"

#include <string>
#include <vector>

using namespace acadtest;

namespace {

class SceneClipPlanes : public scenetest::SceneObjects {
 protected:
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    doc = new_drawing_document();
    ASSERT_NE(doc, nullptr);
  }
  static std::vector<double> equation(COv3ClippingPlane& plane) {
    double e[4];
    plane.PlaneEquation(e);
    for (double& v : e) v += 0.0;  // no negative zero
    return {e, e + 4};
  }
  COv4AcDoc* doc = nullptr;
};

const double kUp[3] = {0, 0, 1};

}  // namespace

TEST_F(SceneClipPlanes, ANewPlaneIsOffWithTheFirstAxisAsItsEquationAndItsOnFlagIsOneBit) {
  COv4AcClipPlane plane(doc);
  EXPECT_EQ(plane.On(), 0);
  EXPECT_EQ(equation(plane), (std::vector<double>{1, 0, 0, 0}));
  EXPECT_EQ(plane.Doc(), doc);
  plane.Data()->flags = 0x6;
  ASSERT_EQ(plane.SetOn(1), 1);
  EXPECT_EQ(plane.On(), 1);
  EXPECT_EQ(plane.Data()->flags, 0x7);
  ASSERT_EQ(plane.SetOn(0), 1);
  EXPECT_EQ(plane.On(), 0);
  EXPECT_EQ(plane.Data()->flags, 0x6);
}

// A plane through (0, 0, 5) facing up is z - 5 = 0; its name and on flag are the insert's after a
// store, also in the drawing saved and opened again.
TEST_F(SceneClipPlanes, ATaggedInsertLoadsItsPlaneAndKeepsNameAndFlagThroughAReopenedDrawing) {
  const double at[3] = {0, 0, 5};
  AcDbObjectId id = block_insert(u"CUT", at, kUp);
  COv4AcClipPlane plane(doc);
  EXPECT_EQ(plane.Load(&id), 0);  // not tagged yet
  ASSERT_EQ(plane.LoadPlaneEquation(&id), 1);
  EXPECT_EQ(equation(plane), (std::vector<double>{0, 0, 1, -5}));

  plane.SetName(u"Section A");
  plane.SetOn(1);
  ASSERT_EQ(plane.Store(&id), 1);
  const std::string path = temp_path("planes.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(path).c_str()), Acad::eOk);

  open(path);
  COv4AcDoc* reopened = toolkit->CurrentAcadDoc(nullptr);
  ASSERT_NE(reopened, nullptr);
  ads_name planes;
  ASSERT_EQ(reopened->GetClipPlaneSelectionSet(planes), 1);
  int32_t count = 0;
  ASSERT_EQ(acedSSLength(planes, &count), RTNORM);
  ASSERT_EQ(count, 1);
  ads_name entity;
  ASSERT_EQ(acedSSName(planes, 0, entity), RTNORM);
  acedSSFree(planes);
  AcDbObjectId found;
  ASSERT_EQ(acdbGetObjectId(found, entity), Acad::eOk);
  COv4AcClipPlane back(reopened);
  ASSERT_EQ(back.Load(&found), 1);
  EXPECT_EQ(equation(back), (std::vector<double>{0, 0, 1, -5}));
  EXPECT_EQ(back.On(), 1);
  WCHAR name[256];
  ASSERT_EQ(back.Name(name, 256), 1);
  EXPECT_EQ(std::u16string(name), u"Section A");

  // Switched off and stored, the plane stays a plane but reads as off.
  back.SetOn(0);
  ASSERT_EQ(back.Store(&found), 1);
  COv4AcClipPlane again(reopened);
  ASSERT_EQ(again.Load(&found), 1);
  EXPECT_EQ(again.On(), 0);
}

TEST_F(SceneClipPlanes, AssigningALinkedPlaneGivesAnUnlinkedCopyOfEquationRecordAndDocument) {
  COv4AcClipPlane source(doc), after(doc);
  const double e[4] = {0, 1, 0, -2};
  source.SetPlaneEquation(e);
  source.SetName(u"North");
  source.SetOn(1);
  source.SetNext(&after);
  COv4AcClipPlane copy(nullptr);
  copy.SetNext(&after);
  copy = source;
  EXPECT_EQ(copy.Next(), nullptr);
  EXPECT_EQ(source.Next(), &after);
  EXPECT_EQ(copy.Doc(), doc);
  EXPECT_EQ(equation(copy), (std::vector<double>{0, 1, 0, -2}));
  EXPECT_EQ(copy.On(), 1);
  EXPECT_NE(copy.Data(), source.Data());
  WCHAR name[256];
  copy.Name(name, 256);
  EXPECT_EQ(std::u16string(name), u"North");
}

// The caller's buffer always ends terminated: a name as long as the maximum or longer is cut to
// the maximum - 1; a maximum below 1 gets nothing. Names keep at most 255 characters.
TEST_F(SceneClipPlanes, NamesAreCutToTheCallersBufferAndToTheirField) {
  COv4AcClipPlane plane(doc);
  ASSERT_EQ(plane.SetName(u"Front"), 1);
  const struct {
    int maximum, result;
    std::u16string name;
  } cases[] = {{6, 1, u"Front"}, {5, 1, u"Fron"}, {1, 1, u""}, {0, 0, u"xxxxxxx"}, {-3, 0, u"xxxxxxx"}};
  for (const auto& c : cases) {
    WCHAR out[8] = u"xxxxxxx";
    EXPECT_EQ(plane.Name(out, c.maximum), c.result) << c.maximum;
    EXPECT_EQ(std::u16string(out), c.name) << c.maximum;
  }
  const std::u16string long_name(300, u'n');
  ASSERT_EQ(plane.SetName(long_name.c_str()), 1);
  WCHAR out[300];
  ASSERT_EQ(plane.Name(out, 300), 1);
  EXPECT_EQ(std::u16string(out), long_name.substr(0, 255));
}

TEST_F(SceneClipPlanes, ARefusedLockStoresNothingAndSaysSo) {
  const double at[3] = {1, 2, 3};
  AcDbObjectId id = block_insert(u"CUT", at, kUp);
  auto saved = [](const char* name) {
    const std::string path = temp_path(name);
    EXPECT_EQ(curDoc()->database()->dxfOut(wpath(path).c_str()), Acad::eOk);
    return read_file(path);
  };
  const std::string before = saved("before.dxf");
  COv4AcClipPlane plane(doc);
  plane.SetName(u"Refused");
  ovacad_refuse_document_locks(true);
  EXPECT_EQ(plane.Store(&id), 0);
  ovacad_refuse_document_locks(false);
  EXPECT_EQ(saved("after.dxf"), before);
  EXPECT_EQ(plane.Load(&id), 0);  // still no plane
}
