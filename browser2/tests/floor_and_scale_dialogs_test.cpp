// The floor elevations, insertion height and model scale dialogs over a drawing open in the CAD
// stand-in with the render host's documents and the plug-in started, driven as a person would;
// what they keep is read back from the drawing's storage and renderer document.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4FloorElevationsDLG.h>
#include <browser2/OV4InsertHeightDLG.h>
#include <browser2/OV4ModelScaleDLG.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include "dialog_test_support.h"
#include "plugin_scene_fixture.h"

#include <nkt/registry.h>
#include <win32/list_view_draw.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},          {54, u"The model is loaded. Change the units?"},
    {1570, u"Metres"},         {1571, u"Millimetres"},
    {1572, u"Centimetres"},    {1573, u"Inches"},
    {1574, u"Feet"},           {2150, u"Floor"},
    {2151, u"Elevation"},      {2152, u"Ground"},
    {2153, u"Re-space every floor?"},                {2154, u"Pick the elevation:"},
    {2200, u"Light Insertion Height"},               {2202, u"Camera Insertion Height"},
    {2203, u"Plant Insertion Height"},
};

struct Floors {
  std::vector<double> upper, lower;
  int current = 0;
  double gap = 0;
};

class FloorAndScaleDialogs : public PlugInScene {
 protected:
  FloorAndScaleDialogs() : PlugInScene(kStrings) {}
  void SetUp() override {
    PlugInScene::SetUp();
    if (HasFatalFailure()) return;
    g_pOV4->SetLoadWithoutUI(FALSE);  // questions are asked in boxes
    scene = dynamic_cast<COV4Doc*>(g_pOV4->GetToolkitObject()->CurrentAcadDoc(nullptr));
    ASSERT_NE(scene, nullptr);
    storage_ready();
    CNKTRegistry registry;
    for (const WCHAR* name : {u"ShowFloorOneAsGround", u"DefaultUnitsType", u"ScaleDontAsk", u"ShowCameraElevation"})
      registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, name);
    registry.DeleteValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous", u"UNITS_TYPE");
  }
  static void storage_ready() {
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
    ASSERT_NE(s, nullptr);
    s->close();
  }
  static Floors floors() {
    Floors f;
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
    if (!s) return f;
    for (int i = 0; i < s->GetUpperFloors(); ++i) f.upper.push_back(s->GetUpperFloorLevel(i));
    for (int j = 0; j < s->GetLowerFloors(); ++j) f.lower.push_back(s->GetLowerFloorLevel(j));
    f.current = s->GetCurrentFloor();
    f.gap = s->GetHeightForNewFloors();
    s->close();
    return f;
  }
  static void set_floors(const std::vector<double>& upper, const std::vector<double>& lower, int current) {
    COV4DocumentStorage* s = g_pOV4->GetDocumentStorageObject(curDoc(), TRUE);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->upgradeOpen(), Acad::eOk);
    s->RemoveAllUpperLevels();
    s->RemoveAllLowerLevels();
    for (double u : upper) s->AddUpperFloorLevel(u);
    for (double l : lower) s->AddLowerFloorLevel(l);
    s->SetCurrentFloor(int16_t(current));
    s->close();
  }
  void millimetres() {
    scene->SetScaleType(1);
    scene->UpdateScale();
  }
  // The list's rows as "name|elevation".
  static std::vector<std::u16string> rows(HWND dialog) {
    HWND list = GetDlgItem(dialog, COV4FloorElevationsDLG::kList);
    std::vector<std::u16string> out;
    const int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < n; ++row) {
      std::u16string line;
      for (int column = 0; column < 2; ++column) {
        WCHAR text[64] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        line += (column ? u"|" : u"") + std::u16string(text);
      }
      out.push_back(line);
    }
    return out;
  }
  // The background the dialog gives a floor's row.
  static COLORREF row_background(HWND dialog, int floor) {
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = GetDlgItem(dialog, COV4FloorElevationsDLG::kList);
    draw.nmcd.hdr.idFrom = COV4FloorElevationsDLG::kList;
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.lItemlParam = floor;
    draw.clrTextBk = RGB(255, 255, 255);
    SendMessageW(dialog, WM_NOTIFY, COV4FloorElevationsDLG::kList, reinterpret_cast<LPARAM>(&draw));
    return draw.clrTextBk;
  }
  static int floors_dialog() {
    COV4ResourceOverride localized(true);
    return int(COV4FloorElevationsDLG().DoModal());
  }
  static int height_dialog(int kind, double* special = nullptr) {
    COV4ResourceOverride localized(true);
    COV4InsertHeightDLG dialog;
    dialog.SetType(kind);
    const int result = int(dialog.DoModal());
    if (special && !dialog.SpecialHeight(special)) *special = -999;
    return result;
  }
  static int scale_dialog(bool mustChoose = false) {
    COV4ResourceOverride localized(true);
    COV4ModelScaleDLG dialog;
    if (mustChoose) dialog.SetUserMustChoose();
    return int(dialog.DoModal());
  }

  COV4Doc* scene = nullptr;
};

