// Panoramas in the drawing: the entity's filing across a saved drawing, its drawing, grips and
// transform, the operations that make and list panoramas, and the insert form read by another
// program and turned back into entities.
#include "acgi.h"
#include "light_drawing.h"
#include "ov4acad/panorama.h"
#include "ov4acad/panorama_entity.h"
#include "ov4acad/xdata.h"

#include <gtest/gtest.h>
#include <win32/user_script.h>

#include <array>
#include <cstring>

#include <cmath>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

// Records circles and polylines with the selection marker they were drawn under.
class DrawRecorder : public AcGiWorldDraw, public AcGiWorldGeometry, public AcGiSubEntityTraits {
 public:
  // For a circle, points holds the centre alone; for a polyline it holds the vertices in drawing
  // order and radius stays 0.
  struct Shape {
    intptr_t marker;
    std::string what;  // "circle" or "polyline"
    std::vector<AcGePoint3d> points;
    double radius;
  };
  // Mutable because the geometry calls that add to it are const in the AcGi interfaces.
  mutable std::vector<Shape> shapes;
  intptr_t marker = -1;

  // The marker is sticky: each shape recorded afterwards carries it until the next call, so an
  // entity has to set it before it draws the part it belongs to. Shapes drawn before the first
  // call carry -1.
  void setSelectionMarker(intptr_t m) override { marker = m; }
  AcGiRegenType regenType() const override { return kAcGiStandardDisplay; }
  Adesk::Boolean regenAbort() const override { return 0; }
  // One object plays the draw context, the traits and the geometry, so a marker set through the
  // traits is seen by the geometry calls. Returning a separate traits object would leave the
  // recorded shapes at -1.
  AcGiSubEntityTraits& subEntityTraits() const override { return const_cast<DrawRecorder&>(*this); }
  AcGiGeometry* rawGeometry() const override { return const_cast<DrawRecorder*>(this); }
  Adesk::Boolean isDragging() const override { return 0; }
  double deviation(const AcGiDeviationType, const AcGePoint3d&) const override { return 1; }
  Adesk::UInt32 numberOfIsolines() const override { return 4; }
  AcGiContext* context() override { return nullptr; }
  AcGiWorldGeometry& geometry() const override { return const_cast<DrawRecorder&>(*this); }
  void getModelToWorldTransform(AcGeMatrix3d&) const override {}
  void getWorldToModelTransform(AcGeMatrix3d&) const override {}
  Adesk::Boolean pushModelTransform(const AcGeMatrix3d&) override { return 1; }
  Adesk::Boolean pushModelTransform(const AcGeVector3d&) override { return 1; }
  Adesk::Boolean popModelTransform() override { return 1; }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint3d&) override { return {}; }
  AcGeMatrix3d pushPositionTransform(int, const AcGePoint2d&) override { return {}; }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint3d&) override { return {}; }
  AcGeMatrix3d pushScaleTransform(int, const AcGePoint2d&) override { return {}; }
  AcGeMatrix3d pushOrientationTransform(int) override { return {}; }
  // The three-point circle leaves no record, like the other primitives that return 0 here. If an
  // entity switched to one of them, its shape would go missing from the list the drawing test
  // compares.
  Adesk::Boolean circle(const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean circle(const AcGePoint3d& c, double r, const AcGeVector3d&) const override {
    shapes.push_back({marker, "circle", {c}, r});
    return 0;
  }
  Adesk::Boolean circularArc(const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&, AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean circularArc(const AcGePoint3d&, double, const AcGeVector3d&, const AcGeVector3d&, double,
                             AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean polyline(const AcGiPolyline&) const override { return 0; }
  Adesk::Boolean polyPolyline(Adesk::UInt32, const AcGiPolyline*) const override { return 0; }
  Adesk::Boolean polyline(Adesk::UInt32 n, const AcGePoint3d* p, const AcGeVector3d*, intptr_t) const override {
    // Copies the vertices, since the caller's array need not outlive the call. The marker argument
    // of polyline is ignored in favour of the one set through the traits.
    shapes.push_back({marker, "polyline", std::vector<AcGePoint3d>(p, p + n), 0});
    return 0;
  }
  Adesk::Boolean polygon(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }
  Adesk::Boolean polyPolygon(Adesk::UInt32, const Adesk::UInt32*, const AcGePoint3d*, const Adesk::UInt32*,
                             const AcGePoint3d*) const override {
    return 0;
  }
  Adesk::Boolean mesh(Adesk::UInt32, Adesk::UInt32, const AcGePoint3d*, const AcGiEdgeData*, const AcGiFaceData*,
                      const AcGiVertexData*, bool) const override {
    return 0;
  }
  Adesk::Boolean shell(Adesk::UInt32, const AcGePoint3d*, Adesk::UInt32, const Adesk::Int32*, const AcGiEdgeData*,
                       const AcGiFaceData*, const AcGiVertexData*, const resbuf*, bool) const override {
    return 0;
  }
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, double, double, double,
                      const ACHAR*) const override {
    return 0;
  }
  Adesk::Boolean text(const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&, const ACHAR*, Adesk::Int32,
                      Adesk::Boolean, const AcGiTextStyle&) const override {
    return 0;
  }
  Adesk::Boolean xline(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean ray(const AcGePoint3d&, const AcGePoint3d&) const override { return 0; }
  Adesk::Boolean pline(const AcDbPolyline&, Adesk::UInt32, Adesk::UInt32) const override { return 0; }
  Adesk::Boolean draw(AcGiDrawable*) const override { return 0; }
  Adesk::Boolean image(const AcGiImageBGRA32&, const AcGePoint3d&, const AcGeVector3d&, const AcGeVector3d&) override {
    return 0;
  }
  Adesk::Boolean rowOfDots(int, const AcGePoint3d&, const AcGeVector3d&) const override { return 0; }
  Adesk::Boolean ellipticalArc(const AcGePoint3d&, const AcGeVector3d&, double, double, double, double, double,
                               AcGiArcType) const override {
    return 0;
  }
  Adesk::Boolean pushClipBoundary(const AcGePoint3d*, Adesk::UInt32) override { return 0; }
  void popClipBoundary() override {}
  Adesk::Boolean worldLine(const AcGePoint3d[2]) override { return 0; }
  Adesk::Boolean polypoint(Adesk::UInt32, const AcGePoint3d*, const AcGeVector3d*, const intptr_t*) const override {
    return 0;
  }
  Adesk::Boolean edge(Adesk::UInt32, const AcGePoint3d*) const override { return 0; }
  void setExtents(AcGePoint3d*) const override {}
  void startAttributesSegment() override {}
};

// 26 + 26 + 10 + 4 = 66 characters, longer than either filed form keeps (64 in the entity, 63 in
// the insert), so both cuts show up in the comparisons.
const std::u16string k66 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789()[]";

// Fixture that registers the panorama class on top of the light drawing for the length of each
// test. Its helpers build a known record, compare a record read back with it, and count entities
// of a type in the drawing.
class Panoramas : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before the class is registered.
    if (HasFatalFailure()) return;
    ov_init_panorama_object();
  }
  void TearDown() override {
    // Undone in reverse order of SetUp: the class goes while the drawing beneath it still stands.
    // A test that removes the class itself must therefore register it again before it ends.
    ov_remove_panorama_object();
    LightDrawing::TearDown();
  }

  // Two nodes, the first named with 66 characters, and a link from the first to the second.
  static ac_pan* two_node_record() {
    // Record, nodes and links come from ov_calloc, so the tests can hand the whole record to
    // ac_free_pan_record. The zero fill also ends the strings and the lists, because nothing below
    // writes a terminator or a final null next.
    auto* r = static_cast<ac_pan*>(ov_calloc(1, sizeof(ac_pan)));
    r->kind = 3;
    r->value_4002 = 7;
    r->next_node_number = 2;
    ac_init_panorama_settings(&r->settings);
    // Set after the initialiser so that it cannot overwrite them. 1.5 is exact as a float, which
    // lets the tests compare it with plain equality.
    r->settings.doc_1060 = 1.5f;
    r->settings.doc_1070 = 4;
    std::u16string(u"Hall").copy(r->name, 255);
    std::u16string(u"C:\\pans\\tour.pan").copy(r->output_path, 255);
    auto* a = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
    auto* b = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
    // copy() adds no terminator; the zeroed block supplies the end of the 66-character name.
    k66.copy(a->name, 66);
    std::u16string(u"B").copy(b->name, 65);
    // The nodes differ in x alone, 1 and 11. The hot spot below has x 6, midway, but y 4 against
    // the nodes' 2, so the link's line bends there.
    const double pa[3] = {1, 2, 3}, pb[3] = {11, 2, 3};
    std::copy(pa, pa + 3, a->position);
    std::copy(pb, pb + 3, b->position);
    a->heading = 0.5, a->hfov = 6.283185307, a->vfov = 1.57079632675;
    b->heading = -1, b->hfov = 3, b->vfov = 1;
    a->next = b;
    r->nodes = a;
    // The counts are kept by hand and have to match the lists' lengths; a test that appends a node
    // or link must raise them too.
    r->node_count = 2;
    auto* l = static_cast<ac_pan_link*>(ov_calloc(1, sizeof(ac_pan_link)));
    // In memory a link points at its nodes; the entity made from the record holds indices instead,
    // with -1 for an end that is not in the node list.
    l->first = a, l->second = b;
    const double h[3] = {6, 4, 3};
    std::copy(h, h + 3, l->hotspot);
    l->width_factor = 0.25f, l->height_factor = 0.125f;
    r->links = l;
    r->link_count = 1;
    return r;
  }

  static std::vector<std::u16string> node_names(const ac_pan* r) {
    std::vector<std::u16string> names;
    for (const ac_pan_node* n = r->nodes; n; n = n->next) names.emplace_back(n->name);
    return names;
  }

  // Field by field: the record read back against the one written, names as the form keeps them.
  static void expect_same(const ac_pan* got, const ac_pan* want, size_t name_units) {
    // The ASSERT macros return from the function they stand in, so this helper has to return void.
    // The null check comes first because the lines below dereference the record.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->kind, want->kind);
    EXPECT_EQ(got->value_4002, want->value_4002);
    EXPECT_EQ(got->next_node_number, want->next_node_number);
    EXPECT_EQ(std::u16string(got->name), std::u16string(want->name));
    EXPECT_EQ(std::u16string(got->output_path), std::u16string(want->output_path));
    ASSERT_EQ(got->node_count, want->node_count);
    ASSERT_EQ(got->link_count, want->link_count);
    const ac_pan_node* g = got->nodes;
    // Walks both lists in step. The check inside the loop catches a list that came back too short,
    // the null check after it one that came back too long.
    for (const ac_pan_node* w = want->nodes; w; w = w->next, g = g->next) {
      ASSERT_NE(g, nullptr);
      // Just the wanted name is cut, to the length the form keeps. With 64 the 66-character name
      // loses its last two characters; "B" is shorter than the limit and compares whole.
      EXPECT_EQ(std::u16string(g->name), std::u16string(w->name).substr(0, name_units));
      for (int k = 0; k < 3; ++k) EXPECT_EQ(g->position[k], w->position[k]);
      EXPECT_EQ(g->heading, w->heading);
      EXPECT_EQ(g->hfov, w->hfov);
      EXPECT_EQ(g->vfov, w->vfov);
    }
    EXPECT_EQ(g, nullptr);
    const ac_pan_link* gl = got->links;
    ASSERT_NE(gl, nullptr);
    // The nodes read back are new objects, so the link's ends are checked by their place in the
    // record's own list. This expects the first link to run from the first node to the second, as
    // two_node_record builds it.
    EXPECT_EQ(gl->first, got->nodes);
    EXPECT_EQ(gl->second, got->nodes->next);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(gl->hotspot[k], want->links->hotspot[k]);
    EXPECT_EQ(gl->width_factor, want->links->width_factor);
    EXPECT_EQ(gl->height_factor, want->links->height_factor);
  }

  static int count_of(const char16_t* type, const char16_t* block = nullptr) {
    // Without a block name the filter asks for the entity type alone; with one, group 2 narrows it
    // to inserts of that block.
    resbuf* filter = block ? acutBuildList(RTDXF0, type, 2, block, RTNONE) : acutBuildList(RTDXF0, type, RTNONE);
    ads_name ss;
    int32_t n = 0;
    // "_X" searches the whole drawing, with no picking. When nothing matches, the call does not
    // return RTNORM, there is no set to free and the count stays 0. The filter is released on both
    // paths.
    if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) == RTNORM) {
      acedSSLength(ss, &n);
      acedSSFree(ss);
    }
    acutRelRb(filter);
    return n;
  }
};

