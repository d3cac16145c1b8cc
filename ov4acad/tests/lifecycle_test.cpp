// What the render host does for every drawing it loads.
#include "ov_test_env.h"
#include "acad_test_util.h"
#include "aced.h"
#include "host_parts.h"
#include "viewport_image.h"
#include "ov3/strings.h"
#include "ov4acad/binary_data.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/panorama_entity.h"
#include "ov3/memory.h"

#include <win32/modules.h>
#include <win32/user_script.h>

#include <win32/resources.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace acadtest;

namespace {

// Entities of two modules' classes: when the drawing is opened without them they are proxies.
class OvPanStandIn : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(OvPanStandIn);
};
class OtherLamp : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(OtherLamp);
};
// The render host's entity class grants a proxy of it erasing (proxy flags 127), as the panorama's does.
ACRX_DXF_DEFINE_MEMBERS(OvPanStandIn, AcDbEntity, 29, 6, 127, OVPANSTANDIN, Orvista)
ACRX_DXF_DEFINE_MEMBERS(OtherLamp, AcDbEntity, 29, 6, 0, OTHERLAMP, OtherApp)

int proxies_left(std::u16string* apps) {
  resbuf* filter = acutBuildList(RTDXF0, u"ACAD_PROXY_ENTITY", RTNONE);
  ads_name ss;
  int32_t n = 0;
  if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) == RTNORM) {
    acedSSLength(ss, &n);
    for (int32_t i = 0; i < n; ++i) {
      ads_name e;
      AcDbObjectId id;
      AcDbEntity* ent = nullptr;
      acedSSName(ss, i, e);
      acdbGetObjectId(id, e);
      acdbOpenAcDbEntity(ent, id, AcDb::kForRead);
      *apps += AcDbProxyEntity::cast(ent)->applicationDescription() + std::u16string(u" ");
      ent->close();
    }
    acedSSFree(ss);
  }
  acutRelRb(filter);
  return n;
}

// A drawing saved with two entities of the render host's class and one of another application's:
// opened where neither class is known, they are proxies.
void save_proxies_drawing(const std::string& file) {
  {
    OvPanStandIn::rxInit();
    OtherLamp::rxInit();
    AcDbDatabase db(true);
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(db.getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* ms = nullptr;
    ASSERT_EQ(bt->getAt(u"*Model_Space", ms, AcDb::kForWrite), Acad::eOk);
    bt->close();
    for (AcDbEntity* e : {static_cast<AcDbEntity*>(new OvPanStandIn), static_cast<AcDbEntity*>(new OtherLamp),
                          static_cast<AcDbEntity*>(new OvPanStandIn)}) {
      ASSERT_EQ(AcDbBlockTableRecord::cast(ms)->appendAcDbEntity(e), Acad::eOk);
      e->close();
    }
    ms->close();
    ASSERT_EQ(db.saveAs(wpath(file).c_str()), Acad::eOk);
    deleteAcRxClass(OvPanStandIn::desc());
    deleteAcRxClass(OtherLamp::desc());
  }
}

TEST(DrawingLoad, ProxiesOfTheRenderHostAreErasedAndOthersStay) {
  const std::string file = temp_path("proxies.dwg");
  ASSERT_NO_FATAL_FAILURE(save_proxies_drawing(file));
  ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(wpath(file).c_str()), Acad::eOk);
  std::u16string apps;
  ASSERT_EQ(proxies_left(&apps), 3);
  EXPECT_EQ(delete_ov_proxy_objects(), 1);
  apps.clear();
  EXPECT_EQ(proxies_left(&apps), 1);
  EXPECT_EQ(apps, u"OtherApp ");
  EXPECT_EQ(ovacad_open_selection_sets(), 0);
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

int g_reads = 0;

class RenderDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    ov4::reset_host_parts();
    g_reads = 0;
    ov4::host_parts().read_drawing_settings = [](_OV3_DOCUMENT*) { ++g_reads; };
  }
  void TearDown() override {
    ov4::clear_documents();
    ov4::reset_host_parts();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
    ovw::script_clear();
  }
  // A drawing loads: it gets its render document.
  AcApDocument* load(bool first) {
    EXPECT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    EXPECT_NE(ov4::add_render_document(first), nullptr);
    return curDoc();
  }
  static intptr_t key(AcApDocument* d) { return reinterpret_cast<intptr_t>(d); }
};

