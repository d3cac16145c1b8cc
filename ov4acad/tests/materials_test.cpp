// Materials by layer and by colour kept in the drawing, the render document's material entries,
// their ids, and how long the materials the geometry draws with live.
#include "acad_test_util.h"
#include "aced.h"
#include "acdocman.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/material_library.h"
#include "ov3/memory.h"
#include "ov3/search_paths.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/translate.h"

#include <win32/modules.h>

#include "mesh_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace acadtest;

namespace {

// A null pointer becomes the visible word "(null)", so an expectation can tell a field that was
// never set from one that holds an empty string.
std::u16string text(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"(null)"); }

// The items of a chain as "code" words, strings as "code=text".
std::string codes(const resbuf* r) {
  std::string s;
  for (; r; r = r->rbnext) {
    // The separator goes in front of every item but the first, so the result has no trailing blank
    // and an empty chain gives "".
    s += (s.empty() ? "" : " ") + std::to_string(r->restype);
    // Only group 102 shows its text, because its braces mark where the name and the library begin
    // and end. Binary 310 chunks appear as the bare code, so a brace pair around one chunk reads
    // "102={ 310 102=}".
    if (r->restype == 102) s += "=" + s8(r->resval.rstring);
  }
  return s;
}

// Adds a layer record to the current drawing. A negative colour makes a layer that is switched
// off, and flag 1 makes a frozen one. The ASSERT leaves only this helper, so a caller carries on
// after a failure here, although the test is marked as failed.
void make_layer(const WCHAR* name, int colour, int flags = 0) {
  resbuf* l = acutBuildList(RTDXF0, u"LAYER", 2, name, 70, flags, 62, colour, 6, u"Continuous", RTNONE);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
}

// Switches a layer on or off by the sign of its colour: the entity list is read, its group 62 is
// changed in place, and the same list is written back with acdbEntMod.
void set_layer_colour(const WCHAR* name, int colour) {
  ads_name e;
  ASSERT_EQ(acdbTblObjName(u"LAYER", name, e), RTNORM);
  resbuf* data = acdbEntGet(e);
  for (resbuf* r = data; r; r = r->rbnext)
    if (r->restype == 62) r->resval.rint = short(colour);
  ASSERT_EQ(acdbEntMod(data), RTNORM);
  acutRelRb(data);
}

// Returns the layer's entity list together with its extended data, or null when there is no such
// layer. The caller may edit the list and hand it to acdbEntMod, and must release it with
// acutRelRb.
resbuf* layer_xdata(const WCHAR* name) {
  ads_name e;
  if (acdbTblObjName(u"LAYER", name, e) != RTNORM) return nullptr;
  return acdbEntGetX(e, RegappRb());
}

// Group 1001 carries the application name that opens a section of extended data, so finding one
// means some data is still attached to the layer, whatever keys it holds.
bool has_app_data(const WCHAR* layer) {
  resbuf* data = layer_xdata(layer);
  bool found = false;
  for (const resbuf* r = data; r; r = r->rbnext) found |= r->restype == 1001;
  acutRelRb(data);
  return found;
}

// Opens the colour dictionary's record of a key (for read or write); the caller closes it.
AcDbObject* colour_record(const ACHAR* key, AcDb::OpenMode mode, unsigned* entries = nullptr) {
  // The named object dictionary and the colour dictionary are open only during the lookup; just
  // the record stays open on return. Null comes back when the dictionary or the key is missing, or
  // when the record cannot be opened in the wanted mode.
  AcDbDictionary* nod = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(nod, AcDb::kForRead);
  AcDbObject* d = nullptr;
  AcDbObject* x = nullptr;
  if (nod->getAt(u"OV3_COLORS", d, AcDb::kForRead) == Acad::eOk) {
    // The count is written only if the dictionary exists, so callers start their variable at 0. A
    // null key asks for the count alone and leaves nothing open for the caller to close.
    if (entries) *entries = AcDbDictionary::cast(d)->numEntries();
    if (key) AcDbDictionary::cast(d)->getAt(key, x, mode);
    d->close();
  }
  nod->close();
  return x;
}

// Keeps two cases apart: "(none)" means that no record was found under the key, while "" means
// that the record exists but holds no items.
std::string record_codes(const ACHAR* key) {
  AcDbObject* x = colour_record(key, AcDb::kForRead);
  if (!x) return "(none)";
  resbuf* chain = nullptr;
  AcDbXrecord::cast(x)->rbChain(&chain);
  x->close();
  std::string s = codes(chain);
  acutRelRb(chain);
  return s;
}

// The table owns its strings: the former pair is released before the new one is stored, and null
// clears a field. A table must therefore start zeroed, or hold only strings that ov_free may
// release.
void assign(ac_material_assignment* table, int colour, const WCHAR* name, const WCHAR* library) {
  ov_free(table[colour].material_name);
  ov_free(table[colour].library);
  table[colour].material_name = name ? ov_dupestring(name) : nullptr;
  table[colour].library = library ? ov_dupestring(library) : nullptr;
}

// Every slot is left null, so a table can be freed twice or filled again afterwards. Slot 0 is
// included, although the drawing keeps records only for colours 1 to 255.
void free_table(ac_material_assignment* table) {
  for (int c = 0; c < 256; ++c) assign(table, c, nullptr, nullptr);
}

// The host's library search: the support folder of the test's drive.
int search_support(const WCHAR* pattern, const WCHAR* extension, OV3_LIBFILE_FOUND_FN found, void* user) {
  return ov_file_search_directory(1, u"C:\\Support\\", pattern, extension, found, user);
}

