// Camera animations in the drawing: stored as a group of a settings point and splines, read back
// in any letter case after another host filed them, rewritten whole, deleted without the user's
// curves, the camera of a frame, the arcs and picks that make a segment's path, and damaged groups.
#include "light_drawing.h"
#include "ov4acad/animation.h"
#include "ov4acad/xdata.h"

#include "dbgroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace acadtest;
using namespace ov4test;

namespace {

// Drawing fixture with one animation in memory, which the tests fill with segments and then store,
// pick or walk. Most settings have distinct nonzero values, so a field lost or swapped on the way
// through the drawing shows up in expect_same_animation.
class AnimationPaths : public LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be tested
    // here before the drawing is used.
    if (HasFatalFailure()) return;
    anim = ac_new_animation();
    // copy writes no terminator, so this relies on the rest of the name buffer being zero.
    std::u16string(u"WALK").copy(anim->name, 255);
    anim->lens = 35;
    anim->width = 640, anim->height = 480;
    anim->quality = 3;
    anim->brightness = 0.5, anim->contrast = 0.25, anim->indirect = 1.5, anim->ambient = 0.75;
    anim->compressor = 0x20424944;  // "DIB "
    anim->fps = 25;
    anim->compressor_quality = 7500;
    anim->number_width = 5;
    std::u16string(u"walk").copy(anim->output_name, 255);
    std::u16string(u"TGA").copy(anim->image_format, 15);
    std::u16string(u"avi").copy(anim->movie_type, 15);
    anim->stored_value = 1;
  }
  void TearDown() override {
    ac_free_animation(anim);
    LightDrawing::TearDown();
  }

  // Links the segment at the tail, so segments play in the order the test makes them. From then on
  // it belongs to anim's list, and the tests do not free it separately.
  _OV3_ANIMATION_SEGMENT* append(int kind, int frames, bool curves = false) {
    _OV3_ANIMATION_SEGMENT* s = ac_new_animation_segment(anim, kind, curves);
    s->frames = frames;
    s->end_lens = float(anim->lens);
    _OV3_ANIMATION_SEGMENT** tail = &anim->segments;
    while (*tail) tail = &(*tail)->next;
    *tail = s;
    return s;
  }
  static void add(_OV3_ANIMATION_SEGMENT* s, double x, double y, double z) {
    const double p[3] = {x, y, z};
    ac_add_path_point(s, p);
  }
  // A user's spline through the points; its name.
  static void user_spline(std::initializer_list<AcGePoint3d> pts, ads_name out) {
    auto* s = new AcDbSpline(AcGePoint3dArray(pts), AcGeVector3d(0, 0, 0), AcGeVector3d(0, 0, 0));
    ASSERT_EQ(ac_append_to_model_space(s), 1);
    s->close();
    // Names the entity made last, so nothing else may be added to the drawing between the append
    // and this call.
    ASSERT_EQ(acdbEntLast(out), RTNORM);
  }
  // The four kinds: along points, at a target, an arc around, along two user curves.
  void four_segments() {
    anim->path_start[0] = 0, anim->path_start[1] = 0, anim->path_start[2] = 1.5;
    // 40000 is above 32767, the most a signed 16-bit item can hold, so this count shows whether
    // long segments survive storing.
    _OV3_ANIMATION_SEGMENT* a = append(1, 40000);
    std::u16string(u"Approach").copy(a->name, 63);
    a->end_lens = 50;
    add(a, 10, 0, 1.5), add(a, 20, 5, 1.5);
    _OV3_ANIMATION_SEGMENT* b = append(2, 24);
    b->key_point[0][0] = 30, b->key_point[0][1] = 10, b->key_point[0][2] = 1;
    b->flags = 2;
    add(b, 25, 12, 1.5), add(b, 28, 20, 1.5);
    _OV3_ANIMATION_SEGMENT* c = append(3, 16);
    const double centre[3] = {28, 20, 1.5}, from[3] = {33, 20, 1.5};
    // For this kind key_point[1] is the centre the camera stands at and key_point[0] the first
    // point looked at. The half turn takes the look-at point from (33, 20) to (23, 20).
    std::memcpy(c->key_point[1], centre, sizeof centre);
    std::memcpy(c->key_point[0], from, sizeof from);
    ac_add_arc_points(c, centre, from, M_PI);
    _OV3_ANIMATION_SEGMENT* d = append(5, 30, true);
    // The first curve starts at (28, 20, 1.5), where the second segment ended and the third one
    // stood, so the whole path is continuous.
    user_spline({{28, 20, 1.5}, {20, 30, 2}, {10, 35, 2}}, d->path_curve[0]);
    user_spline({{40, 40, 1}, {30, 45, 1}, {20, 50, 1}}, d->path_curve[1]);
  }

  static int model_space_count() { return entity_count(); }
  static int animation_groups() {
    AcDbDictionary* dict = nullptr;
    EXPECT_EQ(ovacad_group_dictionary(curDoc()->database(), dict, AcDb::kForRead), Acad::eOk);
    int n = 0;
    // The key prefix "OV3_APATH_" is ten characters long, so a longer key starting with o in
    // either case counts as an animation: "OV3_APATH_WALK" has 14.
    for (const auto& e : dict->entries()) n += e.first.size() > 10 && (e.first[0] == u'o' || e.first[0] == u'O');
    dict->close();
    return n;
  }

  _OV3_ANIMATION* anim = nullptr;
};

