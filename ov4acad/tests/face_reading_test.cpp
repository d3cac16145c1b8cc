// Render meshes from the face file: a drawing made by ezdxf loaded through the pipeline and the
// reader into core triangles, fans and bad shells in written face files, inserts, and a cancel
// from the progress window's thread.
#include "acad_test_util.h"
#include <windows.h>
#include "aced.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/prim.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/face_file.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"
#include "translate_pass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace acadtest;

namespace {

// What a mesh callback saw: the triangles of every mesh, in group order.
struct Seen {
  std::vector<std::vector<std::vector<int32_t>>> meshes;
  std::vector<std::vector<double>> vertices;
  std::vector<uint32_t> flags;
};
Seen* g_seen = nullptr;
int record_mesh(ac_face_mesh* m, ac_translate_ctx*) {
  std::vector<std::vector<int32_t>> tris;
  for (const ac_mesh_group* g = m->groups; g; g = g->next) {
    EXPECT_EQ(g->face_count, 1);
    for (const ac_mesh_face* f = g->first; f; f = f->next) tris.emplace_back(f->indices, f->indices + f->count);
  }
  std::reverse(tris.begin(), tris.end());  // groups are newest first
  g_seen->meshes.push_back(tris);
  g_seen->vertices.emplace_back(m->vertices, m->vertices + 3 * m->vertex_count);
  g_seen->flags.push_back(m->properties.flags);
  return 1;
}

// A face file written with the writer's records.
struct FaceFileBuilder {
  std::string bytes;
  int records = 0, faces = 0;
  std::vector<std::u16string> layers;
  template <class T>
  void put(const T& v) {
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void shell(const ads_name ent, const std::vector<double>& xyz, const std::vector<std::vector<int32_t>>& fs) {
    ac_face_object_record r{};
    r.tag = 'E';
    r.name[0] = int32_t(ent[0]);
    r.name[1] = int32_t(ent[1]);
    r.vertex_count = int32_t(xyz.size() / 3);
    r.face_count = int32_t(fs.size());
    r.color_index = 7;
    put(r);
    bytes.push_back('V');
    for (double v : xyz) put(v);
    for (const auto& f : fs) {
      ac_face_polygon p{};
      p.tag = 'P';
      p.index_count = int16_t(f.size());
      put(p);
      for (int32_t i : f) put(ac_face_index{'X', {0, 0, 0}, i});
    }
    ++records;
    faces += int(fs.size());
  }
  void insert(const ads_name ent, const double (&m)[4][4]) {
    ac_face_object_record r{};
    r.tag = 'U';
    r.flags = 2;
    r.name[0] = int32_t(ent[0]);
    r.name[1] = int32_t(ent[1]);
    put(r);
    ac_face_insert_ext x{};
    std::memcpy(x.xform, m, sizeof x.xform);
    put(x);
    ++records;
  }
  void end_insert() {
    ac_face_object_record r{};
    r.tag = 'O';
    put(r);
    ++records;
  }
  std::string file() const {
    std::string out;
    ac_face_header h{};
    h.tag = 'H';
    h.record_count = records;
    h.face_count = faces;
    h.layer_count = int32_t(layers.size());
    h.map_length = 32;
    out.append(reinterpret_cast<const char*>(&h), sizeof h);
    out.append(32, '\0');
    for (const auto& l : layers) {
      out.push_back('L');
      const uint16_t n = uint16_t(l.size());
      out.append(reinterpret_cast<const char*>(&n), 2);
      out.append(reinterpret_cast<const char*>(l.data()), l.size() * 2);
      out.append(2, '\0');
    }
    return out + bytes;
  }
};

class FaceReading : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    db = acdbHostApplicationServices()->workingDatabase();
    doc = ov_open_document();
    ASSERT_NE(doc, nullptr);
    g_seen = &seen;
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    ac_set_toolkit_request(1);
  }
  void TearDown() override {
    ac_set_toolkit_request(0);
    ac_set_translate_cb(nullptr);
    g_seen = nullptr;
    ov_close_document(doc);
  }
  // A context at the top of a pass over the document's geometry group, at the given scale.
  void prepare(double scale) { ov4test::start_pass(doc, ctx, scale, 0); }
  // A 3D face in the drawing, for the entity names a written face file refers to.
  void face_entity(ads_name out) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0};
    resbuf* l = acutBuildList(RTDXF0, u"3DFACE", 8, u"0", 10, a, 11, b, 12, c, 13, c, 0);
    ASSERT_EQ(acdbEntMake(l), RTNORM);
    acutRelRb(l);
    ASSERT_EQ(acdbEntLast(out), RTNORM);
  }
  int read(const std::string& bytes, ac_mesh_callback cb = record_mesh) {
    FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    const int r = ac_read_face_file(f, &ctx, cb);
    fclose(f);
    return r;
  }

  AcDbDatabase* db = nullptr;
  _OV3_DOCUMENT* doc = nullptr;
  ac_translate_ctx ctx{};
  Seen seen;
};