// A drawing with its render document, and the library "Walls" (materials "Brick" and "Plaster")
// written by the core into the support folder.
class Materials : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drawing must exist first, since the render document and the registered application name
    // both belong to the current drawing.
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    std::filesystem::create_directories(ovw_host_path(u"C:\\Support"));
    ac_install_new_lib_search(search_support);
    HANDLE file = ov_matfile_open(u"C:\\Support\\Walls.mlib", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    for (const WCHAR* name : {u"Brick", u"Plaster"}) {
      _OV3_MATERIAL* m = new_simple_material();
      // The two materials differ in their first colour component: 0.5 for "Brick" and 0.9 for
      // "Plaster".
      m->Color[0] = name[0] == u'B' ? 0.5f : 0.9f;
      ASSERT_NE(ov_matfile_add_record(file, name, m), 0u);
      free_material(m);
    }
    // The library file is closed before any test runs, because the tests load from it by name and
    // one of them deletes it.
    CloseHandle(file);
    // The id counter outlives a single test. Starting it at 1 here lets tests expect exact ids,
    // whatever ran before them.
    ac_reset_material_id(1);
  }
  void TearDown() override {
    // The module's own colour table is shared by all tests, and one of them fills it, so its
    // strings are released here. Render documents are then cleared while their drawings are still
    // open, and the drawings are closed after that.
    free_table(ac_module_colour_table());
    ov4::clear_documents();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ac_install_new_lib_search(nullptr);
  }
  _OV3_DOCUMENT* doc = nullptr;
};

// ---- Layers -----------------------------------------------------------------------------------

TEST_F(Materials, LayerNamesComeBackCutToTheirRoom) {
  make_layer(u"Walls", 3);
  // The name has room for 1023 characters and the library for 255, each with its terminator, so
  // 1022 and 254 come back whole while 1023 and 255 lose their last character. The third case
  // shows that an empty library still counts as stored: the answer stays 1.
  const struct {
    int name_length, library_length, name_back, library_back;
  } cases[] = {{1022, 254, 1022, 254}, {1023, 255, 1022, 254}, {5, 0, 5, 0}};
  for (const auto& c : cases) {
    const std::u16string name(size_t(c.name_length), u'n'), library(size_t(c.library_length), u'l');
    ASSERT_EQ(host_attach_material_to_layer("Walls", name.c_str(), library.c_str()), 1);
    // The buffers are larger than the promised room and filled with '?', so a terminator missing
    // at the limit would show up as a wrong length.
    std::vector<WCHAR> n(1100, u'?'), l(300, u'?');
    EXPECT_EQ(host_get_layer_material("Walls", n.data(), l.data()), 1) << c.name_length;
    EXPECT_EQ(std::u16string(n.data()).size(), size_t(c.name_back));
    EXPECT_EQ(std::u16string(l.data()).size(), size_t(c.library_back));
  }
}

// The answer is 1 only when both the name and the library are stored. The buffers are written even
// when the answer is 0, which is why they are filled with '?' before the calls.
TEST_F(Materials, LayerWithoutBothKeysOrWithoutRecordAnswers0) {
  make_layer(u"Walls", 3);
  WCHAR n[1023], l[255];
  n[0] = l[0] = u'?';
  EXPECT_EQ(host_get_layer_material("Walls", n, l), 0);
  EXPECT_EQ(text(n) + text(l), u"");
  // A name without a library: the name stays, the library is emptied.
  resbuf* data = layer_xdata(u"Walls");
  // Stores the name key alone, by editing the extended data directly;
  // host_attach_material_to_layer is given both values in one call.
  ac_xd_set_string(OV4_KEY_LAYER_MATERIAL, data, u"Brick");
  ASSERT_EQ(acdbEntMod(data), RTNORM);
  acutRelRb(data);
  l[0] = u'?';
  EXPECT_EQ(host_get_layer_material("Walls", n, l), 0);
  EXPECT_EQ(text(n), u"Brick");
  EXPECT_EQ(text(l), u"");
  // No such layer.
  EXPECT_EQ(host_get_layer_material("Roof", n, l), 0);
  EXPECT_EQ(text(n) + text(l), u"");
  EXPECT_EQ(host_attach_material_to_layer("Roof", u"Brick", u"Walls"), 0);
}

TEST_F(Materials, EmptyNameRemovesAllOfTheLayersData) {
  make_layer(u"Walls", 3);
  ASSERT_EQ(host_attach_material_to_layer("Walls", u"Brick", u"Walls"), 1);
  resbuf* data = layer_xdata(u"Walls");
  // Adds an integer under a further key, so the layer carries more than its material. Removal
  // through an empty name has to take this item away too, not just the name and the library.
  ac_xd_set(10005, data, acutBuildList(1070, 12, RTNONE));
  ASSERT_EQ(acdbEntMod(data), RTNORM);
  acutRelRb(data);
  ASSERT_TRUE(has_app_data(u"Walls"));
  EXPECT_EQ(host_attach_material_to_layer("Walls", u"", nullptr), 1);
  EXPECT_FALSE(has_app_data(u"Walls"));
}