// Compares settings, then segments pairwise. The animation names are left out, because the caller
// asks for the stored animation in another letter case.
void expect_same_animation(const _OV3_ANIMATION* got, const _OV3_ANIMATION* want) {
  EXPECT_EQ(std::u16string(got->output_name), std::u16string(want->output_name));
  EXPECT_EQ(std::u16string(got->image_format), std::u16string(want->image_format));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got->path_start[i], want->path_start[i]);
  EXPECT_EQ(got->width, want->width);
  EXPECT_EQ(got->height, want->height);
  EXPECT_EQ(got->quality, want->quality);
  EXPECT_EQ(got->lens, want->lens);
  EXPECT_EQ(got->brightness, want->brightness);
  EXPECT_EQ(got->contrast, want->contrast);
  EXPECT_EQ(got->indirect, want->indirect);
  EXPECT_EQ(got->ambient, want->ambient);
  EXPECT_EQ(got->compressor, want->compressor);
  EXPECT_EQ(got->fps, want->fps);
  EXPECT_EQ(got->compressor_quality, want->compressor_quality);
  const _OV3_ANIMATION_SEGMENT* a = got->segments;
  const _OV3_ANIMATION_SEGMENT* b = want->segments;
  int n = 0;
  // Stops at the end of the shorter list; the two null checks after the loop then fail if one list
  // has segments left over.
  for (; a && b; a = a->next, b = b->next, ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(a->kind, b->kind);
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_EQ(a->frames, b->frames);
    EXPECT_EQ(std::u16string(a->name), std::u16string(b->name));
    EXPECT_EQ(a->end_lens, b->end_lens);
    EXPECT_EQ(a->start_lens, b->start_lens);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(a->key_point[k][i], b->key_point[k][i]);
    if (!(b->flags & kSegFromCurves)) {
      // A mismatch here returns from this helper, not from the test, so the caller's later steps
      // still run.
      ASSERT_EQ(a->point_count, b->point_count);
      for (const _OV3_PATH_POINT *p = a->points, *q = b->points; p && q; p = p->next, q = q->next)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p->point[i], q->point[i], 1e-12);
    }
  }
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

