// The radiosity solution file: a solved room saved, loaded into an empty document and saved again;
// its header and records; plain and named materials; damaged files; saves that fail or stop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/core_state.h"
#include "dialog_test_support.h"
#include "mesh_support.h"
#include "ov3/material_library.h"
#include "ov3/radiosity_file.h"
#include "ov_test_files.h"
#include "win32/text.h"

namespace {

using ov_test::host;
using ov_test::win;
std::vector<unsigned char> bytes_of(const char* name) { return ov_test::load(host(name)); }
void write_bytes(const char* name, const std::vector<unsigned char>& b) { ov_test::save(host(name), b); }
// Reads past the end give 0, which the offset-following code below takes as the end of a chain.
// The bytes are copied because an offset need not be aligned.
int32_t word(const std::vector<unsigned char>& b, size_t at) {
  int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, &b[at], 4);
  return v;
}
// Unlike word(), this has no bounds check: the four bytes at the offset must lie inside the
// vector.
void set_word(std::vector<unsigned char>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// Progress calls, by stage.
std::vector<int> g_stages;
int g_stop_at = -1;  // the stage whose call answers 0
// Two saves run at once in one of the tests and both report to the same callback, so the vector
// must not grow from two threads together.
std::mutex g_stages_lock;
int record_progress(_OV3_DOCUMENT*, int stage, float, int, int) {
  std::lock_guard<std::mutex> hold(g_stages_lock);
  g_stages.push_back(stage);
  return stage == g_stop_at ? 0 : 1;
}

// Installs the recorder for one scope. The callback and its variables are global: clearing them on
// entry keeps a stop stage from leaking in from an earlier test, and the destructor removes the
// callback even when an ASSERT leaves the test early.
struct CallbackProgress {
  CallbackProgress() {
    g_stages.clear();
    g_stop_at = -1;
    radfile_set_progress(record_progress);
  }
  ~CallbackProgress() { radfile_set_progress(nullptr); }
};

// The solved scene: the closed room (two-sided, a plain material) with a point and a goniometric
// light, and a solid box of a named material standing in it.
struct SolvedScene {
  OvReferenceRoom room{0.5};
  _OV3_MATERIAL* brick = ov_new_default_material();
  _OV3_MATERIAL_REF named{};
  _OV3_GONIOMETRY* table = ov_new_goniometry();

  SolvedScene() {
    named.name = ov_dupestring(u"Brick red");
    named.library = ov_dupestring(u"C:\\libs\\masonry.mlib");
    named.material = brick;
    room.light(3.0, 3.0, 8.0, 40.0);
    _OV3_LIGHT* g = room.light(7.0, 6.0, 8.5, 25.0);
    g->Distribution = OV3_DISTRIBUTION_GONIOMETRIC;
    table->vertical_count = 3;
    table->horizontal_count = 2;
    // The three figures agree with each other: 900 lumens over 25 candela gives 36.
    table->lumens = 900.0f;
    table->max_candela = 25.0f;
    table->lumens_per_max_cd = 36.0f;
    table->vertical_angles = static_cast<float*>(ov_calloc(3, 4));
    table->horizontal_angles = static_cast<float*>(ov_calloc(2, 4));
    table->rows = static_cast<float**>(ov_calloc(2, sizeof(float*)));
    for (int j = 0; j < 2; ++j) {
      table->horizontal_angles[j] = 3.14159f * j;
      table->rows[j] = static_cast<float*>(ov_calloc(3, 4));
      // Each value differs from its neighbours, so swapped rows or columns would show. Row 1,
      // angle 1 is 1 - 0.25 - 0.1 = 0.65, the value looked for after loading.
      for (int i = 0; i < 3; ++i) table->rows[j][i] = 1.0f - 0.25f * i - 0.1f * j;
    }
    for (int i = 0; i < 3; ++i) table->vertical_angles[i] = 0.7f * i;
    g->Goniometry = table;
    // A solid box of 2 x 2 x 1 on the floor.
    auto box = std::make_unique<OvTestMeshRecords>();
    // Corners 0 to 3 are the base and 4 to 7 lie above them in the same order. Every polygon winds
    // counterclockwise seen from outside: 0, 3, 2, 1 gives a normal pointing down, out of the
    // bottom.
    box->vertices = {4, 4, 0, 6, 4, 0, 6, 6, 0, 4, 6, 0, 4, 4, 1, 6, 4, 1, 6, 6, 1, 4, 6, 1};
    box->polygons = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    ok = room.ok && ov_create_mesh(room.doc, box->prepare(room.doc, OV3_RMESH_SOLID, 0.9, &named)) == 1;
    // The box's surface is added by hand: top and bottom give 2 x 4 and the four sides 4 x 2,
    // together 16.
    room.doc->total_area += 16.0;
    ok = ok && room.run(6, 1, 2);
  }
  ~SolvedScene() {
    // The room is a member and is destroyed after this body has run, so its lights must let go of
    // the table before the table is freed.
    for (auto& l : room.lights) l->Goniometry = nullptr;
    ov_free_goniometry(table);
    ov_free(named.name);
    ov_free(named.library);
    free_material(brick);
  }
  // Set at the end of the constructor: the room, the box and the solver run must all have
  // succeeded. Tests assert it before using the scene.
  bool ok = false;
};

// The indirect directions are not kept by the file: cleared here so that a reloaded solution
// writes the same bytes.
void clear_indirect_directions(_OV3_DOCUMENT* doc) {
  for (_OV3_RMESH* first : {doc->group_a.rmeshes, doc->group_b.rmeshes})
    for (_OV3_RMESH* m = first; m; m = m->next) {
      // A solid mesh is lit on one side only, other meshes on both, so the second side is touched
      // only where the mesh uses it.
      const int sides = (m->mesh_flags & OV3_RMESH_SOLID) ? 1 : 2;
      for (_OV3_RMESH_VERTEX* v = m->vertices; v; v = v->next)
        for (int s = 0; s < sides; ++s) std::memset(v->sides[s].indirect_direction, 0, 3);
    }
}

// An empty document that is closed when the scope ends, also when an ASSERT leaves the test early
// or a load has failed halfway.
struct Loaded {
  _OV3_DOCUMENT* doc = ov_open_document();
  ~Loaded() { ov_close_document(doc); }
};

TEST(SolutionFile, ASolvedSceneSavedLoadedAndSavedAgainGivesTheSameFile) {
  CallbackProgress progress;
  SolvedScene scene;
  ASSERT_TRUE(scene.ok);
  // Must come before the first save. Otherwise the first file would be written from a document
  // with directions and the second from one that lost them in loading, and the bytes could differ.
  clear_indirect_directions(scene.room.doc);
  ASSERT_EQ(1, radfile_save(win("first.rad").c_str(), scene.room.doc));
  EXPECT_EQ(300, g_stages.front());
  EXPECT_EQ(302, g_stages.back());

  const std::vector<unsigned char> first = bytes_of("first.rad");
  ASSERT_GT(first.size(), 1464u);
  // Seven letters and the closing zero make eight 16-bit units, which is why 16 bytes are
  // compared.
  const char16_t magic[8] = u"OV3_RAD";
  EXPECT_EQ(0, std::memcmp(first.data(), magic, 16));
  // Offsets count from the start of the file, so a real record can never lie before the end of the
  // 1464-byte header.
  EXPECT_GE(word(first, 20), 1464);
  EXPECT_GE(word(first, 28), 1464);  // the first group holds the meshes
  // An empty list is written as -1, as it is at offset 20 in a file without lights.
  EXPECT_EQ(-1, word(first, 32));

  Loaded loaded;
  // Forgets the stages of the save, so that front and back below speak of the load alone.
  g_stages.clear();
  ASSERT_EQ(1, radfile_load(win("first.rad").c_str(), loaded.doc));
  EXPECT_EQ(200, g_stages.front());
  EXPECT_EQ(202, g_stages.back());
  EXPECT_EQ(2, loaded.doc->light_count);
  ASSERT_NE(nullptr, loaded.doc->lights);
  ASSERT_NE(nullptr, loaded.doc->lights->Next);
  ASSERT_NE(nullptr, loaded.doc->lights->Next->Goniometry);
  EXPECT_EQ(3, loaded.doc->lights->Next->Goniometry->vertical_count);
  EXPECT_FLOAT_EQ(0.65f, loaded.doc->lights->Next->Goniometry->rows[1][1]);
  EXPECT_EQ(scene.room.doc->radiosity_step, loaded.doc->radiosity_step);
  EXPECT_DOUBLE_EQ(scene.room.doc->rad_residual, loaded.doc->rad_residual);
  EXPECT_EQ(0x20, loaded.doc->flags & 0x20);  // the voxel grid is built

  // The loaded vertices hold the solved light.
  auto total_light = [](_OV3_DOCUMENT* doc) {
    // Sums the green channel of the first side over every vertex of the first group and counts the
    // vertices, so a lost vertex and a changed colour are told apart.
    double sum = 0.0;
    int count = 0;
    for (_OV3_RMESH* m = doc->group_a.rmeshes; m; m = m->next)
      for (_OV3_RMESH_VERTEX* v = m->vertices; v; v = v->next, ++count) {
        float d[3], i[3];
        ov_unpack_color(v->sides[0].direct, d);
        ov_unpack_color(v->sides[0].indirect, i);
        sum += d[1] + i[1];
      }
    return std::make_pair(sum, count);
  };
  const auto solved = total_light(scene.room.doc), back = total_light(loaded.doc);
  EXPECT_EQ(solved.second, back.second);
  EXPECT_DOUBLE_EQ(solved.first, back.first);

  ASSERT_EQ(1, radfile_save(win("second.rad").c_str(), loaded.doc));
  const std::vector<unsigned char> second = bytes_of("second.rad");
  ASSERT_EQ(first.size(), second.size());
  // The size of the file stands for no difference. The loop stops at the first unequal byte, so a
  // failure names a place in the file.
  size_t first_difference = first.size();
  for (size_t i = 0; i < first.size() && first_difference == first.size(); ++i)
    if (first[i] != second[i]) first_difference = i;
  EXPECT_EQ(first.size(), first_difference) << "the files differ from byte " << first_difference;
}

// Two triangles of one mesh share an edge; a second mesh of one triangle uses a corner at the
// same place. Without subdivision every record can be counted.
struct SmallScene {
  _OV3_DOCUMENT* doc = ov_open_document();
  _OV3_MATERIAL* plain = ov_new_default_material();
  _OV3_MATERIAL_REF ref{};
  SmallScene() {
    doc->render_method = 1;
    // Far larger than the meshes, which are 2 units across at most, so nothing is subdivided.
    doc->mesh_params[1] = doc->mesh_params[2] = 1000.0;
    // The box starts inside out, with its minimum above its maximum, so any point it is widened by
    // replaces both ends.
    for (int a = 0; a < 3; ++a) doc->box[a] = 1e12, doc->box[a + 3] = -1e15;
    ref.material = plain;
    plain->Color[0] = 0.5f, plain->Color[1] = 0.25f, plain->Color[2] = 1.0f;
    // Four corners in one polygon, which becomes two triangles joined by a diagonal. The triangle
    // added next has its own vertex at (2, 2, 0), where the quad has one too.
    ov_test_add_mesh(doc, {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}, {{0, 1, 2, 3}}, &ref);
    ov_test_add_mesh(doc, {2, 2, 0, 3, 2, 0, 3, 3, 0}, {{0, 1, 2}}, &ref);
  }
  ~SmallScene() {
    // The document goes first: its meshes were made with this material.
    ov_close_document(doc);
    free_material(plain);
  }
};

// One call per vertex, so it suits the short lists of the small scene. A null list counts 0.
int count(const _OV3_RMESH_VERTEX* v) { return v ? 1 + count(v->next) : 0; }

TEST(SolutionFile, SharedEdgesAndVerticesAreWrittenOncePerMeshAndPlainColoursComeBack) {
  CallbackProgress progress;
  SmallScene scene;
  ASSERT_EQ(1, radfile_save(win("small.rad").c_str(), scene.doc));
  const std::vector<unsigned char> b = bytes_of("small.rad");
  EXPECT_EQ(-1, word(b, 20));  // no lights

  Loaded loaded;
  ASSERT_EQ(1, radfile_load(win("small.rad").c_str(), loaded.doc));
  EXPECT_EQ(0, loaded.doc->light_count);
  EXPECT_EQ(nullptr, loaded.doc->lights);
  // The mesh added last heads the list, so the triangle comes before the quad.
  _OV3_RMESH* triangle = loaded.doc->group_a.rmeshes;
  ASSERT_NE(nullptr, triangle);
  _OV3_RMESH* quad = triangle->next;
  ASSERT_NE(nullptr, quad);
  EXPECT_EQ(nullptr, quad->next);
  // The two meshes keep 3 and 4 vertices. The corner they have in common in space is not merged
  // across meshes, while inside the quad the two triangles use 4 vertices, not 6.
  EXPECT_EQ(3, count(triangle->vertices));
  EXPECT_EQ(4, count(quad->vertices));
  _OV3_RMESH_ELEMENT* t0 = quad->elements->element;
  _OV3_RMESH_ELEMENT* t1 = quad->elements->next->element;
  // Edges are compared by address over all nine pairs. Exactly one match means that both triangles
  // point at the same diagonal; an edge written once per triangle would give 0.
  int shared = 0;
  for (auto* a : t0->edges)
    for (auto* e : t1->edges) shared += a == e;
  EXPECT_EQ(1, shared);
  EXPECT_EQ(3, loaded.doc->group_a.prim_count);
  EXPECT_NEAR(2.0 * 2.0 + 0.5, loaded.doc->total_area, 1e-9);

  // One material record for both meshes, as its "$$$FAKE" text.
  ASSERT_NE(nullptr, quad->material);
  EXPECT_EQ(quad->material, triangle->material);
  const float* c = quad->material->material->Color;
  EXPECT_NEAR(0.5, c[0], 1e-5);
  EXPECT_NEAR(0.25, c[1], 1e-5);
  // A channel of 1.0 does not come back whole: it returns as 0.99 to the power 2.2, about 0.978,
  // while 0.5 and 0.25 return unchanged within the tolerance.
  EXPECT_NEAR(std::pow(0.99, 2.2), c[2], 1e-5);
  EXPECT_NEAR(0.978, c[2], 5e-4);
}

// A named material comes back from its library; one the library does not hold keeps its name
// over a plain default surface.
TEST(SolutionFile, NamedMaterialsAreLookedUpInTheirLibraries) {
  CallbackProgress progress;
  // Libraries are found by name in the support folder.
  std::filesystem::create_directories(host("Support"));
  u16cpy(ov_support_dir, u"C:\\Support\\");
  _OV3_MATERIAL* stored = ov_new_default_material();
  stored->Color[0] = 0.3f, stored->Color[1] = 0.6f, stored->Color[2] = 0.9f;
  HANDLE lib = ov_matfile_open(u"C:\\Support\\Masonry.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, lib);
  ASSERT_NE(0u, ov_matfile_add_record(lib, u"Brick red", stored));
  CloseHandle(lib);
  free_material(stored);

  SmallScene scene;
  _OV3_MATERIAL_REF brick{}, missing{};
  // The references get default materials, not the stored colours, so a red of 0.3 after loading
  // can only have come from the library.
  _OV3_MATERIAL* plain[2] = {ov_new_default_material(), ov_new_default_material()};
  brick.name = ov_dupestring(u"Brick red");
  missing.name = ov_dupestring(u"Granite");
  brick.library = ov_dupestring(u"Masonry");
  missing.library = ov_dupestring(u"Masonry");
  brick.material = plain[0];
  missing.material = plain[1];
  ov_test_add_mesh(scene.doc, {5, 5, 0, 6, 5, 0, 6, 6, 0}, {{0, 1, 2}}, &brick);
  ov_test_add_mesh(scene.doc, {7, 5, 0, 8, 5, 0, 8, 6, 0}, {{0, 1, 2}}, &missing);
  ASSERT_EQ(1, radfile_save(win("named.rad").c_str(), scene.doc));

  Loaded loaded;
  ASSERT_EQ(1, radfile_load(win("named.rad").c_str(), loaded.doc));
  const _OV3_MATERIAL_REF* found[2] = {nullptr, nullptr};
  for (const _OV3_MATERIAL_REF* r = loaded.doc->materials; r; r = r->next) {
    // A reference may have no name, and a string must not be built from a null pointer.
    if (r->name && std::u16string(r->name) == u"Brick red") found[0] = r;
    if (r->name && std::u16string(r->name) == u"Granite") found[1] = r;
  }
  ASSERT_NE(nullptr, found[0]);
  ASSERT_NE(nullptr, found[1]);
  ASSERT_NE(nullptr, found[0]->material);
  EXPECT_NEAR(0.3, found[0]->material->Color[0], 1e-6);
  EXPECT_NEAR(0.9, found[0]->material->Color[2], 1e-6);
  EXPECT_NE(nullptr, found[0]->material->Surface);
  ASSERT_NE(nullptr, found[1]->material);
  EXPECT_NE(nullptr, found[1]->material->Surface);
  // The missing record must not pick up the colours of the one the library does hold.
  EXPECT_NE(0.3f, found[1]->material->Color[0]);
  for (_OV3_MATERIAL_REF* r : {&brick, &missing}) {
    ov_free(r->name);
    ov_free(r->library);
  }
  for (_OV3_MATERIAL* m : plain) free_material(m);
  // The support folder is a global, so it is emptied again for the tests that follow.
  ov_support_dir[0] = 0;
}

// A library name in a file is a name the library search looks for in its folders: one that spells a
// path elsewhere (up and out, rooted, on another drive) loads nothing from the library it points at.
TEST(SolutionFile, LibraryNamesFromAFileReachOnlyTheSearchFolders) {
  CallbackProgress progress;
  std::filesystem::create_directories(host("Support"));
  std::filesystem::create_directories(host("Outside"));
  // This sandbox folder plays the part of drive D.
  std::filesystem::create_directories(std::string(ov_test_sandbox()) + "/drives/D");
  _OV3_MATERIAL* stored = ov_new_default_material();
  stored->Color[0] = 0.3f;
  // The same record is stored at both places, so the paths spelled in the cases lead to a library
  // that exists. When nothing loads, it is because the name was refused and not because the file
  // was absent.
  for (const WCHAR* path : {u"C:\\Outside\\Evil.mlib", u"D:\\Evil.mlib"}) {
    HANDLE lib = ov_matfile_open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, lib);
    ASSERT_NE(0u, ov_matfile_add_record(lib, u"Brick red", stored));
    CloseHandle(lib);
  }
  free_material(stored);

  const struct {
    const WCHAR* support;
    const WCHAR* name;
    bool loads;
  } cases[] = {
      {u"C:\\Outside\\", u"Evil", true},  // the library itself is sound where it is searched for
      {u"C:\\Support\\", u"..\\Outside\\Evil", false},
      {u"C:\\Support\\", u"../Outside/Evil", false},
      {u"C:\\Support\\", u"C:\\Outside\\Evil", false},
      {u"C:\\Support\\", u"\\Outside\\Evil", false},
      {u"C:\\Support\\", u"D:Evil", false},
      {u"C:\\Support\\", u"D:\\Evil", false},
  };
  for (const auto& c : cases) {
    const WCHAR* name = c.name;
    SCOPED_TRACE(utf16_to_utf8(name));
    u16cpy(ov_support_dir, c.support);
    SmallScene scene;
    _OV3_MATERIAL_REF brick{};
    brick.name = ov_dupestring(u"Brick red");
    brick.library = ov_dupestring(name);
    // This material's red is 0.5, so the 0.3 tested for below marks the library's record.
    brick.material = scene.plain;
    ov_test_add_mesh(scene.doc, {5, 5, 0, 6, 5, 0, 6, 6, 0}, {{0, 1, 2}}, &brick);
    ASSERT_EQ(1, radfile_save(win("hostile.rad").c_str(), scene.doc));
    ov_free(brick.name);
    ov_free(brick.library);

    Loaded loaded;
    // A library that is not reached does not fail the load: every case must answer 1 and still
    // give the reference a material.
    ASSERT_EQ(1, radfile_load(win("hostile.rad").c_str(), loaded.doc));
    const _OV3_MATERIAL_REF* found = nullptr;
    for (const _OV3_MATERIAL_REF* r = loaded.doc->materials; r; r = r->next)
      if (r->name && std::u16string(r->name) == u"Brick red") found = r;
    ASSERT_NE(nullptr, found);
    ASSERT_NE(nullptr, found->material);
    // The test goes both ways: the one good case must load the stored red, and all the others must
    // not.
    EXPECT_EQ(c.loads, found->material->Color[0] == 0.3f);
    EXPECT_EQ(std::u16string(name), std::u16string(found->library));  // kept, to be written back
  }
  ov_support_dir[0] = 0;
}

TEST(SolutionFile, ASaveThatFailsOrIsStoppedLeavesTheEarlierFile) {
  CallbackProgress progress;
  SmallScene scene;
  ASSERT_EQ(1, radfile_save(win("kept.rad").c_str(), scene.doc));
  const std::vector<unsigned char> before = bytes_of("kept.rad");
  // The scene now differs from the saved file, so a save that got through would change the bytes
  // compared below.
  ov_test_add_mesh(scene.doc, {5, 5, 0, 6, 5, 0, 6, 6, 0}, {{0, 1, 2}}, &scene.ref);

  g_stop_at = 301;  // the first mesh
  EXPECT_EQ(0, radfile_save(win("kept.rad").c_str(), scene.doc));
  EXPECT_EQ(before, bytes_of("kept.rad"));
  g_stop_at = 300;  // refused at the start
  EXPECT_EQ(0, radfile_save(win("kept.rad").c_str(), scene.doc));
  EXPECT_EQ(before, bytes_of("kept.rad"));
  // With the stop lifted, the missing folder is the only reason left for the next save to fail.
  g_stop_at = -1;
  EXPECT_EQ(0, radfile_save(win("no such folder\\kept.rad").c_str(), scene.doc));
  // Nothing is left beside the file.
  EXPECT_FALSE(std::ifstream(host("kept.rad.tmp~")).good());
}

TEST(SolutionFile, DamagedFilesLoadAsNothing) {
  CallbackProgress progress;
  SolvedScene scene;
  ASSERT_TRUE(scene.ok);
  ASSERT_EQ(1, radfile_save(win("good.rad").c_str(), scene.room.doc));
  const std::vector<unsigned char> good = bytes_of("good.rad");
  const int size = static_cast<int>(good.size());
  // The offsets are taken from the good file itself by following its records: the header word at
  // 20 leads to the first light, a light's first word to the next light, and the word at 360 in
  // that light to its goniometry.
  const int light = word(good, 20);
  const int gonio_light = word(good, light);
  const int gonio = word(good, gonio_light + 360);
  const int mesh = word(good, 28);
  const int node = word(good, mesh + 32);
  // A top element that was subdivided: its child and a split edge.
  int parent = 0, split_edge = 0;
  // Walks the element list: a node's first word is the next node and the word after it names the
  // element. An element whose word at 16 is not 0 has a child. Offset 0 lies in the header, so it
  // can serve as "none".
  for (int n = node; n && !parent; n = word(good, n))
    if (word(good, word(good, n + 4) + 16)) parent = word(good, n + 4);
  ASSERT_NE(0, parent);
  // The three edges are named at 4, 8 and 12 in the element. An edge whose word at 12 is not 0 has
  // been split into halves.
  for (int k = 0; k < 3 && !split_edge; ++k)
    if (word(good, word(good, parent + 4 + 4 * k) + 12)) split_edge = word(good, parent + 4 + 4 * k);
  ASSERT_NE(0, split_edge);
  ASSERT_NE(0, gonio);

  struct Case {
    const char* what;
    int at;       // -1 truncates to `value` bytes
    int32_t value;
  };
  // Each row spoils one word or cuts the file. Writing a record's own offset into its first word
  // makes a chain that never ends, so the loader must notice it to return at all. The last two
  // rows overwrite the high half of a double, where an exponent of all ones makes it not a number
  // or infinite.
  const Case cases[] = {
      {"cut inside the header", -1, 700},
      {"cut after the header", -1, 1464},
      {"cut inside a light block", -1, light + 200},
      {"cut inside the last record", -1, size - 3},
      {"first light inside the header", 20, 400},
      {"first light past the end", 20, size + 64},
      {"light chained to itself", light, light},
      {"light child back to its parent", gonio_light + 4, gonio_light},
      {"light chained backward", gonio_light, light},
      {"goniometry with more angles than the file holds", gonio + 12, 0x40000000},
      {"goniometry rows past the end", gonio + 16, 100000},
      {"sun block past the end", 24, size - 20},
      {"mesh chained to itself", mesh, mesh},
      {"mesh inside the header", 28, 8},
      {"mesh without elements", mesh + 32, 0},
      {"node chained to itself", node, node},
      {"node naming a record past the end", node + 4, size + 8},
      {"child element back to its parent", parent + 16, parent},
      {"child element into the header", parent + 20, 1000},
      {"element edge into the header", parent + 4, 4},
      {"edge half back to its edge", split_edge + 12, split_edge},
      {"edge half past the end", split_edge + 16, size},
      {"material text longer than the file", mesh + 44, size - 8},
      {"model box not a number", 316, 0x7FF80000},
      {"light position infinite", light + 28, 0x7FF00000},
  };
  for (const Case& c : cases) {
    // Every case starts from the good bytes, so the damage never adds up.
    std::vector<unsigned char> bad = good;
    if (c.at < 0) bad.resize(static_cast<size_t>(c.value));
    else set_word(bad, static_cast<size_t>(c.at), c.value);
    write_bytes("bad.rad", bad);
    Loaded loaded;
    EXPECT_EQ(0, radfile_load(win("bad.rad").c_str(), loaded.doc)) << c.what;
    // What was read stays for the host to remove; the document must still close cleanly.
  }
  // The untouched bytes under the same name must load, which shows that the refusals above came
  // from the damage.
  write_bytes("bad.rad", good);
  Loaded loaded;
  EXPECT_EQ(1, radfile_load(win("bad.rad").c_str(), loaded.doc));
}

TEST(SolutionFile, WithoutACallbackTheProgressWindowShowsAndCloses) {
  // No CallbackProgress is set up in this test, so the progress goes to the window.
  use_core_resources();
  SmallScene scene;
  ASSERT_EQ(1, radfile_save(win("window.rad").c_str(), scene.doc));
  EXPECT_EQ(std::u16string(scene.doc->progress.caption), u"Saving Radiosity Solution");
  EXPECT_NE(nullptr, scene.doc->progress.dialog);
  EXPECT_EQ(OV3_PROGRESS_DONE, __atomic_load_n(&scene.doc->progress.state, __ATOMIC_ACQUIRE));
  Loaded loaded;
  ASSERT_EQ(1, radfile_load(win("window.rad").c_str(), loaded.doc));
  EXPECT_EQ(OV3_PROGRESS_DONE, __atomic_load_n(&loaded.doc->progress.state, __ATOMIC_ACQUIRE));
  EXPECT_EQ(3, loaded.doc->group_a.prim_count);
}

TEST(SolutionFile, AResetSolutionKeepsItsAccount) {
  CallbackProgress progress;
  SolvedScene scene;
  ASSERT_TRUE(scene.ok);
  ASSERT_EQ(1, radfile_save(win("reset.rad").c_str(), scene.room.doc));
  Loaded loaded;
  ASSERT_EQ(1, radfile_load(win("reset.rad").c_str(), loaded.doc));
  // Only the loaded document is reset. The scene keeps its solved figures, and the loop below
  // compares against them.
  EXPECT_EQ(1, ov_reset_radiosity_solution(loaded.doc, &loaded.doc->views[0]));
  // The initial power is the lights' again; the unshot light is the lights' rest and the patches'.
  for (int c = 0; c < 3; ++c) {
    // The tolerances scale with the expected power, as its size depends on the lights: one part in
    // 10000 here and one in 1000 for the unshot light.
    EXPECT_NEAR(scene.room.doc->rad_initial_power[c], loaded.doc->rad_initial_power[c],
                1e-4 * scene.room.doc->rad_initial_power[c]);
    EXPECT_NEAR(scene.room.doc->rad_unshot_power[c], loaded.doc->rad_unshot_power[c],
                1e-3 * scene.room.doc->rad_unshot_power[c]);
  }
  // The residual is unshot over initial power, both weighed as luminance. The weights sum to 1, so
  // for grey light it is the plain ratio: 2 left of 10 gives 0.2.
  const auto lum = [](const float* c) { return 0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]; };
  EXPECT_NEAR(lum(loaded.doc->rad_unshot_power) / lum(loaded.doc->rad_initial_power), loaded.doc->rad_residual, 1e-9);
}