TEST_F(Materials, AssignmentListsApplyChangedNodesAndSpareAssignedLayers) {
  make_layer(u"Walls", 3);
  make_layer(u"Roof", 1);
  make_layer(u"Floor", 2);
  ASSERT_EQ(host_attach_material_to_layer("Walls", u"Brick", u"Walls"), 1);
  char walls[] = "Walls", roof[] = "Roof", floor[] = "Floor";
  WCHAR plaster[] = u"Plaster", lib[] = u"Walls";
  // The nodes are built from the last to the first, so the list runs Walls, Roof, Floor. Flags 0
  // on the floor node means that nothing is applied, even though it names a material.
  ac_material_assignment floor_node{0, floor, nullptr, plaster, lib, nullptr};
  ac_material_assignment roof_node{OV4_ASSIGN_APPLY | OV4_ASSIGN_ONLY_IF_NONE, roof, nullptr, plaster, lib, &floor_node};
  ac_material_assignment walls_node{OV4_ASSIGN_APPLY | OV4_ASSIGN_ONLY_IF_NONE, walls, nullptr, plaster, lib, &roof_node};
  EXPECT_EQ(ac_apply_layer_materials(&walls_node), 1);
  WCHAR n[1023], l[255];
  // All three nodes offer "Plaster". Walls keeps "Brick" because it already has a material and its
  // node says only if none; Roof had none and takes "Plaster"; Floor's node lacks the apply flag,
  // so that layer stays without a material.
  const struct {
    const char* layer;
    int result;
    std::u16string name;
  } cases[] = {{"Walls", 1, u"Brick"}, {"Roof", 1, u"Plaster"}, {"Floor", 0, u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(host_get_layer_material(c.layer, n, l), c.result) << c.layer;
    EXPECT_EQ(text(n), c.name) << c.layer;
  }
}

// A layer that is off stores its colour negated, so -5 has to read as 5. An unknown layer name
// gives 7 rather than an error.
TEST_F(Materials, LayerColourIsTheAbsoluteIndexAnd7WithoutLayer) {
  make_layer(u"Walls", 3);
  make_layer(u"Off", -5);
  EXPECT_EQ(ac_get_layer_color(u"Walls"), 3);
  EXPECT_EQ(ac_get_layer_color(u"Off"), 5);
  EXPECT_EQ(ac_get_layer_color(u"Roof"), 7);
}

// ---- The colour table in the drawing -------------------------------------------------------------

TEST_F(Materials, FirstStoreMakesEveryColourRecordEmptyButTheAssigned) {
  ac_material_assignment table[256] = {};
  // Before the first store the drawing has no colour dictionary, and reading answers 0.
  EXPECT_EQ(host_get_color_table(table), 0);
  assign(table, 7, u"Brick", u"Walls");
  assign(table, 255, std::u16string(70, u'x').c_str(), u"Walls");  // two chunks
  assign(table, 9, u"Brick", nullptr);                              // no library: stored empty
  EXPECT_EQ(host_save_color_table(table), 1);
  unsigned entries = 0;
  colour_record(nullptr, AcDb::kForRead, &entries);
  // Colours 1 to 255 each get a record, even the unassigned ones. Slot 0 is not stored, and there
  // is no key "256".
  EXPECT_EQ(entries, 255u);
  // An assigned record is two brace groups, the name first and then the library. Seventy UTF-16
  // characters take 140 bytes, more than one 310 chunk holds, hence the second chunk in the name
  // group of 255.
  EXPECT_EQ(record_codes(u"007"), "102={ 310 102=} 102={ 310 102=}");
  EXPECT_EQ(record_codes(u"255"), "102={ 310 310 102=} 102={ 310 102=}");
  EXPECT_EQ(record_codes(u"001"), "");
  EXPECT_EQ(record_codes(u"009"), "");
  EXPECT_EQ(record_codes(u"256"), "(none)");

  ac_material_assignment back[256] = {};
  // Colour 3 has an empty record, so reading must clear this leftover pair instead of skipping the
  // slot. The loop below finds it null.
  assign(back, 3, u"Stale", u"Stale");
  EXPECT_EQ(host_get_color_table(back), 1);
  for (int c = 1; c <= 255; ++c) {
    const bool assigned = c == 7 || c == 255;
    EXPECT_EQ(back[c].material_name != nullptr, assigned) << c;
    EXPECT_EQ(back[c].library != nullptr, assigned) << c;
  }
  EXPECT_EQ(text(back[7].material_name) + u"/" + text(back[7].library), u"Brick/Walls");
  EXPECT_EQ(text(back[255].material_name), std::u16string(70, u'x'));
  free_table(table);
  free_table(back);
}

// Colours 7 and 20 come before the blocked record 100, and colour 150 after it. A store that
// simply wrote record by record would leave 7 changed and 150 not, so the old values in all three
// show that a failed store takes effect nowhere.
TEST_F(Materials, StoreThatCannotFinishLeavesTheFormerTableWhole) {
  ac_material_assignment table[256] = {};
  assign(table, 7, u"Brick", u"Walls");
  assign(table, 150, u"Brick", u"Walls");
  ASSERT_EQ(host_save_color_table(table), 1);
  // Someone holds colour 100's record open: its record cannot be replaced.
  AcDbObject* held = colour_record(u"100", AcDb::kForWrite);
  ASSERT_NE(held, nullptr);
  assign(table, 7, u"Plaster", u"Walls");
  assign(table, 150, nullptr, nullptr);
  assign(table, 20, u"Plaster", u"Walls");
  EXPECT_EQ(host_save_color_table(table), 0);
  held->close();

  ac_material_assignment back[256] = {};
  EXPECT_EQ(host_get_color_table(back), 1);
  EXPECT_EQ(text(back[7].material_name), u"Brick");
  EXPECT_EQ(text(back[150].material_name), u"Brick");
  EXPECT_EQ(back[20].material_name, nullptr);
  unsigned entries = 0;
  colour_record(nullptr, AcDb::kForRead, &entries);
  EXPECT_EQ(entries, 255u);
  // Once the record is free the same store goes through.
  EXPECT_EQ(host_save_color_table(table), 1);
  // The same table is read into again: its slot 150 held "Brick" from the read above and has to be
  // null now, because the new store removed that assignment.
  EXPECT_EQ(host_get_color_table(back), 1);
  EXPECT_EQ(text(back[7].material_name), u"Plaster");
  EXPECT_EQ(back[150].material_name, nullptr);
  free_table(table);
  free_table(back);
}

TEST_F(Materials, LayerAndColourMaterialsSurviveOurDrawingFileAndDxf) {
  make_layer(u"Walls", 3);
  // Two hundred characters are 400 bytes in UTF-16, which makes the name span several chunks both
  // in the layer's data and in the colour record.
  const std::u16string long_name(200, u'b');  // four chunks
  ASSERT_EQ(host_attach_material_to_layer("Walls", long_name.c_str(), u"Walls"), 1);
  ac_material_assignment table[256] = {};
  assign(table, 7, u"Brick", u"Walls");
  assign(table, 200, long_name.c_str(), u"Walls");
  ASSERT_EQ(host_save_color_table(table), 1);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  const std::string dwg = temp_path("materials.dwg"), dxf = temp_path("materials.dxf");
  ASSERT_EQ(db->saveAs(wpath(dwg).c_str()), Acad::eOk);
  ASSERT_EQ(db->dxfOut(wpath(dxf).c_str()), Acad::eOk);

  int status = 0;
  // A separate script reads the DXF text, so the layout of the records is checked without our own
  // reader, which could hide a mistake that the writer shares.
  const std::string seen = run(python() + " " + OV_TEST_DATA_DIR + "/drawing_materials.py " + dxf + " Walls 007 200 008",
                               &status);
  ASSERT_EQ(status, 0) << seen;
  EXPECT_EQ(seen, "records 255\n007 102 310 102 102 310 102\n200 102 310 310 310 310 102 102 310 102\n008 \nlayer 5\n");

  for (const std::string& file : {dwg, dxf}) {
    // The argument false creates the database without default contents, which is what readDwgFile
    // needs. The same call reads both the drawing file and the DXF here.
    AcDbDatabase other(false);
    ASSERT_EQ(other.readDwgFile(wpath(file).c_str()), Acad::eOk) << file << ": " << s8(other.lastErrorMessage());
    // The material functions work on the working database, so the one just read must take that
    // place for the checks. The original is put back before "other" is destroyed at the end of the
    // pass; otherwise the host would point at a dead database.
    acdbHostApplicationServices()->setWorkingDatabase(&other);
    ac_material_assignment back[256] = {};
    EXPECT_EQ(host_get_color_table(back), 1) << file;
    EXPECT_EQ(text(back[7].material_name) + u"/" + text(back[7].library), u"Brick/Walls") << file;
    EXPECT_EQ(text(back[200].material_name), long_name) << file;
    EXPECT_EQ(back[8].material_name, nullptr) << file;
    std::vector<WCHAR> n(1023), l(255);
    EXPECT_EQ(host_get_layer_material("Walls", n.data(), l.data()), 1) << file;
    EXPECT_EQ(text(n.data()), long_name) << file;
    free_table(back);
    acdbHostApplicationServices()->setWorkingDatabase(db);
  }
  free_table(table);
}

TEST_F(Materials, BrokenColourRecordsReadAsNoMaterial) {
  ac_material_assignment table[256] = {};
  // Storing an empty table creates all 255 records, so the loop below has existing records to
  // overwrite with broken chains.
  ASSERT_EQ(host_save_color_table(table), 1);
  const struct {
    const ACHAR* key;
    resbuf* chain;
    std::u16string name, library;
  } cases[] = {
      // One item only, a name group that is never closed, and a name without a library group.
      {u"001", acutBuildList(102, u"{", RTNONE), u"(null)", u"(null)"},
      {u"002", acutBuildList(102, u"{", 70, 3, RTNONE), u"(null)", u"(null)"},
      {u"003", acutBuildList(102, u"{", 102, u"}", RTNONE), u"(null)", u"(null)"},
  };
  for (const auto& c : cases) {
    AcDbObject* x = colour_record(c.key, AcDb::kForWrite);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(AcDbXrecord::cast(x)->setFromRbChain(*c.chain), Acad::eOk);
    x->close();
    acutRelRb(c.chain);
  }
  // A malformed record does not fail the read as a whole: the answer is still 1, and only that
  // colour comes back without name and library.
  EXPECT_EQ(host_get_color_table(table), 1);
  for (const auto& c : cases) {
    // The last digit of the key is the colour, "003" giving 3. This holds only while the cases
    // stay below colour 10.
    const int colour = c.key[2] - u'0';
    EXPECT_EQ(text(table[colour].material_name), c.name) << colour;
    EXPECT_EQ(text(table[colour].library), c.library) << colour;
  }
  free_table(table);
}

// ---- Ids and the document's entries ------------------------------------------------------------

TEST_F(Materials, IdCounterRestartsWhereItIsSetAndAtLeastAt1) {
  // Values below 1 are raised to 1, so id 0 is not handed out. 65535 is the largest value that
  // fits the 16-bit id.
  const struct {
    int n;
    WORD next;
  } cases[] = {{0, 1}, {-5, 1}, {40, 40}, {65535, 65535}};
  for (const auto& c : cases) {
    EXPECT_EQ(ac_reset_material_id(c.n), 1);
    _OV3_MATERIAL* m = ac_load_library_material(u"Brick", u"Walls");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Id, c.next) << c.n;
    free_material(m);
  }
  // The last case used up 65535, so the counter wraps here, and it goes to 1 rather than 0. Id 1
  // is free because the loaded materials were released and never entered in the document.
  _OV3_MATERIAL* m = ac_new_fake_material();
  EXPECT_EQ(m->Id, 1);  // after 65535
  free_material(m);
}