TEST_F(RenderDocuments, EachDrawingHasItsOwnAndEnteringFollowsTheCurrentDrawing) {
  AcApDocument* a = load(true);
  AcApDocument* b = load(false);
  _OV3_DOCUMENT* da = get_document_from_list(key(a));
  _OV3_DOCUMENT* db = get_document_from_list(key(b));
  ASSERT_NE(da, nullptr);
  ASSERT_NE(db, nullptr);
  EXPECT_NE(da, db);
  EXPECT_EQ(get_current_document(), db);

  struct Step {
    AcApDocument* current;
    bool switched;
  } steps[] = {{b, true}, {b, false}, {a, true}, {a, false}, {b, true}};
  for (const Step& s : steps) {
    acDocManagerPtr()->setCurDocument(s.current);
    ov4::control_refresh_flag() = 0;
    EXPECT_EQ(enter_ov(), 1);
    EXPECT_EQ(ov4::control_refresh_flag(), s.switched ? 1 : 0);
    EXPECT_EQ(host_get_current_doc(), get_document_from_list(key(s.current)));
    // Inside, the user cannot switch drawings.
    EXPECT_EQ(acDocManagerPtr()->activateDocument(s.current == a ? b : a), Acad::eInvalidContext);
    EXPECT_EQ(leave_ov(), 1);
    EXPECT_TRUE(acDocManagerPtr()->isDocumentActivationEnabled());
  }
  // Each drawing was read once, on its first entering.
  EXPECT_EQ(g_reads, 2);
  EXPECT_EQ(acad_set_ac_main_doc(da), 1);
  EXPECT_EQ(host_get_current_doc(), da);
  EXPECT_EQ(acad_set_ac_main_doc(nullptr), 1);
  EXPECT_EQ(host_get_current_doc(), db);

  // A drawing that ends takes its render document along; entering chooses again.
  ov4::remove_document(key(b));
  EXPECT_EQ(get_document_from_list(key(b)), nullptr);
  EXPECT_EQ(host_get_current_doc(), da);
  acDocManagerPtr()->setCurDocument(a);
  enter_ov();
  EXPECT_EQ(host_get_current_doc(), da);
  leave_ov();
}

// The end of a drawing as the CAD program tells it, while the drawing is still its current one.
struct EndOfDrawing : AcApDocManagerReactor {
  void documentToBeDestroyed(AcApDocument* d) override { ov4::remove_document(reinterpret_cast<intptr_t>(d)); }
};

TEST_F(RenderDocuments, AClosingDrawingLeavesTheDrawingShownNextWithTheCurrentDocument) {
  AcApDocument* a = load(true);
  AcApDocument* b = load(false);
  AcApDocument* c = load(false);
  const intptr_t ka = key(a);
  _OV3_DOCUMENT* db = get_document_from_list(key(b));
  _OV3_DOCUMENT* dc = get_document_from_list(key(c));
  EndOfDrawing ends;
  acDocManagerPtr()->addReactor(&ends);
  enter_ov();
  leave_ov();
  ASSERT_EQ(host_get_current_doc(), dc);

  // A drawing in the background closes: the current drawing keeps its document.
  ASSERT_EQ(acDocManagerPtr()->closeDocument(a), Acad::eOk);
  EXPECT_EQ(get_document_from_list(ka), nullptr);
  EXPECT_EQ(curDoc(), c);
  EXPECT_EQ(host_get_current_doc(), dc);

  // The current drawing closes: the drawing brought forward has the current document at once,
  // and entering keeps it.
  ASSERT_EQ(acDocManagerPtr()->closeDocument(c), Acad::eOk);
  ASSERT_EQ(curDoc(), b);
  EXPECT_EQ(host_get_current_doc(), db);
  ov4::control_refresh_flag() = 0;
  enter_ov();
  EXPECT_EQ(host_get_current_doc(), db);
  EXPECT_EQ(ov4::control_refresh_flag(), 1);  // chosen again, and the core told
  leave_ov();

  // The last drawing closes: none is current.
  ASSERT_EQ(acDocManagerPtr()->closeDocument(b), Acad::eOk);
  EXPECT_EQ(host_get_current_doc(), nullptr);
  acDocManagerPtr()->removeReactor(&ends);
}

