// The English templates of the sections of the render and walkabout manager panels that hold the
// drawing's render settings and post effects.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

// Appends six dialog templates to m.dialogs, one push_back for each. Every template is a child
// section 180 dialog units wide whose controls stay between x 5 and x 175, so the sections line up
// when stacked in a column, while their heights run from 52 to 136. The style constants keep
// controls of one kind alike, and the order of a control list is also its tab order. A control id
// is unique only inside its own template: 2130 is the ambient button in 12086 and the camera pick
// button in 12091. A second call on the same module would append all six again.
void add_manager_section_dialogs(ovw::res::Module& m) {
  // A section is a child window, so it needs a parent when it is created. WS_VISIBLE is left out,
  // which means the section stays hidden until the code that creates it shows it. DS_SETFONT goes
  // with the font and point size given in each template; the dialog units are worked out from that
  // font, so changing it rescales every position and size in the section.
  constexpr DWORD kSection = WS_CHILD | DS_SETFONT;
  // BS_AUTOCHECKBOX makes the box toggle itself on a click, so a handler only has to read the new
  // state. Check boxes do not exclude each other: Simple (8077) and Radiosity (8075) can both be
  // on or both be off as far as the template goes, and any rule between them has to be kept by the
  // code behind the section.
  constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  // Auto radio buttons clear the others of their group by themselves, and the group is set by
  // WS_GROUP and the list order. Interior (2771) adds WS_GROUP and WS_TABSTOP at its own entry,
  // Exterior (2781) follows without them, and the WS_GROUP on Simple (8077) ends the group.
  // Without that last flag the arrow keys would run on from the radio buttons into the check
  // boxes.
  constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
  // Used for the QVNKTNumberEdit fields. That is not a system window class, so it must be
  // registered before a dialog with such a field is created, or the creation fails. The fields are
  // 12 units high and their labels 8, so a label sits 2 units lower to be centred: the width field
  // is at y 85 and its label at y 87.
  constexpr DWORD kNumber = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  // CBS_DROPDOWNLIST allows a choice from the list but no typed text. The height given for such a
  // combo box includes the dropped list, while the closed box takes its height from the font. So
  // 2850 at y 4 with height 80 does not cover the radio buttons at y 20, and 2971 at y 69 with
  // height 150 may reach past the section's 136 units when it opens.
  constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  // No button type is named because BS_PUSHBUTTON is zero. In a caption such as "LOAD|Load render
  // settings" the part before the bar names the picture and the rest is the tooltip; a plain
  // button would draw the whole string, so the bar form must be handled before the button is
  // shown. The bottom row of 12086 keeps gaps of 6 units: 5+60=65, then 71+16=87, 93+16=109 and
  // 115+60=175.
  constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP;
  // The render settings section: the camera, daylight on the left and the method on the right,
  // quick mode, the output size list with width and height and the kept aspect ratio, and the
  // ambient, load, save and settings buttons in the bottom row.
  m.dialogs.push_back({.id = 12086, .caption = u"", .style = kSection, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 180, .cy = 136,
                       .controls = {
                           Control{2850, u"ComboBox", u"", kList, 0, 5, 4, 170, 80},
                           Control{2771, u"Button", u"Interior", kRadio | WS_TABSTOP | WS_GROUP, 0, 5, 20, 80, 10},
                           Control{2781, u"Button", u"Exterior", kRadio, 0, 5, 32, 80, 10},
                           Control{8077, u"Button", u"Simple", kCheck | WS_GROUP, 0, 90, 20, 85, 10},
                           Control{8075, u"Button", u"Radiosity", kCheck, 0, 90, 32, 85, 10},
                           Control{2911, u"Button", u"Quick rendering", kCheck, 0, 5, 45, 170, 10},
                           Control{8303, u"Static", u"Output size:", WS_VISIBLE, 0, 5, 59, 170, 8},
                           Control{2971, u"ComboBox", u"", kList, 0, 5, 69, 170, 150},
                           Control{2992, u"Static", u"Width:", WS_VISIBLE, 0, 5, 87, 30, 8},
                           Control{4300, u"QVNKTNumberEdit", u"", kNumber, 0, 37, 85, 51, 12},
                           Control{2982, u"Static", u"Height:", WS_VISIBLE, 0, 92, 87, 30, 8},
                           Control{2222, u"QVNKTNumberEdit", u"", kNumber, 0, 124, 85, 51, 12},
                           Control{4329, u"Button", u"Maintain aspect ratio", kCheck, 0, 5, 102, 170, 10},
                           Control{2130, u"Button", u"Ambient...", kPush, 0, 5, 117, 60, 14},
                           Control{8313, u"Button", u"LOAD|Load render settings", kPush, 0, 71, 117, 16, 14},
                           Control{8315, u"Button", u"SAVE|Save render settings", kPush, 0, 93, 117, 16, 14},
                           Control{2761, u"Button", u"Settings...", kPush, 0, 115, 117, 60, 14},
                       }});
  // The post-processing section: the effect list with the move and options buttons beside it. The
  // buttons' captions name their pictures and tooltips.
  m.dialogs.push_back({.id = 12090, .caption = u"", .style = kSection, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 180, .cy = 80,
                       .controls = {
                           Control{8242, WC_LISTVIEWW, u"",
                                   WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 5, 4,
                                   148, 72},
                           Control{8168, u"Button", u"MOVEUP|Move the effect up", kPush, 0, 159, 4, 16, 14},
                           Control{8169, u"Button", u"MOVEDOWN|Move the effect down", kPush, 0, 159, 22, 16, 14},
                           Control{8167, u"Button", u"ENV_PROPS|Effect options", kPush, 0, 159, 62, 16, 14},
                       }});
  // The walkabout display section: the background colour with its label, the planar background and
  // the brightness slider along the bottom.
  m.dialogs.push_back({.id = 12093, .caption = u"", .style = kSection, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 180, .cy = 52,
                       .controls = {
                           Control{2870, u"Static", u"Background colour:", WS_VISIBLE, 0, 5, 6, 85, 8},
                           Control{8065, u"Button", u"", kPush, 0, 95, 4, 40, 14},
                           Control{8066, u"Button", u"Show planar background", kCheck, 0, 5, 21, 85, 10},
                           Control{8073, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, 0, 5, 34, 170, 14},
                       }});
  // The walkabout motion section: three rows of two icons, a label and a step, then the pan
  // multiplier with its icon.
  constexpr DWORD kIcon = WS_VISIBLE | BS_ICON;
  // The icon buttons have empty captions and BS_ICON, so they stay blank until an image is set on
  // them at run time. They also lack WS_TABSTOP, so Tab goes from one number field straight to the
  // next. In each pair the higher id is on the left, 2147 before 2146, which matters when images
  // are assigned by id. The pairs span x 5 to 31, and the single pan icon at x 12 with width 12
  // has the same centre, 18.
  m.dialogs.push_back({.id = 12092, .caption = u"", .style = kSection, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 180, .cy = 70,
                       .controls = {
                           Control{2147, u"Button", u"", kIcon, 0, 5, 4, 12, 12},
                           Control{2146, u"Button", u"", kIcon, 0, 19, 4, 12, 12},
                           Control{8051, u"Static", u"Dolly:", WS_VISIBLE, 0, 35, 6, 55, 8},
                           Control{8050, u"QVNKTNumberEdit", u"", kNumber, 0, 95, 4, 80, 12},
                           Control{2149, u"Button", u"", kIcon, 0, 5, 19, 12, 12},
                           Control{2148, u"Button", u"", kIcon, 0, 19, 19, 12, 12},
                           Control{8053, u"Static", u"Orbit left/right:", WS_VISIBLE, 0, 35, 21, 55, 8},
                           Control{8052, u"QVNKTNumberEdit", u"", kNumber, 0, 95, 19, 80, 12},
                           Control{2151, u"Button", u"", kIcon, 0, 5, 34, 12, 12},
                           Control{2150, u"Button", u"", kIcon, 0, 19, 34, 12, 12},
                           Control{8055, u"Static", u"Orbit up/down:", WS_VISIBLE, 0, 35, 36, 55, 8},
                           Control{8054, u"QVNKTNumberEdit", u"", kNumber, 0, 95, 34, 80, 12},
                           Control{8056, u"Button", u"", kIcon, 0, 12, 51, 12, 12},
                           Control{8063, u"Static", u"Pan multiplier:", WS_VISIBLE, 0, 35, 53, 55, 8},
                           Control{8057, u"QVNKTNumberEdit", u"", kNumber, 0, 95, 51, 80, 12},
                       }});
  // The walkabout view section: camera and target points side by side with their pick buttons, then
  // lens, field of view, near clipping plane and rotation.
  m.dialogs.push_back({.id = 12091, .caption = u"", .style = kSection, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 180, .cy = 134,
                       .controls = {
                           Control{8044, u"Static", u"Camera", WS_VISIBLE, 0, 17, 4, 70, 8},
                           Control{8045, u"Static", u"Target", WS_VISIBLE, 0, 104, 4, 71, 8},
                           Control{8043, u"Static", u"X:", WS_VISIBLE, 0, 5, 16, 10, 8},
                           Control{8046, u"QVNKTNumberEdit", u"", kNumber, 0, 17, 14, 70, 12},
                           Control{2212, u"QVNKTNumberEdit", u"", kNumber, 0, 104, 14, 71, 12},
                           Control{8042, u"Static", u"Y:", WS_VISIBLE, 0, 5, 30, 10, 8},
                           Control{8033, u"QVNKTNumberEdit", u"", kNumber, 0, 17, 28, 70, 12},
                           Control{8035, u"QVNKTNumberEdit", u"", kNumber, 0, 104, 28, 71, 12},
                           Control{8041, u"Static", u"Z:", WS_VISIBLE, 0, 5, 44, 10, 8},
                           Control{8034, u"QVNKTNumberEdit", u"", kNumber, 0, 17, 42, 70, 12},
                           Control{8036, u"QVNKTNumberEdit", u"", kNumber, 0, 104, 42, 71, 12},
                           Control{2130, u"Button", u"PICK|Pick the camera point", kPush, 0, 71, 57, 16, 14},
                           Control{2131, u"Button", u"PICK|Pick the target point", kPush, 0, 159, 57, 16, 14},
                           Control{8039, u"Static", u"Lens (mm):", WS_VISIBLE, 0, 5, 76, 110, 8},
                           Control{8037, u"QVNKTNumberEdit", u"", kNumber, 0, 120, 74, 55, 12},
                           Control{8040, u"Static", u"Field of view:", WS_VISIBLE, 0, 5, 90, 110, 8},
                           Control{8038, u"QVNKTNumberEdit", u"", kNumber, 0, 120, 88, 55, 12},
                           Control{8070, u"Static", u"Near clipping plane:", WS_VISIBLE, 0, 5, 104, 110, 8},
                           Control{8068, u"QVNKTNumberEdit", u"", kNumber, 0, 120, 102, 55, 12},
                           Control{8184, u"Static", u"Rotation:", WS_VISIBLE, 0, 5, 118, 110, 8},
                           Control{8179, u"QVNKTNumberEdit", u"", kNumber, 0, 120, 116, 55, 12},
                       }});
  // The lighting analysis section: the quantity, the two ends of the scale, the value under the
  // cursor and the reset of the scale.
  m.dialogs.push_back({.id = 12109, .caption = u"", .style = kSection, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 180, .cy = 104,
                       .controls = {
                           Control{8321, u"Static", u"False colours show:", WS_VISIBLE, 0, 5, 4, 170, 8},
                           Control{2020, u"ComboBox", u"", kList, 0, 5, 14, 170, 60},
                           Control{8317, u"Static", u"Maximum:", WS_VISIBLE, 0, 5, 32, 100, 8},
                           Control{2213, u"QVNKTNumberEdit", u"", kNumber, 0, 110, 30, 65, 12},
                           Control{8318, u"Static", u"Minimum:", WS_VISIBLE, 0, 5, 46, 100, 8},
                           Control{2212, u"QVNKTNumberEdit", u"", kNumber, 0, 110, 44, 65, 12},
                           Control{8319, u"Static", u"Under the cursor:", WS_VISIBLE, 0, 5, 60, 100, 8},
                           Control{2211, u"QVNKTNumberEdit", u"", kNumber, 0, 110, 58, 65, 12},
                           Control{8320, u"Static", u"lx or cd/m2", WS_VISIBLE, 0, 5, 73, 85, 8},
                           Control{2120, u"Button", u"Reset scale", kPush, 0, 5, 85, 170, 14},
                       }});
}