TEST(SolutionFile, SavesOnTwoThreadsTakeTurnsWithTheTables) {
  CallbackProgress progress;
  SolvedScene scene;
  ASSERT_TRUE(scene.ok);
  SmallScene small;
  // Saves made with no other running give the bytes that the paired saves must match.
  ASSERT_EQ(1, radfile_save(win("alone_room.rad").c_str(), scene.room.doc));
  ASSERT_EQ(1, radfile_save(win("alone_small.rad").c_str(), small.doc));
  // How the threads interleave differs from run to run, so the pair is repeated to give a clash
  // more chances to show.
  for (int round = 0; round < 3; ++round) {
    // Each thread writes its own slot, and the slots are read only after both joins, so they need
    // no lock.
    int results[2] = {};
    std::thread a([&] { results[0] = radfile_save(win("both_room.rad").c_str(), scene.room.doc); });
    std::thread b([&] { results[1] = radfile_save(win("both_small.rad").c_str(), small.doc); });
    a.join();
    b.join();
    EXPECT_EQ(1, results[0]);
    EXPECT_EQ(1, results[1]);
    EXPECT_EQ(bytes_of("alone_room.rad"), bytes_of("both_room.rad"));
    EXPECT_EQ(bytes_of("alone_small.rad"), bytes_of("both_small.rad"));
  }
}

