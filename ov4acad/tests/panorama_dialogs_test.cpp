// Panoramas as a person makes and edits them: the name dialog and its kinds, the first vista picked,
// vistas and jumps added, moved and deleted in the sheet with the entity made again each time, the
// limits the entity keeps, the exposure fields held to their ranges, the file-name page, the output
// file's filters, copies whose jumps join their own vistas, the ray-trace page's entries, and the
// pictures of the dialogs.
#include "light_drawing.h"
#include "ov4acad/panorama.h"
#include "ov4acad/panorama_dialogs.h"
#include "ov4acad/panorama_entity.h"
#include "ov4acad/scene_hooks.h"
#include "ov4acad/units.h"
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"

#include <win32/messagebox.h>
#include <win32/prsht.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::u16string text_of(HWND window, int id) {
  WCHAR text[512] = {};
  GetDlgItemTextW(window, id, text, 512);
  return text;
}

// The control's window in the sheet, whichever page holds it.
HWND control_of(HWND sheet, int id) {
  for (HWND c : ovw::user_find_windows(ovw::WindowQuery{u"", id, u""}))
    if (GetAncestor(c, GA_ROOT) == GetAncestor(sheet, GA_ROOT) && IsWindowVisible(GetParent(c))) return c;
  return nullptr;
}
bool enabled(HWND sheet, int id) {
  HWND c = control_of(sheet, id);
  return c && IsWindowEnabled(c);
}

// The location picked, then the direction as a second point; the height dialog that follows
// confirmed.
void answer_pick(double x, double y, double z, double angle) {
  ov4test::answer_point(x, y, z);
  ov4test::answer_point(x + std::cos(angle), y + std::sin(angle), z);
  ovw::script_click(IDOK);
}

std::vector<std::u16string> vista_names(const ac_pan* r) {
  std::vector<std::u16string> names;
  for (const ac_pan_node* n = r->nodes; n; n = n->next) names.emplace_back(n->name);
  return names;
}

ac_pan* new_record(const char16_t* name, int kind = 2) {
  auto* r = static_cast<ac_pan*>(ov_calloc(1, sizeof(ac_pan)));
  std::u16string(name).copy(r->name, 255);
  r->kind = kind;
  ac_init_panorama_settings(&r->settings);
  return r;
}

ac_pan_node* add_vista(ac_pan* r, const char16_t* name, double x, double y, double z = 0) {
  auto* v = static_cast<ac_pan_node*>(ov_calloc(1, sizeof(ac_pan_node)));
  std::u16string(name).copy(v->name, 63);
  v->position[0] = x, v->position[1] = y, v->position[2] = z;
  v->hfov = 2 * kPi;
  v->vfov = kPi / 2;
  ac_pan_node** tail = &r->nodes;
  while (*tail) tail = &(*tail)->next;
  *tail = v;
  ++r->node_count;
  ++r->next_node_number;
  return v;
}

ac_pan_link* add_jump(ac_pan* r, ac_pan_node* a, ac_pan_node* b) {
  auto* l = static_cast<ac_pan_link*>(ov_calloc(1, sizeof(ac_pan_link)));
  l->first = a, l->second = b;
  l->width_factor = l->height_factor = 0.1f;
  l->next = r->links;
  r->links = l;
  ++r->link_count;
  return l;
}

class PanoramaDialogs : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ov_init_panorama_object();
    // Positions are shown and read in the drawing's units by the render host.
    ov_host.host_format_io = host_format_io;
    ovw::script_clear();
    ovw::msgbox_clear();
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    // The fetched list goes with the module's records.
    ov4::host_parts().free_module_records();
    ov_remove_panorama_object();
    ov_host.host_format_io = nullptr;
    ov4::reset_host_parts();
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    LightDrawing::TearDown();
  }

  // The drawing's panoramas, fetched as the ray-trace page does (the list names are tested against).
  static std::vector<std::u16string> fetched_names() {
    ac_fill_panorama_list(nullptr);
    std::vector<std::u16string> names;
    for (ac_pan* p = ac_fetched_panoramas(); p; p = p->next) names.emplace_back(p->name);
    return names;
  }

  // A panorama entity in the drawing with one vista.
  static void drawing_panorama(const char16_t* name) {
    ac_pan* r = new_record(name);
    add_vista(r, u"Panorama000", 0, 0);
    ASSERT_EQ(ov_panorama(r), 1);
    ac_free_pan_record(r);
  }

  // Name dialog answers: the name typed, the kind's row chosen, OK.
  static void answer_name(const std::u16string& name, int row) {
    ovw::script_type(1018, name);
    ovw::script_choose_index(1179, row);
    ovw::script_click(IDOK);
  }

  std::u16string sandbox(const std::string& name) const { return wpath(temp_path(name)); }

  HMODULE resources = nullptr;
};

