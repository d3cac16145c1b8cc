// The object-properties sheet over lines of a drawing open in the CAD stand-in, with the render
// host's documents and the plug-in started: the pages as a person meets them (clicks, typing,
// picks in the drawing), read back through each entity's render properties.
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4MappingDialog.h>
#include <browser2/OV4MeshingDlg.h>
#include <browser2/OV4ObjectPropertiesDlg.h>
#include <browser2/OV4SelfLuminanceDlg.h>
#include <browser2/Utility.h>

#include "dialog_test_support.h"
#include "plugin_scene_fixture.h"

#include <ov4acobjects/object_properties.h>
#include <win32/user_script.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::vector<std::pair<int, std::u16string>> kStrings = {
    {14, u"Orvista"},          {19, u"*Varies*"},          {1000, u"Object Properties"},
    {1500, u"By layer"},       {1501, u"By block"},        {1502, u"By object"},
    {1555, u"Opaque"},         {1556, u"Solid transparency"}, {1557, u"Thin transparency"},
    {12001, u"Decals"},        {13001, u"Waves"},          {13040, u"Main"},
    {13041, u"Mapping"},       {13042, u"Self-Luminance"}, {13043, u"Meshing"},
    {26000, u"None"},          {26001, u"Planar"},         {26002, u"Cylindrical"},
    {26003, u"Spherical"},     {26004, u"Cubic"},          {26010, u"XY plane"},
    {26011, u"XZ plane"},      {26012, u"YZ plane"},       {26013, u"Pick two points"},
    {26040, u"Origin point:"}, {26041, u"First point:"},   {26042, u"Third point:"},
    {26043, u"Second point:"}, {26044, u"Second point:"},
};

using Record = COv4AcObjectProperties;

class ObjectProperties : public PlugInScene {
 protected:
  ObjectProperties() : PlugInScene(kStrings) {}
  // A new line whose render properties the function sets (nothing: none of its own).
  static AcDbObjectId line(const std::function<void(Record&)>& set = nullptr) {
    const double from[3] = {0, 0, 0}, to[3] = {10, 0, 0};
    resbuf* rb = acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, from, 11, to, RTNONE);
    EXPECT_EQ(acdbEntMake(rb), RTNORM);
    acutRelRb(rb);
    AcDbObjectId id = acadtest::last_entity_id();
    if (set) change(id, set);
    return id;
  }
  static void change(AcDbObjectId id, const std::function<void(Record&)>& set) {
    Record r;
    EXPECT_GE(r.Load(&id), 1);
    set(r);
    EXPECT_EQ(r.Store(&id), 1);
  }
  template <typename T>
  static T read(AcDbObjectId id, const std::function<T(Record&)>& get) {
    Record r;
    EXPECT_GE(r.Load(&id), 1);
    return get(r);
  }
  static int flags(AcDbObjectId id) { return read<int>(id, [](Record& r) { return r.Flags(); }); }
  // The sheet over the ids on the page; IDOK or IDCANCEL.
  static int run(const std::vector<AcDbObjectId>& ids, int page) {
    COV4ResourceOverride localized(true);
    return OV4RunObjectPropertiesSheet(ids, page, nullptr);
  }
  static HWND page_of(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  static std::u16string command_line() { return curDoc()->transcript(); }
  static void ok() { ovw::script_click(IDOK); }
  static void point(double x, double y, double z) {
    ovw::CadAnswer a;
    a.kind = ovw::CadAnswer::Point;
    a.v[0] = x, a.v[1] = y, a.v[2] = z;
    ovw::script_cad_answer(a);
  }
};

// ---- The sheet and the main page ----

// Two lines, one with "no raytrace shadows": the box shows undecided, and OK writes what the
// person left there: nothing when untouched, the bit on both when checked, off on both when
// unchecked. The other flags of each line stay its own.
TEST_F(ObjectProperties, AnUndecidedFlagIsWrittenOnlyWhenSettled) {
  struct Case {
    int clicks;  // an undecided box goes to unchecked, then checked
    int first, second;
  };
  for (const Case c : {Case{0, 0x120, 0x0}, Case{2, 0x120, 0x100}, Case{1, 0x20, 0x0}}) {
    const AcDbObjectId a = line([](Record& r) { r.SetFlags(0x120); }), b = line();
    UINT shown = 99;
    int tabs = 0;
    std::vector<std::u16string> titles;
    ovw::script_look([&](HWND sheet) {
      shown = IsDlgButtonChecked(page_of(sheet), 8298);
      HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
      tabs = int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
      titles = item_texts(tab);
    });
    for (int i = 0; i < c.clicks; ++i) ovw::script_click(8298);
    ok();
    EXPECT_EQ(run({a, b}, 0), IDOK);
    EXPECT_EQ(shown, UINT(BST_INDETERMINATE));
    EXPECT_EQ(tabs, 4);
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Main", u"Meshing", u"Mapping", u"Self-Luminance"}));
    EXPECT_EQ(flags(a), c.first) << c.clicks;
    EXPECT_EQ(flags(b), c.second) << c.clicks;
  }
}

