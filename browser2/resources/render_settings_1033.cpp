// The English templates of the render settings: the render manager's exposure section, the sheet's
// main and quality pages, the advanced and ambient dialogs, and the daylight-mode and
// radiosity-exists questions.
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

// Appends seven dialog templates to the module's list, each an aggregate holding the dialog's id,
// caption, style, font, size and controls. It only adds, so a second call on the same module would
// enter every id twice. A control's id has meaning only together with its dialog: 2120 is Apply in
// 12089, Advanced in 4328 and the colour button in 12037. The order of the entries matters as
// well, since it gives the tab order and the extent of each radio group. The style constants
// declared along the way are shared by the templates after them, so changing one changes several
// dialogs.
void add_render_settings_dialogs(ovw::res::Module& m) {
  // Shared by the four captioned dialogs: 12048, 12037, 12097 and 12046. DS_SETFONT says that the
  // template carries a typeface and a point size, so it belongs with the font and pointSize that
  // each entry fills in. Positions and sizes are in dialog units, which follow from that font:
  // with base units of 6 by 13 pixels, a button of 50 by 14 comes out 75 pixels wide and about 23
  // high. Another font therefore rescales the whole layout. WS_SYSMENU puts the close box in the
  // caption; the standard dialog handling turns it into IDCANCEL, which is why each of these
  // dialogs has a button with that id.
  constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  // An automatic check box flips its own mark when clicked, so the dialog's code need not toggle
  // it, and it has two states only, with no grey one. WS_GROUP is left out on purpose of layout
  // and added where a box follows radio buttons: in dialog 12097, box 8271 takes kCheck |
  // WS_GROUP, which closes the group begun at 2771. The Interior and Exterior buttons then clear
  // each other and the arrow keys stay between the two. The same rule holds on the sheet's pages,
  // where the control after the last radio button, 2971 or 2120, carries WS_GROUP.
  constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  // Goes with the window class QVNKTNumberEdit, which is not one of the system's own classes.
  // Under Win32 rules it has to be registered before a dialog using it is created; otherwise the
  // control can't be made and, as no style here has DS_NOFAILCREATE, the dialog fails with it. The
  // templates give these fields an empty text, so no default value is found here. A field is 12
  // units high and its label 8, so the label sits (12 - 8) / 2 = 2 units lower: in dialog 12089
  // the brightness label is at y 22 and its field at y 20. Keep that offset when moving a row.
  constexpr DWORD kNumber = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  // The render manager's exposure section: tone operator and its lock, the five values with their
  // labels, real-time update, and defaults, load, save and apply in the bottom row. The load and
  // save buttons' captions name their pictures and tooltips.
  m.dialogs.push_back({.id = 12089, .caption = u"", .style = WS_CHILD | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 180, .cy = 124,
                       .controls = {
                           Control{2530, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 5, 4, 120, 40},
                           Control{1013, u"Button", u"Lock", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 135, 4,
                                   40, 13},
                           Control{2870, u"Static", u"Brightness:", WS_VISIBLE, 0, 5, 22, 80, 8},
                           Control{2541, u"QVNKTNumberEdit", u"", kNumber, 0, 90, 20, 85, 12},
                           Control{2871, u"Static", u"Background:", WS_VISIBLE, 0, 5, 36, 80, 8},
                           Control{2542, u"QVNKTNumberEdit", u"", kNumber, 0, 90, 34, 85, 12},
                           Control{2880, u"Static", u"Contrast:", WS_VISIBLE, 0, 5, 50, 80, 8},
                           Control{2550, u"QVNKTNumberEdit", u"", kNumber, 0, 90, 48, 85, 12},
                           Control{2890, u"Static", u"Indirect light:", WS_VISIBLE, 0, 5, 64, 80, 8},
                           Control{2561, u"QVNKTNumberEdit", u"", kNumber, 0, 90, 62, 85, 12},
                           Control{2901, u"Static", u"Residual:", WS_VISIBLE, 0, 5, 78, 80, 8},
                           Control{2571, u"QVNKTNumberEdit", u"", kNumber, 0, 90, 76, 85, 12},
                           Control{8078, u"Button", u"Real-time update", kCheck, 0, 5, 93, 170, 10},
                           Control{2621, u"Button", u"Defaults", WS_VISIBLE | WS_TABSTOP, 0, 5, 107, 60, 14},
                           Control{2122, u"Button", u"LOAD|Load exposure settings", WS_VISIBLE | WS_TABSTOP, 0, 71, 107, 16, 14},
                           Control{2134, u"Button", u"SAVE|Save exposure settings", WS_VISIBLE | WS_TABSTOP, 0, 93, 107, 16, 14},
                           Control{2120, u"Button", u"Apply", WS_VISIBLE | WS_TABSTOP, 0, 115, 107, 60, 14},
                       }});
  // For the two pages, 107 and 4328. They are child windows without a caption bar, so the caption
  // in the template is not drawn by the page itself; a property sheet takes it as the tab's label
  // by default. DS_CONTROL lets the tab key and mnemonics pass between the page's controls and
  // those of the window around it. Both pages measure 306 by 226 and keep their content inside
  // that: the right-hand group boxes end at x 300 (158 + 142 on the main page, 114 + 186 on the
  // quality page), and the lowest ones at y 222 and 220. New controls have to fit the same bounds.
  constexpr DWORD kPage = WS_CHILD | DS_SETFONT | DS_CONTROL;
  // A list of this kind takes a choice but no typing. The DPI box 4308 spells its style out
  // because it accepts typed values, and adding CBS_DROPDOWN to kList would not give that: the two
  // kinds are values, not separate bits, and 2 | 3 is still 3, the pick-only list. The height
  // given to such a box covers the opened list too, so 2971 at y 30 with height 150 reaches y 180
  // on paper while its closed part ends above the width field at y 48. Cutting the height to the
  // closed part would leave the classic control no room to show its entries.
  constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  // BS_PUSHLIKE makes a check box look like a button that stays pressed while checked, so its
  // state is still read and set as a check mark. BS_BITMAP makes it show a picture in place of
  // text, which is why both users, 4337 and 4335 on the main page, have an empty caption; the
  // picture has to be set at run time, or the button's face stays blank. The Lock button 1013 in
  // dialog 12089 shows its word and so goes without BS_BITMAP. Each lock is centred on the two
  // fields it stands beside: 4337 runs from y 52 to 72 and the fields from 48 to 76, both with
  // their middle at 62.
  constexpr DWORD kLock = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP;
  // The sheet's main page: output size in pixels and on paper with their locks, projection,
  // automatic saving, channels, destination and model-load options, and the scheme buttons.
  m.dialogs.push_back({.id = 107, .caption = u"Main", .style = kPage, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 306, .cy = 226,
                       .controls = {
                           Control{-1, u"Button", u"Output size", WS_VISIBLE | BS_GROUPBOX, 0, 7, 4, 145, 114},
                           Control{2771, u"Button", u"Fixed size", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14,
                                   16, 60, 10},
                           Control{2772, u"Button", u"Viewport size", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 78, 16, 68, 10},
                           Control{2971, u"ComboBox", u"", kList | WS_GROUP, 0, 14, 30, 130, 150},
                           Control{-1, u"Static", u"Width:", WS_VISIBLE, 0, 14, 50, 32, 8},
                           Control{4300, u"QVNKTNumberEdit", u"", kNumber, 0, 48, 48, 50, 12},
                           Control{-1, u"Static", u"Height:", WS_VISIBLE, 0, 14, 66, 32, 8},
                           Control{2222, u"QVNKTNumberEdit", u"", kNumber, 0, 48, 64, 50, 12},
                           Control{4337, u"Button", u"", kLock, 0, 104, 52, 14, 20},
                           Control{4329, u"Button", u"Keep aspect ratio", kCheck, 0, 14, 84, 120, 10},
                           Control{-1, u"Static", u"Projection:", WS_VISIBLE, 0, 14, 102, 40, 8},
                           Control{4336, u"ComboBox", u"", kList, 0, 56, 100, 88, 100},
                           Control{-1, u"Button", u"Paper", WS_VISIBLE | BS_GROUPBOX, 0, 158, 4, 142, 114},
                           Control{-1, u"Static", u"Width:", WS_VISIBLE, 0, 165, 18, 32, 8},
                           Control{4332, u"QVNKTNumberEdit", u"", kNumber, 0, 200, 16, 60, 12},
                           Control{-1, u"Static", u"Height:", WS_VISIBLE, 0, 165, 34, 32, 8},
                           Control{4339, u"QVNKTNumberEdit", u"", kNumber, 0, 200, 32, 60, 12},
                           Control{4335, u"Button", u"", kLock, 0, 266, 20, 14, 20},
                           Control{-1, u"Static", u"Unit:", WS_VISIBLE, 0, 165, 52, 32, 8},
                           Control{4333, u"ComboBox", u"", kList, 0, 200, 50, 92, 100},
                           Control{-1, u"Static", u"DPI:", WS_VISIBLE, 0, 165, 70, 32, 8},
                           Control{4308, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, 200, 68, 60,
                                   100},
                           Control{-1, u"Button", u"Automatic saving", WS_VISIBLE | BS_GROUPBOX, 0, 7, 122, 145, 56},
                           Control{4305, u"ComboBox", u"", kList, 0, 14, 134, 50, 100},
                           Control{4306, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 68, 134, 76, 12},
                           Control{4309, u"Button", u"Save while rendering", kCheck, 0, 14, 154, 120, 10},
                           Control{-1, u"Button", u"Channels", WS_VISIBLE | BS_GROUPBOX, 0, 158, 122, 142, 56},
                           Control{4334, u"Button", u"Alpha channel", kCheck, 0, 165, 134, 120, 10},
                           Control{8274, u"Button", u"Distance channel", kCheck, 0, 165, 148, 120, 10},
                           Control{8275, u"Button", u"Material channel", kCheck, 0, 165, 162, 120, 10},
                           Control{2961, u"Static", u"Destination:", WS_VISIBLE, 0, 7, 186, 48, 8},
                           Control{8230, u"Static", u"The raytrace window", WS_VISIBLE, 0, 58, 186, 94, 8},
                           Control{8231, u"Button", u"Model loading", WS_VISIBLE | BS_GROUPBOX, 0, 158, 182, 142, 40},
                           Control{4303, u"Button", u"Render selected objects only", kCheck, 0, 165, 194, 130, 10},
                           Control{4304, u"Button", u"Reload the model", kCheck, 0, 165, 207, 130, 10},
                           Control{2122, u"Button", u"Load...", WS_VISIBLE | WS_TABSTOP, 0, 7, 204, 50, 14},
                           Control{2134, u"Button", u"Save...", WS_VISIBLE | WS_TABSTOP, 0, 62, 204, 50, 14},
                       }});
  // The sheet's quality page: the level, the details it opens, and the render method with the
  // radiosity settings. The automatic antialias box is kept hidden.
  m.dialogs.push_back({.id = 4328, .caption = u"Quality", .style = kPage, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 306, .cy = 226,
                       .controls = {
                           Control{-1, u"Button", u"Quality", WS_VISIBLE | BS_GROUPBOX, 0, 7, 4, 100, 80},
                           Control{4322, u"Button", u"Low", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 16,
                                   88, 10},
                           Control{4323, u"Button", u"Medium", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 14, 28, 88, 10},
                           Control{4338, u"Button", u"High", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 14, 40, 88, 10},
                           Control{4311, u"Button", u"Very high", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 14, 52, 88, 10},
                           Control{4312, u"Button", u"Extremely high", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 14, 64, 88, 10},
                           Control{2120, u"Button", u"Advanced...", WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 7, 92, 100, 14},
                           Control{-1, u"Button", u"Details", WS_VISIBLE | BS_GROUPBOX, 0, 114, 4, 186, 116},
                           Control{4315, u"Button", u"Soft shadows", kCheck, 0, 121, 16, 74, 10},
                           Control{8021, u"Static", u"Soft as the lights are large", WS_VISIBLE, 0, 198, 17, 98, 8},
                           Control{4316, u"Button", u"Depth of field", kCheck, 0, 121, 30, 74, 10},
                           Control{8022, u"Static", u"F-stop:", WS_VISIBLE, 0, 130, 44, 64, 8},
                           Control{4317, u"QVNKTNumberEdit", u"", kNumber, 0, 198, 42, 50, 12},
                           Control{8023, u"Static", u"Focal distance:", WS_VISIBLE, 0, 130, 58, 64, 8},
                           Control{4318, u"QVNKTNumberEdit", u"", kNumber, 0, 198, 56, 70, 12},
                           Control{4324, u"Static", u"Reflection bounces:", WS_VISIBLE, 0, 121, 74, 74, 8},
                           Control{4320, u"QVNKTNumberEdit", u"", kNumber, 0, 198, 72, 40, 12},
                           Control{4325, u"Static", u"Refraction bounces:", WS_VISIBLE, 0, 121, 88, 74, 8},
                           Control{4321, u"QVNKTNumberEdit", u"", kNumber, 0, 198, 86, 40, 12},
                           Control{4334, u"Static", u"Noise:", WS_VISIBLE, 0, 121, 102, 74, 8},
                           Control{4313, u"QVNKTNumberEdit", u"", kNumber, 0, 198, 100, 40, 12},
                           Control{-1, u"Button", u"Method", WS_VISIBLE | BS_GROUPBOX, 0, 7, 124, 293, 96},
                           Control{8077, u"Button", u"Simple ray tracing", kCheck, 0, 14, 136, 110, 10},
                           Control{4327, u"Button", u"Use radiosity", kCheck, 0, 14, 150, 110, 10},
                           Control{4326, u"Button", u"Recalculate lights", kCheck, 0, 14, 164, 110, 10},
                           Control{1031, u"Button", u"Automatic antialias sensitivity", kCheck, 0, 14, 180, 140, 10},
                           Control{8143, u"Static", u"Radiosity steps:", WS_VISIBLE, 0, 130, 138, 70, 8},
                           Control{8145, u"QVNKTNumberEdit", u"", kNumber, 0, 205, 136, 60, 12},
                           Control{8144, u"Static", u"Colour bleed:", WS_VISIBLE, 0, 130, 154, 70, 8},
                           Control{8142, u"QVNKTNumberEdit", u"", kNumber, 0, 205, 152, 60, 12},
                           Control{8147, u"Static", u"Target residual:", WS_VISIBLE, 0, 130, 170, 70, 8},
                           Control{8146, u"QVNKTNumberEdit", u"", kNumber, 0, 205, 168, 60, 12},
                       }});
  // Blurry reflections and refractions, each with its jitter and samples, and caustics.
  m.dialogs.push_back({.id = 12048, .caption = u"Advanced Render Settings", .style = kModal, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 230, .cy = 112,
                       .controls = {
                           Control{4334, u"Button", u"Blurry reflections", kCheck, 0, 7, 7, 150, 10},
                           Control{8135, u"Static", u"Jitter:", WS_VISIBLE, 0, 17, 23, 40, 8},
                           Control{2212, u"QVNKTNumberEdit", u"", kNumber, 0, 60, 21, 40, 12},
                           Control{8134, u"Static", u"Samples:", WS_VISIBLE, 0, 106, 23, 40, 8},
                           Control{8129, u"QVNKTNumberEdit", u"", kNumber, 0, 130, 21, 30, 12},
                           Control{4335, u"Button", u"Blurry refractions", kCheck, 0, 7, 43, 150, 10},
                           Control{8137, u"Static", u"Jitter:", WS_VISIBLE, 0, 17, 59, 40, 8},
                           Control{2213, u"QVNKTNumberEdit", u"", kNumber, 0, 60, 57, 40, 12},
                           Control{8136, u"Static", u"Samples:", WS_VISIBLE, 0, 106, 59, 40, 8},
                           Control{8131, u"QVNKTNumberEdit", u"", kNumber, 0, 130, 57, 30, 12},
                           Control{8133, u"Button", u"Caustics", kCheck, 0, 7, 81, 150, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 173, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 173, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 173, 43, 50, 14},
                       }});
  // The drawing's ambient levels in percent and the simple ray tracing's ambient colour.
  m.dialogs.push_back({.id = 12037, .caption = u"Ambient Light", .style = kModal, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 230, .cy = 84,
                       .controls = {
                           Control{-1, u"Static", u"Ray tracing:", WS_VISIBLE, 0, 7, 9, 95, 8},
                           Control{8095, u"QVNKTNumberEdit", u"", kNumber, 0, 105, 7, 55, 12},
                           Control{-1, u"Static", u"Radiosity:", WS_VISIBLE, 0, 7, 27, 95, 8},
                           Control{2212, u"QVNKTNumberEdit", u"", kNumber, 0, 105, 25, 55, 12},
                           Control{-1, u"Static", u"Simple ray tracing:", WS_VISIBLE, 0, 7, 45, 95, 8},
                           Control{2213, u"QVNKTNumberEdit", u"", kNumber, 0, 105, 43, 55, 12},
                           Control{-1, u"Static", u"Simple ray tracing colour:", WS_VISIBLE, 0, 7, 65, 95, 8},
                           Control{2120, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 105, 61, 55, 16},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 173, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 173, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 173, 43, 50, 14},
                       }});
  // Interior or exterior, asked before a rendering with the sun on.
  m.dialogs.push_back({.id = 12097, .caption = u"Daylight", .style = kModal, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 250, .cy = 80,
                       .controls = {
                           Control{-1, u"Static", u"Is the scene an interior or an exterior?", WS_VISIBLE, 0, 7, 9, 180, 8},
                           Control{2771, u"Button", u"Interior", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 15,
                                   25, 120, 10},
                           Control{2781, u"Button", u"Exterior", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 15, 39, 120, 10},
                           Control{8271, u"Button", u"Always ask before rendering with the sun", kCheck | WS_GROUP, 0, 7, 60,
                                   180, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 193, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 193, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 193, 43, 50, 14},
                       }});
  // A radiosity solution exists: restart, continue or cancel.
  m.dialogs.push_back({.id = 12046, .caption = u"Radiosity Solution", .style = kModal, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 250, .cy = 70,
                       .controls = {
                           Control{-1, u"Static", u"The drawing already has a radiosity solution. Start a new solution or continue the existing one?",
                                   WS_VISIBLE, 0, 7, 9, 176, 26},
                           Control{8128, u"Button", u"Restart", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 193, 7, 50,
                                   14},
                           Control{8127, u"Button", u"Continue", WS_VISIBLE | WS_TABSTOP, 0, 193, 25, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 193, 43, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 7, 49, 50, 14},
                       }});
}
