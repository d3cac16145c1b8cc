// Plant instances in a drawing: placing them at points and over groundcover areas, their keys and
// tag, group edits, the symbols saving keeps, and the render plant and text record made of them;
// a whole model load of a drawing with plants and content objects, as the core receives them.
#include "core/core_state.h"
#include "db_internal.h"
#include "light_drawing.h"
#include "ov3/plant.h"
#include "ov4acad/face_mesh.h"
#include "ov4acad/model_load.h"
#include "ov4acad/plants.h"
#include "ov4acad/rpc_objects.h"
#include "ov3/mesh.h"
#include "ov3/prim.h"
#include "ov3/vdplane.h"
#include "rpc_content_file.h"

#include <win32/clock.h>
#include <win32/user_script.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace acadtest;

namespace {

// What model loading hands the core, noted while a test listens; every call then goes on to the
// core's own entry.
struct CoreCalls {
  // Name, library and context are copied when the call arrives, so a test can inspect them after
  // the load has returned.
  struct Plant {
    std::u16string name, library;
    _OV3_PLANT_INSTANCE context;
  };
  struct Mesh {
    // Flags and content file come from the entity's properties; the vertices are a flat run of x,
    // y, z triples.
    int32_t flags;
    std::u16string content_file;
    std::vector<double> vertices;
  };
  struct Plane {
    int kind;
    bool content;
    double base[3];
    double width, height;
  };
  std::vector<Plant> plants;
  std::vector<Mesh> meshes;
  std::vector<Plane> planes;
};
// Null means nobody is listening and the wrappers below only pass calls on. A test points this at
// a local object, so it must be null again before that object goes out of scope.
CoreCalls* g_core_calls = nullptr;

template <typename Fn>
Fn core_entry(const char* name) {
  // RTLD_NEXT looks for the name in the libraries after the one asking, which finds the core's own
  // function. An ordinary lookup could return the wrapper below and make it call itself for ever.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// C linkage and the core's exact name let this definition take the place of the core's for callers
// bound at load time. The real entry is looked up once, on the first call, and kept in the static.
extern "C" int ov_create_plant(const WCHAR* name, const WCHAR* library, _OV3_PLANT_INSTANCE* c, _OV3_ENTITY* entity) {
  if (g_core_calls && c) g_core_calls->plants.push_back({name, library, *c});
  static const auto core = core_entry<int (*)(const WCHAR*, const WCHAR*, _OV3_PLANT_INSTANCE*, _OV3_ENTITY*)>("ov_create_plant");
  return core(name, library, c, entity);
}

extern "C" int ov_create_mesh(_OV3_DOCUMENT* document, _OV3_ENTITY* entity) {
  // A mesh without properties is still passed on but not noted, since its flags and content file
  // could not be read.
  if (g_core_calls && entity && entity->mesh && entity->properties) {
    const _OV3_MESH_DESC* m = entity->mesh;
    // The count is in points, so three times as many doubles are copied; 8 points give 24 values.
    g_core_calls->meshes.push_back({entity->properties->flags, entity->properties->content_file,
                                    std::vector<double>(m->vertices, m->vertices + 3 * m->vertex_count)});
  }
  static const auto core = core_entry<int (*)(_OV3_DOCUMENT*, _OV3_ENTITY*)>("ov_create_mesh");
  return core(document, entity);
}

extern "C" int ov_vdplane_create(_OV3_DOCUMENT* document, _OV3_ENTITY* entity, int kind, const double base[3],
                                 double width, double height, const double axes[9], double anchor,
                                 const _OV3_VDPLANE_CONTENT* content) {
  // Of the content only its presence is kept, which is enough to tell a plane with a picture from
  // one without.
  if (g_core_calls) g_core_calls->planes.push_back({kind, content != nullptr, {base[0], base[1], base[2]}, width, height});
  static const auto core =
      core_entry<int (*)(_OV3_DOCUMENT*, _OV3_ENTITY*, int, const double*, double, double, const double*, double,
                         const _OV3_VDPLANE_CONTENT*)>("ov_vdplane_create");
  return core(document, entity, kind, base, width, height, axes, anchor, content);
}

namespace {

// Every test starts with a plant library holding a tree, Oak, and a groundcover, Moss. The helpers
// queue the user's answers, walk the drawing's entities and read a plant back from its insert's
// extended data.
class Plants : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    // A fatal assertion in the base only returns from the base's own SetUp, so this one has to
    // look for it and stop too.
    if (HasFatalFailure()) return;
    // Extended data can only be attached under an application name that the drawing has
    // registered.
    ASSERT_EQ(acdbRegApp(u"OV3_PLANT"), RTNORM);
    CreateDirectoryW(u"C:\\Support", nullptr);
    u16cpy(ov_support_dir, u"C:\\Support\\");
    u16cpy(ov_home_dir, u"C:\\home\\");
    // CREATE_ALWAYS empties a file left by an earlier test, so each library holds just the two
    // records added here.
    HANDLE file = ov_plantfile_open(u"C:\\Support\\Grow.plib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    _OV3_PLANT* tree = pl_standard_tree_template();
    _OV3_PLANT* cover = pl_standard_groundcover_template();
    ov_plantfile_add_record(file, u"Oak", tree);
    ov_plantfile_add_record(file, u"Moss", cover);
    // The templates belong to the caller, and are released once both records have been added.
    ov_free_plant(tree);
    ov_free_plant(cover);
    CloseHandle(file);
  }
  // The insert flag, the queued answers and the two folders outlast a fixture, so they are put
  // back here or they would carry over into the next test.
  void TearDown() override {
    ac_plant_insert_ui(1);
    ovw::script_clear();
    ov_support_dir[0] = ov_home_dir[0] = 0;
    LightDrawing::TearDown();
  }
  // A plant definition request from the Grow library with a diameter of 1 and the world axes.
  // Flags, corner points and entity name stay zero, so a test sets only what it is about.
  static ac_plant_instance record(const char16_t* name, const char16_t* instance = u"") {
    ac_plant_instance p{};
    // The string copy writes no terminating zero; the zeroed record supplies it.
    std::u16string(name).copy(p.plant_name, 511);
    std::u16string(u"Grow").copy(p.library, 259);
    std::u16string(instance).copy(p.instance_name, 255);
    p.diameter = 1.0;
    p.seed = 3;
    p.season = 3;
    p.x_axis[0] = p.y_axis[1] = p.z_axis[2] = 1;
    return p;
  }
  // Answers are used in the order they were queued, so they must all be in place before the call
  // that asks for them.
  static void point(double x, double y) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    a.v[0] = x, a.v[1] = y;
    ovw::script_cad_answer(a);
  }
  static void keyword(const char16_t* k) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Keyword;
    a.text = k;
    ovw::script_cad_answer(a);
  }
  // The model's entities of a type.
  static std::vector<std::vector<int64_t>> entities(const char* type) {
    std::vector<std::vector<int64_t>> out;
    ads_name e, next;
    // A null name starts at the drawing's first entity, and the step copies the name just fetched
    // back into e. The result is in drawing order: the first insert placed comes first and the
    // newest is at the back.
    for (int r = acdbEntNext(nullptr, e); r == RTNORM; r = acdbEntNext(e, next), ads_name_set(next, e)) {
      resbuf* l = acdbEntGet(e);
      // Group 0 holds the entity's type. The helpers below likewise read group 2 for the block
      // name, 8 for the layer and 62 for the colour.
      if (s8(find_rb(l, 0)->resval.rstring) == type) out.push_back({e[0], e[1]});
      acutRelRb(l);
    }
    return out;
  }
  // Reads the plant an insert stands for. The optional answer receives the reader's result: 1 for
  // a plant, -1 for an insert that has been untagged.
  static ac_plant_instance read(const std::vector<int64_t>& e, int* answer = nullptr) {
    ac_plant_instance p{};
    const ads_name n = {e[0], e[1]};
    // Plain acdbEntGet leaves extended data out, and the plant's keys are kept there, so the
    // applications wanted are named in the second argument.
    resbuf* chain = acdbEntGetX(n, RegappRb());
    const int r = ac_get_plant_info(&p, chain);
    if (answer) *answer = r;
    acutRelRb(chain);
    ads_name_set(n, p.ename);
    return p;
  }
  static std::string block_of(const std::vector<int64_t>& e) {
    const ads_name n = {e[0], e[1]};
    resbuf* l = acdbEntGet(n);
    const std::string b = s8(find_rb(l, 2)->resval.rstring);
    acutRelRb(l);
    return b;
  }
  // Layer and colour of every entity of the block, with their count.
  static std::map<std::string, int> block_entities(const std::string& block) {
    std::map<std::string, int> out;
    resbuf* rec = acdbTblSearch(u"BLOCK", utf8_to_utf16(block).c_str(), 1);
    ads_name e, next;
    // Group -2 names the first entity of the definition. It is copied out before the record is
    // released.
    ads_name_set(find_rb(rec, -2)->resval.rlname, e);
    acutRelRb(rec);
    // The first entity is already in e, so the loop enters with a good status and asks for a
    // following one only after the body has run.
    for (int r = RTNORM; r == RTNORM; r = acdbEntNext(e, next), ads_name_set(next, e)) {
      resbuf* l = acdbEntGet(e);
      const resbuf* colour = find_rb(l, 62);
      ++out[s8(find_rb(l, 0)->resval.rstring) + " " + s8(find_rb(l, 8)->resval.rstring) + " " +
            std::to_string(colour ? colour->resval.rint : 256)];
      acutRelRb(l);
    }
    return out;
  }
  static std::string text_record(const ac_plant_instance& p, const _OV3_PLANT_INSTANCE& c) {
    FILE* f = std::tmpfile();
    EXPECT_GT(ac_write_plant_text(f, &p, &c), 0);
    // The position after writing is the record's length, because the temporary file started empty.
    std::string bytes(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
  }
  // A context at the top of a load at scale 1 with the insert's level opened at `at`.
  struct Levels {
    ac_translate_ctx top{}, own{};
  };
  // The levels live on the heap because own.parent points at top inside the same object; a copy or
  // move would leave it pointing at the old place.
  std::unique_ptr<Levels> levels_at(const double at[3]) {
    auto l = std::make_unique<Levels>();
    ac_init_translate_context(&l->top, doc);
    ac_init_translate_matrices(&l->top);
    // The lower level is copied only after the top's matrices are set up, so that it starts from
    // them.
    l->own = l->top;
    l->own.parent = &l->top;
    // The matrix is stored by rows of four, so the offset goes into elements 3, 7 and 11.
    for (int r = 0; r < 3; ++r) l->own.transform[4 * r + 3] += at[r];
    return l;
  }
};

// UTF-16 little-endian bytes of lines, each with its 16-bit zero.
std::string utf16_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    // This widening holds for ASCII only, where the high byte of each 16-bit unit is zero.
    for (char c : l) out += c, out += '\0';
    out += std::string(2, '\0');
  }
  return out;
}