// One line gets six tabs, the decals and waves between mapping and self-luminance; the same line
// picked twice is one entity. The page looks whole.
TEST_F(ObjectProperties, OneEntityHasSixTabsAndDuplicatesAreRefused) {
  const AcDbObjectId a = line();
  COV4ResourceOverride localized(true);  // the pages take their templates from it when made
  COV4ObjectPropertiesDlg sheet(u"Object Properties", nullptr, 0);
  EXPECT_TRUE(sheet.AddObjectId(a));
  EXPECT_FALSE(sheet.AddObjectId(a));
  EXPECT_FALSE(COV4ObjectPropertiesDlg(u"", nullptr, 0).AddPages());
  std::vector<std::u16string> titles;
  ovw::script_look([&](HWND s) {
    titles = item_texts(reinterpret_cast<HWND>(SendMessageW(s, PSM_GETTABCONTROL, 0, 0)));
    EXPECT_GE(check_dialog_look(s, png("object_properties_main")), 12);
  });
  ovw::script_click(IDCANCEL);
  ASSERT_TRUE(sheet.AddPages());
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Main", u"Meshing", u"Mapping", u"Decals", u"Waves", u"Self-Luminance"}));
}

// The sheet's Help button opens the sheet's topic; F1 on the mapping page opens the page's, and,
// passed on, reaches the sheet, which opens its own.
TEST_F(ObjectProperties, HelpOpensTheSheetsAndThePagesTopics) {
  const AcDbObjectId a = line();
  ov4test::write_text(ov4test::root_path(u"Help\\OV4_1033.chm"), "help");
  const size_t before = ovacad_help_requests().size();
  ovw::script_click(IDHELP);
  ovw::script_look([](HWND s) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    SendMessageW(page_of(s), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run({a}, 2), IDCANCEL);
  std::vector<std::u16string> topics;
  for (size_t i = before; i < ovacad_help_requests().size(); ++i) topics.push_back(ovacad_help_requests()[i].topic);
  EXPECT_EQ(topics, (std::vector<std::u16string>{u"Object_Properties/idh_object_properties",
                                                 u"Object_Properties/idh_object_properties_mapping",
                                                 u"Object_Properties/idh_object_properties"}));
}

// Entity 2 of 3 is gone when OK comes: entity 1 is written, entity 3 keeps its flags, and the
// command line says how many were left.
TEST_F(ObjectProperties, AStoppedWriteSaysHowManyWereLeft) {
  const AcDbObjectId a = line(), b = line(), c = line();
  ovw::script_click(8298);  // from unchecked to checked on all three
  ovw::script_look([&](HWND) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenObject(e, b, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
  });
  ok();
  EXPECT_EQ(run({a, b, c}, 0), IDOK);
  EXPECT_EQ(flags(a), 0x100);
  EXPECT_EQ(flags(c), 0);
  EXPECT_NE(command_line().find(u"2 of the selected objects were left unchanged."), std::u16string::npos)
      << utf16_to_utf8(command_line());
}

// Transparency: position 0 clears the thin transparency bit; the box of bit 0x2 can be used only
// with solid transparency. Cancel writes nothing, whatever was changed.
TEST_F(ObjectProperties, TransparencyChoiceAndCancel) {
  const AcDbObjectId a = line([](Record& r) { r.SetFlags(0x4 | 0x2); });
  bool solidBoxEnabled = true;
  ovw::script_look([&](HWND s) { solidBoxEnabled = IsWindowEnabled(GetDlgItem(page_of(s), 4338)); });
  ovw::script_choose_index(COV4MainObjPropPageDlg::kTransparency, 0);
  ok();
  EXPECT_EQ(run({a}, 0), IDOK);
  EXPECT_FALSE(solidBoxEnabled);
  EXPECT_EQ(flags(a), 0x2);

  ovw::script_choose_index(COV4MainObjPropPageDlg::kTransparency, 1);
  ovw::script_look([&](HWND s) { solidBoxEnabled = IsWindowEnabled(GetDlgItem(page_of(s), 4338)); });
  ovw::script_click(8298);
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run({a}, 0), IDCANCEL);
  EXPECT_TRUE(solidBoxEnabled);
  EXPECT_EQ(flags(a), 0x2);
}