// A new panorama: the kind chosen gives its size and output extension; the first vista lies at the
// pick, looks the picked way and sees all round. A cancelled sheet takes the new entity away again.
TEST_F(PanoramaDialogs, NewPanoramaTakesItsKindsSizeAndTheFirstVistaFromThePick) {
  struct Case {
    int row, kind, width, height;
    const char16_t* extension;
  };
  const Case cases[] = {{0, 2, 1400, 700, u".pan"}, {1, 4, 1400, 700, u".ivr"}, {2, 3, 2000, 500, u".ivr"},
                        {3, 5, 1400, 700, u".ivr"}, {4, 1, 2000, 500, u".ivr"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ac_pan* r = new_record(u"");
    answer_name(u"Hall", c.row);
    answer_pick(10, 20, 3, kPi / 2);
    EXPECT_EQ(ac_panorama(nullptr, r, 1), 1);  // the sheet is cancelled: no action left for it
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_EQ(r->settings.width, c.width);
    EXPECT_EQ(r->settings.height, c.height);
    EXPECT_EQ(std::u16string(r->output_path), std::u16string(host_get_model_path()) + u"Hall" + c.extension);
    ASSERT_EQ(r->node_count, 1);
    const ac_pan_node* v = r->nodes;
    EXPECT_EQ(std::u16string(v->name), u"Panorama000");
    EXPECT_EQ(ov4test::v6(v->position), "10 20 3");
    EXPECT_NEAR(v->heading, kPi / 2, 1e-12);
    EXPECT_EQ(v->hfov, 2 * kPi);
    EXPECT_EQ(v->vfov, kPi / 2);
    EXPECT_EQ(r->next_node_number, 1);
    EXPECT_EQ(r->entity[0] | r->entity[1], 0);
    EXPECT_EQ(ov4test::entity_count(), 0);
    ac_free_pan(r);
  }

  // A cancelled name or pick makes nothing.
  ac_pan* r = new_record(u"");
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_panorama(nullptr, r, 1), 0);
  answer_name(u"Hall", 0);
  ovw::CadAnswer cancel;
  ovw::script_cad_answer(cancel);
  EXPECT_EQ(ac_panorama(nullptr, r, 1), 0);
  EXPECT_EQ(r->node_count, 0);
  EXPECT_EQ(ov4test::entity_count(), 0);
  ac_free_pan(r);
}

// OK only with a name; a name another panorama has, with the same case, is refused with a message
// and makes no entity; another case passes. The name is held to its field.
TEST_F(PanoramaDialogs, NameDialogRefusesTakenNamesAndEmptyOnes) {
  drawing_panorama(u"Hall");
  ASSERT_EQ(fetched_names(), std::vector<std::u16string>{u"Hall"});
  const int before = ov4test::entity_count();

  ac_pan* r = new_record(u"");
  std::vector<bool> ok_enabled;
  ovw::script_look([&](HWND d) { ok_enabled.push_back(IsWindowEnabled(GetDlgItem(d, IDOK))); });
  ovw::script_type(1018, u"");
  ovw::script_key(VK_DELETE);
  ovw::script_look([&](HWND d) { ok_enabled.push_back(IsWindowEnabled(GetDlgItem(d, IDOK))); });
  answer_name(u"Hall", 0);
  EXPECT_EQ(ac_panorama(nullptr, r, 1), 0);
  EXPECT_EQ(ok_enabled, (std::vector<bool>{true, false}));  // the name starts as string 2447
  const std::vector<ovw::MsgBoxRecord> boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::u16string(ac_text(2173)));
  EXPECT_EQ(boxes[0].caption, std::u16string(ac_text(2172)));
  EXPECT_EQ(ov4test::entity_count(), before);

  answer_name(u"hall", 0);
  EXPECT_EQ(ac_get_panorama_name(nullptr, r), 1);
  EXPECT_EQ(std::u16string(r->name), u"hall");

  answer_name(std::u16string(300, u'n'), 0);
  EXPECT_EQ(ac_get_panorama_name(nullptr, r), 1);
  EXPECT_EQ(std::u16string(r->name), std::u16string(255, u'n'));
  ac_free_pan(r);
}