// Brick and Plaster hold ids 1 and 2. From 65535 Stone takes the top id; for Slate the counter
// wraps, finds 1 and 2 in use and settles on 3, which leaves 4 as the next. Stone and Slate are
// not in the library, so substitutes use up ids as well.
TEST_F(Materials, CounterPastTheTopSkipsIdsTheDocumentStillHolds) {
  ac_material_entry* first = ac_get_explicit_entry(u"Walls", u"Brick");
  ac_material_entry* second = ac_get_explicit_entry(u"Walls", u"Plaster");
  ASSERT_EQ(first->material->Id, 1);
  ASSERT_EQ(second->material->Id, 2);
  ac_reset_material_id(65535);
  EXPECT_EQ(ac_get_explicit_entry(u"Walls", u"Stone")->material->Id, 65535);
  EXPECT_EQ(ac_get_explicit_entry(u"Walls", u"Slate")->material->Id, 3);
  EXPECT_EQ(ac_next_material_id(), 4);
}

// Entries are keyed by library and name, so asking twice gives the same entry, and the failed load
// is not repeated as a second substitute. A null Name is how these tests recognise a substitute.
TEST_F(Materials, MissingMaterialGetsOneSharedSubstituteFoundByItsId) {
  ac_material_entry* a = ac_get_explicit_entry(u"Walls", u"Marble");
  ac_material_entry* b = ac_get_explicit_entry(u"Walls", u"Marble");
  ASSERT_NE(a->material, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->material->Name, nullptr);  // a substitute, not the library's
  EXPECT_EQ(search_doc_for_material_id(doc, a->material->Id), a->material);
  ac_material_entry* brick = ac_get_explicit_entry(u"Walls", u"Brick");
  EXPECT_EQ(text(brick->material->Name), u"Brick");
  EXPECT_EQ(search_doc_for_material_id(doc, 999), nullptr);
  // Emptied, the list makes the entry and loads the material again, with a new id.
  const WORD before = brick->material->Id;
  EXPECT_EQ(ac_free_doc_materials(), 1);
  EXPECT_EQ(ac_explicit_entries(), nullptr);
  ac_material_entry* again = ac_get_explicit_entry(u"Walls", u"Brick");
  // The counter keeps running when the list is emptied, so an old id finds nothing instead of
  // quietly leading to a different material.
  EXPECT_GT(again->material->Id, before);
  EXPECT_EQ(search_doc_for_material_id(doc, before), nullptr);
}