// By layer and by object: no selection and no material shown; OK keeps both types and names.
// Choosing "by object" and cancelling the material browser puts the previous choice back.
TEST_F(ObjectProperties, AssignmentsThatDifferAreKept) {
  const AcDbObjectId a = line(), b = line([](Record& r) {
    r.SetMaterialAssignmentType(3);
    r.SetMaterialLibrary(u"Woods");
    r.SetMaterialName(u"Oak");
  });
  int selected = 5, afterCancel = 5;
  std::u16string material = u"?";
  ovw::script_look([&](HWND s) {
    selected = int(SendDlgItemMessageW(page_of(s), COV4MainObjPropPageDlg::kAssignment, CB_GETCURSEL, 0, 0));
    material = text(page_of(s), COV4MainObjPropPageDlg::kMaterialText);
  });
  // The material browser is the shell support library's file dialog, the library loaded as the
  // loader loads it; a person cancels it.
  HMODULE shellSupport = LoadLibraryW(u"OV4ShellSupport90.dll");
  ASSERT_NE(shellSupport, nullptr);
  ovw::script_choose_index(COV4MainObjPropPageDlg::kAssignment, 2);
  ovw::script_click(IDCANCEL);  // the material browser
  ovw::script_look([&](HWND s) {
    afterCancel = int(SendDlgItemMessageW(page_of(s), COV4MainObjPropPageDlg::kAssignment, CB_GETCURSEL, 0, 0));
  });
  ok();
  EXPECT_EQ(run({a, b}, 0), IDOK);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(afterCancel, -1);
  EXPECT_EQ(material, u"");
  EXPECT_EQ(read<int>(a, [](Record& r) { return r.MaterialAssignmentType(); }), 1);
  EXPECT_EQ(read<int>(b, [](Record& r) { return r.MaterialAssignmentType(); }), 3);
  EXPECT_EQ(read<std::u16string>(b, [](Record& r) {
              WCHAR t[256] = {};
              r.MaterialName(t);
              return std::u16string(t);
            }),
            u"Oak");
  FreeLibrary(shellSupport);
}

// ---- Mapping ----

// The frame of three picked points gives the z axis and the rotation; points on a line, or the
// same point twice, are refused with the error said and nothing changed.
TEST_F(ObjectProperties, ThreePointsGiveTheAxisAndRotation) {
  struct Case {
    double p[3][3];
    double axis[3];
    double degrees;
    const char16_t* error;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 0, 1}, 45, nullptr},
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, -1}, 90, nullptr},
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 0}, 10, u"Vectors are colinear"},
      {{{0, 0, 0}, {0, 0, 0}, {2, 0, 0}}, {0, 1, 0}, 10, u"Points are the same"},
  };
  for (const Case& c : cases) {
    const AcDbObjectId a = line([](Record& r) {
      r.SetMappingType(1);
      const double axis[3] = {0, 1, 0};
      r.SetMappingZAxis(axis);
      r.SetMappingRotation(float(degreeToRadian(10)));
    });
    for (const auto& p : c.p) point(p[0], p[1], p[2]);
    ovw::script_click(COV4MappingDialog::kPick3Points);
    ok();
    EXPECT_EQ(run({a}, 2), IDOK);
    double axis[3] = {};
    read<int>(a, [&](Record& r) { return r.MappingZAxis(axis); });
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(axis[i], c.axis[i], 1e-9) << c.degrees;
    EXPECT_NEAR(radianToDegree(read<float>(a, [](Record& r) { return r.MappingRotation(); })), c.degrees, 1e-4);
    if (c.error) {
      EXPECT_NE(command_line().find(c.error), std::u16string::npos) << utf16_to_utf8(c.error);
    }
  }
}