// With the plant UI on, one call places a plant at every point answered. Each must get a name and
// a block of its own, so that a later edit of one cannot change the symbol of another.
TEST_F(Plants, ThreePlacedPlantsAreNumberedEachAnInsertOfItsOwnBlockOfLines) {
  ac_plant_instance p = record(u"Oak", u"Oak");
  for (int i = 0; i < 3; ++i) point(5.0 * i, 1);
  ASSERT_EQ(ac_insert_plant(&p), 1);
  const auto inserts = entities("INSERT");
  ASSERT_EQ(inserts.size(), 3u);
  std::set<std::string> names, blocks;
  for (const auto& e : inserts) {
    int answer = 0;
    const ac_plant_instance q = read(e, &answer);
    EXPECT_EQ(answer, 1);
    names.insert(s8(q.instance_name));
    blocks.insert(block_of(e));
    const auto inside = block_entities(block_of(e));
    EXPECT_EQ(inside.size(), 2u);  // the base point and the lines
    EXPECT_EQ(inside.count("POINT 0 256"), 1u);
    // Lines on layer 0 with colour by block take on the layer and colour of the insert that shows
    // them.
    EXPECT_GT(inside.count("LINE 0 0") ? inside.at("LINE 0 0") : 0, 10);
  }
  // The first plant keeps the requested name; later ones get a three-digit number after it.
  EXPECT_EQ(names, (std::set<std::string>{"Oak", "Oak001", "Oak002"}));
  EXPECT_EQ(blocks.size(), 3u);
  EXPECT_EQ(p.flags & AC_PLANT_GROUNDCOVER, 0);

  // Without the plant-UI flag one plant goes to the record's location, nothing asked.
  ac_plant_insert_ui(0);
  p.points[0][0] = 40;
  ASSERT_EQ(ac_insert_plant(&p), 1);
  const auto after = entities("INSERT");
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(read(after.back()).points[0][0], 40);
  // A definition that is not there places nothing.
  ac_plant_instance none = record(u"Elm");
  EXPECT_EQ(ac_insert_plant(&none), 0);
  EXPECT_EQ(entities("INSERT").size(), 4u);
}