TEST_F(RenderDocuments, TheDrawingIsReadIntoItsDocumentOnce) {
  load(true);
  EXPECT_EQ(init_current_doc(), 1);
  EXPECT_EQ(init_current_doc(), 2);
  EXPECT_EQ(g_reads, 1);
  for (const char16_t* app : {u"Orvista3", u"OV3_LIGHT", u"OV3_PLANT", u"OV3_CLIP", u"OV3_VIEW_DEPENDENT_PLANE"}) {
    resbuf* r = acdbTblSearch(u"APPID", app, 0);
    EXPECT_NE(r, nullptr) << s8(app);
    acutRelRb(r);
  }
  // A drawing opened without the render host has no document.
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  EXPECT_EQ(init_current_doc(), 0);
  EXPECT_EQ(get_current_document(), nullptr);
}

TEST_F(RenderDocuments, TheFirstReadTurnsPanoramaInsertsIntoPanoramas) {
  load(true);
  ov_init_panorama_object();
  ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
  auto* record = static_cast<ac_pan*>(ov_calloc(1, sizeof(ac_pan)));
  auto* node = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
  std::u16string(u"Hall").copy(node->name, 65);
  record->nodes = node;
  record->node_count = 1;
  ASSERT_EQ(ac_write_panorama_insert(record), 1);
  ac_free_pan_record(record);
  EXPECT_EQ(init_current_doc(), 1);
  ac_pan* list = ov_get_all_panoramas();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(list->nodes->name), u"Hall");
  ac_free_pan_list(list);
  resbuf* filter = acutBuildList(RTDXF0, u"INSERT", 2, u"OV3_PANORAMA", RTNONE);
  ads_name ss;
  int32_t inserts = 0;
  if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) == RTNORM) {
    acedSSLength(ss, &inserts);
    acedSSFree(ss);
  }
  EXPECT_EQ(inserts, 0);  // the insert is gone
  acutRelRb(filter);
  ov_remove_panorama_object();
}

TEST_F(RenderDocuments, EveryDocumentWindowHasADisplayRecordUntilItsDrawingEnds) {
  AcApDocument* a = load(true);
  AcApDocument* b = load(false);
  ov4::ViewportImage* r = ov4::viewport_images();
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->next, nullptr);
  ASSERT_EQ(r->next->next, nullptr);
  EXPECT_EQ(r->next->previous, r);
  // Newest first, each showing its own drawing's render document.
  EXPECT_EQ(r->window, b->m_window);
  EXPECT_EQ(r->doc, get_document_from_list(key(b)));
  EXPECT_EQ(r->next->window, a->m_window);
  EXPECT_EQ(r->next->doc, get_document_from_list(key(a)));
  EXPECT_EQ(r->viewport, 0);
  // The first read notes the drawing's viewport.
  resbuf cv{};
  ASSERT_EQ(acedGetVar(u"CVPORT", &cv), RTNORM);
  EXPECT_EQ(init_current_doc(), 1);
  r = ov4::viewport_images();
  EXPECT_EQ(r->viewport, cv.resval.rint);
  EXPECT_NE(r->viewport, 0);
  EXPECT_EQ(r->next->viewport, 0);
  ov4::remove_document(key(b));
  r = ov4::viewport_images();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->next, nullptr);
  EXPECT_EQ(r->previous, nullptr);
  EXPECT_EQ(r->window, a->m_window);

  // At the end the render windows' thread stops while the documents it may use still exist;
  // then every record goes.
  static int open_when_stopped;
  static intptr_t ka;
  open_when_stopped = -1;
  ka = key(a);
  ov4::host_parts().stop_render_windows = [] { open_when_stopped = get_document_from_list(ka) != nullptr; };
  EXPECT_EQ(ov_acad_terminate(), 1);
  EXPECT_EQ(open_when_stopped, 1);
  EXPECT_EQ(get_document_from_list(ka), nullptr);
  EXPECT_EQ(ov4::viewport_images(), nullptr);
}

