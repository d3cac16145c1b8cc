// The light sheets' pages (a general page per kind, the Color and Special pages) and the
// ambient-lighting dialog.
#include "resource_parts.h"

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

// Builds the dialog templates of the light sheets and of the ambient-lighting dialog. A page for a
// kind of light starts in general, which lays down the common rows, and is then extended downwards
// by helpers that append controls at a given y. ov3res_add_light_pages composes the pages and
// appends them to the module. Control IDs are plain numbers that recur with other meanings: 1204
// is the spot's radius but the luminaire's second target box, so an ID has to be read together
// with its page.
constexpr auto& page = ov3res_page;
constexpr auto& label = ov3res_label;
constexpr auto& edit = ov3res_edit;
constexpr auto& spin = ov3res_spin;
constexpr auto& check = ov3res_check;
constexpr auto& button = ov3res_button;
constexpr auto& swatch = ov3res_swatch;

// The height of 80 includes the dropped list; the closed box takes its height from the font.
Control drop_list(int id, short x, short y, short cx) {
  return Control{id, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 80};
}

// SS_OWNERDRAW leaves the painting to the parent through WM_DRAWITEM, and SS_NOTIFY makes the
// static report clicks.
Control figure(int id, short x, short y, short cx, short cy) {
  return Control{id, u"Static", u"", WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 0, x, y, cx, cy};
}

// Controls go at the end of the list, so the order of the calls is their order in the template,
// which Windows uses as the tab order.
void add(Dialog& d, std::initializer_list<Control> controls) { d.controls.insert(d.controls.end(), controls); }

// A labelled number with its spin at row y of the left (x 7) or right (x 130) column.
void number_row(Dialog& d, const char16_t* text, int edit_id, int spin_id, short x, short y, int label_id = -1) {
  // At x 7 the label covers 7 to 77, the edit box 79 to 114, and the spin begins at 114, flush
  // with the box; at x 130 the box begins at 202. The label sits 2 units lower to line up with the
  // text in the box.
  add(d, {label(label_id, text, x, short(y + 2), 70), edit(edit_id, short(x + 72), y, 35), spin(spin_id, short(x + 107), y)});
}

// On/off, name and location with its pick button (id 0: none), which every general page begins with.
Dialog general(int id, int pick) {
  // The last common row is at y 36, so a page's own rows begin at about y 50.
  Dialog d = page(id, u"^^3695General    ");
  add(d, {check(1151, u"^^3700On", 7, 6, 60), label(-1, u"^^3701Name:", 7, 22, 40), edit(1018, 50, 20, 150),
          label(-1, u"^^3702Location:", 7, 38, 40), edit(1019, 50, 36, 45), edit(1202, 98, 36, 45),
          edit(1203, 146, 36, 45)});
  if (pick) add(d, {button(pick, u"^^3703Pick <", 196, 35, 50)});
  return d;
}

// Units, value with spin, lamp type.
void brightness(Dialog& d, short y) {
  add(d, {drop_list(1171, 7, y, 60), edit(1225, 70, y, 45), spin(1011, 115, y),
          label(1227, u"^^3704Lamp:", 130, short(y + 2), 28), drop_list(1174, 160, y, 85)});
}

// Spin 1012 is also the spin of the spot's beam angle, so one page must not have both rows.
void rotation(Dialog& d, short y) { number_row(d, u"^^3705Rotation:", 1209, 1012, 7, y, 1355); }

void length_row(Dialog& d, int id, const char16_t* text, short x, short y, int label_id = -1) {
  // Lengths get no spin. The 60 wide box starts 48 units after x, so in the right column it runs
  // from 178 to 238.
  add(d, {label(label_id, text, x, short(y + 2), 45), edit(id, short(x + 48), y, 60)});
}

}  // namespace