// Two opposite corners make a rectangle, and the keyword given after a first point turns that area
// into a triangle needing two more. One call goes on from area to area until the answers run out.
TEST_F(Plants, GroundcoverAreasAreRectanglesOrTrianglesAndLeaveNoMarker) {
  ac_plant_instance p = record(u"Moss");
  point(0, 0);
  point(4, 3);  // the dragged corner
  point(10, 10);
  keyword(u"Triangle");
  point(14, 10);
  point(10, 13);
  ASSERT_EQ(ac_insert_plant(&p), 1);
  const auto inserts = entities("INSERT");
  ASSERT_EQ(inserts.size(), 2u);
  EXPECT_TRUE(entities("CIRCLE").empty());
  const ac_plant_instance rect = read(inserts[0]), tri = read(inserts[1]);
  // The tile type is the number of corners: 4 here, 3 for the triangle below.
  EXPECT_EQ(rect.tile_type, 4);
  EXPECT_EQ(rect.flags & AC_PLANT_GROUNDCOVER, AC_PLANT_GROUNDCOVER);
  EXPECT_EQ(p6(rect.points[0]) + " " + p6(rect.points[1]) + " " + p6(rect.points[2]) + " " + p6(rect.points[3]),
            "0 0 0 4 0 0 4 3 0 0 3 0");
  EXPECT_EQ(block_entities(block_of(inserts[0])), (std::map<std::string, int>{{"LINE 0 0", 4}}));
  EXPECT_EQ(tri.tile_type, 3);
  EXPECT_EQ(p6(tri.points[0]) + " " + p6(tri.points[1]) + " " + p6(tri.points[2]), "10 10 0 14 10 0 10 13 0");
  EXPECT_EQ(block_entities(block_of(inserts[1])), (std::map<std::string, int>{{"LINE 0 0", 3}}));

  // The rectangle's text record, byte for byte.
  auto l = levels_at(rect.points[0]);
  _OV3_PLANT_INSTANCE c;
  ac_fill_render_context(&c, &rect, &l->own);
  // Flags 3 is 1 for a plant that is switched on plus 2 for groundcover. The size 4 3 is the
  // rectangle's extent between its corners (0, 0) and (4, 3).
  const std::string body = utf16_lines({"Name\tMoss\n", "Library\tGrow\n", "Flags\t3\n", "LOD\t2\n", "Seed\t3\n",
                                        "Diameter\t1\n", "Location\t0 0 0\n", "XAxis\t1 0 0\n", "YAxis\t0 1 0\n",
                                        "GroundcoverNumPoints\t4\n", "GroundcoverSize\t4 3\n", "STOP\n"});
  // The heading and the length are single-byte text and only the body is 16-bit. The length counts
  // bytes: "LOD", a tab, "2" and a newline are 6 characters, so 12 bytes plus 2 for the closing
  // zero make 14.
  EXPECT_EQ(text_record(rect, c), "[PLANT]\n" + std::to_string(body.size()) + "\n" + body);
}