TEST_F(Panoramas, ClassIsRegisteredOnceAndAnotherOfItsNameStopsTheModule) {
  AcRxClass* c = acrxFindClass(u"OvPan");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::u16string(c->myParent()->name()), u"AcDbEntity");
  // Compared as one vector so a mismatch prints the three values together. 127 sets the low seven
  // proxy bits, among them those that allow the colour and layer changes made to the proxy in the
  // host test.
  EXPECT_EQ(std::vector<int>({c->dwgVersion(), c->maintenanceVersion(), c->proxyFlags()}), std::vector<int>({29, 6, 127}));
  EXPECT_EQ(std::u16string(c->dxfName()), u"OV3_PANORAMA");
  EXPECT_EQ(std::u16string(c->appName()), u"Orvista");
  ov_init_panorama_object();  // again: the same class stays
  EXPECT_EQ(acrxFindClass(u"OvPan"), c);

  // The class has to go first, or the foreign class below could not take its name.
  ov_remove_panorama_object();
  EXPECT_EQ(acrxFindClass(u"OvPan"), nullptr);
  AcRxClass* other = newAcRxClass(u"OvPan", u"AcDbEntity", 0, nullptr);
  // Registration is expected to leave by exception, so reaching the line after the call is itself
  // the failure.
  try {
    ov_init_panorama_object();
    ADD_FAILURE() << "no abort";
  } catch (const AcRxAbort& abort) {
    EXPECT_EQ(abort.message, u"Class mismatch");
  }
  // The foreign class must be deleted before the module's own is registered again, otherwise the
  // same abort would come back. Registering again restores what TearDown expects to remove.
  deleteAcRxClass(other);
  ov_init_panorama_object();
  EXPECT_NE(acrxFindClass(u"OvPan"), nullptr);
}