// Two lines with different mapping types show the differs entry with every mapping control
// hidden, and OK keeps both types; a stored type the page does not know is kept the same way.
TEST_F(ObjectProperties, MappingTypesThatDifferAreKept) {
  const AcDbObjectId a = line([](Record& r) { r.SetMappingType(1); }), b = line([](Record& r) { r.SetMappingType(3); });
  const AcDbObjectId odd = line([](Record& r) { r.SetMappingType(7); });
  for (const std::vector<AcDbObjectId>& ids : {std::vector<AcDbObjectId>{a, b}, std::vector<AcDbObjectId>{odd}}) {
    int count = 0, selected = -1;
    bool originShown = true;
    ovw::script_look([&](HWND s) {
      HWND page = page_of(s);
      count = int(SendDlgItemMessageW(page, COV4MappingDialog::kType, CB_GETCOUNT, 0, 0));
      selected = int(SendDlgItemMessageW(page, COV4MappingDialog::kType, CB_GETCURSEL, 0, 0));
      originShown = IsWindowVisible(GetDlgItem(page, COV4MappingDialog::kOffsetX));
      if (ids.size() == 2) {
        EXPECT_GE(check_dialog_look(s, png("object_properties_mapping_differs")), 1);
      }
    });
    ok();
    EXPECT_EQ(run(ids, 2), IDOK);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(selected, 5);
    EXPECT_FALSE(originShown);
  }
  EXPECT_EQ(read<int>(a, [](Record& r) { return r.MappingType(); }), 1);
  EXPECT_EQ(read<int>(b, [](Record& r) { return r.MappingType(); }), 3);
  EXPECT_EQ(read<int>(odd, [](Record& r) { return r.MappingType(); }), 7);
}

// The scale lock: x from 2 to 4 doubles y and z; an axis that held 0 leaves the others alone; the
// lock is off when a scale differs, and each axis is then its own.
TEST_F(ObjectProperties, TheScaleLockKeepsTheProportions) {
  auto scaled = [](float x, float y, float z) {
    return [=](Record& r) {
      r.SetMappingType(1);
      const float s[3] = {x, y, z};
      r.SetMappingScale(s);
    };
  };
  auto scale_of = [](AcDbObjectId id) {
    std::vector<float> s(3);
    read<int>(id, [&](Record& r) { return r.MappingScale(s.data()); });
    return s;
  };
  const AcDbObjectId a = line(scaled(2, 3, 5));
  enter(COV4MappingDialog::kScaleX, u"4");
  ok();
  EXPECT_EQ(run({a}, 2), IDOK);
  EXPECT_EQ(scale_of(a), (std::vector<float>{4, 6, 10}));

  // From 0 there is no ratio: y and z stay what the 0 made them.
  std::u16string y, z;
  enter(COV4MappingDialog::kScaleY, u"0");
  enter(COV4MappingDialog::kScaleY, u"7");
  ovw::script_look([&](HWND s) {
    y = text(page_of(s), COV4MappingDialog::kScaleY);
    z = text(page_of(s), COV4MappingDialog::kScaleY + 1);
  });
  ovw::script_click(IDCANCEL);
  EXPECT_EQ(run({a}, 2), IDCANCEL);
  EXPECT_EQ(y, u"7.000");
  EXPECT_EQ(z, u"0.000");

  const AcDbObjectId b = line(scaled(1, 2, 3)), c = line(scaled(1, 2, 4));
  bool lockEnabled = true;
  ovw::script_look([&](HWND s) { lockEnabled = IsWindowEnabled(GetDlgItem(page_of(s), COV4MappingDialog::kScaleLock)); });
  enter(COV4MappingDialog::kScaleX, u"3");
  ok();
  EXPECT_EQ(run({b, c}, 2), IDOK);
  EXPECT_FALSE(lockEnabled);
  EXPECT_EQ(scale_of(b), (std::vector<float>{3, 2, 3}));
  EXPECT_EQ(scale_of(c), (std::vector<float>{3, 2, 4}));
}

// The reference plane picked as two points: its direction becomes the axis; the same point twice
// is refused with "Points are the same" and the axis stays.
TEST_F(ObjectProperties, ThePlanePickRefusesEqualPoints) {
  const AcDbObjectId a = line([](Record& r) { r.SetMappingType(2); });
  point(1, 1, 1), point(1, 1, 4);
  ovw::script_choose_index(COV4MappingDialog::kPlane, 3);
  std::u16string shown;
  ovw::script_look([&](HWND s) { shown = text(page_of(s), COV4MappingDialog::kAxisText); });
  ok();
  EXPECT_EQ(run({a}, 2), IDOK);
  EXPECT_EQ(shown, u"0.0000 0.0000 1.0000");

  const AcDbObjectId b = line([](Record& r) {
    r.SetMappingType(2);
    const double x[3] = {1, 0, 0};
    r.SetMappingZAxis(x);
  });
  point(2, 2, 2), point(2, 2, 2);
  ovw::script_choose_index(COV4MappingDialog::kPlane, 3);
  ok();
  EXPECT_EQ(run({b}, 2), IDOK);
  double axis[3] = {};
  read<int>(b, [&](Record& r) { return r.MappingZAxis(axis); });
  EXPECT_EQ(std::vector<double>(axis, axis + 3), (std::vector<double>{1, 0, 0}));
  EXPECT_NE(command_line().find(u"Points are the same"), std::u16string::npos);
}

// ---- Meshing and self-luminance ----

