// The lights dialog as a person uses it on a drawing with four lights: zones switched on, made,
// filled by dragging rows onto them and deleted, and what the drawing keeps of it afterwards; the sun
// row's day; the radiosity warning and its registry switch; a dialog that cannot be made.
#define OV3_INSTALL_TREE OV3_INSTALL_TREE_DIR
#include "dialog_test_support.h"
#include "light_drawing.h"
#include "ov3/light.h"
#include "ov3/sys.h"
#include "ov4acad/light_defaults.h"
#include "ov4acad/lights.h"
#include "ov4acad/lights_dialog.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/units.h"

#include <win32/commctrl.h>
#include <win32/messagebox.h>
#include <win32/registry.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

const WCHAR kMiscKey[] = u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous";

std::u16string cell(HWND list, int row, int column) {
  WCHAR text[300] = {};
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = text;
  it.cchTextMax = 300;
  SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&it));
  return text;
}

// The names the list shows, in row order.
std::vector<std::u16string> names(HWND dialog) {
  HWND list = GetDlgItem(dialog, 1175);
  std::vector<std::u16string> out;
  const int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) out.push_back(cell(list, i, 0));
  return out;
}

// The middle of a list row and of a tree item, in their control's client coordinates.
POINT row_point(HWND dialog, int row) {
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(GetDlgItem(dialog, 1175), LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
POINT tree_point(HWND dialog, int index) {
  HWND tree = GetDlgItem(dialog, 1565);
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (int i = 0; i < index; ++i)
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  RECT r{};
  std::memcpy(&r, &item, sizeof item);
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int tree_count(HWND dialog) {
  return int(SendMessageW(GetDlgItem(dialog, 1565), TVM_GETCOUNT, 0, 0));
}

class LightsDialog : public ov4test::LightDrawing {
 protected:
  void SetUp() override {
    LightDrawing::SetUp();
    if (HasFatalFailure()) return;
    ov4::reset_host_parts();
    resources = ov_LoadLibrary(wpath(OV3ACRES_MODULE).c_str());
    ASSERT_NE(resources, nullptr);
    ov4::set_resource_module(resources);
    ASSERT_NO_FATAL_FAILURE(use_core_resources());
    ac_install_new_findfile(ov4test::find_light_symbol);
    ovw::script_clear();
    ovw::msgbox_clear();
    forget_warning_switch();
    ASSERT_EQ(chdir(OV3_INSTALL_TREE_DIR), 0);
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::msgbox_clear();
    forget_warning_switch();
    ac_install_new_findfile(nullptr);
    ov4::set_resource_module(nullptr);
    FreeLibrary(resources);
    LightDrawing::TearDown();
  }
  static void forget_warning_switch() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, u"WARNING_RADIOSITY");
    RegCloseKey(key);
  }
  // A point light on an insert of the block LAMP: its handle.
  std::string add_light(const char16_t* name, double x) {
    define_block(u"LAMP");
    const double at[3] = {x, 1, 2};
    resbuf* i = acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, u"LAMP", 10, at, RTNONE);
    EXPECT_EQ(acdbEntMake(i), RTNORM);
    acutRelRb(i);
    ads_name lamp;
    EXPECT_EQ(acdbEntLast(lamp), RTNORM);
    EXPECT_EQ(tag_insert_as_light(lamp), 1);
    ac_light light;
    setup_default_light_params(&light);
    std::fill(std::begin(light.core.Name), std::end(light.core.Name), u'\0');
    std::u16string(name).copy(light.core.Name, 255);
    for (int k = 0; k < 3; ++k) light.core.Location[k] = at[k];
    EXPECT_EQ(edit_light(&light, lamp), 1);
    return handle_of(lamp);
  }
  static std::string handle_of(const ads_name e) {
    resbuf* chain = acdbEntGet(e);
    std::string h = value_text(find_rb(chain, 5));
    acutRelRb(chain);
    return h;
  }
  // The light as the drawing keeps it.
  static ac_light stored(const std::string& handle) {
    ac_light light;
    setup_default_light_params(&light);
    ads_name e{};
    EXPECT_EQ(acdbHandEnt(utf8_to_utf16(handle).c_str(), e), RTNORM);
    EXPECT_GE(ac_get_basic_light_info(&light, e), 1);
    ov_free_goniometry(light.core.Goniometry);
    light.core.Goniometry = nullptr;
    return light;
  }
  HMODULE resources = nullptr;
};