TEST_F(AnimationPaths, StoredAnimationReadsBackAfterAnotherHostFiledItAskedInAnyCase) {
  four_segments();
  // start_lens is compared after reading back, so the segments in memory get theirs before the
  // store.
  ac_chain_segment_lenses(anim);
  ASSERT_EQ(ac_store_animation(anim), 1);
  const std::string dxf = temp_path("walk.dxf"), dwg = temp_path("walk.dwg");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);

  // An outside reader sees the group: the settings point, the splines and the target point.
  int status = -1;
  // Prints the group name in upper case, the selectable flag and the sorted entity types, so the
  // result does not depend on the order of the members.
  const std::string seen = run(python() + " -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
                                          "for n,g in d.groups: print(n.upper(), g.dxf.selectable, "
                                          "' '.join(sorted(e.dxftype() for e in g)))\" " + dxf, &status);
  EXPECT_EQ(status, 0) << seen;
  // The two points are the settings point and the second segment's target. The five splines are
  // one for each of the first three segments and the user's two curves.
  EXPECT_EQ(seen, "OV3_APATH_WALK 1 POINT POINT SPLINE SPLINE SPLINE SPLINE SPLINE\n");

  // Another host opens the drawing with the render host loaded and files it again.
  const std::string out = run(std::string(CADHOST) + " --open " + dxf + " --load " + OV4_MODULE + " --save " + dwg, &status);
  ASSERT_EQ(status, 0) << out;
  AcDbDatabase other(false, true);
  ASSERT_EQ(other.readDwgFile(wpath(dwg).c_str()), Acad::eOk) << s8(other.lastErrorMessage());
  // The read has to find the refiled drawing, so the working database is switched. The checks up
  // to the line that switches it back do not leave the test early, which matters because other is
  // destroyed at the end of the scope.
  acdbHostApplicationServices()->setWorkingDatabase(&other);
  _OV3_ANIMATION* back = ac_new_animation();
  std::u16string(u"walk").copy(back->name, 255);
  EXPECT_EQ(ac_read_animation(back), 1);
  expect_same_animation(back, anim);
  EXPECT_EQ(back->segments->frames, 40000);
  EXPECT_EQ(ac_animation_total_frames(back), 40000 + 24 + 16 + 30);
  ac_free_animation(back);
  acdbHostApplicationServices()->setWorkingDatabase(curDoc()->database());
}

TEST_F(AnimationPaths, StoringAgainRewritesTheGroupAndDeletingKeepsTheUserCurves) {
  four_segments();
  const int before = model_space_count();  // the two user splines
  ASSERT_EQ(ac_store_animation(anim), 1);
  const int stored = model_space_count();
  EXPECT_EQ(stored, before + 5);  // point, three splines, target point; the user curves joined the group
  ASSERT_EQ(ac_store_animation(anim), 1);
  // An unchanged count shows that the five entities of the first store were replaced, not joined
  // by five more.
  EXPECT_EQ(model_space_count(), stored);
  EXPECT_EQ(animation_groups(), 1);

  // Listing gives the key; deleting removes the entry and what the render host made.
  std::vector<std::u16string>* keys = new std::vector<std::u16string>;
  // The lambda captures nothing and reaches the vector through this static pointer, which must be
  // set before the listing starts.
  static std::vector<std::u16string>* listed;
  listed = keys;
  EXPECT_EQ(ac_list_animation_paths([](const WCHAR* k) {
              listed->push_back(k);
              return 1;
            }),
            1);
  ASSERT_EQ(keys->size(), 1u);
  // Cuts off the ten characters of "OV3_APATH_" and leaves the animation's name.
  EXPECT_EQ(keys->at(0).substr(10), u"WALK");
  delete keys;
  EXPECT_EQ(ac_delete_animation(u"Walk"), 1);
  EXPECT_EQ(ac_delete_animation(u"Walk"), 0);
  EXPECT_EQ(model_space_count(), before);
  EXPECT_EQ(animation_groups(), 0);
  const _OV3_ANIMATION_SEGMENT* d = anim->segments->next->next->next;
  for (int i = 0; i < 2; ++i) {
    AcDbSpline* s = nullptr;
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, d->path_curve[i]), Acad::eOk);
    // Opening fails for an erased object, so success shows that the user's curve outlived the
    // deletion.
    ASSERT_EQ(acdbOpenObject(s, id, AcDb::kForRead), Acad::eOk) << i;
    s->close();
  }
  _OV3_ANIMATION* gone = ac_new_animation();
  std::u16string(u"WALK").copy(gone->name, 255);
  // A marker value: a read that finds no animation must leave the caller's settings untouched.
  gone->width = 77;
  EXPECT_EQ(ac_read_animation(gone), 0);
  EXPECT_EQ(gone->width, 77);
  ac_free_animation(gone);
}