TEST_F(Panoramas, NewEntityDefaultsAndSettingsLeaveTheRestAlone) {
  OvPan e;
  EXPECT_EQ(e.version, 1);
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(e.node_count, 0);
  EXPECT_EQ(e.next_node_number, 0);
  const ac_pan_settings& s = e.settings;
  // Integers and floats are widened to double so one comparison covers them. The expected
  // fractions carry the f suffix because 0.9f widened to double is not the same number as 0.9.
  EXPECT_EQ(std::vector<double>({double(s.width), double(s.height), double(s.raytrace_flags), double(s.quality),
                                 s.render_value, s.jitter, double(s.first_bounces), double(s.second_bounces),
                                 s.render_value2}),
            std::vector<double>({2000, 500, 2048, 3, 0.9f, 0.1f, 3, 3, 0.85f}));
  ac_pan_settings t;
  // The fill pattern shows which bytes the initialiser touches: it may write the first 36, and
  // each byte from there on must still be 0xAB. The loop stops at the first changed byte and
  // prints its offset.
  std::memset(&t, 0xAB, sizeof t);
  ac_init_panorama_settings(&t);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&t);
  for (size_t i = 36; i < sizeof t; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
}

TEST_F(Panoramas, SavedDrawingReopensWithTheSameFilingAndRecord) {
  ac_pan* record = two_node_record();
  // Filing also writes the new entity's name back into record->entity, which is why it is compared
  // below with the last entity in the drawing.
  ASSERT_EQ(ov_panorama(record), 1);
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  EXPECT_EQ(record->entity[0], last[0]);
  EXPECT_EQ(record->entity[1], last[1]);

  // Layer "OV3_PAN", made with colour 7 and linetype "CONTINUOUS".
  resbuf* layer = acdbEntGet(last);
  EXPECT_EQ(s8(find_rb(layer, 8)->resval.rstring), "OV3_PAN");
  acutRelRb(layer);
  ads_name lay;
  // Nothing in this test creates the layer, so finding it shows that filing the panorama made it.
  ASSERT_EQ(acdbTblObjName(u"LAYER", u"OV3_PAN", lay), RTNORM);
  resbuf* ld = acdbEntGet(lay);
  EXPECT_EQ(find_rb(ld, 62)->resval.rint, 7);
  EXPECT_EQ(s8(find_rb(ld, 6)->resval.rstring), "CONTINUOUS");
  acutRelRb(ld);

  // An entity name is good just for the open drawing, while the handle is saved with the file. The
  // handle is what finds the same panorama after reopening.
  const std::string handle = handle_of(last);
  const std::string a = temp_path("pan_a.dwg"), b = temp_path("pan_b.dwg");
  AcDbDatabase* db = curDoc()->database();
  ASSERT_EQ(db->saveAs(wpath(a).c_str()), Acad::eOk);
  {
    // False builds the database without its default contents, as readDwgFile needs, since the file
    // supplies them.
    AcDbDatabase other(false);
    ASSERT_EQ(other.readDwgFile(wpath(a).c_str()), Acad::eOk) << s8(other.lastErrorMessage());
    // The handle lookup goes through the working database, so the reopened drawing has to become
    // that first.
    acdbHostApplicationServices()->setWorkingDatabase(&other);
    ads_name e;
    ASSERT_EQ(acdbHandEnt(utf8_to_utf16(handle).c_str(), e), RTNORM);
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
    ac_pan* back = ac_load_panorama(&id);
    expect_same(back, record, 64);
    EXPECT_EQ(back->entity[0], e[0]);
    // Compares the settings byte for byte, including bytes that no named field check covers. It
    // relies on the record having started out zeroed.
    EXPECT_EQ(std::memcmp(&back->settings, &record->settings, sizeof back->settings), 0);
    ac_free_pan_record(back);
    ASSERT_EQ(other.saveAs(wpath(b).c_str()), Acad::eOk);
    // Restored before the block ends, so the working database never refers to the destroyed one.
    acdbHostApplicationServices()->setWorkingDatabase(db);
  }
  // Saving the reopened drawing must give the identical file, which catches anything dropped or
  // altered on reading even where no field check looks.
  EXPECT_EQ(read_file(a), read_file(b));
  ac_free_pan_record(record);
}