// The entry must survive at the same address, since others may hold a pointer to it. Only its
// material is exchanged, for a substitute with a new id, now that the library file is gone.
TEST_F(Materials, ReloadReplacesAMaterialTheLibraryLostKeepingTheEntry) {
  ac_material_entry* e = ac_get_explicit_entry(u"Walls", u"Brick");
  const WORD before = e->material->Id;
  std::filesystem::remove(ovw_host_path(u"C:\\Support\\Walls.mlib"));
  EXPECT_EQ(ac_reload_doc_materials(), 1);
  EXPECT_EQ(ac_explicit_entries(), e);
  ASSERT_NE(e->material, nullptr);
  EXPECT_EQ(e->material->Name, nullptr);
  EXPECT_NE(e->material->Id, before);
}

TEST_F(Materials, ColourCellsComeFromTheDrawingAndReachTheCore) {
  ac_material_assignment table[256] = {};
  assign(table, 255, u"Brick", u"Walls");
  assign(table, 4, u"Granite", u"Walls");  // not in the library
  ASSERT_EQ(host_save_color_table(table), 1);
  // The caller's table is emptied before the load, so the cells can get their materials only from
  // the records stored in the drawing.
  free_table(table);
  EXPECT_EQ(ac_load_materials(), 1);
  ac_material_entry* cell = ac_colour_cell(255);
  ASSERT_NE(cell->material, nullptr);
  EXPECT_EQ(text(cell->material->Name), u"Brick");
  EXPECT_EQ(cell->flags, 0u);
  EXPECT_EQ(search_doc_for_material_id(doc, cell->material->Id), cell->material);
  // Unassigned and missing colours get the colour's own plain material.
  const struct {
    int colour;
    float red;
  } plain[] = {{1, 0.99f}, {4, 0.0f}, {5, 0.0f}};
  for (const auto& p : plain) {
    ac_material_entry* c = ac_colour_cell(p.colour);
    ASSERT_NE(c->material, nullptr);
    EXPECT_EQ(c->flags, OV4_ENTRY_SUBSTITUTE) << p.colour;
    EXPECT_NEAR(c->material->Color[0], std::pow(p.red, 2.2f), 0.02) << p.colour;
  }
  auto* core = static_cast<_OV3_MATERIAL_REF*>(host_get_color_material_table());
  ASSERT_NE(core, nullptr);
  // The core's table points at the cell's own material and does not copy it. Substitutes are
  // marked as deferring, while a real assignment has flags 0.
  EXPECT_EQ(core[255].material, cell->material);
  EXPECT_EQ(core[255].flags, 0);
  EXPECT_EQ(core[5].flags, OV3_MATERIAL_REF_DEFERS);
  // The document's end takes its cells off the core's table.
  ov4::clear_documents();
  // The document is gone, so the pointer is cleared. The core's table stays readable, and its
  // slots must no longer point at the freed materials.
  doc = nullptr;
  EXPECT_EQ(core[255].material, nullptr);
  EXPECT_EQ(core[255].flags, OV3_MATERIAL_REF_DEFERS);
}