// Two adds with a delete between: the numbers only grow, each add makes one jump at the midpoint,
// Delete waits for a second vista, and the drawing holds the one entity made again each time, which
// keeps the vistas and jumps across a save.
TEST_F(PanoramaDialogs, VistasAddedAndDeletedRemakeTheEntity) {
  ac_pan* r = new_record(u"");
  answer_name(u"Hall", 0);
  answer_pick(0, 0, 0, 0);
  std::vector<bool> delete_enabled;
  std::vector<int> entities;
  auto look = [&] {
    ovw::script_look([&](HWND sheet) {
      delete_enabled.push_back(enabled(sheet, 1149));
      entities.push_back(ov4test::entity_count());
    });
  };
  look();
  ovw::script_click(1291);
  answer_pick(10, 0, 0, kPi);
  look();
  ovw::script_choose_index(1404, 1);
  ovw::script_click(1149);
  look();
  ovw::script_click(1291);
  answer_pick(0, 8, 2, 1);
  look();
  ovw::script_type(1018, u"stairs");  // the selected vista's name
  // The output goes to the sandbox.
  ovw::script_choose(IDC_PROPSHEET_TAB, u"File Name");
  ovw::script_file_answer(sandbox("hall.pan"), 1);
  ovw::script_click(1264);
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_panorama(nullptr, r, 1), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(delete_enabled, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(entities, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(vista_names(r), (std::vector<std::u16string>{u"Panorama000", u"stairs"}));
  EXPECT_EQ(r->next_node_number, 3);
  ASSERT_EQ(r->link_count, 1);
  EXPECT_EQ(r->links->first, r->nodes);
  EXPECT_EQ(r->links->second, r->nodes->next);
  EXPECT_EQ(ov4test::v6(r->links->hotspot), "0 4 1");
  EXPECT_EQ(r->links->width_factor, 0.1f);
  EXPECT_EQ(r->links->height_factor, 0.1f);
  EXPECT_NEAR(r->nodes->next->heading, 1, 1e-12);
  EXPECT_EQ(ov4test::entity_count(), 1);

  // Saved and opened again, the drawing keeps them.
  const std::string dwg = temp_path("vistas.dwg");
  ASSERT_EQ(curDoc()->database()->saveAs(wpath(dwg).c_str()), Acad::eOk);
  {
    AcDbDatabase other(false);
    ASSERT_EQ(other.readDwgFile(wpath(dwg).c_str()), Acad::eOk);
    AcDbDatabase* db = curDoc()->database();
    acdbHostApplicationServices()->setWorkingDatabase(&other);
    ac_pan* back = ov_get_all_panoramas();
    acdbHostApplicationServices()->setWorkingDatabase(db);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->next, nullptr);
    EXPECT_EQ(vista_names(back), (std::vector<std::u16string>{u"Panorama000", u"stairs"}));
    ASSERT_EQ(back->link_count, 1);
    EXPECT_EQ(back->links->first, back->nodes);
    EXPECT_EQ(back->links->second, back->nodes->next);
    EXPECT_EQ(ov4test::v6(back->links->hotspot), "0 4 1");
    ac_free_pan_list(back);
  }
  ac_free_pan(r);
}

// The entity keeps 32 vistas and 256 jumps: Add is greyed at either count, on both pages.
TEST_F(PanoramaDialogs, AddIsGreyedAtTheCountsTheEntityKeeps) {
  struct Case {
    int vistas, jumps;
    bool vista_add, jump_add;
  };
  const Case cases[] = {{31, 30, true, true}, {32, 31, false, true}, {31, 256, false, false}, {1, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vistas * 1000 + c.jumps);
    ac_pan* r = new_record(u"Big");
    std::vector<ac_pan_node*> v;
    for (int i = 0; i < c.vistas; ++i) v.push_back(add_vista(r, u"V", i, 0));
    for (int i = 0; i < c.jumps; ++i) add_jump(r, v[size_t(i) % v.size()], v[(size_t(i) + 1) % v.size()]);
    std::u16string(sandbox("big.pan")).copy(r->output_path, 255);
    bool vista_add = false, jump_add = false;
    ovw::script_look([&](HWND sheet) { vista_add = enabled(sheet, 1291); });
    ovw::script_choose(IDC_PROPSHEET_TAB, u"Jumps");
    ovw::script_look([&](HWND sheet) { jump_add = enabled(sheet, 1291); });
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(ac_panorama(nullptr, r, 0), 1);
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_EQ(vista_add, c.vista_add);
    EXPECT_EQ(jump_add, c.jump_add);
    ac_free_pan(r);
  }
}

// A jump joins two different vistas once, whichever way round it is asked for; its size sets the
// width factor to a quarter of it; with none selected the jump controls are disabled and empty.
TEST_F(PanoramaDialogs, JumpsJoinTwoDifferentVistasOnce) {
  ac_pan* r = new_record(u"Tour");
  add_vista(r, u"A", 0, 0);
  add_vista(r, u"B", 4, 2, 2);
  add_vista(r, u"C", 8, 8);
  std::u16string(sandbox("tour.pan")).copy(r->output_path, 255);
  bool same_ok = true;
  std::vector<bool> size_enabled;
  std::u16string size_text = u"?";
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Jumps");
  ovw::script_look([&](HWND sheet) {
    size_enabled.push_back(enabled(sheet, 1024));
    size_text = text_of(GetParent(control_of(sheet, 1024)), 1024);
  });
  ovw::script_click(1291);  // A to A: OK stays disabled, then cancelled
  ovw::script_choose(1406, u"A");
  ovw::script_choose(1407, u"A");
  ovw::script_look([&](HWND d) { same_ok = IsWindowEnabled(GetDlgItem(d, IDOK)); });
  ovw::script_click(IDCANCEL);
  const std::pair<const char16_t*, const char16_t*> pairs[] = {{u"A", u"B"}, {u"B", u"A"}, {u"A", u"B"}};
  for (const auto& [first, second] : pairs) {
    ovw::script_click(1291);
    ovw::script_choose(1406, first);
    ovw::script_choose(1407, second);
    ovw::script_click(IDOK);
  }
  ovw::script_choose_index(1405, 0);
  ovw::script_look([&](HWND sheet) { size_enabled.push_back(enabled(sheet, 1024)); });
  ovw::script_type(1024, u"0.4");
  ovw::script_key(VK_TAB);
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_panorama(nullptr, r, 0), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_FALSE(same_ok);
  EXPECT_EQ(size_enabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(size_text, u"");
  ASSERT_EQ(r->link_count, 1);
  const ac_pan_link* j = r->links;
  EXPECT_EQ(std::u16string(j->first->name), u"A");
  EXPECT_EQ(std::u16string(j->second->name), u"B");
  EXPECT_EQ(ov4test::v6(j->hotspot), "2 1 1");
  EXPECT_FLOAT_EQ(j->height_factor, 0.4f);
  EXPECT_FLOAT_EQ(j->width_factor, 0.1f);
  ac_free_pan(r);
}

// Move picks a new place for the selected vista (its jumps keep their hot spots) and for the
// selected jump's hot spot; a cancelled pick moves nothing.
TEST_F(PanoramaDialogs, MovesTakeThePickedPlace) {
  ac_pan* r = new_record(u"Tour");
  ac_pan_node* a = add_vista(r, u"A", 0, 0);
  ac_pan_node* b = add_vista(r, u"B", 4, 0);
  ac_pan_link* j = add_jump(r, a, b);
  j->hotspot[0] = 2;
  std::u16string(sandbox("tour.pan")).copy(r->output_path, 255);
  ovw::script_choose_index(1404, 1);
  ovw::script_click(1148);
  ov4test::answer_point(7, 5, 1);
  ovw::script_click(IDOK);  // the height
  ovw::script_click(1148);
  ovw::script_cad_answer(ovw::CadAnswer{});  // cancelled
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Jumps");
  ovw::script_choose_index(1405, 0);
  ovw::script_click(1148);
  ov4test::answer_point(3, 3, 2);
  ovw::script_click(IDOK);
  ovw::script_click(IDOK);  // the sheet
  EXPECT_EQ(ac_panorama(nullptr, r, 0), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(ov4test::v6(a->position), "0 0 0");
  EXPECT_EQ(ov4test::v6(b->position), "7 5 1");
  EXPECT_EQ(ov4test::v6(j->hotspot), "3 3 2");
  ac_free_pan(r);
}

// The exposure fields are held to their ranges when the page starts; OK copies the quality and
// size back into the panorama.
TEST_F(PanoramaDialogs, RenderQualityClampsTheExposureAndOkCopiesTheSettingsBack) {
  ac_pan* r = new_record(u"Tour");
  add_vista(r, u"A", 0, 0);
  std::u16string(sandbox("tour.pan")).copy(r->output_path, 255);
  r->settings.doc_1060 = 9;
  r->settings.doc_1061 = 0;
  r->settings.doc_1062 = -1;
  r->settings.doc_1070 = 3;
  r->settings.quality = 3;
  std::u16string shown[3];
  ovw::script_choose(IDC_PROPSHEET_TAB, u"Render Quality");
  ovw::script_look([&](HWND sheet) {
    for (int i = 0; i < 3; ++i) shown[i] = text_of(GetParent(control_of(sheet, 1225)), 1225 + i);
  });
  ovw::script_click(1194);  // quality 4
  ovw::script_type(234, u"800");
  ovw::script_type(235, u"400");
  ovw::script_type(234, u"800");
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_panorama(nullptr, r, 0), 1);
  EXPECT_EQ(shown[0], u"5.000");
  EXPECT_EQ(shown[1], u"0.001");
  EXPECT_EQ(shown[2], u"0.000");
  EXPECT_EQ(r->settings.doc_1060, 5.0f);
  EXPECT_EQ(r->settings.doc_1061, 0.001f);
  EXPECT_EQ(r->settings.doc_1062, 0.0f);
  EXPECT_EQ(r->settings.doc_1070, 0);
  EXPECT_EQ(r->settings.quality, 4);
  EXPECT_EQ(r->settings.width, 800);
  EXPECT_EQ(r->settings.height, 400);
  EXPECT_EQ(r->settings.first_bounces, 3);
  ac_free_pan(r);
}

// The file-name page puts the previous name back for an empty name or another panorama's.
TEST_F(PanoramaDialogs, FileNamePageKeepsTheLastAcceptedName) {
  drawing_panorama(u"Hall");
  ASSERT_EQ(fetched_names().size(), 1u);
  ac_pan* r = new_record(u"Lobby");
  add_vista(r, u"A", 0, 0);
  std::vector<std::u16string> names;
  ovw::script_choose(IDC_PROPSHEET_TAB, u"File Name");
  for (const char16_t* typed : {u"", u"Hall", u"Foyer", u"hall"}) {
    ovw::script_type(1535, typed);
    if (!typed[0]) ovw::script_key(VK_DELETE);
    ovw::script_key(VK_TAB);
    ovw::script_look([&](HWND sheet) { names.push_back(text_of(GetParent(control_of(sheet, 1535)), 1535)); });
  }
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_panorama(nullptr, r, 0), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Lobby", u"Lobby", u"Foyer", u"hall"}));
  EXPECT_EQ(std::u16string(r->name), u"hall");  // the pages change the record itself
  ac_free_pan(r);
}

// The filter chosen sets the kind; Cancel keeps kind and path.
TEST_F(PanoramaDialogs, OutputFileFilterSetsTheKind) {
  ac_pan* r = new_record(u"Tour", 2);
  const int kinds[] = {2, 4, 3, 5, 1};
  for (int filter = 1; filter <= 5; ++filter) {
    const std::u16string path = sandbox("tour" + std::to_string(filter) + (filter == 1 ? ".pan" : ".ivr"));
    ovw::script_file_answer(path, filter);
    EXPECT_EQ(ac_choose_panorama_file(nullptr, r, 0), 1);
    EXPECT_EQ(r->kind, kinds[filter - 1]);
    EXPECT_EQ(std::u16string(r->output_path), path);
  }
  ovw::script_file_cancel();
  EXPECT_EQ(ac_choose_panorama_file(nullptr, r, 0), 0);
  EXPECT_EQ(r->kind, 1);
  EXPECT_EQ(std::u16string(r->output_path), sandbox("tour5.ivr"));
  ac_free_pan(r);
}

// A copy's jumps join the copy's vistas, so it outlives its source; a list is copied in order;
// ac_free_pan releases only the record it is given.
TEST_F(PanoramaDialogs, CopiesJoinTheirOwnVistasAndFreeingTakesOneRecord) {
  ac_pan* a = new_record(u"A");
  ac_pan_node* a0 = add_vista(a, u"one", 0, 0);
  ac_pan_node* a1 = add_vista(a, u"two", 2, 0);
  ac_pan_node* a2 = add_vista(a, u"three", 4, 0);
  add_jump(a, a0, a2);
  add_jump(a, a2, a1);
  a->next = new_record(u"B");
  ac_pan* copy = ac_copy_pan_list(a);
  ac_pan* b = a->next;
  a->next = nullptr;
  ac_free_pan(a);  // the source goes; B stays
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(std::u16string(copy->next->name), u"B");
  EXPECT_EQ(std::u16string(b->name), u"B");
  ac_pan_node* c[3] = {copy->nodes, copy->nodes->next, copy->nodes->next->next};
  ASSERT_EQ(copy->link_count, 2);
  EXPECT_EQ(copy->links->first, c[2]);
  EXPECT_EQ(copy->links->second, c[1]);
  EXPECT_EQ(copy->links->next->first, c[0]);
  EXPECT_EQ(copy->links->next->second, c[2]);
  EXPECT_EQ(std::u16string(copy->links->first->name), u"three");
  EXPECT_EQ(ac_copy_pan(nullptr), nullptr);
  ac_free_pan(b);
  EXPECT_EQ(ac_free_pan_list(copy), 1);
}

// The ray-trace page's entries: new (the sheet's OK makes the entity), edit with Cancel and with
// OK, repeated, and delete.
TEST_F(PanoramaDialogs, RayTracePageEntriesMakeEditAndDeletePanoramas) {
  ov4::HostParts& p = ov4::host_parts();
  ASSERT_NE(p.new_panorama, nullptr);
  answer_name(u"Hall", 2);
  answer_pick(1, 2, 0, 0);
  ovw::script_choose(IDC_PROPSHEET_TAB, u"File Name");
  ovw::script_file_answer(sandbox("hall.ivr"), 3);
  ovw::script_click(1264);
  ovw::script_click(IDOK);
  EXPECT_EQ(p.new_panorama(nullptr), 1);
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(fetched_names(), std::vector<std::u16string>{u"Hall"});
  EXPECT_EQ(ac_fetched_panorama(0)->kind, 3);
  EXPECT_NE(read_file(temp_path("hall.ivr")), "");
  EXPECT_EQ(ov4test::entity_count(), 1);

  for (int round = 0; round < 2; ++round) {
    for (bool ok : {false, true}) {
      ac_fill_panorama_list(nullptr);
      ovw::script_click(1291);
      answer_pick(5, 2, 0, 0);
      ovw::script_click(ok ? IDOK : IDCANCEL);
      EXPECT_EQ(p.edit_panorama(nullptr, 0), 1);
      EXPECT_EQ(ov4test::entity_count(), 1);
    }
  }
  ASSERT_EQ(fetched_names().size(), 1u);
  EXPECT_EQ(ac_fetched_panorama(0)->node_count, 5);
  EXPECT_EQ(p.delete_panorama(nullptr, 0), 1);
  EXPECT_EQ(ov4test::entity_count(), 0);
  EXPECT_EQ(p.edit_panorama(nullptr, 3), 0);  // no such row
  EXPECT_TRUE(fetched_names().empty());
}

TEST_F(PanoramaDialogs, DialogsShowTheirTextsUnclipped) {
  ac_pan* r = new_record(u"");
  int looked[5] = {};
  ovw::script_look([&](HWND d) { looked[0] = check_dialog_look(d, temp_path("panorama_name.png")); });
  ovw::script_click(IDCANCEL);
  ac_get_panorama_name(nullptr, r);
  add_vista(r, u"Panorama000", 0, 0);
  const char16_t* tabs[4] = {u"Vistas", u"Jumps", u"Render Quality", u"File Name"};
  const char* files[4] = {"panorama_vistas.png", "panorama_jumps.png", "panorama_quality.png", "panorama_file.png"};
  for (int i = 0; i < 4; ++i) {
    ovw::script_choose(IDC_PROPSHEET_TAB, tabs[i]);
    ovw::script_look([&, i](HWND sheet) {
      looked[i + 1] = check_dialog_look(sheet, temp_path(files[i]));
      std::fprintf(stderr, "page picture: %s\n", temp_path(files[i]).c_str());
    });
  }
  ovw::script_click(IDCANCEL);
  ac_edit_panorama_settings(nullptr, r);
  for (int n : looked) EXPECT_GT(n, 3);
  ac_free_pan(r);
}

}  // namespace