TEST_F(FaceReading, EzdxfBoxLoadsIntoTwelveTrianglesNearTheOrigin) {
  const std::string dxf = temp_path("box.dxf");
  int status = -1;
  const std::string out = run(python() + " " + data_dir() + "/face_box.py " + dxf, &status);
  ASSERT_EQ(status, 0) << out;
  ASSERT_EQ(db->dxfIn(wpath(dxf).c_str()), Acad::eOk) << s8(db->lastErrorMessage());
  struct Case {
    double scale, origin_x;
    double lo[3], hi[3];
  };
  for (const Case& c : {Case{1, 2000, {0, -10, 0}, {3000, 10, 10}}, Case{0.001, 0, {2, -0.01, 0}, {5, 0.01, 0.01}}}) {
    SCOPED_TRACE(c.scale);
    ov_wipe_document(doc);
    prepare(c.scale);
    EXPECT_DOUBLE_EQ(doc->origin[0], c.origin_x);
    EXPECT_EQ(doc->origin[1], 0);
    EXPECT_EQ(doc->origin[2], 0);
    ASSERT_EQ(acedSSGet(u"X", nullptr, nullptr, nullptr, ctx.pipeline_set), RTNORM);
    ctx.flags |= OV4_CTX_PIPELINE_SET;
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[3 + a] = -1e12;
    const int before = doc->group_a.counters[OV3_COUNT_TRIANGLES];
    EXPECT_EQ(ac_facet_selection(&ctx, ac_mesh_to_render), 1);
    acedSSFree(ctx.pipeline_set);
    EXPECT_EQ(doc->group_a.counters[OV3_COUNT_TRIANGLES] - before, 12);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(doc->box[a], c.lo[a], 1e-3 * std::max(1.0, std::fabs(c.lo[a]))) << a;
      EXPECT_NEAR(doc->box[3 + a], c.hi[a], 1e-3 * std::max(1.0, std::fabs(c.hi[a]))) << a;
    }
  }
}

TEST_F(FaceReading, FansSkipRepeatedIndicesAndBadShellsAreDroppedInStep) {
  prepare(1);
  ads_name e;
  face_entity(e);
  const std::vector<double> quad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  FaceFileBuilder b;
  // A layer name longer than 255 units: its whole 16-bit length keeps the reader in step.
  b.layers = {u"0", std::u16string(300, u'w')};
  b.shell(e, quad, {{0, 1, 1, 2, 3}, {0, 1, 1}, {0, 1, 2, 3}});
  b.shell(e, quad, {{0, 1, 2}, {0, 1}});     // a face of two indices
  b.shell(e, quad, {{0, 1, 2}, {0, 1, 4}});  // an index outside the shell
  b.shell(e, {0, 0, 5, 1, 0, 5, 1, 1, 5}, {{2, 1, 0}});
  ASSERT_EQ(read(b.file()), 1);
  ASSERT_EQ(seen.meshes.size(), 2u);
  using T = std::vector<std::vector<int32_t>>;
  EXPECT_EQ(seen.meshes[0], (T{{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}}));
  EXPECT_EQ(seen.meshes[1], (T{{2, 1, 0}}));
  EXPECT_EQ(seen.vertices[1][2], 5);
}