TEST_F(Panoramas, DrawsNodesLinksAndHotSpotsUnderTheirMarkers) {
  doc->scale = 0.5;  // a quarter metre is half a drawing unit
  ac_pan* record = two_node_record();
  // A second link whose first end is not a node of the record: filed as -1, drawn without a line.
  auto* stray = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
  auto* l2 = static_cast<ac_pan_link*>(ov_calloc(1, sizeof(ac_pan_link)));
  l2->first = stray, l2->second = record->nodes->next;
  l2->hotspot[0] = 20;
  record->links->next = l2;
  // Without the raised count the record would claim one link while its list holds two.
  record->link_count = 2;
  OvPan* e = ac_make_panorama_entity(record);
  EXPECT_EQ(e->links[1].first, -1);
  EXPECT_EQ(e->links[1].second, 1);
  DrawRecorder rec;
  // Called directly on an entity that was never added to a drawing, so the recorder sees what the
  // entity draws and nothing else.
  EXPECT_TRUE(e->subWorldDraw(&rec));
  std::vector<std::string> seen;
  for (const auto& s : rec.shapes)
    seen.push_back(std::to_string(s.marker) + " " + s.what + " " + std::to_string(s.points.size()) + " " +
                   n6(s.radius) + " " + n6(s.points.front().x));
  // Each entry reads marker, shape, point count, radius and first x. Nodes take markers 0 and 1,
  // then each link takes two, its line and its hot spot: 2 and 3, then 4 and 5. The stray link has
  // no line, so 4 is skipped, not reused. Node circles have radius 0.25 / 0.5 = 0.5 and hot spots
  // half that; both hot spots match although the second link's size factors are 0.
  EXPECT_EQ(seen, (std::vector<std::string>{"0 circle 1 0.5 1", "1 circle 1 0.5 11", "2 polyline 3 0 1",
                                            "3 circle 1 0.25 6", "5 circle 1 0.25 20"}));
  // The line runs from the first node through the hot spot to the second node, at x 1, 6 and 11.
  EXPECT_EQ(rec.shapes[2].points[1].x, 6.0);
  EXPECT_EQ(rec.shapes[2].points[2].x, 11.0);
  // Deleted by hand because the entity never joined a database that would own it.
  delete e;
  // The stray node is in no node list, so it is freed here by itself; l2 hangs on the record's
  // links and goes with the record.
  ov_free(stray);
  ac_free_pan_record(record);
}