TEST_F(Plants, TextRecordFlagsAndLevelOfDetail) {
  // In the written flags 1 means switched on, 2 groundcover, 4 oriented and 16 own season, so 7 is
  // 1 + 2 + 4 and 17 is 1 + 16. Detail is 1 for low, 3 for high and 2 when neither flag is set.
  const struct {
    int flags;
    const char* flags_line;
    const char* lod_line;
  } cases[] = {
      {AC_PLANT_LOD_LOW | AC_PLANT_GROUNDCOVER | AC_PLANT_ORIENTED, "Flags\t7\n", "LOD\t1\n"},
      {AC_PLANT_OFF | AC_PLANT_LOD_HIGH, "Flags\t0\n", "LOD\t3\n"},
      {AC_PLANT_OWN_SEASON, "Flags\t17\n", "LOD\t2\n"},
  };
  const double at[3] = {0, 0, 0};
  auto l = levels_at(at);
  for (const auto& k : cases) {
    ac_plant_instance p = record(u"Oak");
    p.flags = k.flags;
    p.tile_type = 0;  // neither outline
    _OV3_PLANT_INSTANCE c;
    ac_fill_render_context(&c, &p, &l->own);
    const std::string bytes = text_record(p, c);
    EXPECT_NE(bytes.find(utf16_lines({k.flags_line, k.lod_line})), std::string::npos) << k.flags;
  }
}