// Zones off on a drawing without zone data; switched on, three zones made (1, 2, 3), two lights
// dragged onto zone 3, zone 3 deleted (its lights back in the main zone), a fourth zone numbered
// 4; after OK the drawing keeps zones on, the next number 5 and every light in zone 0.
TEST_F(LightsDialog, ZonesAreMadeFilledByDraggingAndDeleted) {
  std::vector<std::string> lights;
  for (const char16_t* n : {u"L1", u"L2", u"L3", u"L4"}) lights.push_back(add_light(n, double(lights.size())));
  const std::u16string sun = std::u16string(u" ") + ac_text(2822);
  std::vector<std::u16string> first, with_zones, after_drop, zone3, after_delete;
  int zones_box = -1, zone_items = 0, delete_enabled = -1;
  std::vector<int> dropped;
  ovw::script_look([&](HWND d) {
    first = names(d);
    zones_box = IsDlgButtonChecked(d, 1180);
  });
  ovw::script_click(1180);
  for (int i = 0; i < 3; ++i) {
    ovw::script_click(1156);
    ovw::script_click(IDOK);
  }
  ovw::script_look([&](HWND d) {
    with_zones = names(d);
    zone_items = tree_count(d);
  });
  // The first two light rows selected (the second with Control held), dragged from the second onto
  // zone 3 (the tree's first item). What a look queues comes after everything queued before it, so
  // each step queues the next.
  ovw::script_look([&](HWND d) {
    const POINT a = row_point(d, 1), b = row_point(d, 2), to = tree_point(d, 0);
    ovw::script_pointer_click(ovw::at_control(1175, a.x, a.y));
    ovw::script_pointer_click(ovw::at_control(1175, b.x, b.y), ovw::PointerButton::Left, ovw::PointerControl);
    ovw::script_pointer_press(ovw::at_control(1175, b.x, b.y));
    ovw::script_pointer_move(ovw::at_control(1175, b.x, b.y + 20));
    ovw::script_pointer_move(ovw::at_control(1565, to.x, to.y));
    ovw::script_pointer_release(ovw::at_control(1565, to.x, to.y));
    ovw::script_look([&](HWND d) {
      after_drop = names(d);
      for (const std::string& h : lights) dropped.push_back(stored(h).ZoneID);
      // Zone 3 chosen in the tree.
      HWND tree = GetDlgItem(d, 1565);
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
      ovw::script_look([&](HWND d) {
        zone3 = names(d);
        delete_enabled = IsWindowEnabled(GetDlgItem(d, 1158)) ? 1 : 0;
        ovw::script_message_box(IDYES);
        ovw::script_click(1158);
        ovw::script_look([&](HWND d) { after_delete = names(d); });
        ovw::script_click(1156);
        ovw::script_click(IDOK);
        ovw::script_click(IDOK);
      });
    });
  });
  EXPECT_EQ(ov4::host_parts().loop_dialog(1, nullptr), 1);

  EXPECT_EQ(zones_box, BST_UNCHECKED);
  // The drawing's light list comes newest first.
  EXPECT_EQ(first, (std::vector<std::u16string>{sun, u"L4", u"L3", u"L2", u"L1"}));
  EXPECT_EQ(with_zones, first);
  EXPECT_EQ(zone_items, 4);
  EXPECT_EQ(dropped, (std::vector<int>{0, 0, 3, 3}));
  EXPECT_EQ(after_drop, (std::vector<std::u16string>{sun, u"L2", u"L1"}));
  EXPECT_EQ(zone3, (std::vector<std::u16string>{u"L4", u"L3"}));  // no sun row in another zone
  EXPECT_EQ(delete_enabled, 1);
  EXPECT_EQ(after_delete, first);
  for (const std::string& h : lights) EXPECT_EQ(stored(h).ZoneID, 0) << h;
  ac_zone_list kept{};
  ASSERT_EQ(host_get_lighting_zones(&kept), 1);
  EXPECT_EQ(kept.flags & 1, 1);
  EXPECT_EQ(kept.next_id, 5);
  std::vector<int> ids;
  for (const ac_zone* z = kept.zones; z; z = z->next) ids.push_back(z->id);
  EXPECT_EQ(ids, (std::vector<int>{4, 2, 1, 0}));
  free_zone_list(kept.zones);
  EXPECT_EQ(ovw::script_pending(), 0u);
}