TEST_F(AnimationPaths, FrameCameraWalksTheSegments) {
  anim->path_start[2] = 0;
  _OV3_ANIMATION_SEGMENT* a = append(1, 10);
  a->end_lens = 85;
  add(a, 10, 0, 0);
  _OV3_ANIMATION_SEGMENT* b = append(3, 4);
  b->key_point[1][0] = 10, b->key_point[1][1] = 0;  // the centre
  b->key_point[0][0] = 10, b->key_point[0][1] = 5;  // the first look-at point
  add(b, 5, 0, 0);
  // With this scale and origin a drawing x of 5 becomes 5 * 2 - 1 = 9 in the camera's coordinates,
  // so a transform left out or applied in the wrong order is noticed.
  doc->scale = 2;
  doc->origin[0] = 1;
  // The look-around comes later: a kind-1 path before one bends towards it.
  a->next = nullptr;
  ASSERT_EQ(ac_store_animation(anim), 1);

  // Halfway along the straight first segment: at its midpoint, looking along it.
  anim->current_frame = 5;
  ASSERT_EQ(ac_animation_frame_camera(anim), 1);
  // Holds the position at 0 to 2, then the right, up and backward vectors at 3, 6 and 9. The
  // pointer is kept for the second camera below, which is computed into the same place.
  const double* cam = anim->frame_camera;
  EXPECT_NEAR(cam[0], 5 * 2 - 1, 1e-9);
  EXPECT_NEAR(cam[1], 0, 1e-9);
  EXPECT_NEAR(cam[9], -1, 1e-12);  // backward is against the travel
  EXPECT_NEAR(cam[10], 0, 1e-12);
  // Right, up and backward make a right-handed frame with up vertical.
  EXPECT_NEAR(cam[8], 1, 1e-12);
  // The dot product of right and backward, which is 0 when they are perpendicular.
  EXPECT_NEAR(cam[3] * cam[9] + cam[4] * cam[10] + cam[5] * cam[11], 0, 1e-12);
  // Frame 5 of 10 is half of the way from lens 35 to 85, which gives 60.
  EXPECT_NEAR(anim->frame_lens, 35 + (85 - 35) * 0.5, 1e-6);

  // The look-around stands at its centre looking at its path; the frame after the last is none.
  a->next = b;
  ASSERT_EQ(ac_store_animation(anim), 1);
  // Frames count from 0, so the first segment has frames 0 to 9 and frame 10 opens the second. Its
  // lens is still 85, the end lens of the segment before.
  anim->current_frame = 10;
  ASSERT_EQ(ac_animation_frame_camera(anim), 1);
  EXPECT_NEAR(cam[0], 10 * 2 - 1, 1e-9);
  EXPECT_NEAR(cam[10], -1, 1e-9);  // looking towards (10, 5)
  EXPECT_NEAR(anim->frame_lens, 85, 1e-6);
  // The segments have 10 + 4 = 14 frames, numbered 0 to 13, so frame 14 is the first without a
  // camera.
  anim->current_frame = ac_animation_total_frames(anim);
  EXPECT_EQ(ac_animation_frame_camera(anim), 0);
}

// The expected counts fit one point per 22.5 degrees, whatever the sign, held between 3 and 16:
// 112.5 degrees gives 5 and -90 gives 4, while 10 degrees is raised to 3 and 720 is cut to 16.
TEST_F(AnimationPaths, ArcsTakeAStepCountFromTheirAngle) {
  struct Case {
    double degrees;
    int points;
  } cases[] = {{360, 16}, {10, 3}, {-90, 4}, {720, 16}, {112.5, 5}};
  const double centre[3] = {1, 1, 2}, from[3] = {4, 1, 3};
  for (const Case& c : cases) {
    // This segment is not linked into anim, so each round starts without points and frees its own
    // segment.
    _OV3_ANIMATION_SEGMENT* s = ac_new_animation_segment(anim, 2, 0);
    EXPECT_EQ(ac_add_arc_points(s, centre, from, c.degrees * M_PI / 180), c.points) << c.degrees;
    ASSERT_EQ(s->point_count, c.points);
    const _OV3_PATH_POINT* last = s->points;
    while (last->next) last = last->next;
    const double end = c.degrees * M_PI / 180;
    // In plan the radius is 3, from (1, 1) to (4, 1). The height stays at the starting point's 3
    // and does not take the centre's 2.
    EXPECT_NEAR(last->point[0], 1 + 3 * std::cos(end), 1e-9) << c.degrees;
    EXPECT_NEAR(last->point[1], 1 + 3 * std::sin(end), 1e-9) << c.degrees;
    EXPECT_EQ(last->point[2], 3);
    // A full circle must close on the very same bits, where the cosine and sine checks above allow
    // a small error.
    if (c.degrees == 360) EXPECT_TRUE(std::memcmp(last->point, from, sizeof from) == 0);
    ac_free_animation_segment(s);
  }
}