TEST_F(Panoramas, GripsAreNodesThenHotSpotsAndTransformMovesBoth) {
  ac_pan* record = two_node_record();
  OvPan* e = ac_make_panorama_entity(record);
  AcGePoint3dArray grips;
  AcDbIntArray modes, ids;
  ASSERT_EQ(e->subGetGripPoints(grips, modes, ids), Acad::eOk);
  // Two nodes plus one link make three grips, and the hot spot comes at index 2.
  ASSERT_EQ(grips.size(), 3u);
  EXPECT_EQ(grips[2], AcGePoint3d(6, 4, 3));
  // Grip n (n nodes) is the first link's hot spot; indices past the grips are ignored.
  ASSERT_EQ(e->subMoveGripPointsAt({2, 7}, AcGeVector3d(0, 1, 0)), Acad::eOk);
  // The hot spot moves from y 4 to 5 while the nodes stay where they were: a link's hot spot moves
  // independently of its ends.
  EXPECT_EQ(e->links[0].hotspot[1], 5.0);
  EXPECT_EQ(e->nodes[1].position[1], 2.0);
  // Stretch points use the same numbering, so index 1 is the second node, which goes from x 11 to
  // 12.
  ASSERT_EQ(e->subMoveStretchPointsAt({1}, AcGeVector3d(1, 0, 0)), Acad::eOk);
  EXPECT_EQ(e->nodes[1].position[0], 12.0);
  AcGeMatrix3d move;
  move.setToTranslation(AcGeVector3d(0, 0, 10));
  ASSERT_EQ(e->transformBy(move), Acad::eOk);
  // Both nodes and the hot spot started at z 3, so the move by 10 puts the three at 13.
  EXPECT_EQ(e->nodes[0].position[2], 13.0);
  EXPECT_EQ(e->nodes[1].position[2], 13.0);
  EXPECT_EQ(e->links[0].hotspot[2], 13.0);
  delete e;
  ac_free_pan_record(record);
}