// ---- Floor elevations ----

// A new drawing's floors in drawing units, deepest first, floor +1 current and standing out; in
// millimetres the same floors read a thousand times more. Floor +1 cannot be removed.
TEST_F(FloorAndScaleDialogs, ANewDrawingsFloorsInDrawingUnits) {
  struct Case {
    int units;
    std::vector<std::u16string> rows;
  };
  for (const Case& c : {Case{0, {u"-1|-3.0000", u"+1|0.0000", u"+2|3.0000", u"+3|6.0000"}},
                        Case{1, {u"-1|-3000.0000", u"+1|0.0000", u"+2|3000.0000", u"+3|6000.0000"}}}) {
    scene->SetScaleType(c.units);
    scene->UpdateScale();
    std::vector<std::u16string> shown;
    COLORREF current = 0, other = 0;
    bool removable = true;
    std::u16string gap;
    ovw::script_look([&](HWND d) {
      shown = rows(d);
      current = row_background(d, 1);
      other = row_background(d, 2);
      gap = text(d, COV4FloorElevationsDLG::kGap);
      if (c.units == 1) EXPECT_GE(check_dialog_look(d, png("floor_elevations")), 10);
    });
    ovw::script_choose(COV4FloorElevationsDLG::kList, u"+1");
    ovw::script_look([&](HWND d) { removable = IsWindowEnabled(GetDlgItem(d, COV4FloorElevationsDLG::kRemove)); });
    ovw::script_click(IDCANCEL);
    EXPECT_EQ(floors_dialog(), IDCANCEL);
    EXPECT_EQ(shown, c.rows);
    EXPECT_EQ(current, COV4FloorElevationsDLG::kCurrentFloorColor);
    EXPECT_EQ(other, RGB(255, 255, 255));
    EXPECT_FALSE(removable);
    EXPECT_EQ(gap, c.units == 1 ? u"3000.0000" : u"3.0000");
  }
}

// Floor +1 moved to 1 m and the floors re-spaced by 3 m: the upper floors at 1, 4 and 7 m, the
// basement at -2 m, kept in metres.
TEST_F(FloorAndScaleDialogs, RespacingFollowsFloorOne) {
  ovw::script_choose(COV4FloorElevationsDLG::kList, u"+1");
  enter(COV4FloorElevationsDLG::kElevation, u"1");
  enter(COV4FloorElevationsDLG::kGap, u"3");
  ovw::msgbox_push_answer(IDYES);
  ovw::script_click(COV4FloorElevationsDLG::kRespace);
  ovw::script_click(IDOK);
  EXPECT_EQ(floors_dialog(), IDOK);
  const Floors f = floors();
  EXPECT_EQ(f.upper, (std::vector<double>{1, 4, 7}));
  EXPECT_EQ(f.lower, (std::vector<double>{-2}));
  EXPECT_EQ(f.current, 1);
  EXPECT_EQ(f.gap, 3);
}

// Removing: a basement while an upper floor is current keeps it; the current upper floor when it
// was the last makes +1 current. A basement added without one lies a gap below +1.
TEST_F(FloorAndScaleDialogs, RemovingAndAddingFloors) {
  set_floors({0, 3, 6}, {-3}, 3);
  ovw::script_choose(COV4FloorElevationsDLG::kList, u"-1");
  ovw::script_click(COV4FloorElevationsDLG::kRemove);
  ovw::script_choose(COV4FloorElevationsDLG::kList, u"+3");
  ovw::script_click(COV4FloorElevationsDLG::kRemove);
  ovw::script_click(COV4FloorElevationsDLG::kAddLower);
  ovw::script_click(IDOK);
  EXPECT_EQ(floors_dialog(), IDOK);
  Floors f = floors();
  EXPECT_EQ(f.upper, (std::vector<double>{0, 3}));
  EXPECT_EQ(f.lower, (std::vector<double>{-3}));
  EXPECT_EQ(f.current, 1);

  set_floors({0, 3, 6}, {-3}, 2);
  ovw::script_choose(COV4FloorElevationsDLG::kList, u"-1");
  ovw::script_click(COV4FloorElevationsDLG::kRemove);
  ovw::script_click(IDOK);
  EXPECT_EQ(floors_dialog(), IDOK);
  f = floors();
  EXPECT_TRUE(f.lower.empty());
  EXPECT_EQ(f.current, 2);
}