TEST(StringTables, ANewTableReplacesTheOldOnlyWhenItsFileWasRead) {
  const std::u16string host = wpath(OV4AC_UNI), core = wpath(OV3_UNI), missing = wpath(temp_path("none.uni"));
  const bool core_had_table = ov_main_string_table() != nullptr;
  const bool host_had_table = ov4::string_table() != nullptr;
  ASSERT_EQ(ac_reset_string_tables(core.c_str(), host.c_str()), 1);
  EXPECT_EQ(std::u16string(ov_get_message(nullptr, 3400)), u"Pack Library");
  EXPECT_EQ(std::u16string(ac_text(2916)), u"The points must lie apart: pick them again.");
  const WCHAR* hostText = ac_text(2916);
  ASSERT_EQ(ac_reset_string_tables(missing.c_str(), missing.c_str()), 1);
  EXPECT_EQ(ac_text(2916), hostText);  // the same table, not freed
  EXPECT_EQ(std::u16string(ov_get_message(nullptr, 3400)), u"Pack Library");
  // The reset freed the tables the process had: where there was one, the table read here stands in
  // for it; where there was none, there is none again.
  if (!host_had_table) {
    ov_free_string_table(ov4::string_table(), OV_STRING_TABLE_SLOTS);
    ov4::set_string_table(nullptr);
  }
  if (!core_had_table) {
    _OV3_STRING_TABLE ours = ov_main_string_table();
    ov_set_main_string_table(nullptr);
    ov_free_string_table(ours, OV_STRING_TABLE_SLOTS);
  }
}

TEST(ModuleVersion, TheModuleFileCarriesVersion401) {
  const std::string file = utf16_to_ansi(wpath(OV4_MODULE));
  int v[3] = {-1, -1, -1};
  ASSERT_EQ(ov4::read_module_version(file.c_str(), v), 1);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[2], 1);
  // A library without a version resource has none.
  const std::string plain = utf16_to_ansi(wpath(OV4_ACAD_LIB));
  EXPECT_EQ(ov4::read_module_version(plain.c_str(), v), 0);
  EXPECT_EQ(ov4::read_module_version(nullptr, v), 0);
}

// The module as the CAD program loads it: by its path at the installation root.
TEST(RenderHostModule, EveryDrawingGetsItsRenderDocumentAndEnteringFollowsTheSwitches) {
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  AcApDocument* first = curDoc();
  const std::u16string module = wpath(std::string(OV3_INSTALL_TREE_DIR) + "/ov4_r18.arx");
  ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM) << s8(curDoc()->transcript().c_str());
  HMODULE m = GetModuleHandleA("ov4_r18.arx");
  ASSERT_NE(m, nullptr);
  using DocOf = _OV3_DOCUMENT* (*)(intptr_t);
  using Doc = _OV3_DOCUMENT* (*)();
  using Int = int (*)();
  auto doc_of = reinterpret_cast<DocOf>(GetProcAddress(m, "get_document_from_list"));
  auto current = reinterpret_cast<Doc>(GetProcAddress(m, "host_get_current_doc"));
  auto enter = reinterpret_cast<Int>(GetProcAddress(m, "enter_ov"));
  auto leave = reinterpret_cast<Int>(GetProcAddress(m, "leave_ov"));
  auto init = reinterpret_cast<Int>(GetProcAddress(m, "init_current_doc"));
  ASSERT_TRUE(doc_of && current && enter && leave && init);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);  // the module hears of it
  AcApDocument* second = curDoc();
  _OV3_DOCUMENT* d1 = doc_of(reinterpret_cast<intptr_t>(first));
  _OV3_DOCUMENT* d2 = doc_of(reinterpret_cast<intptr_t>(second));
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d2, nullptr);
  EXPECT_NE(d1, d2);
  EXPECT_EQ(init(), 1);
  EXPECT_EQ(init(), 2);
  for (AcApDocument* d : {first, second, first}) {
    acDocManagerPtr()->setCurDocument(d);
    enter();
    EXPECT_EQ(current(), doc_of(reinterpret_cast<intptr_t>(d)));
    leave();
  }
  for (AcApDocument* d : {first, second})
    EXPECT_EQ(d->transcript().find(u"Invalid orvista folder"), std::u16string::npos);
  EXPECT_TRUE(acedRegCmds->has(u"OV3OEM"));
  ASSERT_NE(acrxFindClass(u"COv3BinaryData"), nullptr);
  EXPECT_EQ(acedArxUnload(module.c_str()), RTNORM);
  // Its class leaves with it and comes back with the next load.
  EXPECT_EQ(acrxFindClass(u"COv3BinaryData"), nullptr);
  ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM) << s8(curDoc()->transcript().c_str());
  EXPECT_NE(acrxFindClass(u"COv3BinaryData"), nullptr);
  EXPECT_EQ(acedArxUnload(module.c_str()), RTNORM);
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