TEST_F(FaceReading, DamagedFilesStopWithoutReadingOrAllocatingPastTheEnd) {
  prepare(1);
  ads_name e;
  face_entity(e);
  FaceFileBuilder good;
  good.shell(e, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {{0, 1, 2}});
  const std::string file = good.file();
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string huge_vertices = file, huge_records = file, top_end = file, short_body = file.substr(0, file.size() - 4);
  const int32_t big = 0x7fffffff;
  std::memcpy(&huge_vertices[64 + 20], &big, 4);
  std::memcpy(&huge_records[8], &big, 4);
  int32_t two = 2;
  std::memcpy(&top_end[8], &two, 4);
  ac_face_object_record o{};
  o.tag = 'O';
  top_end.append(reinterpret_cast<const char*>(&o), sizeof o);
  for (const Case& c : {Case{"vertex count beyond the file", huge_vertices}, Case{"record count beyond the file", huge_records},
                        Case{"insert end at the top", top_end}, Case{"short shell", short_body},
                        Case{"short header", file.substr(0, 40)}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.bytes), 0);
  }
  // The one whole shell of the last two cases was meshed before the stop; none of the others.
  EXPECT_EQ(seen.meshes.size(), 1u);
}

TEST_F(FaceReading, InsertContentIsPlacedOnceAndInheritsTheInsertsFlags) {
  prepare(1);
  ads_name e;
  face_entity(e);
  const double o[3] = {0, 0, 0};
  resbuf* l = acutBuildList(RTDXF0, u"BLOCK", 2, u"B", 70, 0, 10, o, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  l = acutBuildList(RTDXF0, u"ENDBLK", 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  const double at[3] = {100, 0, 0};
  l = acutBuildList(RTDXF0, u"INSERT", 2, u"B", 8, u"0", 10, at, 0);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
  ads_name ins;
  ASSERT_EQ(acdbEntLast(ins), RTNORM);
  ac_object_properties props{};
  resbuf* data = acdbEntGetX(ins, RegappRb());
  get_object_properties(&props, ins, data, nullptr);
  acutRelRb(data);
  props.flags = OV4_OBJ_SOLID;
  ASSERT_EQ(host_set_object_properties(&props, ins), 1);

  // Model at scale 1 with origin 0: the shell inside is already in world coordinates, so the
  // insert's matrix must not move it a second time.
  const double m[4][4] = {{1, 0, 0, 100}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 7, 7, 7}};
  FaceFileBuilder b;
  b.insert(ins, m);
  b.shell(e, {100, 0, 0, 101, 0, 0, 101, 1, 0}, {{0, 1, 2}});
  b.end_insert();
  b.shell(e, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {{0, 1, 2}});
  ASSERT_EQ(read(b.file()), 1);
  ASSERT_EQ(seen.meshes.size(), 2u);
  EXPECT_EQ(seen.vertices[0][0], 100);
  EXPECT_TRUE(seen.flags[0] & OV4_OBJ_SOLID) << seen.flags[0];
  EXPECT_FALSE(seen.flags[1] & OV4_OBJ_SOLID);
  EXPECT_EQ(ctx.child, nullptr);
}

// The progress window's thread cancels while the reader is between records. The two threads are
// signalled with relaxed atomics only, so that nothing but the reader's own access orders its read
// of the state after the window's write (a plain read is then a race ThreadSanitizer reports).
TEST_F(FaceReading, CancelFromAnotherThreadStopsTheReader) {
  ac_set_toolkit_request(0);
  prepare(1);
  ads_name e;
  face_entity(e);
  FaceFileBuilder b;
  for (int i = 0; i < 100; ++i) b.shell(e, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {{0, 1, 2}});
  static _OV3_DOCUMENT* s_doc;
  static int s_go;
  s_doc = doc;
  s_go = 0;
  std::thread window([] {
    while (!__atomic_load_n(&s_go, __ATOMIC_RELAXED)) std::this_thread::yield();
    __atomic_store_n(&s_doc->progress.state, LONG(-1), __ATOMIC_RELEASE);
  });
  const int r = read(b.file(), [](ac_face_mesh* m, ac_translate_ctx* c) {
    record_mesh(m, c);
    if (g_seen->meshes.size() == 3) {
      __atomic_store_n(&s_go, 1, __ATOMIC_RELAXED);
      while (__atomic_load_n(&s_doc->progress.state, __ATOMIC_RELAXED) != -1) std::this_thread::yield();
    }
    return 1;
  });
  window.join();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(seen.meshes.size(), 3u);
  EXPECT_EQ(doc->progress.bar.fraction, 2.0 / 99);
}

// The core's mesh takes the colour of the material's average surface, the colour index's low byte,
// and the colour mark only when the entity's colour is not its layer's.
TEST_F(FaceReading, RenderMeshTakesMaterialColourAndMarksColoursOffTheLayer) {
  prepare(1);
  _OV3_MATERIAL* m = ov_new_default_material();
  ASSERT_EQ(ov_make_average_surface(m), 1);
  const float colour[3] = {1.0f, 0.5f, 0.0f};
  std::memcpy(m->Surface->DiffuseReflectionColor, colour, sizeof colour);
  m->Surface->DiffuseReflectance = 0.8f;
  ac_material_entry entry{};
  entry.material = m;
  struct Case {
    ac_material_entry* material;
    int colour_index;
    BYTE bytes[4];
    bool marked;
  };
  for (const Case& c : {Case{&entry, 7, {204, 102, 0, 7}, false}, Case{nullptr, 259, {128, 128, 128, 3}, true}}) {
    SCOPED_TRACE(c.colour_index);
    ac_face_mesh* mesh = ac_mesh_new(3);
    const double p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) ac_mesh_set_vertex(mesh->vertices, i, p[i], mesh->min, mesh->max);
    const int32_t tri[3] = {0, 1, 2};
    ac_mesh_add_face(ac_mesh_add_group(&mesh->groups), -3, tri);
    ac_copy_wstring(u"0", mesh->properties.layer_name, 256);  // layer "0" is colour 7
    mesh->properties.break_angle = -1;
    ctx.material = c.material;
    ctx.properties.colour_index = c.colour_index;
    ASSERT_EQ(ac_mesh_to_render(mesh, &ctx), 1);
    ac_mesh_free(mesh);
    _OV3_PRIM* prim = doc->group_a.prims;
    ASSERT_NE(prim, nullptr);
    BYTE got[4] = {};
    prim->vft->get_attr_bytes(prim, got);
    EXPECT_EQ(std::vector<BYTE>(got, got + 4), std::vector<BYTE>(c.bytes, c.bytes + 4));
    EXPECT_EQ((prim->vft->get_flags(prim) & 0x100000) != 0, c.marked);
  }
  free_material(m);
}

// Progress goes through the translate callback in toolkit mode; a file of one record reports 0.
TEST_F(FaceReading, ToolkitProgressAndItsStop) {
  prepare(1);
  ads_name e;
  face_entity(e);
  FaceFileBuilder b;
  b.shell(e, {0, 0, 0, 1, 0, 0, 1, 1, 0}, {{0, 1, 2}});
  static std::vector<std::pair<int, float>> s_calls;
  static int s_answer;
  s_calls.clear();
  s_answer = 1;
  ac_set_translate_cb([](intptr_t, int code, float f) {
    s_calls.emplace_back(code, f);
    return s_answer;
  });
  EXPECT_EQ(read(b.file()), 1);
  ASSERT_EQ(s_calls.size(), 1u);
  EXPECT_EQ(s_calls[0], (std::pair<int, float>(201, 0.0f)));
  s_answer = 0;
  ac_set_lights_pass(1);
  EXPECT_EQ(read(b.file()), 0);
  ac_set_lights_pass(0);
  EXPECT_EQ(s_calls.back().first, 101);
  EXPECT_EQ(seen.meshes.size(), 1u);
}

}  // namespace