// A drawing that cannot be locked: OK writes nothing, neither heights nor floors, and the dialog
// stays open until cancelled.
TEST_F(FloorAndScaleDialogs, WithoutTheLockNothingIsWritten) {
  scene->SetLightInsertHeight(1.5);
  ovacad_refuse_document_locks(true);
  enter(COV4FloorElevationsDLG::kLightHeight, u"2");
  ovw::script_click(COV4FloorElevationsDLG::kAddUpper);
  ovw::script_click(IDOK);
  bool stillOpen = false;
  ovw::script_look([&](HWND) { stillOpen = true; });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(floors_dialog(), IDCANCEL);
  ovacad_refuse_document_locks(false);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(scene->LightInsertHeight(), 1.5);
  EXPECT_EQ(floors().upper.size(), 3u);
}

// ---- Insertion height ----

// Two basements and three upper floors: the combo reads from the deepest up with +1 chosen;
// choosing -1 makes it current. With floor +1 named "ground" the upper numbers shift down.
TEST_F(FloorAndScaleDialogs, TheFloorComboListsEveryFloor) {
  set_floors({0, 3, 6}, {-3, -6}, 1);
  std::vector<std::u16string> items, grounded;
  int selected = -1;
  ovw::script_look([&](HWND d) {
    items = item_texts(GetDlgItem(d, COV4InsertHeightDLG::kFloor));
    selected = int(SendDlgItemMessageW(d, COV4InsertHeightDLG::kFloor, CB_GETCURSEL, 0, 0));
    EXPECT_GE(check_dialog_look(d, png("insertion_height")), 5);
  });
  ovw::script_choose_index(COV4InsertHeightDLG::kFloor, 1);
  ovw::script_click(IDOK);
  EXPECT_EQ(height_dialog(0), IDOK);
  EXPECT_EQ(items, (std::vector<std::u16string>{u"-2", u"-1", u"1", u"2", u"3"}));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(floors().current, -1);

  SetUserDWORDValue(u"ShowFloorOneAsGround", 1);
  ovw::script_look([&](HWND d) { grounded = item_texts(GetDlgItem(d, COV4InsertHeightDLG::kFloor)); });
  ovw::script_click(IDCANCEL);
  height_dialog(3);
  EXPECT_EQ(grounded, (std::vector<std::u16string>{u"-2", u"-1", u"Ground", u"1", u"2"}));
}

// A light height of 2.5 in a millimetre drawing is kept as 0.0025 m and shown as 2.5 the next
// time; a plant has no height of its own (the controls are off at 0); a special height picked is
// the point's z.
TEST_F(FloorAndScaleDialogs, HeightsAreKeptInMetres) {
  millimetres();
  enter(COV4InsertHeightDLG::kHeight, u"2.5");
  ovw::script_click(IDOK);
  EXPECT_EQ(height_dialog(0), IDOK);
  EXPECT_NEAR(scene->LightInsertHeight(), 0.0025, 1e-12);
  std::u16string again, plant;
  bool plantEnabled = true;
  ovw::script_look([&](HWND d) { again = text(d, COV4InsertHeightDLG::kHeight); });
  ovw::script_click(IDCANCEL);
  height_dialog(0);
  EXPECT_EQ(again, u"2.5000");

  ovw::script_look([&](HWND d) {
    plant = text(d, COV4InsertHeightDLG::kHeight);
    plantEnabled = IsWindowEnabled(GetDlgItem(d, COV4InsertHeightDLG::kHeight));
  });
  ovw::CadAnswer at;
  at.kind = ovw::CadAnswer::Point;
  at.v[0] = 1, at.v[1] = 2, at.v[2] = 750;
  ovw::script_cad_answer(at);
  ovw::script_click(COV4InsertHeightDLG::kPick);
  ovw::script_click(IDOK);
  double special = 0;
  EXPECT_EQ(height_dialog(3, &special), IDOK);
  EXPECT_EQ(plant, u"0.0000");
  EXPECT_FALSE(plantEnabled);
  EXPECT_EQ(special, 750);
}

// "Do not show again" for cameras writes ShowCameraElevation 0, which the next placement asks.
TEST_F(FloorAndScaleDialogs, DoNotShowAgainIsKeptPerKind) {
  EXPECT_FALSE(COV4InsertHeightDLG::GetDontShowElevation(2));
  DWORD value = 9;
  EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowCameraElevation", value));
  EXPECT_EQ(value, 1u);  // made when absent
  ovw::script_click(COV4InsertHeightDLG::kDontShow);
  ovw::script_click(IDOK);
  EXPECT_EQ(height_dialog(2), IDOK);
  EXPECT_TRUE(CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"ShowCameraElevation", value));
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(COV4InsertHeightDLG::GetDontShowElevation(2));
  EXPECT_FALSE(COV4InsertHeightDLG::GetDontShowElevation(0));
}