TEST_F(Panoramas, ListingErasesEmptyPanoramasAndLockedLayerIsUnlocked) {
  ac_pan* record = two_node_record();
  ASSERT_EQ(ov_panorama(record), 1);
  // Locked between the two filings, so the second one has to open the layer before it can add its
  // entity.
  ASSERT_EQ(ac_set_layer_locked(u"OV3_PAN", 1), 1);
  ac_free_pan_record(record);
  record = two_node_record();
  ASSERT_EQ(ov_panorama2(record), 1);
  EXPECT_EQ(ac_layer_is_locked(u"OV3_PAN"), 0);
  ac_free_pan_record(record);

  // Queued in advance: ov_new_panorama asks for a point and takes this answer. The array starts at
  // zero, so the 4 found in it afterwards comes from the pick.
  ovw::CadAnswer answer;
  answer.kind = ovw::CadAnswer::Point;
  answer.v[0] = 4, answer.v[1] = 5, answer.v[2] = 6;
  ovw::script_cad_answer(answer);
  double at[3] = {};
  ASSERT_EQ(ov_new_panorama(u"Empty", at, 0), 1);
  EXPECT_EQ(at[0], 4.0);
  // Two panoramas filed from records plus the new one, which has no nodes yet.
  EXPECT_EQ(count_of(u"OV3_PANORAMA"), 3);

  // Listing changes the drawing: a panorama without nodes is erased, not returned, so the count
  // falls from 3 to 2 and the list has exactly two records.
  ac_pan* list = ov_get_all_panoramas();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->next, nullptr);
  EXPECT_EQ(count_of(u"OV3_PANORAMA"), 2);  // the empty one is gone
  // Newest first: the list runs opposite to the drawing's order.
  ads_name first;
  // A null start gives the drawing's first entity, which has to be the last record of the list.
  acdbEntNext(nullptr, first);
  EXPECT_EQ(list->next->entity[0], first[0]);
  // Frees the records chained through next, where ac_free_pan_record is used for a single one.
  ac_free_pan_list(list);
}