TEST_F(AnimationPaths, PickedPointsAreStoredAndTheCoordinateSystemComesBack) {
  // A first segment from points: the start, two points, then the user ends.
  _OV3_ANIMATION_SEGMENT* a = append(1, 10);
  resbuf elevation{};
  elevation.restype = RTREAL;
  elevation.resval.rreal = 4;
  // Picking moves the coordinate system, so a nonzero elevation is set first to show that the
  // user's own value is put back.
  acedSetVar(u"ELEVATION", &elevation);
  answer_point(2, 3, 0);
  // Path points are picked in a coordinate system whose origin is the start.
  answer_point(5, 0, 0);
  answer_point(5, 6, 0);
  // No answer is queued after the second path point, and that ends the picking. With points
  // already taken this counts as success.
  EXPECT_EQ(ac_pick_segment_path(a), 1);
  EXPECT_EQ(anim->path_start[0], 2);
  ASSERT_EQ(a->point_count, 2);
  // The picks are relative to the start (2, 3): x is 2 + 5 = 7 here, and y of the second point is
  // 3 + 6 = 9.
  EXPECT_EQ(a->points->point[0], 7);
  EXPECT_EQ(a->points->next->point[1], 9);
  resbuf v{};
  ASSERT_EQ(acedGetVar(u"ELEVATION", &v), RTNORM);
  EXPECT_EQ(v.resval.rreal, 4);
  ASSERT_EQ(acedGetVar(u"UCSORG", &v), RTNORM);
  EXPECT_EQ(v.resval.rpoint[0], 0);
  // The test has not called ac_store_animation, so the group found here was stored by the pick
  // itself.
  EXPECT_EQ(animation_groups(), 1);

  // A second, around a target by an arc of 90 degrees from where the first ended.
  _OV3_ANIMATION_SEGMENT* b = append(2, 10);
  // Answers are used up in the order they are queued: the target, the Arc keyword, then the angle.
  answer_point(0, -5, 0);
  ovw::CadAnswer arc;
  arc.kind = ovw::CadAnswer::Keyword;
  arc.text = u"Arc";
  ovw::script_cad_answer(arc);
  answer_real(90);
  EXPECT_EQ(ac_pick_segment_path(b), 1);
  // The target is picked relative to the first segment's end at (7, 9), so its y is 9 - 5 = 4.
  EXPECT_EQ(b->key_point[0][1], 4);
  ASSERT_EQ(b->point_count, 4);

  // A cancelled pick stores nothing.
  _OV3_ANIMATION_SEGMENT* c = append(1, 10);
  // Here the queue is empty from the start, so the pick ends without a single point.
  EXPECT_EQ(ac_pick_segment_path(c), 0);
  EXPECT_EQ(c->point_count, 0);
}

TEST_F(AnimationPaths, CurvesAreAskedForUntilASplineAndALaterLookAroundStandsAtThePathsEnd) {
  _OV3_ANIMATION_SEGMENT* a = append(1, 10, true);
  ads_name path;
  user_spline({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}}, path);
  static const double p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0};
  resbuf* line = acutBuildList(RTDXF0, u"LINE", 10, p0, 11, p1, RTNONE);
  ASSERT_EQ(acdbEntMake(line), RTNORM);
  acutRelRb(line);
  ads_name lineName;
  acdbEntLast(lineName);
  // The line is offered first and has to be refused; the spline after it is the answer that ends
  // the asking, as the stored curve name shows.
  for (const int64_t* e : {static_cast<const int64_t*>(lineName), static_cast<const int64_t*>(path)}) {
    ovw::CadAnswer pick;
    pick.kind = ovw::CadAnswer::Pick;
    pick.text = utf8_to_utf16(handle_of(e));
    ovw::script_cad_answer(pick);
  }
  EXPECT_EQ(ac_pick_segment_curves(a), 1);
  EXPECT_EQ(a->path_curve[0][0], path[0]);

  _OV3_ANIMATION_SEGMENT* b = append(3, 10, true);
  ads_name look;
  user_spline({{20, 0, 0}, {20, 10, 0}}, look);
  ovw::CadAnswer pick;
  pick.kind = ovw::CadAnswer::Pick;
  pick.text = utf8_to_utf16(handle_of(look));
  ovw::script_cad_answer(pick);
  EXPECT_EQ(ac_pick_segment_curves(b), 1);
  EXPECT_NEAR(b->key_point[1][0], 10, 1e-9);  // the end of the first curve
  EXPECT_NEAR(b->key_point[1][1], 0, 1e-9);
  // Nothing picked: cancelled.
  _OV3_ANIMATION_SEGMENT* c = append(5, 10, true);
  EXPECT_EQ(ac_pick_segment_curves(c), 0);
}