// Three kinds of plant meet one group edit: a tree with a generated symbol, a groundcover area and
// a user's block tagged as a plant. All take the new diameter, but only the tree gets a new block.
TEST_F(Plants, UntaggingLeavesNoPlantAndAGroupEditRebuildsOnlyGrownSymbols) {
  ac_plant_insert_ui(0);
  ac_plant_instance oak = record(u"Oak"), moss = record(u"Moss");
  // The corners run round a 2 by 2 square from the origin. With the UI off they are taken from the
  // record and nothing is asked.
  moss.points[1][0] = 2, moss.points[2][0] = 2, moss.points[2][1] = 2, moss.points[3][1] = 2;
  ASSERT_EQ(ac_insert_plant(&oak), 1);
  ASSERT_EQ(ac_insert_plant(&moss), 1);
  // A block of the user's own made a plant.
  define_block(u"MYTREE");
  const double at[3] = {9, 9, 0};
  resbuf* ins = acutBuildList(RTDXF0, u"INSERT", 2, u"MYTREE", 10, at, 0);
  ASSERT_EQ(acdbEntMake(ins), RTNORM);
  acutRelRb(ins);
  ac_plant_instance mine = record(u"Oak");
  mine.flags = AC_PLANT_TAGGED_BLOCK;
  // This returns the newest entity, so it has to come before anything else is added to the
  // drawing.
  acdbEntLast(mine.ename);
  ASSERT_EQ(ac_tag_plant(&mine), 1);
  // A line is no block reference.
  const double b[3] = {1, 0, 0};
  resbuf* ln = acutBuildList(RTDXF0, u"LINE", 10, at, 11, b, 0);
  acdbEntMake(ln);
  acutRelRb(ln);
  ac_plant_instance line = record(u"Oak");
  acdbEntLast(line.ename);
  EXPECT_EQ(ac_tag_plant(&line), -1);

  // The list comes back as a pointer stored in an integer slot. The caller owns it and releases it
  // with ac_free_plant_list.
  intptr_t arg[1] = {0};
  ASSERT_EQ(ac_read_all_plants(arg), 1);
  auto* list = reinterpret_cast<ac_plant_instance*>(arg[0]);
  // Block names are noted by handle before any edit, to tell afterwards which inserts were given
  // another definition.
  std::map<std::string, std::string> before;
  int count = 0;
  for (ac_plant_instance* q = list; q; q = q->next, ++count)
    before[s8(q->handle)] = block_of({q->ename[0], q->ename[1]});
  EXPECT_EQ(count, 3);
  ac_plant_group_edit edit{};
  edit.size_factor = 2;
  ASSERT_EQ(ac_modify_plants(&edit), 1);  // no list: nothing changes, yet there is work
  edit.list = list;
  ASSERT_EQ(ac_modify_plants(&edit), 1);
  for (ac_plant_instance* q = list; q; q = q->next) {
    // The insert is read again from the drawing. The diameter must be 1 x 2 = 2; had the earlier
    // call without a list touched the plants, it would be 4.
    const ac_plant_instance now = read({q->ename[0], q->ename[1]});
    EXPECT_EQ(now.diameter, 2.0) << s8(q->handle);
    const bool grown = !(q->flags & (AC_PLANT_GROUNDCOVER | AC_PLANT_TAGGED_BLOCK));
    EXPECT_EQ(block_of({q->ename[0], q->ename[1]}) != before[s8(q->handle)], grown) << s8(q->handle);
  }
  ac_plant_group_edit nothing{};
  // The empty braces leave the factor at 0, so it is set to 1, which keeps the size and leaves the
  // edit with no work.
  nothing.size_factor = 1;
  nothing.list = list;
  EXPECT_EQ(ac_modify_plants(&nothing), 0);

  // Untagging: key 3199 becomes 0 and the tag goes; the insert is no plant any more.
  ac_plant_instance gone = *list;
  // The flag goes on a copy, so the list itself stays as it was read until it is released.
  gone.flags |= AC_PLANT_UNTAG;
  ASSERT_EQ(ac_tag_plant(&gone), 1);
  int answer = 0;
  read({gone.ename[0], gone.ename[1]}, &answer);
  EXPECT_EQ(answer, -1);
  // The filter "*" asks for the data of every application, so a plant tag still there would show
  // up in the search below.
  resbuf* all = acutBuildList(RTSTR, u"*", 0);
  resbuf* data = acdbEntGetX(gone.ename, all);
  acutRelRb(all);
  // The default of -5 tells a key that is missing from one that is stored as 0.
  int is_plant = -5;
  EXPECT_EQ(ac_xd_get_int(3199, data, &is_plant, -5), 1);
  EXPECT_EQ(is_plant, 0);
  // Group 1001 opens each application's section of the extended data and carries its name.
  bool tagged = false;
  for (const resbuf* r = data; r; r = r->rbnext)
    tagged = tagged || (r->restype == 1001 && s8(r->resval.rstring) == "OV3_PLANT");
  EXPECT_FALSE(tagged);
  acutRelRb(data);
  ac_free_plant_list(list);
}