// The module unloaded and loaded again in one process, with no drawing open (its code may be
// unmapped) and with one open (its code stays): its class leaves the registry with it and comes back
// with the next load, and a byte block is made and read through the class each time.
TEST(RenderHostModule, LoadedAgainAfterUnloadingItsClassComesBackWithIt) {
  const std::u16string module = wpath(std::string(OV3_INSTALL_TREE_DIR) + "/ov4_r18.arx");
  ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM);
  EXPECT_NE(acrxFindClass(u"COv3BinaryData"), nullptr);
  EXPECT_NE(acrxFindClass(u"OvPan"), nullptr);
  ASSERT_EQ(acedArxUnload(module.c_str()), RTNORM);
  EXPECT_EQ(acrxFindClass(u"COv3BinaryData"), nullptr);
  EXPECT_EQ(acrxFindClass(u"OvPan"), nullptr);

  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const double p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0};
  resbuf* line = acutBuildList(RTDXF0, u"LINE", 10, p0, 11, p1, RTNONE);
  ASSERT_EQ(acdbEntMake(line), RTNORM);
  acutRelRb(line);
  ads_name ent;
  ASSERT_EQ(acdbEntLast(ent), RTNORM);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM) << s8(curDoc()->transcript().c_str());
    EXPECT_EQ(curDoc()->transcript().find(u"Class mismatch"), std::u16string::npos);
    HMODULE m = GetModuleHandleA("ov4_r18.arx");
    ASSERT_NE(m, nullptr);
    using Write = int (*)(const ads_name, const WCHAR*, int32_t, const void*);
    using Read = int32_t (*)(const ads_name, const WCHAR*, void*);
    auto write = reinterpret_cast<Write>(reinterpret_cast<void*>(GetProcAddress(m, "ac_write_binary_data_to_entity")));
    auto read = reinterpret_cast<Read>(reinterpret_cast<void*>(GetProcAddress(m, "ac_read_binary_data_from_entity")));
    ASSERT_TRUE(write && read);
    const char bytes[] = "photometry";
    ASSERT_EQ(write(ent, round ? u"OV3_IES" : u"OTHER", 10, bytes), 1);
    char back[10] = {};
    EXPECT_EQ(read(ent, round ? u"OV3_IES" : u"OTHER", back), 10);
    EXPECT_EQ(std::string(back, 10), "photometry");
    AcRxClass* cls = acrxFindClass(u"COv3BinaryData");
    ASSERT_NE(cls, nullptr);
    AcRxObject* made = cls->create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->isA(), cls);
    delete made;
    ASSERT_EQ(acedArxUnload(module.c_str()), RTNORM);
    EXPECT_EQ(acrxFindClass(u"COv3BinaryData"), nullptr);
  }
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