TEST_F(Materials, LayerEntriesTakeTheLayersMaterialOrItsColour) {
  make_layer(u"Walls", 3);
  make_layer(u"Roof", 1);
  make_layer(u"Hidden", 2, 1);  // frozen
  ASSERT_EQ(host_attach_material_to_layer("Walls", u"Brick", u"Walls"), 1);
  ASSERT_EQ(host_attach_material_to_layer("Hidden", u"Brick", u"Walls"), 1);
  EXPECT_EQ(ac_load_materials(), 1);
  // Roof has no material and gets a substitute. Hidden is frozen and gets one too, although
  // "Brick" is attached to it, so its own material is not used while it is hidden. Layer "0" comes
  // with every new drawing.
  const struct {
    const WCHAR* layer;
    uint32_t flags;
    std::u16string material;
  } cases[] = {{u"Walls", 0, u"Brick"}, {u"Roof", OV4_ENTRY_SUBSTITUTE, u"(null)"},
               {u"Hidden", OV4_ENTRY_SUBSTITUTE | OV4_ENTRY_HIDDEN, u"(null)"}, {u"0", OV4_ENTRY_SUBSTITUTE, u"(null)"}};
  for (const auto& c : cases) {
    ac_material_entry* e = ac_find_layer_entry(c.layer);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->material, nullptr);
    EXPECT_EQ(e->flags, c.flags) << s8(c.layer);
    EXPECT_EQ(text(e->material->Name), c.material) << s8(c.layer);
  }
  EXPECT_EQ(ac_find_layer_entry(u"walls"), nullptr);  // exact names
  // Unknown layers share one default entry whose material is null, so callers get a usable entry
  // pointer for any name.
  ac_material_entry* none = ac_layer_entry_or_default(u"Nowhere");
  EXPECT_EQ(none, ac_layer_entry_or_default(u"Elsewhere"));
  EXPECT_EQ(none->material, nullptr);
}

TEST_F(Materials, SwitchingALayerOffAsksForTheGeometryOnceOnly) {
  make_layer(u"Walls", 3);
  const struct {
    int colour;  // before the reload; 0 leaves the layer as it is
    bool reload;
  } steps[] = {{0, true}, {0, false}, {-3, true}, {0, false}, {3, true}, {0, false}};
  for (const auto& s : steps) {
    if (s.colour) set_layer_colour(u"Walls", s.colour);
    // The bit is cleared before each load, so what is read afterwards was set by that load and not
    // left over from an earlier step.
    doc->flags &= ~4;
    ac_load_materials();
    EXPECT_EQ((doc->flags & 4) != 0, s.reload) << s.colour;
  }
}

TEST_F(Materials, SettingsNodesListEveryLayerWithItsMaterial) {
  make_layer(u"Walls", 3);
  make_layer(u"Off", -1);
  ASSERT_EQ(host_attach_material_to_layer("Walls", u"Brick", u"Walls"), 1);
  ac_for_each_layer(ac_collect_layer_for_settings);
  std::string seen;
  for (ac_settings_layer* n = ac_settings_layers(); n; n = n->next)
    seen += std::string(n->layer_name) + ":" + std::to_string(n->flags) + ":" + s8(n->material_name) + "/" +
            s8(n->library) + " ";
  // The list runs from the newest layer to the oldest, with "0" last. Flag 2 marks the layer that
  // is off, and a layer without a material shows an empty name and library.
  EXPECT_EQ(seen, "Off:2:/ Walls:0:Brick/Walls 0:0:/ ");
  EXPECT_EQ(ac_free_settings_layers(), 1);
  EXPECT_EQ(ac_settings_layers(), nullptr);
}

// ---- Resolution of an entity's material -----------------------------------------------------------

// The contexts of one load: each level an insert (or, innermost, the entity) on a layer.
struct Level {
  const WCHAR* layer;
  // As the cases below use it: 1 takes the material from the layer, 2 from the enclosing block, 3
  // by name and 4 from the colour. In the colour field 256 stands for by layer and 0 for by block.
  int assignment;
  int colour;
  const WCHAR* name = u"";  // explicit materials: the library is "Walls"
};

// Builds a chain of contexts from the outermost insert inwards and returns the innermost, which is
// the entity. "keep" owns the contexts; since it holds pointers, they stay at their addresses when
// the vector grows, so the parent and child links remain valid.
ac_translate_ctx* nest(std::vector<std::unique_ptr<ac_translate_ctx>>& keep, std::initializer_list<Level> levels) {
  ac_translate_ctx* parent = nullptr;
  for (const Level& l : levels) {
    keep.push_back(std::make_unique<ac_translate_ctx>());
    ac_translate_ctx* c = keep.back().get();
    c->parent = parent;
    if (parent) parent->child = c, c->depth = parent->depth + 1;
    u16cpy(c->properties.layer_name, l.layer);
    u16cpy(c->properties.material_name, l.name);
    u16cpy(c->properties.material_library, u"Walls");
    c->properties.material_assignment = l.assignment;
    c->properties.colour_index = l.colour;
    parent = c;
  }
  return parent;
}