// With more lights than a fixed batch would hold, every selected row is taken: all 1030 dragged
// onto a new zone and written there, then all switched off, switched on again in the group edit,
// and deleted.
TEST_F(LightsDialog, EverySelectedRowIsTaken) {
  constexpr int kLights = 1030;
  std::vector<std::string> lights;
  for (int i = 0; i < kLights; ++i) {
    const std::u16string name = u"L" + utf8_to_utf16(std::to_string(i));
    lights.push_back(add_light(name.c_str(), double(i)));
  }
  const auto select_all = [](HWND d) {
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED;
    SendMessageW(GetDlgItem(d, 1175), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&state));
  };
  const auto zones_of = [&] {
    std::vector<int> n(2);
    for (const std::string& h : lights) ++n[stored(h).ZoneID == 1 ? 1 : 0];
    return n;
  };
  const auto lit = [&] {
    int n = 0;
    for (const std::string& h : lights) n += (stored(h).core.Flags & OV3_LIGHT_ON) ? 1 : 0;
    return n;
  };
  std::vector<int> after_drop;
  size_t rows_left = 0, zone1_rows = 0, rows_at_end = 99;
  int on_before = -1, on_after = -1, on_edited = -1;
  ovw::script_click(1180);
  ovw::script_click(1156);
  ovw::script_click(IDOK);
  ovw::script_look([&](HWND d) {
    select_all(d);
    const POINT b = row_point(d, 1), to = tree_point(d, 0);  // zone 1 heads the tree
    ovw::script_pointer_press(ovw::at_control(1175, b.x, b.y));
    ovw::script_pointer_move(ovw::at_control(1175, b.x, b.y + 20));
    ovw::script_pointer_move(ovw::at_control(1565, to.x, to.y));
    ovw::script_pointer_release(ovw::at_control(1565, to.x, to.y));
    ovw::script_look([&](HWND d) {
      after_drop = zones_of();
      rows_left = names(d).size();
      HWND tree = GetDlgItem(d, 1565);
      SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
      zone1_rows = names(d).size();
      on_before = lit();
      select_all(d);
      ovw::script_click(1150);
      ovw::script_look([&](HWND d) {
        on_after = lit();
        select_all(d);
        // Edited together: the group dialog's on box ticked switches every one on again.
        ovw::script_click(1147);
        ovw::script_click(1151);
        ovw::script_click(IDOK);
        ovw::script_look([&](HWND d) {
          on_edited = lit();
          select_all(d);
          ovw::script_message_box(IDYES);
          ovw::script_click(1149);
          ovw::script_look([&](HWND d) { rows_at_end = names(d).size(); });
          ovw::script_click(IDOK);
        });
      });
    });
  });
  EXPECT_EQ(ac_lights_dialog(nullptr), 1);
  EXPECT_EQ(after_drop, (std::vector<int>{0, kLights}));
  EXPECT_EQ(rows_left, 1u);  // the sun row alone stays in the main zone
  EXPECT_EQ(zone1_rows, size_t(kLights));
  EXPECT_EQ(on_before, kLights);
  EXPECT_EQ(on_after, 0);
  EXPECT_EQ(on_edited, kLights);
  EXPECT_EQ(rows_at_end, 0u);
  intptr_t head = 0;
  ac_read_all_lights(&head);
  EXPECT_EQ(head, 0);
  ac_free_light_nodes(reinterpret_cast<ac_light_context*>(head));
  EXPECT_EQ(ovw::script_pending(), 0u);
}