// Every resize gives a tree a new block, so two plants and three rounds make 2 + 6 = 8
// definitions. After saving, only the two still in use may remain.
TEST_F(Plants, SizeEditsLeaveOneBlockPerPlantOnceSavedAndTheKeysReadBack) {
  ac_plant_insert_ui(0);
  for (double x : {0.0, 5.0}) {
    ac_plant_instance p = record(u"Oak", u"Tree");
    p.points[0][0] = x;
    ASSERT_EQ(ac_insert_plant(&p), 1);
  }
  // The list is read afresh each round, so each factor works on the diameter the last round
  // stored: 1.5 x 1.5 x 1.5 = 3.375, the value sought in the file below.
  for (int round = 0; round < 3; ++round) {
    intptr_t arg[1] = {0};
    ASSERT_EQ(ac_read_all_plants(arg), 1);
    ac_plant_group_edit edit{};
    edit.size_factor = 1.5f;
    edit.list = reinterpret_cast<ac_plant_instance*>(arg[0]);
    ASSERT_EQ(ac_modify_plants(&edit), 1);
    ac_free_plant_list(edit.list);
  }
  const std::u16string path = wpath(temp_path("plants.dxf"));
  ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->dxfOut(path.c_str()), Acad::eOk);
  AcDbDatabase reread(false);
  ASSERT_EQ(reread.readDwgFile(path.c_str()), Acad::eOk);
  int anonymous = 0;
  // Names beginning with *U are anonymous blocks; erased records are not counted.
  for (ovacad::Stub* rec : reread.impl()->tables[ovacad::kBlockRecord]->obj->impl()->children)
    anonymous += !rec->obj->impl()->erased && ovacad::group_string(rec->obj->impl()->data, 2).rfind("*U", 0) == 0;
  EXPECT_EQ(anonymous, 2);
  // The keys as an outside reader finds them.
  const std::string keys = ezdxf_script("xdata_keys.py", temp_path("plants.dxf") + " Orvista3");
  EXPECT_NE(keys.find("3210 1040 3.375"), std::string::npos) << keys;
  EXPECT_NE(keys.find("3203 1000 Tree"), std::string::npos) << keys;
  EXPECT_NE(keys.find("3216 1011 0 0 0"), std::string::npos) << keys;
}

TEST_F(Plants, ARenderPlantTakesTheInstancesAxesSeasonAndDetailAndAnOffPlantMakesNothing) {
  ac_plant_insert_ui(0);
  ac_plant_instance p = record(u"Oak");
  p.flags = AC_PLANT_OWN_SEASON | AC_PLANT_LOD_HIGH;
  p.season = 5;
  ASSERT_EQ(ac_insert_plant(&p), 1);
  const auto inserts = entities("INSERT");
  ASSERT_EQ(inserts.size(), 1u);
  const double at[3] = {2, 3, 0};
  auto l = levels_at(at);
  ac_use_object_group(&l->top, 0);
  // The lower level is copied again because the first copy was made before the object group was
  // set up. Starting from top also keeps the offset from being added twice.
  l->own = l->top;
  l->own.parent = &l->top;
  for (int r = 0; r < 3; ++r) l->own.transform[4 * r + 3] += at[r];
  const ads_name e = {inserts[0][0], inserts[0][1]};
  ads_name_set(e, l->top.entity);
  resbuf* chain = acdbEntGetX(e, RegappRb());
  const double turned[3] = {0, 1, 0};  // a quarter turn
  // Only the chain in memory is changed; the drawing keeps its old axis.
  ac_xd_set(3204, chain, acutBuildList(1013, turned, RTNONE));
  ac_plant_instance q{};
  ASSERT_EQ(ac_get_plant_info(&q, chain), 1);
  _OV3_PLANT_INSTANCE c;
  ac_fill_render_context(&c, &q, &l->own);
  // Only the x axis was turned, yet y follows it: z cross x, (0, 0, 1) x (0, 1, 0), gives (-1, 0,
  // 0).
  EXPECT_EQ(p6(c.axis[0]) + " " + p6(c.axis[1]) + " " + p6(c.axis[2]), "0 1 0 -1 0 0 0 0 1");
  // The plant lies at the origin of its own level, so its place is that level's offset.
  EXPECT_EQ(p6(c.origin), "2 3 0");
  EXPECT_EQ(c.season, 5);
  EXPECT_EQ(c.detail, 3);
  EXPECT_EQ(c.base_radius, 0.5);
  // The count is reached through a pointer that own copied from top, so primitives made through
  // own show up here.
  const int before = *l->top.group_prim_count;
  EXPECT_EQ(ac_plant_to_render(chain, &l->own), 1);
  const int grown = *l->top.group_prim_count - before;
  EXPECT_GT(grown, 50);
  // Switched off: nothing is made, and that is no failure.
  ac_xd_set(3200, chain, acutBuildList(1070, short(AC_PLANT_OFF), RTNONE));
  EXPECT_EQ(ac_plant_to_render(chain, &l->own), 1);
  // The total must be just what the first call left, so the switched-off plant has added nothing.
  EXPECT_EQ(*l->top.group_prim_count - before, grown);
  acutRelRb(chain);
}

}  // namespace