// The first start loads the icon library from common\bin of the installation tree; every icon the
// navigation buttons name is there, each its own picture: an opaque disc with a light glyph, clear
// corners.
TEST(RenderHostModule, TheFirstStartLoadsTheIconLibraryWithTheNavigationIcons) {
  OV_TEST_IN_FRESH_PROCESS();  // the icon library stays loaded once a start loaded it
  ASSERT_EQ(GetModuleHandleA("ov3icons.dll"), nullptr);
  ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
  const std::u16string module = wpath(std::string(OV3_INSTALL_TREE_DIR) + "/ov4_r18.arx");
  ASSERT_EQ(acedArxLoad(module.c_str()), RTNORM);
  HMODULE icons = GetModuleHandleA("ov3icons.dll");
  ASSERT_NE(icons, nullptr);
  char path[1024] = "";
  ASSERT_NE(GetModuleFileNameA(icons, path, sizeof path), 0u);
  EXPECT_NE(std::string(path).find("\\common\\bin\\"), std::string::npos) << path;
  const ovw::res::Module* r = ovw::res::module_resources(icons);
  ASSERT_NE(r, nullptr);
  const UINT ids[] = {153, 141, 155, 156, 114, 115, 103, 101, 105, 104, 106, 107, 108, 109, 112, 113, 110, 111};
  std::set<std::vector<uint32_t>> pictures;
  for (UINT id : ids) {
    SCOPED_TRACE(id);
    EXPECT_NE(LoadIconW(icons, MAKEINTRESOURCEW(id)), nullptr);
    const ovw::res::Icon* icon = nullptr;
    for (const ovw::res::Icon& i : r->icons)
      if (i.id == id) icon = &i;
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->pixels.size(), size_t(icon->width) * size_t(icon->height));
    EXPECT_EQ(icon->pixels[0] >> 24, 0u);                                  // a corner: clear
    EXPECT_EQ(icon->pixels[size_t(icon->width) * 16 + 3] >> 24, 255u);     // the disc: opaque
    pictures.insert(icon->pixels);
  }
  EXPECT_EQ(pictures.size(), std::size(ids));
  EXPECT_EQ(LoadIconW(icons, MAKEINTRESOURCEW(102)), nullptr);
  EXPECT_EQ(acedArxUnload(module.c_str()), RTNORM);
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
}

// The headless CAD host with two drawings open and the render host loaded by its path; a module
// beside it answers, through AutoLISP, what the render host's exports say.
TEST(RenderHostInCadHost, EachDrawingHasItsDocumentAndEnteringFollowsTheSwitches) {
  const std::string proxies = temp_path("proxies.dwg"), plain = temp_path("plain.dwg");
  ASSERT_NO_FATAL_FAILURE(save_proxies_drawing(proxies));
  {
    AcDbDatabase db(true);
    ASSERT_EQ(db.saveAs(wpath(plain).c_str()), Acad::eOk);
  }
  // (call . answer): the plain drawing is current first; ovp_activate switches drawings (its answer
  // goes to the other drawing's command line, so it is not looked for).
  const std::pair<const char*, const char*> steps[] = {
      {"(tblsearch \"APPID\" \"OV3_CLIP\")", "nil"},  // not read yet
      {"(ovp_init 1)", "1"},
      {"(ovp_init 2)", "2"},
      {"(cdr (assoc 2 (tblsearch \"APPID\" \"OV3_CLIP\")))", "\"OV3_CLIP\""},
      {"(ovp_docs)", "(1 2)"},  // one render document each
      {"(ovp_version)", "(4 0 1)"},
      {"(ovp_enter 3)", "2"},
      // Entering the same drawing again does not choose again: what was made current stays.
      {"(ovp_choose 1)", "1"},
      {"(ovp_enter 4)", "1"},
      {"(ovp_choose 2)", "1"},
      {"(ovp_activate 0)", nullptr},
      {"(ovp_enter 5)", "1"},  // switched: the proxies drawing's own
      {"(ovp_choose 2)", "1"},
      {"(ovp_enter 6)", "2"},
      {"(ovp_choose 1)", "1"},
      {"(ovp_activate 1)", nullptr},
      {"(ovp_enter 7)", "2"},
      {"(ovp_activate 0)", nullptr},
      {"(ovp_enter 8)", "1"},
      {"(ovp_init 9)", "2"},
      {"(ovp_proxies)", "(\"OtherApp\")"},  // the render host's own proxies went when it loaded
  };
  std::string args = std::string(CADHOST) + " --open " + proxies + " --open " + plain + " --load " +
                     OV3_INSTALL_TREE_DIR + "/libov4_r18.so --load " + OV4_PROBE + " --transcript " +
                     temp_path("t.txt");
  for (const auto& st : steps) args += std::string(" --eval '") + st.first + "'";
  int status = -1;
  const std::string out = run(args, &status);
  ASSERT_EQ(status, 0) << out;
  const std::string t = read_file(temp_path("t.txt"));
  for (const auto& st : steps)
    EXPECT_NE(t.find(std::string("Command: ") + st.first + "\n" + (st.second ? st.second + std::string("\n") : "")),
              std::string::npos)
        << st.first << " -> " << (st.second ? st.second : "") << "\n" << t;
  EXPECT_EQ(t.find("Invalid orvista folder"), std::string::npos);
}