TEST(SolutionFile, ThePointerTablesMapBothWaysAndTheFirstEntryWins) {
  ASSERT_EQ(1, ov_radfile_create_p2off_tables());
  _OV3_P2OFF_TABLE* edges = ov_radfile_p2off_table(OV3_P2OFF_EDGES);
  _OV3_P2OFF_TABLE* lights = ov_radfile_p2off_table(OV3_P2OFF_LIGHTS);
  int a = 0, b = 0;
  EXPECT_EQ(1, ov_radfile_p2off_add_ptr(&a, 2000, nullptr, edges));
  // The second add for the same pointer answers 1 as well but changes nothing: the lookup below
  // still gives 2000.
  EXPECT_EQ(1, ov_radfile_p2off_add_ptr(&a, 3000, nullptr, edges));
  // The offset is 2000 + 32768 = 34768. It is added before 2000, so a lookup that took the head of
  // the chain without comparing offsets would confuse the two.
  EXPECT_EQ(1, ov_radfile_p2off_add_offset(2000 + 4 * 8192, &b, nullptr, lights));
  EXPECT_EQ(1, ov_radfile_p2off_add_offset(2000, &a, nullptr, lights));
  EXPECT_EQ(2000, ov_radfile_ptr2offset(&a, edges));
  // This pointer was entered only in the lights table, and a pointer the table does not know gives
  // 0.
  EXPECT_EQ(0, ov_radfile_ptr2offset(&b, edges));
  EXPECT_EQ(&a, ov_radfile_offset2ptr(2000, lights));  // same chain as the entry before it
  EXPECT_EQ(&b, ov_radfile_offset2ptr(2000 + 4 * 8192, lights));
  // Emptying the mesh tables keeps the file's.
  ov_clear_mesh_p2off_tables();
  EXPECT_EQ(0, ov_radfile_ptr2offset(&a, edges));
  EXPECT_EQ(&a, ov_radfile_offset2ptr(2000, lights));
  // After the release the table pointers taken above must not be used again, so the table is asked
  // for anew and comes back null.
  EXPECT_EQ(1, ov_radfile_release_p2off_tables());
  EXPECT_EQ(nullptr, ov_radfile_p2off_table(OV3_P2OFF_EDGES));
}

}  // namespace