TEST_F(Panoramas, InsertFormCarriesTheRecordAndComesBack) {
  ac_pan* record = two_node_record();
  // 2048 is the default; the extra bit makes 2052, so a reader that fell back to a default instead
  // of the filed value would be caught.
  record->settings.raytrace_flags = 2048 | 4;
  ASSERT_EQ(ov_panorama(record), 1);
  // The same record is filed twice on purpose: two inserts are needed to show that they share one
  // block definition.
  ASSERT_EQ(ov_panorama(record), 1);
  // The result is 1 although two panoramas were converted, so it is not a count; the counts below
  // check the conversion itself.
  EXPECT_EQ(change_panorama_objects_to_inserts(), 1);
  EXPECT_EQ(count_of(u"OV3_PANORAMA"), 0);
  EXPECT_EQ(count_of(u"INSERT", u"OV3_PANORAMA"), 2);

  const std::string dxf = temp_path("pan_insert.dxf");
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  // Starts as a failure, so a run that never reports a status cannot pass as success.
  int status = -1;
  const std::string out = run(python() + " " + OV_TEST_DATA_DIR + "/panorama_insert.py " + dxf, &status);
  ASSERT_EQ(status, 0) << out;
  // One block definition, inserts on layer "0", the keys and groups another program reads.
  EXPECT_EQ(out, "blocks 1\n"
                 "insert 0 4000 4001 4002 4003 4004 4005 4006 4007 4010 4011 4012 4013 4014 4015 4016 4017 4020 "
                 "4021 4022 4023 4024 4100 4101 4200\n"
                 "insert 0 4000 4001 4002 4003 4004 4005 4006 4007 4010 4011 4012 4013 4014 4015 4016 4017 4020 "
                 "4021 4022 4023 4024 4100 4101 4200\n");

  EXPECT_EQ(change_inserts_to_panorama_objects(), 1);
  EXPECT_EQ(count_of(u"INSERT", u"OV3_PANORAMA"), 0);
  ac_pan* list = ov_get_all_panoramas();
  ASSERT_NE(list, nullptr);
  for (ac_pan* r = list; r; r = r->next) {
    expect_same(r, record, 63);  // this form keeps 63 characters of a node name
    EXPECT_EQ(r->settings.raytrace_flags, 2048 | 4);
    EXPECT_EQ(r->settings.doc_1060, 1.5f);
    EXPECT_EQ(r->settings.doc_1070, 4);
  }
  // Both inserts came back. The loop above would also pass with a single record, so the second is
  // checked here.
  ASSERT_NE(list->next, nullptr);
  ac_free_pan_list(list);
  // Converting again makes no second block.
  EXPECT_EQ(change_panorama_objects_to_inserts(), 1);
  ASSERT_EQ(curDoc()->database()->dxfOut(wpath(dxf).c_str()), Acad::eOk);
  // "blocks 1\n" is nine characters, hence the cut. The definition from the first conversion
  // outlives its inserts and is used again.
  EXPECT_EQ(run(python() + " " + OV_TEST_DATA_DIR + "/panorama_insert.py " + dxf, &status).substr(0, 9), "blocks 1\n");
  ac_free_pan_record(record);
  EXPECT_EQ(change_inserts_to_panorama_objects(), 1);
  // With no inserts left to turn back the answer is 0, against 1 when there were some.
  EXPECT_EQ(change_inserts_to_panorama_objects(), 0);  // none left
}

TEST_F(Panoramas, APanoramaTooLargeForAnInsertStaysAnEntity) {
  // 32 nodes with long names and 256 links are more extended data than one insert may carry.
  ac_pan* record = two_node_record();
  ac_pan_node* tail = record->nodes->next;
  // Starts at 2 because the record already has two nodes, and raises the count with each node
  // appended.
  for (int i = 2; i < kPanMaxNodes; ++i, ++record->node_count) {
    tail = tail->next = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
    k66.copy(tail->name, 66);
  }
  ac_pan_link* last = record->links;
  // Fills the record to its link limit; one link is there already. They all join the first node to
  // the last, so parallel links are accepted too.
  for (int j = 1; j < kPanMaxLinks; ++j, ++record->link_count) {
    last = last->next = static_cast<ac_pan_link*>(ov_calloc(1, sizeof(ac_pan_link)));
    last->first = record->nodes, last->second = tail;
  }
  ASSERT_EQ(ov_panorama(record), 1);
  // Still 1 with nothing converted: a panorama too large for the form is passed over, not reported
  // through the result. The two counts below show that it kept its entity and left no insert
  // behind.
  EXPECT_EQ(change_panorama_objects_to_inserts(), 1);
  EXPECT_EQ(count_of(u"INSERT", u"OV3_PANORAMA"), 0);
  EXPECT_EQ(count_of(u"OV3_PANORAMA"), 1);
  ac_free_pan_record(record);
}