// ---- Model scale ----

// Feet with a multiplier of 2 give 0.6096 m a unit; the default units are written when asked.
TEST_F(FloorAndScaleDialogs, UnitsAndMultiplierGiveTheScale) {
  ovw::script_look([&](HWND d) { EXPECT_GE(check_dialog_look(d, png("model_scale")), 4); });
  ovw::script_choose_index(COV4ModelScaleDLG::kUnits, 4);
  enter(COV4ModelScaleDLG::kMultiplier, u"2");
  ovw::script_click(COV4ModelScaleDLG::kMakeDefault);
  ovw::script_click(IDOK);
  EXPECT_EQ(scale_dialog(), IDOK);
  EXPECT_EQ(scene->ScaleType(), 4);
  EXPECT_NEAR(scene->OV4Scale(), 0.6096, 1e-12);
  EXPECT_EQ(GetUserDWORDValue(u"DefaultUnitsType", 99), 4u);
}

// A drawing without units proposes the default units, else the machine's, else metres; when the
// user must choose, Cancel is off.
TEST_F(FloorAndScaleDialogs, ADrawingWithoutUnitsProposesTheDefaults) {
  struct Case {
    const WCHAR* machine;
    int userDefault;  // -1: none
    int proposed;
  };
  for (const Case& c : {Case{nullptr, -1, 0}, Case{u"3", -1, 3}, Case{u"3", 2, 2}, Case{u"many", -1, 0}}) {
    scene->SetScaleType(-1);
    CNKTRegistry registry;
    if (c.machine) registry.WriteString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvek\\Orvista\\Version 3.0\\Miscellaneous", u"UNITS_TYPE", c.machine);
    if (c.userDefault >= 0) SetUserDWORDValue(u"DefaultUnitsType", DWORD(c.userDefault));
    else registry.DeleteValue(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, u"DefaultUnitsType");
    int proposed = -1;
    bool cancel = true;
    ovw::script_look([&](HWND d) {
      proposed = int(SendDlgItemMessageW(d, COV4ModelScaleDLG::kUnits, CB_GETCURSEL, 0, 0));
      cancel = IsWindowEnabled(GetDlgItem(d, IDCANCEL));
    });
    ovw::script_click(IDOK);
    EXPECT_EQ(scale_dialog(true), IDOK);
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(scene->ScaleType(), c.proposed);
  }
}

// With the model loaded for rendering the user is asked first; No leaves the units alone.
TEST_F(FloorAndScaleDialogs, ALoadedModelAsksBeforeTheUnitsChange) {
  scene->SetScaleType(0);
  COV4View* view = g_pOV4->GetDocumentManager()->GetViewForDocument(curDoc());
  ASSERT_NE(view, nullptr);
  view->m_modelLoaded = 1;
  ovw::msgbox_push_answer(IDNO);
  ovw::script_choose_index(COV4ModelScaleDLG::kUnits, 1);
  ovw::script_click(IDOK);
  EXPECT_EQ(scale_dialog(), IDCANCEL);
  EXPECT_EQ(scene->ScaleType(), 0);
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  EXPECT_EQ(ovw::msgbox_log()[0].text, u"The model is loaded. Change the units?");
  view->m_modelLoaded = 0;
}

}  // namespace

namespace {

// A drawing without units as it loads: the model scale dialog comes with Cancel off and the default
// units proposed; with "ScaleDontAsk" it does not come, and the drawing takes the default units.
TEST_F(FloorAndScaleDialogs, ADrawingWithoutUnitsIsAskedAsItLoads) {
  SetUserDWORDValue(u"DefaultUnitsType", 2);
  scene->SetScaleType(-1);
  int proposed = -1;
  bool cancel = true;
  ovw::script_look([&](HWND d) {
    proposed = int(SendDlgItemMessageW(d, COV4ModelScaleDLG::kUnits, CB_GETCURSEL, 0, 0));
    cancel = IsWindowEnabled(GetDlgItem(d, IDCANCEL));
  });
  ovw::script_choose_index(COV4ModelScaleDLG::kUnits, 3);
  ovw::script_click(IDOK);
  g_pOV4->SetUnitsType(curDoc());
  EXPECT_EQ(ovw::script_pending(), 0u);
  EXPECT_EQ(proposed, 2);
  EXPECT_FALSE(cancel);
  EXPECT_EQ(scene->ScaleType(), 3);

  scene->SetScaleType(-1);
  SetUserDWORDValue(u"ScaleDontAsk", 1);
  ovw::script_click(IDOK);  // nobody asks
  g_pOV4->SetUnitsType(curDoc());
  EXPECT_EQ(ovw::script_pending(), 1u);
  EXPECT_EQ(scene->ScaleType(), 2);
}

}  // namespace