// A point light placed from the New menu at a picked point (its height confirmed in the placement's
// own dialog before the light's sheet opens): Cancel in the sheet erases the placed insert again; OK
// keeps one insert there, carrying the new-light defaults, listed in the dialog.
TEST_F(LightsDialog, APlacedLightStaysOnlyWithOK) {
  ac_light defaults;
  setup_default_light_params(&defaults);
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    const int before = ov4test::entity_count();
    ov4test::answer_point(2, 3, 4);
    ovw::script_menu_pick(4145);
    ovw::script_click(1176);
    ovw::script_click(IDOK);    // the picked point's height, as offered
    ovw::script_click(answer);  // in the light's sheet
    std::vector<std::u16string> rows;
    ovw::script_look([&](HWND d) { rows = names(d); });
    ovw::script_click(IDOK);
    EXPECT_EQ(ac_lights_dialog(nullptr), 1);
    EXPECT_EQ(ovw::script_pending(), 0u);
    EXPECT_EQ(ov4test::entity_count(), before + (answer == IDOK ? 1 : 0));
    EXPECT_EQ(rows.size(), answer == IDOK ? 2u : 1u);
  }
  intptr_t head = 0;
  ac_read_all_lights(&head);
  auto* placed = reinterpret_cast<ac_light_context*>(head);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->next, nullptr);
  const _OV3_LIGHT& l = placed->light.core;
  EXPECT_EQ(ov4test::v6(l.Location), "2 3 4");
  EXPECT_EQ(l.Type, 1);
  EXPECT_EQ(l.Distribution, 5);
  EXPECT_EQ(std::u16string(l.Name), std::u16string(defaults.core.Name));
  EXPECT_EQ(l.Flux, defaults.core.Flux);
  EXPECT_EQ(l.Flags & (OV3_LIGHT_ON | OV3_LIGHT_VISIBLE), OV3_LIGHT_ON | OV3_LIGHT_VISIBLE);
  EXPECT_EQ(placed->light.ZoneID, 0);
  ac_free_light_nodes(placed);
}

// The sun row's sheet confirmed: the sheet reads the day counted from 1 and gives it back counted
// from 0, one less; the raise below 365 puts it back, and 365 stays.
TEST_F(LightsDialog, TheSunRowRaisesTheDayBelow365) {
  ASSERT_NE(doc->sunsky, nullptr);
  for (auto [day, after] : {std::pair{364, 364}, std::pair{365, 365}}) {
    doc->sunsky->date = day;
    ovw::script_look([](HWND d) {
      const POINT p = row_point(d, 0);
      ovw::script_pointer_click(ovw::at_control(1175, p.x, p.y));
      ovw::script_click(1147);
      ovw::script_click(IDOK);
      ovw::script_click(IDOK);
    });
    EXPECT_EQ(ac_lights_dialog(nullptr), 1);
    EXPECT_EQ(doc->sunsky->date, after) << day;
  }
}

