// The material assignment dialog as a person uses it: layer rows sorted and filtered, colour rows,
// assignments made, cleared, picked in the drawing and loaded from a file, written to the drawing
// only after OK, and the user told when they could not be; the colour cells rebuilt from the
// drawing; the dialog's texts within their controls.
#include "control_window_support.h"
#include "host_parts.h"
#include "host_strings.h"
#include "ov3/document.h"
#include "ov3/material.h"
#include "ov3/material_browser.h"
#include "ov3/memory.h"
#include "ov4acad/cad_util.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/materials.h"
#include "ov4acad/settings_files.h"

#include "aced.h"

#include <win32/commctrl.h>
#include <win32/gdi.h>
#include <win32/messagebox.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace acadtest;

namespace {

constexpr int kList = 1116;

void make_layer(const WCHAR* name, int colour, int flags = 0) {
  resbuf* l = acutBuildList(RTDXF0, u"LAYER", 2, name, 70, flags, 62, colour, 6, u"Continuous", RTNONE);
  ASSERT_EQ(acdbEntMake(l), RTNORM);
  acutRelRb(l);
}

std::u16string layer_material(const char* layer) {
  WCHAR name[1023], library[255];
  if (!host_get_layer_material(layer, name, library)) return u"";
  return std::u16string(library) + u"\\" + name;
}

// The drawing's colour record of a colour: its material, "" when empty or missing.
std::u16string stored_colour(int colour) {
  ac_material_assignment table[256] = {};
  host_get_color_table(table);
  std::u16string s = table[colour].material_name && table[colour].library
                         ? std::u16string(table[colour].library) + u"\\" + table[colour].material_name
                         : u"";
  for (auto& c : table) ov_free(c.material_name), ov_free(c.library);
  return s;
}

// The list's rows as "name=assignment" lines.
std::vector<std::u16string> rows(HWND dialog) {
  HWND list = GetDlgItem(dialog, kList);
  std::vector<std::u16string> out;
  const int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::u16string row;
    for (int c = 0; c < 2; ++c) {
      WCHAR buf[300] = u"";
      LVITEMW it{};
      it.iSubItem = c;
      it.pszText = buf;
      it.cchTextMax = 300;
      SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&it));
      row += c ? u"=" + std::u16string(buf) : std::u16string(buf);
    }
    out.push_back(row);
  }
  return out;
}

std::vector<std::u16string> names(HWND dialog) {
  std::vector<std::u16string> out;
  for (auto& r : rows(dialog)) out.push_back(r.substr(0, r.find(u'=')));
  return out;
}

// The browser the user answers: the material "Brick" of the library "walls".
int brick_browser(void*, HWND, WCHAR* name, WCHAR* library) {
  lstrcpyW(name, u"Brick");
  lstrcpyW(library, u"walls");
  return 1;
}
int cancelled_browser(void*, HWND, WCHAR*, WCHAR*) { return 0; }

class MaterialAssignment : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load());
    ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk);
    ov4::reset_host_parts();
    doc = ov4::add_render_document(true);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(acdbRegApp(u"Orvista3"), RTNORM);
    ASSERT_TRUE(surroundings.begin());
    ovw::msgbox_clear();
    ovw::script_clear();
    ov_install_material_browser(nullptr);
    make_layer(u"Walls", 3);
    make_layer(u"Attic", 1);
    make_layer(u"Annex", 2, 1);  // frozen
    make_layer(u"Base", -5);     // off
  }
  void TearDown() override {
    ov_install_material_browser(nullptr);
    ovw::script_clear();
    surroundings.end();
    ovw::msgbox_clear();
    strings.release();
  }
  // Queues a look, then opens the dialog; its answer.
  static int run() { return ac_material_assignment_dialog(nullptr); }
  static void look(std::function<void(HWND)> f) { ovw::script_look(std::move(f)); }
  // The dialog's list shows layers (0) or colours (1).
  static void mode(int m) { ovw::script_choose_index(1178, m); }
  // A click on a column's title.
  static void title(int column) { ovw::script_pointer_click(ovw::at_control(kList, column == 0 ? 5 : 180, 2)); }

  ov4test::HostStrings strings;
  _OV3_DOCUMENT* doc = nullptr;
  ov4test::SessionSurroundings surroundings;
};