// A break value of 0.5 shows 60 degrees, and 60 typed stores 0.5. Levels that differ, left
// alone, stay each line's own; so does an explicit angle nobody gave.
TEST_F(ObjectProperties, MeshingWritesOnlyWhatWasSettled) {
  const AcDbObjectId a = line([](Record& r) { r.SetBreakAngle(0.5); });
  std::u16string angle;
  ovw::script_look([&](HWND s) {
    angle = text(page_of(s), COV4MeshingDlg::kAngle);
    EXPECT_GE(check_dialog_look(s, png("object_properties_meshing")), 8);
  });
  enter(COV4MeshingDlg::kAngle, u"60");
  ok();
  EXPECT_EQ(run({a}, 1), IDOK);
  EXPECT_EQ(angle, u"60.000");
  EXPECT_NEAR(read<double>(a, [](Record& r) { return r.BreakAngle(); }), 0.5, 1e-12);

  const AcDbObjectId b = line([](Record& r) {
    r.SetRadiosityMeshLevel(1);
    r.SetBreakAngle(0.25);
  });
  const AcDbObjectId c = line([](Record& r) {
    r.SetRadiosityMeshLevel(4);
    r.SetBreakAngle(0.75);
  });
  ovw::script_click(COV4MeshingDlg::kBreakAngle);
  ok();
  EXPECT_EQ(run({b, c}, 1), IDOK);
  EXPECT_EQ(read<int>(b, [](Record& r) { return r.RadiosityMeshLevel(); }), 1);
  EXPECT_EQ(read<int>(c, [](Record& r) { return r.RadiosityMeshLevel(); }), 4);
  EXPECT_EQ(read<double>(b, [](Record& r) { return r.BreakAngle(); }), 0.25);
  EXPECT_EQ(read<double>(c, [](Record& r) { return r.BreakAngle(); }), 0.75);
}

// Strength 0.5 shows its luminance; type 0 hides strength and colour and keeps the stored
// strength; two colours leave the button undecided and both colours kept.
TEST_F(ObjectProperties, SelfLuminanceKeepsWhatIsHiddenOrUndecided) {
  const float red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  const AcDbObjectId a = line([&](Record& r) {
    r.SetSelfLuminanceType(1);
    r.SetSelfLuminance(0.5f);
    r.SetSelfLuminanceColor(red);
  });
  const AcDbObjectId b = line([&](Record& r) {
    r.SetSelfLuminanceType(1);
    r.SetSelfLuminance(0.5f);
    r.SetSelfLuminanceColor(blue);
  });
  std::u16string luminance;
  bool varies = false, colorShown = false;
  ovw::script_look([&](HWND s) {
    HWND page = page_of(s);
    luminance = text(page, COV4SelfLuminanceDlg::kLuminance);
    colorShown = IsWindowVisible(GetDlgItem(page, COV4SelfLuminanceDlg::kColor));
    auto* button = dynamic_cast<CNKTColorButton*>(CWnd::FromHandlePermanent(GetDlgItem(page, COV4SelfLuminanceDlg::kColor)));
    varies = button && button->IsVaries();
    EXPECT_GE(check_dialog_look(s, png("object_properties_self_luminance")), 6);
  });
  ok();
  EXPECT_EQ(run({a, b}, 3), IDOK);
  EXPECT_EQ(luminance, u"172.208 cd/m2");
  EXPECT_TRUE(colorShown);
  EXPECT_TRUE(varies);
  float color[3] = {};
  read<int>(b, [&](Record& r) { return r.SelfLuminanceColor(color); });
  EXPECT_EQ(std::vector<float>(color, color + 3), std::vector<float>(blue, blue + 3));
  read<int>(a, [&](Record& r) { return r.SelfLuminanceColor(color); });
  EXPECT_EQ(std::vector<float>(color, color + 3), std::vector<float>(red, red + 3));

  bool strengthShown = true;
  ovw::script_click(2771);  // type 0
  ovw::script_look([&](HWND s) {
    strengthShown = IsWindowVisible(GetDlgItem(page_of(s), COV4SelfLuminanceDlg::kStrength)) ||
                    IsWindowVisible(GetDlgItem(page_of(s), COV4SelfLuminanceDlg::kColor));
  });
  ok();
  EXPECT_EQ(run({a}, 5), IDOK);
  EXPECT_FALSE(strengthShown);
  EXPECT_EQ(read<int>(a, [](Record& r) { return r.SelfLuminanceType(); }), 0);
  EXPECT_EQ(read<float>(a, [](Record& r) { return r.SelfLuminance(); }), 0.5f);
}

}  // namespace