TEST_F(Panoramas, InsertReaderDefaults) {
  // Only the output path: the name comes from its file name, the rest from the table's defaults.
  resbuf* chain = acutBuildList(RTDXF0, u"INSERT", RTNONE);
  // The keys are added behind the chain's first group, so the same pointer goes on serving as the
  // head of the list.
  ac_xd_set_string(4000, chain, u"C:\\pans\\tour.pan");
  ac_xd_set(4004, chain, acutBuildList(1070, short(1), RTNONE));
  ac_xd_set(4005, chain, acutBuildList(1070, short(1), RTNONE));
  // A link whose indices lie outside the nodes, and a node group that ends early.
  ac_xd_set_group(4100, chain, acutBuildList(1010, std::array<double, 3>{1, 2, 3}.data(), RTNONE));
  // With one node, 0 is the sole valid index, so 5 lies past the end and -1 before it. The link is
  // kept, with both ends null.
  ac_xd_set_group(4200, chain, acutBuildList(1070, short(5), 1070, short(-1), RTNONE));
  ac_pan* r = ac_read_panorama_insert(chain);
  // The chain can be released before the checks because the record holds its own copies.
  acutRelRb(chain);
  ASSERT_NE(r, nullptr);
  // The directory and the extension are dropped: C:\pans\tour.pan gives "tour".
  EXPECT_EQ(std::u16string(r->name), u"tour");
  EXPECT_EQ(r->kind, 1);
  EXPECT_EQ(r->settings.quality, 3);
  EXPECT_EQ(r->settings.first_bounces, 3);
  EXPECT_EQ(r->settings.second_bounces, 3);
  // These defaults belong to the insert form and differ from a new entity's: 0.8 here against
  // 0.85, and flags 0 against 2048. The two sets must not be merged.
  EXPECT_EQ(r->settings.render_value2, 0.8f);
  EXPECT_EQ(r->settings.raytrace_flags, 0);
  ASSERT_EQ(r->node_count, 1);
  EXPECT_EQ(r->nodes->position[2], 3.0);
  // The node group ended after its position, so the name stays empty while the position is still
  // taken.
  EXPECT_EQ(r->nodes->name[0], 0);
  ASSERT_EQ(r->link_count, 1);
  EXPECT_EQ(r->links->first, nullptr);
  EXPECT_EQ(r->links->second, nullptr);
  ac_free_pan_record(r);
}

#ifdef CADHOST
TEST_F(Panoramas, AnotherHostFilesTheSameBytesAndOneWithoutTheModuleKeepsAProxy) {
  ac_pan* record = two_node_record();
  ASSERT_EQ(ov_panorama(record), 1);
  const std::string handle = handle_of(record->entity);
  const std::string a = temp_path("pan_host_a.dwg"), b = temp_path("pan_host_b.dwg"), c = temp_path("pan_host_c.dwg");
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(a).c_str()), Acad::eOk);

  // With the module: the panorama reads and files back to the same bytes.
  int status = -1;
  // A separate host process opens the drawing, loads the module and saves, so nothing held in this
  // process's memory can help the result.
  std::string out = run(std::string(CADHOST) + " --open " + a + " --load " + OV4_MODULE + " --save " + b, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(read_file(b), read_file(a));

  // Without it: a proxy, which takes a new colour and layer (its flags grant both).
  const std::string t = temp_path("pan_host.txt");
  // The host runs without the module and prints two results to the transcript: the entity's type,
  // and whether entmod came back null after setting colour 3 and layer "0".
  out = run(std::string(CADHOST) + " --open " + a + " --transcript " + t +
                " --eval '(setq e (handent \"" + handle + "\"))'" +
                " --eval '(print (cdr (assoc 0 (entget e))))'" +
                " --eval '(print (null (entmod (list (cons -1 e) (cons 62 3) (cons 8 \"0\")))))'" +
                " --save " + c,
            &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(read_file(t).find("\"ACAD_PROXY_ENTITY\""), std::string::npos) << read_file(t);
  // The script prints (null ...), so nil on its own line means that entmod did return a list: the
  // change was accepted.
  EXPECT_NE(read_file(t).find("\nnil"), std::string::npos) << read_file(t);

  // Back with the class: the panorama is intact, with the proxy's colour and layer.
  AcDbDatabase other(false);
  ASSERT_EQ(other.readDwgFile(wpath(c).c_str()), Acad::eOk) << s8(other.lastErrorMessage());
  acdbHostApplicationServices()->setWorkingDatabase(&other);
  ads_name e;
  ASSERT_EQ(acdbHandEnt(utf8_to_utf16(handle).c_str(), e), RTNORM);
  AcDbObjectId id;
  ASSERT_EQ(acdbGetObjectId(id, e), Acad::eOk);
  ac_pan* back = ac_load_panorama(&id);
  // The panorama's own data passed through the proxy untouched, with names still cut at 64
  // characters as in a direct save.
  expect_same(back, record, 64);
  ac_free_pan_record(back);
  resbuf* list = acdbEntGet(e);
  EXPECT_EQ(find_rb(list, 62)->resval.rint, 3);
  EXPECT_EQ(s8(find_rb(list, 8)->resval.rstring), "0");
  acutRelRb(list);
  // Put back before the function returns, because the other database is destroyed there while it
  // would still be the working one.
  acdbHostApplicationServices()->setWorkingDatabase(curDoc()->database());
  ac_free_pan_record(record);
}
#endif

}  // namespace