// Rows in locale order, reversed by a second click on the same title; the frozen and off layers and
// the name filter; colour mode's 255 rows; the column widths remembered for each mode.
TEST_F(MaterialAssignment, RowsSortFilterAndSwitchModes) {
  std::vector<std::vector<std::u16string>> seen;
  auto keep = [&seen](HWND d) { seen.push_back(names(d)); };
  mode(0);
  look([&](HWND d) {
    // Whatever order a former opening left: ascending by name after at most two clicks.
    seen.push_back(names(d));
  });
  title(0);
  look(keep);
  title(0);
  look(keep);
  ovw::script_click(1471);  // frozen and off layers hidden
  look(keep);
  ovw::script_click(1476);  // filter by name
  look([&](HWND d) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1470))); });
  ovw::script_type(1470, u"a*");
  ovw::script_key(VK_TAB);
  look(keep);
  ovw::script_type(1470, u"");  // the field's text selected, and deleted
  ovw::script_key(VK_DELETE);
  ovw::script_key(VK_TAB);
  look([&](HWND d) {
    WCHAR pattern[16] = u"";
    GetDlgItemTextW(d, 1470, pattern, 16);
    EXPECT_EQ(std::u16string(pattern), u"*");
    EXPECT_EQ(names(d).size(), 3u);  // 0, Attic, Walls
    SendMessageW(GetDlgItem(d, kList), LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(140, 0));
  });
  mode(1);
  look([&](HWND d) {
    const auto r = rows(d);
    ASSERT_EQ(r.size(), 255u);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1148)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1470)));
    EXPECT_EQ(SendMessageW(GetDlgItem(d, kList), LVM_GETCOLUMNWIDTH, 0, 0), 50);
    SendMessageW(GetDlgItem(d, kList), LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(70, 0));
    seen.push_back({r.front(), r[1], r.back()});
  });
  mode(0);
  look([&](HWND d) { EXPECT_EQ(SendMessageW(GetDlgItem(d, kList), LVM_GETCOLUMNWIDTH, 0, 0), 140); });
  mode(1);
  look([&](HWND d) { EXPECT_EQ(SendMessageW(GetDlgItem(d, kList), LVM_GETCOLUMNWIDTH, 0, 0), 70); });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);

  ASSERT_EQ(seen.size(), 6u);
  const std::vector<std::u16string> up{u"0", u"Annex", u"Attic", u"Base", u"Walls"};
  const std::vector<std::u16string> down(up.rbegin(), up.rend());
  // The first two views are one direction and its reverse, the third the first again.
  EXPECT_TRUE((seen[0] == up && seen[1] == down) || (seen[0] == down && seen[1] == up));
  EXPECT_EQ(seen[2], seen[0]);
  std::vector<std::u16string> shown = seen[2];
  std::erase_if(shown, [](const std::u16string& n) { return n == u"Annex" || n == u"Base"; });
  EXPECT_EQ(seen[3], shown);
  EXPECT_EQ(seen[4], std::vector<std::u16string>{u"Attic"});
  // Colour rows in number order while the name sort ascends, else reversed; unassigned as default.
  const bool ascending = seen[2] == up;
  EXPECT_EQ(seen[5][0], ascending ? u"001=**default**" : u"255=**default**");
  EXPECT_EQ(seen[5][1], ascending ? u"002=**default**" : u"254=**default**");
  EXPECT_EQ(seen[5][2], ascending ? u"255=**default**" : u"001=**default**");
  // The check boxes are back as a person would find them next time.
  ovw::script_click(1471);
  ovw::script_click(1476);
  mode(0);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
}