// A drawing opened before the render host loads holds its objects as proxies. Those whose classes
// are known when the render host's purge runs (an entity of a class filed under "Orvista", with the
// render host's byte block in its extension dictionary) are kept and saved back unchanged.
TEST(RenderHostInCadHost, ADrawingOpenedBeforeTheModuleLoadsKeepsTheObjectsOfKnownClasses) {
  const std::string before = temp_path("kept.dwg"), after = temp_path("kept-saved.dwg");
  {
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    OvPanStandIn::rxInit();
    ac_register_binary_data_class();
    AcDbBlockTable* bt = nullptr;
    ASSERT_EQ(curDoc()->database()->getBlockTable(bt, AcDb::kForRead), Acad::eOk);
    AcDbSymbolTableRecord* ms = nullptr;
    ASSERT_EQ(bt->getAt(u"*Model_Space", ms, AcDb::kForWrite), Acad::eOk);
    bt->close();
    auto* pan = new OvPanStandIn;
    ASSERT_EQ(AcDbBlockTableRecord::cast(ms)->appendAcDbEntity(pan), Acad::eOk);
    pan->close();
    ms->close();
    ads_name e;
    ASSERT_EQ(acdbEntLast(e), RTNORM);
    ASSERT_EQ(ac_write_binary_data_to_entity(e, u"OV3_PAN", 5, "nodes"), 1);
    ASSERT_EQ(curDoc()->database()->saveAs(wpath(before).c_str()), Acad::eOk);
    acDocManagerPtr()->closeDocument(curDoc());
    deleteAcRxClass(OvPanStandIn::desc());
    deleteAcRxClass(COv3BinaryData::desc());
  }
  // The probe module registers the entity's class before the render host loads.
  const std::string args = std::string(CADHOST) + " --open " + before + " --load " + OV4_PROBE + " --load " +
                           OV3_INSTALL_TREE_DIR + "/libov4_r18.so --eval '(ovp_proxies)' --save " + after;
  int status = -1;
  const std::string out = run(args, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Command: (ovp_proxies)\n(\"Orvista\")\n"), std::string::npos) << out;
  EXPECT_EQ(read_file(after), read_file(before));
}

TEST(RenderHostEnd, UnloadingBeforeAnyDrawingClosesNothingAndStillRemovesTheReactors) {
  ov4::reset_host_parts();
  static int removed;
  removed = 0;
  ov4::host_parts().remove_reactors = [] { return ++removed, 7; };
  EXPECT_EQ(get_document_from_list(0), nullptr);
  EXPECT_EQ(acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr), AcRx::kRetOK);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(ov_acad_terminate(), 7);
  EXPECT_EQ(host_get_current_doc(), nullptr);
  ov4::reset_host_parts();
}

}  // namespace