namespace {

// A drawing with a plant and content objects, loaded whole: the content bridge and the vendor's
// libraries come from the installation tree, as at run time.
class LoadedScene : public Plants {
 protected:
  void SetUp() override {
    Plants::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(acdbRegApp(u"OV3_VIEW_DEPENDENT_PLANE"), RTNORM);
    lstrcpynW(ov_bin_dir, (ovw_windows_path(std::string(OV3_INSTALL_TREE_DIR) + "/common/bin") + u"\\").c_str(),
              OV3_DIR_CHARS);
    ovw::clock_set_test_mode(true);  // the load's pause
  }
  void TearDown() override {
    // A fatal assertion can end a test while it still listens, leaving this pointing at a local
    // object that is gone.
    g_core_calls = nullptr;
    ac_set_toolkit_request(0);
    Plants::TearDown();
  }
  static std::u16string content(const char* name, const rpc_content::ContentFile& c) {
    EXPECT_TRUE(rpc_content::write_file(temp_path(name), c));
    return ovw_windows_path(temp_path(name));
  }
  // The last entity's keys changed and written back.
  static void set_last(int key, resbuf* value) {
    ads_name e;
    acdbEntLast(e);
    resbuf* chain = acdbEntGetX(e, RegappRb());
    ac_xd_set(key, chain, value);
    // Until this call the change exists only in the chain; the load reads the drawing.
    ASSERT_EQ(acdbEntMod(chain), RTNORM);
    acutRelRb(chain);
  }
  // The last insert's own transform, as the platform reckons it.
  static AcGeMatrix3d insert_transform() {
    ads_name e;
    acdbEntLast(e);
    AcDbObjectId id;
    AcDbEntity* ent = nullptr;
    // The matrix starts as the identity, and that is what comes back if the last entity cannot be
    // opened or is no block reference.
    AcGeMatrix3d m;
    if (acdbGetObjectId(id, e) == Acad::eOk && acdbOpenAcDbEntity(ent, id, AcDb::kForRead) == Acad::eOk) {
      if (const AcDbBlockReference* ref = AcDbBlockReference::cast(ent)) m = ref->blockTransform();
      ent->close();
    }
    return m;
  }
  // Applies the upper three rows of a matrix stored by rows of four, with the offset in each row's
  // fourth element.
  static void apply(const double* m, const double p[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
  }
};

TEST_F(LoadedScene, PlantsAndContentObjectsReachTheCoreAsTheDrawingHoldsThem) {
  OV_TEST_IN_FRESH_PROCESS();
  // The two scales must stay reciprocal: the load uses one to reach core units and the check on
  // the mesh uses the other to come back.
  doc->scale = 0.001;  // millimetres
  doc->inverse_scale = 1000;
  ac_plant_insert_ui(0);
  ac_plant_instance oak = record(u"Oak");
  oak.flags = AC_PLANT_OWN_SEASON | AC_PLANT_LOD_HIGH;
  oak.season = 5;
  oak.points[0][0] = 3000, oak.points[0][1] = -1500;
  ASSERT_EQ(ac_insert_plant(&oak), 1);
  const double turned[3] = {0, 1, 0};  // a quarter turn
  // set_last works on the newest entity, so each change has to follow directly after its own
  // insert.
  ASSERT_NO_FATAL_FAILURE(set_last(3204, acutBuildList(1013, turned, RTNONE)));
  ac_plant_instance off = record(u"Oak");
  off.points[0][0] = -3000;
  ASSERT_EQ(ac_insert_plant(&off), 1);
  ASSERT_NO_FATAL_FAILURE(set_last(3200, acutBuildList(1070, short(AC_PLANT_OFF), RTNONE)));

  const rpc_content::ContentFile car = rpc_content::make_fixture(5);
  const std::u16string car_file = content("car.rpc", car);
  const double car_at[3] = {4000, 1000, 0}, z[3] = {0, 0, 1};
  ASSERT_EQ(ac_insert_rpc(car_file.c_str(), car_at, 1800, 1500, z, turned), 1);
  // Taken now, while the car is still the newest entity; the next insert would take its place.
  const AcGeMatrix3d car_insert = insert_transform();
  // A plain plane whose file has gone: its picture is not needed to place it.
  const std::u16string sign_file = content("sign.rpc", rpc_content::make_fixture(4));
  const double sign_at[3] = {-2000, 500, 0}, x[3] = {1, 0, 0};
  ASSERT_EQ(ac_insert_rpc(sign_file.c_str(), sign_at, 600, 2000, z, x), 1);
  ASSERT_NO_FATAL_FAILURE(set_last(8001, acutBuildList(1070, short(2), RTNONE)));
  std::filesystem::remove(temp_path("sign.rpc"));

  // Listening covers the load alone, so calls made while the drawing was being built are not
  // counted.
  CoreCalls calls;
  g_core_calls = &calls;
  ac_set_toolkit_request(1);
  ac_force_reload(doc, 0x44);
  ASSERT_EQ(acad_load_model(doc, 0, 0, 0), 1);
  g_core_calls = nullptr;
  // Expected positions go through the same matrix the load used, from drawing coordinates to the
  // core's.
  const double* model = ac_model_matrix();

  // One plant: the switched-off one makes nothing.
  ASSERT_EQ(calls.plants.size(), 1u);
  const _OV3_PLANT_INSTANCE& c = calls.plants[0].context;
  EXPECT_EQ(calls.plants[0].name, u"Oak");
  EXPECT_EQ(calls.plants[0].library, u"Grow");
  EXPECT_EQ(p6(c.axis[0]) + " " + p6(c.axis[1]) + " " + p6(c.axis[2]), "0 1 0 -1 0 0 0 0 1");
  double origin[3];
  apply(model, oak.points[0], origin);
  EXPECT_EQ(p6(c.origin), p6(origin));
  EXPECT_EQ(c.season, 5);
  EXPECT_EQ(c.detail, 3);
  // The radius reaches the core as half the stored diameter, 0.5, without the 0.001 scale that the
  // origin has been through.
  EXPECT_EQ(c.base_radius, oak.diameter / 2);

  // The newer object: the vendor's mesh in inches, a render mesh placed by its insert.
  std::vector<const CoreCalls::Mesh*> content_meshes;
  // Meshes without a content file are passed over, as they do not come from the content object.
  for (const auto& m : calls.meshes)
    if (!m.content_file.empty()) content_meshes.push_back(&m);
  ASSERT_EQ(content_meshes.size(), 1u);
  const CoreCalls::Mesh& mesh = *content_meshes[0];
  EXPECT_EQ(mesh.content_file, car_file);
  EXPECT_TRUE(mesh.flags & OV3_PROP_RENDER_MESH);
  ASSERT_EQ(mesh.vertices.size(), car.renderMesh.vertices.size());
  // One inch is 0.0254 x 1000 = 25.4 drawing units, so a vertex 10 inches out lies 254 mm from the
  // object's origin.
  const double k = 0.0254 * doc->inverse_scale;
  for (size_t i = 0; i < car.renderMesh.vertex_count(); ++i) {
    const double* v = &car.renderMesh.vertices[3 * i];
    const double units[3] = {k * v[0], k * v[1], k * v[2]};  // inches to drawing units
    double placed[3], expected[3];
    // The order matters: inches become drawing units, then the insert places them in the drawing,
    // then the model matrix takes them to the core. The matrix entries lie row after row, so they
    // can be read as one flat array.
    apply(&car_insert.entry[0][0], units, placed);
    apply(model, placed, expected);
    EXPECT_EQ(p6(&mesh.vertices[3 * i]), p6(expected)) << i;
  }

  // The plain plane: a billboard at its location, in core units, without a file.
  ASSERT_EQ(calls.planes.size(), 1u);
  EXPECT_EQ(calls.planes[0].kind, 2);
  EXPECT_FALSE(calls.planes[0].content);
  double base[3];
  apply(model, sign_at, base);
  EXPECT_EQ(p6(calls.planes[0].base), p6(base));
  // The size is scaled along with the position: 600 and 2000 mm times 0.001 are 0.6 and 2.
  EXPECT_EQ(n6(calls.planes[0].width) + " " + n6(calls.planes[0].height), "0.6 2");
}

}  // namespace