// Assign by a row's double click and by 1114, clear by 1115: nothing reaches the drawing before OK;
// OK writes layer keys and the colour record, Cancel writes nothing.
TEST_F(MaterialAssignment, AssignmentsReachTheDrawingOnlyAfterOk) {
  ov_install_material_browser(brick_browser);
  mode(0);
  ovw::script_choose(kList, u"Walls");
  ovw::script_click(1114);
  look([&](HWND d) {
    const auto r = rows(d);
    EXPECT_NE(std::find(r.begin(), r.end(), u"Walls=WALLS\\Brick"), r.end());
  });
  mode(1);
  look([&](HWND d) {
    // A double click on colour 5's row assigns as 1114 does.
    HWND list = GetDlgItem(d, kList);
    LVFINDINFOW find{LVFI_STRING, u"005"};
    const int row = int(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
    SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
    RECT r{LVIR_LABEL, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
    for (UINT m : {UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP), UINT(WM_LBUTTONDBLCLK), UINT(WM_LBUTTONUP)})
      SendMessageW(list, m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
  });
  look([&](HWND d) {
    const auto r = rows(d);
    EXPECT_NE(std::find(r.begin(), r.end(), u"005=WALLS\\Brick"), r.end());
    EXPECT_EQ(layer_material("Walls"), u"");  // not yet in the drawing
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(layer_material("Walls"), u"WALLS\\Brick");
  EXPECT_EQ(stored_colour(5), u"WALLS\\Brick");
  EXPECT_TRUE(ovw::msgbox_log().empty());

  // Cleared and OK: both assignments go.
  mode(0);
  ovw::script_choose(kList, u"Walls");
  ovw::script_click(1115);
  mode(1);
  ovw::script_choose(kList, u"005");
  ovw::script_click(1115);
  look([&](HWND d) {
    const auto r = rows(d);
    EXPECT_NE(std::find(r.begin(), r.end(), u"005=**default**"), r.end());
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(layer_material("Walls"), u"");
  EXPECT_EQ(stored_colour(5), u"");

  // Assigned, then Cancel: the drawing stays as it was; a cancelled browser changes nothing.
  mode(0);
  ovw::script_choose(kList, u"Attic");
  ovw::script_click(1114);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(layer_material("Attic"), u"");
  ov_install_material_browser(cancelled_browser);
  ovw::script_choose(kList, u"Attic");
  ovw::script_click(1114);
  look([&](HWND d) {
    const auto r = rows(d);
    EXPECT_NE(std::find(r.begin(), r.end(), u"Attic=**default**"), r.end());
    // 1114 and 1115 follow the selection.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1114)));
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    SendMessageW(GetDlgItem(d, kList), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1114)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1115)));
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(layer_material("Attic"), u"");
}

// A file saved from the dialog holds the assignments made in it; loaded in another opening it fills
// the rows without touching the drawing, which changes only with OK.
TEST_F(MaterialAssignment, FilesReadAndWriteTheDialogsLists) {
  ov_install_material_browser(brick_browser);
  const std::u16string path = u"C:\\assign.ma";
  mode(0);
  ovw::script_choose(kList, u"Walls");
  ovw::script_click(1114);
  ovw::script_file_answer(path);
  ovw::script_click(119);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(layer_material("Walls"), u"");

  ovw::script_file_answer(path);
  ovw::script_click(118);
  look([&](HWND d) {
    const auto r = rows(d);
    EXPECT_NE(std::find(r.begin(), r.end(), u"Walls=WALLS\\Brick"), r.end());
    EXPECT_EQ(layer_material("Walls"), u"");
  });
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(layer_material("Walls"), u"WALLS\\Brick");
}

// 1148: the entity picked in the drawing selects its layer's row, scrolled into view.
TEST_F(MaterialAssignment, PickedLayersRowIsSelectedAndScrolledTo) {
  for (int i = 0; i < 40; ++i) {
    WCHAR name[16];
    u16snprintf(name, 16, u"L%02d", i);
    make_layer(name, 7);
  }
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
  resbuf* line = acutBuildList(RTDXF0, u"LINE", 8, u"L37", 10, a, 11, b, RTNONE);
  ASSERT_EQ(acdbEntMake(line), RTNORM);
  acutRelRb(line);
  ads_name e;
  ASSERT_EQ(acdbEntLast(e), RTNORM);
  resbuf* data = acdbEntGet(e);
  std::u16string handle;
  for (resbuf* r = data; r; r = r->rbnext)
    if (r->restype == 5) handle = r->resval.rstring;
  acutRelRb(data);
  ovw::CadAnswer pick;
  pick.kind = ovw::CadAnswer::Pick;
  pick.text = handle;
  ovw::script_cad_answer(pick);
  mode(0);
  ovw::script_click(1148);
  look([&](HWND d) {
    HWND list = GetDlgItem(d, kList);
    const int row = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    ASSERT_GE(row, 0);
    EXPECT_EQ(names(d)[size_t(row)], u"L37");
    EXPECT_GT(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
    RECT r{LVIR_BOUNDS, 0, 0, 0}, client{};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    GetClientRect(list, &client);
    EXPECT_GT(r.top, 0);
    EXPECT_LE(r.top, client.bottom);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
}

// A store that fails after OK is reported and the colour table keeps the change for another try;
// a layer that cannot be written fails request 202.
TEST_F(MaterialAssignment, FailedStoreIsReportedAndTheTableKept) {
  // A record of another kind under the colour dictionary's name: the colour table cannot be stored.
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(acdbHostApplicationServices()->workingDatabase()->getNamedObjectsDictionary(nod, AcDb::kForWrite), Acad::eOk);
  auto* blocker = new AcDbXrecord;
  AcDbObjectId id;
  ASSERT_EQ(nod->setAt(u"OV3_COLORS", blocker, id), Acad::eOk);
  blocker->close();
  nod->close();
  ov_install_material_browser(brick_browser);
  mode(1);
  ovw::script_choose(kList, u"005");
  ovw::script_click(1114);
  ovw::script_click(IDOK);
  EXPECT_EQ(run(), 1);
  const auto boxes = ovw::msgbox_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, std::u16string(ac_text(7190)));
  const ac_material_assignment& cell = ac_module_colour_table()[5];
  ASSERT_NE(cell.material_name, nullptr);
  EXPECT_EQ(std::u16string(cell.material_name), u"Brick");

  char walls[] = "Walls", gone[] = "Gone";
  WCHAR brick[] = u"Brick", lib[] = u"WALLS";
  struct Case {
    char* layer;
    int sent;
  };
  for (const Case& c : {Case{walls, 1}, Case{gone, 0}}) {
    ac_settings_layer node{nullptr, c.layer, 0x1, brick, lib};
    EXPECT_EQ(ac_send_layer_assignments(&node), c.sent) << c.layer;
  }
}

// Every colour without an assignment gets its plain colour material, a new one at each update.
TEST_F(MaterialAssignment, UnassignedColourIsPlainAndNewAtEachUpdate) {
  BYTE rgb[3] = {};
  ASSERT_EQ(ac_aci_to_rgb(1, rgb), 1);
  ASSERT_EQ(ac_update_color_materials(), 1);
  ac_material_entry* cell = ac_colour_cell(1);
  ASSERT_NE(cell->material, nullptr);
  EXPECT_EQ(cell->flags, OV4_ENTRY_SUBSTITUTE);
  const WORD first = cell->material->Id;
  ASSERT_EQ(ac_update_color_materials(), 1);
  cell = ac_colour_cell(1);
  EXPECT_EQ(cell->flags, OV4_ENTRY_SUBSTITUTE);
  EXPECT_NE(cell->material->Id, first);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 3);
  EXPECT_EQ(rgb[2], 3);
  EXPECT_EQ(ac_free_color_materials(), 1);
  EXPECT_EQ(ac_colour_cell(1)->material, nullptr);
}

// Every text of the dialog fits its control, and the titles their columns; the picture is kept.
TEST_F(MaterialAssignment, TextsFitTheirControls) {
  mode(0);
  look([&](HWND d) {
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      WCHAR text[256] = u"";
      GetWindowTextW(c, text, 256);
      if (!text[0] || !IsWindowVisible(c)) continue;
      HDC dc = GetDC(c);
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)));
      SIZE s{};
      GetTextExtentPoint32W(dc, text, lstrlenW(text), &s);
      ReleaseDC(c, dc);
      RECT r{};
      GetClientRect(c, &r);
      const bool box = (GetWindowLongW(c, GWL_STYLE) & 0xF) == BS_AUTOCHECKBOX;
      EXPECT_LT(s.cx + (box ? 16 : 0), r.right) << s8(text);
    }
    HWND list = GetDlgItem(d, kList);
    HDC dc = GetDC(list);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    for (int t : {1646, 1645}) {
      SIZE s{};
      GetTextExtentPoint32W(dc, ac_text(t), lstrlenW(ac_text(t)), &s);
      EXPECT_LT(s.cx, SendMessageW(list, LVM_GETCOLUMNWIDTH, t == 1646 ? 0 : 1, 0));
    }
    ReleaseDC(list, dc);
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(ovw::save_png(d, temp_path("material_assignment.png")));
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run(), 0);
}

}  // namespace