TEST_F(Materials, EntitiesResolveByLayerBlockNameAndColourThroughTheirInserts) {
  make_layer(u"Walls", 3);
  make_layer(u"Roof", 1);
  make_layer(u"Off", -3);
  ASSERT_EQ(host_attach_material_to_layer("Walls", u"Brick", u"Walls"), 1);
  // Fills the module's own table instead of a local one; its strings are released in TearDown.
  assign(ac_module_colour_table(), 5, u"Plaster", u"Walls");
  ac_material_assignment* module_table = ac_module_colour_table();
  ASSERT_EQ(host_save_color_table(module_table), 1);
  ASSERT_EQ(ac_load_materials(), 1);
  ac_material_entry* walls = ac_find_layer_entry(u"Walls");
  ac_material_entry* roof = ac_find_layer_entry(u"Roof");
  ASSERT_TRUE(walls && roof);
  EXPECT_EQ(text(walls->material->Name), u"Brick");

  std::vector<std::unique_ptr<ac_translate_ctx>> keep;
  // Wanted entries are compared by address. Layer "0" hands the question to the enclosing insert,
  // so two inserts on "0" lead out to Walls. By block takes over the insert's whole rule: an
  // entity on Walls inside an insert by layer on Roof gets Roof's entry. With no insert left, by
  // block falls back to the layer of the outermost level.
  const struct {
    const char* what;
    ac_translate_ctx* ctx;
    ac_material_entry* want;
  } cases[] = {
      {"layer 0 in an insert on 0 in an insert on Walls",
       nest(keep, {{u"Walls", 1, 256}, {u"0", 1, 256}, {u"0", 1, 256}}), walls},
      {"by block at the top: its own layer", nest(keep, {{u"Roof", 2, 256}}), roof},
      {"by block in an insert by layer", nest(keep, {{u"Roof", 1, 256}, {u"Walls", 2, 256}}), roof},
      {"by block through two inserts to the top", nest(keep, {{u"Walls", 2, 256}, {u"Roof", 2, 256}, {u"0", 2, 256}}), walls},
      {"colour 5", nest(keep, {{u"Walls", 4, 5}}), ac_colour_cell(5)},
      {"colour by layer on a layer that is off", nest(keep, {{u"Off", 4, 256}}), ac_colour_cell(3)},
      {"colour by block inside an insert of colour 6", nest(keep, {{u"Roof", 1, 6}, {u"Walls", 4, 0}}), ac_colour_cell(6)},
      {"colour by block at the top: its layer's", nest(keep, {{u"Walls", 4, 0}}), ac_colour_cell(3)},
      {"a layer without entry", nest(keep, {{u"Nowhere", 1, 256}}), ac_layer_entry_or_default(u"Nowhere")},
      {"no such assignment", nest(keep, {{u"Walls", 9, 256}}), nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(ac_resolve_entity_material(c.ctx), c.want) << c.what;
  EXPECT_EQ(text(ac_colour_cell(5)->material->Name), u"Plaster");

  // Two entities naming a material the library lacks share one substitute.
  ac_material_entry* first = ac_resolve_entity_material(nest(keep, {{u"Walls", 3, 256, u"Marble"}}));
  // The second entity sits in an insert and has other layers and another colour. None of that
  // counts for an explicit name, so it reaches the same entry as the first.
  ac_material_entry* second = ac_resolve_entity_material(nest(keep, {{u"Roof", 1, 256}, {u"Roof", 3, 7, u"Marble"}}));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  ASSERT_NE(first->material, nullptr);
  EXPECT_EQ(first->material->Name, nullptr);
  EXPECT_EQ(search_doc_for_material_id(doc, first->material->Id), first->material);
  EXPECT_EQ(text(ac_resolve_entity_material(nest(keep, {{u"Roof", 3, 256, u"Brick"}}))->material->Name), u"Brick");
}

TEST_F(Materials, ColourIndexOfAnEntityWithItsRgb) {
  make_layer(u"Walls", 3);
  make_layer(u"Off", -5);
  std::vector<std::unique_ptr<ac_translate_ctx>> keep;
  // By block climbs to the nearest insert with a colour of its own: through two levels of 0 it
  // finds 7. An insert by layer answers with its own layer, so the sixth case gives 5 from Off and
  // not 3 from Walls. At the top, by block uses the entity's layer, and a missing layer gives 7.
  const struct {
    ac_translate_ctx* ctx;
    int index;
    int rgb;  // 0xRRGGBB
  } cases[] = {
      {nest(keep, {{u"Walls", 1, 1}}), 1, 0xFF0303},
      {nest(keep, {{u"Walls", 1, 256}}), 3, 0x03FF03},
      {nest(keep, {{u"Off", 1, 256}}), 5, 0x0303FF},
      {nest(keep, {{u"Walls", 1, 0}}), 3, 0x03FF03},
      {nest(keep, {{u"Off", 1, 7}, {u"Walls", 1, 0}, {u"0", 1, 0}}), 7, 0xFFFFFF},
      {nest(keep, {{u"Off", 1, 256}, {u"Walls", 1, 0}}), 5, 0x0303FF},
      {nest(keep, {{u"Gone", 1, 256}}), 7, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    BYTE rgb[3] = {};
    EXPECT_EQ(ac_entity_colour_index(c.ctx, rgb), c.index);
    EXPECT_EQ(rgb[0] << 16 | rgb[1] << 8 | rgb[2], c.rgb) << c.index;
    // The colour output is optional: with null the index has to come out the same.
    EXPECT_EQ(ac_entity_colour_index(c.ctx, nullptr), c.index);
  }
}

// ---- Materials the geometry draws with ------------------------------------------------------

TEST_F(Materials, MaterialsAMeshUsesOutliveTheirEntriesUntilTheGeometryIsEmptied) {
  make_layer(u"Walls", 3);
  ASSERT_EQ(host_attach_material_to_layer("Walls", u"Brick", u"Walls"), 1);
  ac_load_materials();
  // A reference ties a material to the document's geometry rather than to its entry, which is what
  // lets the meshes go on drawing after the entries have been emptied.
  _OV3_MATERIAL_REF* by_layer = ac_geometry_material_ref(doc, ac_find_layer_entry(u"Walls"));
  _OV3_MATERIAL_REF* by_name = ac_geometry_material_ref(doc, ac_get_explicit_entry(u"Walls", u"Plaster"));
  _OV3_MATERIAL_REF* none = ac_geometry_material_ref(doc, ac_layer_entry_or_default(u"Nowhere"));
  EXPECT_EQ(ac_geometry_material_ref(doc, ac_find_layer_entry(u"Walls")), by_layer);  // one per material
  // Meshes without a material share one reference, and so the one default material the core makes.
  EXPECT_EQ(ac_geometry_material_ref(doc, ac_layer_entry_or_default(u"Elsewhere")), none);
  EXPECT_NE(none, by_layer);
  for (_OV3_MATERIAL_REF* ref : {by_layer, by_name, none})
    ASSERT_EQ(ov_test_add_triangles(doc, {0, 0, 0, 1, 0, 0, 0, 1, 0}, ref), 1);

  // A reload of lights alone: the entries drop their materials, the meshes keep drawing with them.
  ac_load_materials();
  ac_free_doc_materials();
  // The layer entry no longer holds the old material, while the reference still does. A mesh
  // reading its material through the entry would lose it at this point.
  EXPECT_NE(ac_find_layer_entry(u"Walls")->material, by_layer->material);
  int faces = 0;
  for (_OV3_PRIM* p = doc->group_a.prims; p; p = p->next, ++faces) {
    // The cast from primitive to face is valid because only triangles were added to this document.
    // The mesh without a material must get one here too, from the core's default.
    _OV3_MATERIAL* m = ov_get_color_material(p, reinterpret_cast<_OV3_YFACE*>(p)->attr->material);
    ASSERT_NE(m, nullptr);
    _OV3_SURFACE surface{};
    EXPECT_EQ(ov_resolve_surface(m, nullptr, &surface), 1);
  }
  EXPECT_EQ(faces, 3);
  EXPECT_EQ(text(by_layer->material->Name), u"Brick");
  EXPECT_EQ(text(by_name->material->Name), u"Plaster");
  // The geometry goes, and the dropped materials with it (the sanitizer's leak check sees the rest).
  ov_wipe_document(doc);
  EXPECT_EQ(ac_release_geometry_materials(doc), 1);
  EXPECT_EQ(ac_load_materials(), 1);
}

template <class F>
F proc(HMODULE m, const char* name) {
  // Nothing checks the type F against the export, so each caller must spell out the function's
  // exact signature.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The module as the CAD program loads it: the operations are exported under their names, and the
// core's colour table callback is among them.
TEST(MaterialsModule, OperationsAreExportedAndNumberTheDrawingsMaterials) {
  // This test uses no fixture: it calls the operations by the addresses the loaded module exports,
  // so the ids and tables it sees are those of the module.
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const std::u16string module = wpath(std::string(OV3_INSTALL_TREE_DIR) + "/ov4_r18.arx");
  ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM) << s8(curDoc()->transcript().c_str());
  HMODULE m = GetModuleHandleA("ov4_r18.arx");
  ASSERT_NE(m, nullptr);
  for (const char* name : {"host_get_layer_material", "host_attach_material_to_layer", "ac_load_materials",
                           "host_get_color_table", "host_save_color_table", "host_get_color_material_table",
                           "ac_reset_material_id", "search_doc_for_material_id"})
    EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
  auto reset = proc<int (*)(int)>(m, "ac_reset_material_id");
  auto load = proc<int (*)()>(m, "ac_load_materials");
  auto current = proc<_OV3_DOCUMENT* (*)()>(m, "host_get_current_doc");
  auto search = proc<_OV3_MATERIAL* (*)(_OV3_DOCUMENT*, int)>(m, "search_doc_for_material_id");
  auto table = proc<void* (*)()>(m, "host_get_color_material_table");
  ASSERT_TRUE(reset && load && current && search && table);
  // The colour table exists only after a load. Asking earlier gives null, which the core has to
  // accept as no table.
  EXPECT_EQ(table(), nullptr);  // nothing built yet
  EXPECT_EQ(reset(40), 1);
  EXPECT_EQ(load(), 1);
  // Layer "0" has no material: its substitute is the first material made, then the 255 colours.
  _OV3_MATERIAL* first = search(current(), 40);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name, nullptr);
  // Layer "0" takes id 40, and colours 1 to 255 take 41 to 295, so 40 + 255 is the last id in use
  // and 296 finds nothing.
  EXPECT_NE(search(current(), 40 + 255), nullptr);
  EXPECT_EQ(search(current(), 40 + 256), nullptr);
  EXPECT_NE(table(), nullptr);
  // Unloaded as the CAD program does: its class leaves the registry for the tests after this one.
  EXPECT_EQ(acedArxUnload(module.c_str()), RTNORM);
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

}  // namespace