// The warning's registry switch: shown (with the text file's lines, without CR LF) for no value, "1"
// and a 512-byte value without a terminator; skipped and accepted for "0", "0.5" and "abc". OK with
// the box ticked writes "0" as a string with its terminator; Cancel writes nothing.
TEST_F(LightsDialog, TheRadiosityWarningFollowsItsRegistrySwitch) {
  std::u16string file;
  {
    std::ifstream in(std::string(OV3_INSTALL_TREE_DIR) + "/common/support/radtext.uni", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 2u);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) file += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
  }
  std::vector<std::u16string> lines;
  for (size_t at = 0, end; (end = file.find(u"\r\n", at)) != std::u16string::npos; at = end + 2)
    lines.push_back(file.substr(at, end - at));
  const std::u16string unterminated(256, u'7');
  struct Case {
    const char16_t* value;  // null: none
    bool shown;
  } cases[] = {{nullptr, true}, {u"1", true}, {unterminated.c_str(), true}, {u"0", false}, {u"0.5", false},
               {u"abc", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string(c.value, c.value + std::u16string(c.value).size()).substr(0, 8) : "none");
    forget_warning_switch();
    if (c.value) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      const DWORD size = DWORD(std::u16string(c.value).size() * 2 + (c.value == unterminated.c_str() ? 0 : 2));
      RegSetValueExW(key, u"WARNING_RADIOSITY", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value), size);
      RegCloseKey(key);
    }
    std::vector<std::u16string> shown;
    bool looked = false;
    ovw::script_look([&](HWND d) {
      looked = true;
      HWND list = GetDlgItem(d, 1240);
      const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        WCHAR text[1100] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        shown.push_back(text);
      }
    });
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(ac_radiosity_warning(nullptr), c.shown ? 0 : 1);
    EXPECT_EQ(looked, c.shown);
    if (c.shown) {
      EXPECT_EQ(shown, lines);
    }
    ovw::script_clear();
  }
  // Cancel wrote nothing; OK with the box ticked writes "0".
  forget_warning_switch();
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_radiosity_warning(nullptr), 0);
  HKEY key = nullptr;
  BYTE data[64] = {};
  DWORD size = sizeof data, type = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    EXPECT_NE(RegQueryValueExW(key, u"WARNING_RADIOSITY", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ovw::script_click(1189);
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_radiosity_warning(nullptr), 1);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMiscKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  size = sizeof data;
  ASSERT_EQ(RegQueryValueExW(key, u"WARNING_RADIOSITY", nullptr, &type, data, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"0");
  // Now switched off: the warning is not shown again and counts as accepted.
  EXPECT_EQ(ac_radiosity_warning(nullptr), 1);
}

// A text file without its byte-order mark and with a line of 5000 units is read bounded: the long
// line comes as pieces of at most 1023 units.
TEST_F(LightsDialog, TheWarningTextIsReadBounded) {
  const std::string dir = temp_path("install");
  run("mkdir -p '" + dir + "/common/support'");
  std::u16string text = u"first\r\n" + std::u16string(5000, u'x') + u"\r\nlast\r\n";
  std::ofstream(dir + "/common/support/radtext.uni", std::ios::binary)
      .write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::vector<size_t> lengths;
  std::u16string first;
  ovw::script_look([&](HWND d) {
    HWND list = GetDlgItem(d, 1240);
    const int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) lengths.push_back(size_t(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0)));
    WCHAR t[16] = {};
    SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(t));
    first = t;
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(ac_radiosity_warning(nullptr), 0);
  EXPECT_EQ(first, u"first");
  EXPECT_EQ(lengths, (std::vector<size_t>{5, 1023, 1023, 1023, 1023, 908, 4}));
}

// Ticking the radiosity box and cancelling the warning leaves the box unticked and the method as
// it was.
TEST_F(LightsDialog, ACancelledWarningUnticksTheRadiosityBox) {
  doc->render_method = 0;
  int box = -1;
  ovw::script_click(1381);
  ovw::script_click(IDCANCEL);
  ovw::script_look([&](HWND d) { box = IsDlgButtonChecked(d, 1381); });
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_lights_dialog(nullptr), 1);
  EXPECT_EQ(box, BST_UNCHECKED);
  EXPECT_EQ(doc->render_method, 0);
}

// A template that cannot be made ends the dialog with 0 instead of trying again.
TEST_F(LightsDialog, ADialogThatCannotBeMadeAnswersZero) {
  ov4::set_resource_module(nullptr);
  EXPECT_EQ(ac_lights_dialog(nullptr), 0);
}

// The dialog with zones shows every text within its control.
TEST_F(LightsDialog, TheZonesTemplateShowsItsTextsUnclipped) {
  ac_zone_list zones{1, 1, ov4test::new_zone(u"Main", 0, 1.0f)};
  ASSERT_EQ(ac_store_lighting_zones(&zones), 1);
  free_zone_list(zones.zones);
  int looked = 0;
  ovw::script_look([&](HWND d) {
    const std::string png = temp_path("lights_dialog_127.png");
    looked = check_dialog_look(d, png);
    std::fprintf(stderr, "dialog picture: %s\n", png.c_str());
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(ac_lights_dialog(nullptr), 1);
  EXPECT_GT(looked, 15);
}

}  // namespace