TEST_F(AnimationPaths, DamagedGroupsKeepWhatCameBeforeTheDamage) {
  four_segments();
  ASSERT_EQ(ac_store_animation(anim), 1);
  // The third segment's spline says kind 4, the first one 0 frames.
  auto rewrite = [](const int64_t* e, int key, int value) {
    // The item is changed in a copy of the entity's data, so it reaches the drawing with
    // acdbEntMod, and the copy is released afterwards.
    resbuf* data = acdbEntGetX(e, RegappRb());
    ASSERT_NE(data, nullptr);
    ac_xd_set(key, data, acutBuildList(1070, short(value), RTNONE));
    ASSERT_EQ(acdbEntMod(data), RTNORM);
    acutRelRb(data);
  };
  // The segment in memory carries the entity name of its stored spline after the store, which is
  // how the test gets at the spline it damages.
  rewrite(anim->segments->next->next->path_curve[0], 5102, 4);
  rewrite(anim->segments->path_curve[0], 5103, 0);
  _OV3_ANIMATION* back = ac_new_animation();
  std::u16string(u"walk").copy(back->name, 255);
  ASSERT_EQ(ac_read_animation(back), 1);
  ASSERT_NE(back->segments, nullptr);
  // A stored count of 0 is raised to 1, so the damaged segment is kept.
  EXPECT_EQ(back->segments->frames, 1);
  ASSERT_NE(back->segments->next, nullptr);
  // Reading stops at the segment with the wrong kind. The fourth segment is dropped with it
  // although its own data is intact.
  EXPECT_EQ(back->segments->next->next, nullptr);

  // A group whose first member is no point is no animation.
  AcDbDictionary* dict = nullptr;
  ASSERT_EQ(ovacad_group_dictionary(curDoc()->database(), dict, AcDb::kForWrite), Acad::eOk);
  AcDbObject* obj = nullptr;
  // The entries are copied out so that the dictionary can be closed before one of its groups is
  // opened for writing.
  const auto entries = dict->entries();
  dict->close();
  ASSERT_EQ(acdbOpenObject(obj, entries.back().second, AcDb::kForWrite), Acad::eOk);
  auto* g = AcDbGroup::cast(obj);
  AcDbObjectIdArray ids;
  g->allEntityIds(ids);
  // The first member is the settings point; without it the group begins with a spline.
  g->remove(ids[0]);
  g->close();
  EXPECT_EQ(ac_read_animation(back), 0);
  ac_free_animation(back);

  // A name of 255 characters makes a key that is found again.
  std::u16string longName(255, u'N');
  longName.copy(anim->name, 255);
  // The copy fills 255 characters and writes no terminator, so the last element of the name is set
  // here.
  anim->name[255] = 0;
  ASSERT_EQ(ac_store_animation(anim), 1);
  _OV3_ANIMATION* named = ac_new_animation();
  longName.copy(named->name, 255);
  EXPECT_EQ(ac_read_animation(named), 1);
  ac_free_animation(named);
}

// Checks the mark on both sorts of entity, the settings point and a segment's spline, with the
// display turned off in the output flags.
TEST_F(AnimationPaths, PathEntitiesCarryTheReactorsMark) {
  four_segments();
  anim->output_flags = kAnimNoDisplay;
  ASSERT_EQ(ac_store_animation(anim), 1);
  for (const int64_t* e : {static_cast<const int64_t*>(anim->settings_point),
                           static_cast<const int64_t*>(anim->segments->path_curve[0])}) {
    resbuf* data = acdbEntGetX(e, RegappRb());
    ASSERT_NE(data, nullptr);
    EXPECT_NE(ac_path_xdata_mark(data), 0);
    acutRelRb(data);
  }
  // A chain with nothing but the extended data header, holding no application's data, must give no
  // mark. It lives on the stack and is not released.
  resbuf none{};
  none.restype = -3;
  EXPECT_EQ(ac_path_xdata_mark(&none), 0);
}

}  // namespace