void ov3res_add_light_pages(ovw::res::Module& m) {
  Dialog spot = general(IDD_OV_LIGHT_SPOT, 1158);
  brightness(spot, 54);
  number_row(spot, u"^^3706Beam angle:", 1228, 1012, 7, 72);
  number_row(spot, u"^^3707Field angle:", 1026, 1013, 7, 90);
  // The two buttons at x 130 belong to the angle rows on their left; 1159 stands beside the target
  // boxes, as it does on the luminaire page.
  add(spot, {button(1160, u"^^3703Pick <", 130, 71, 50), button(1161, u"^^3703Pick <", 130, 89, 50),
             label(-1, u"^^3708Target:", 7, 110, 40), edit(1213, 50, 108, 45), edit(1214, 98, 108, 45),
             edit(1215, 146, 108, 45), button(1159, u"^^3703Pick <", 196, 107, 50)});
  length_row(spot, 1204, u"^^3709Radius:", 7, 126);
  m.dialogs.push_back(spot);

  Dialog point = general(IDD_OV_LIGHT_POINT, 1157);
  brightness(point, 54);
  length_row(point, 1204, u"^^3709Radius:", 7, 72);
  m.dialogs.push_back(point);

  // Pick 0 leaves out the button, but the location boxes stay. The page does not call brightness
  // either: its output row reuses box 1225 without the units and lamp lists.
  Dialog distant = general(IDD_OV_LIGHT_DISTANT, 0);
  number_row(distant, u"^^3710Output:", 1225, 1369, 7, 54);
  add(distant, {label(1470, u"", 130, 56, 55), label(1471, u"", 190, 56, 55)});
  number_row(distant, u"^^3711Shadow darkness:", 1183, 1179, 7, 72);
  number_row(distant, u"^^3712Source spread:", 1549, 1550, 130, 72);
  // Jitter and samples are 1551 to 1554 here, where the window and Special pages use 1272 to 1275
  // for the same captions.
  number_row(distant, u"^^3713Shadow jitter:", 1551, 1552, 7, 90);
  number_row(distant, u"^^3714Shadow samples:", 1553, 1554, 130, 90);
  number_row(distant, u"^^3715Azimuth:", 1023, 1373, 7, 108);
  number_row(distant, u"^^3716Altitude:", 1024, 1374, 130, 108);
  add(distant, {figure(1111, 7, 128, 110, 82), figure(1112, 135, 128, 110, 82)});
  m.dialogs.push_back(distant);

  Dialog window = general(IDD_OV_LIGHT_WINDOW, 1157);
  length_row(window, 1206, u"^^3717Length:", 7, 72);
  length_row(window, 1009, u"^^3718Width:", 130, 72);
  number_row(window, u"^^3719Obstruction:", 1226, 1013, 7, 90);
  number_row(window, u"^^3713Shadow jitter:", 1272, 1273, 7, 108);
  number_row(window, u"^^3714Shadow samples:", 1274, 1275, 130, 108);
  add(window, {check(1284, u"^^3720Invisible", 7, 126, 80)});
  m.dialogs.push_back(window);

  Dialog rectangular = general(IDD_OV_LIGHT_RECTANGULAR, 1157);
  brightness(rectangular, 54);
  length_row(rectangular, 1206, u"^^3717Length:", 7, 72);
  length_row(rectangular, 1009, u"^^3718Width:", 130, 72);
  rotation(rectangular, 90);
  m.dialogs.push_back(rectangular);

  Dialog linear = general(IDD_OV_LIGHT_LINEAR, 1157);
  brightness(linear, 54);
  length_row(linear, 1206, u"^^3717Length:", 7, 72);
  // Box 1009 is the radius here but the width on the window, rectangular and goniometric pages.
  length_row(linear, 1009, u"^^3709Radius:", 130, 72);
  rotation(linear, 90);
  m.dialogs.push_back(linear);

  Dialog goniometric = general(IDD_OV_LIGHT_GONIOMETRIC, 1157);
  brightness(goniometric, 54);
  add(goniometric, {label(-1, u"^^3721Shape:", 7, 74, 40), drop_list(1173, 50, 72, 80)});
  // The three size labels get IDs, unlike those of the rectangular page, so that a label can be
  // changed or hidden together with its box.
  length_row(goniometric, 1204, u"^^3709Radius:", 7, 90, 1212);
  length_row(goniometric, 1206, u"^^3717Length:", 130, 90, 1210);
  length_row(goniometric, 1009, u"^^3718Width:", 130, 108, 1211);
  rotation(goniometric, 126);
  add(goniometric, {label(-1, u"^^3722File:", 7, 146, 40), edit(1226, 50, 144, 140),
                    button(118, u"^^3723Open...", 196, 143, 50),
                    check(1096, u"^^3724Use the file's lumens", 7, 162, 120)});
  m.dialogs.push_back(goniometric);

  // The luminaire: a target (aimed) or a rotation, the dimmer, its definition and its material.
  Dialog luminaire = general(IDD_OV_LIGHT_LUMINAIRE, 1158);
  add(luminaire, {label(1473, u"^^3735Target:", 7, 56, 40), label(1474, u"X", 50, 50, 10), label(1475, u"Y", 98, 50, 10),
                  label(1476, u"Z", 146, 50, 10), edit(1020, 50, 54, 45), edit(1204, 98, 54, 45), edit(1205, 146, 54, 45),
                  button(1159, u"^^3703Pick <", 196, 53, 50)});
  // This row lies over the target's boxes: both start at y 54 and are created visible, so just one
  // of the two sets can be shown at a time.
  rotation(luminaire, 54);
  add(luminaire, {label(-1, u"^^3736Dimmer:", 7, 76, 40), edit(1274, 50, 74, 40),
                  Control{1275, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP | TBS_HORZ, 0, 94, 72, 150, 16},
                  label(-1, u"^^3737Luminaire:", 7, 96, 45), label(1273, u"", 55, 96, 140),
                  button(1104, u"^^3738Library...", 196, 94, 50), label(1477, u"^^3739Material:", 7, 114, 45),
                  label(1241, u"", 55, 114, 140), button(1264, u"^^3740Material...", 196, 112, 50)});
  m.dialogs.push_back(luminaire);

  Dialog colour = page(IDD_OV_LIGHT_COLOR, u"^^3696Color      ");
  add(colour, {label(-1, u"^^3725Lamp color (K):", 7, 8, 70), swatch(1037, 80, 6, 30), edit(1176, 115, 6, 40),
               spin(1177, 155, 6),
               Control{1175, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 24,
                       120, 60},
               label(-1, u"^^3726Filter:", 7, 92, 60), swatch(1224, 80, 90, 30)});
  ov3res_add_colour_bars(colour, 7, 110, 18);
  m.dialogs.push_back(colour);

  Dialog special = page(IDD_OV_LIGHT_SPECIAL, u"^^3697Special    ");
  number_row(special, u"^^3727Falloff:", 1184, 1180, 7, 6, 1470);
  number_row(special, u"^^3711Shadow darkness:", 1183, 1179, 7, 24);
  number_row(special, u"^^3728Luminance:", 1271, 1270, 7, 42, 1467);
  number_row(special, u"^^3713Shadow jitter:", 1272, 1273, 7, 60);
  number_row(special, u"^^3714Shadow samples:", 1274, 1275, 7, 78);
  add(special, {check(1284, u"^^3720Invisible", 7, 96, 80), check(1548, u"^^3729No highlight", 7, 110, 80)});
  m.dialogs.push_back(special);

  Dialog ambient{.id = IDD_OV_AMBIENT, .caption = u"^^3730Ambient Lighting",
                 .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Sans Serif",
                 .pointSize = 8, .cx = 186, .cy = 96};
  number_row(ambient, u"^^3731Ray tracing:", 1184, 1179, 7, 8);
  // The numbers do not tell a box from a spin: 1185 is the spin of this row, while 1186 is the
  // edit box of the next.
  number_row(ambient, u"^^3732Ambient factor:", 1291, 1185, 7, 26);
  number_row(ambient, u"^^3733Radiosity:", 1186, 1292, 7, 44);
  add(ambient, {Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 7, 74, 50, 14},
                Control{IDCANCEL, u"Button", u"^^5065Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 67, 74, 50, 14},
                Control{IDC_OV_HELP_BUTTON, u"Button", u"^^3734Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 127, 74,
                        50, 14}});
  m.dialogs.push_back(ambient);
}
