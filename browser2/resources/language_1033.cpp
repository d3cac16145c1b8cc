// The English resource library of the plug-in (Languages\OV4_1033.dll): the product icon and the
// templates of the plug-in's dialogs.
#include "win32/commctrl.h"
#include "win32/messagebox.h"
#include "win32/resources.h"
#include "win32/user.h"

#include "object_property_dialogs_1033.h"

using ovw::res::Control;

// Builds the module of resources that the language library offers: its version strings, one icon
// and the dialog templates. resources() fills a single ovw::res::Module from top to bottom,
// writing 22 templates itself and passing the same module by reference to seven add_ functions at
// fixed points along the way. The templates hold only classes, ids, texts, styles and sizes; how a
// dialog behaves is decided by the code that opens it, which reaches the controls through their
// ids. The finished module is returned by value, and the macro on the last line takes the function
// that builds it.
void add_render_settings_dialogs(ovw::res::Module& m);
// These declarations stand at global scope, outside the unnamed namespace below, so that they name
// functions defined in other source files. Moved inside it they would name separate functions
// local to this file, and the calls in resources() would find no body for them.
void add_batch_dialogs(ovw::res::Module& m);  // batch_dialogs_1033.cpp
// The parameter has to match the definition exactly. This line is all the compiler sees of the
// function here, and C++ makes the parameter types part of the linked name. A definition changed
// to take a pointer, for example, would still compile in its own file, and the mismatch would show
// only when the library is linked.
void add_options_dialogs(ovw::res::Module& m);  // options_dialogs_1033.cpp
// The module comes in by non-const reference and nothing is returned, so whatever the function
// adds lands in the caller's own m. Were the parameter taken by value, the call would look the
// same, but the additions would go into a copy that is dropped at the return. A further group of
// dialogs needs two steps: a declaration among these and a call in resources(). With the
// declaration alone everything still builds, and the group's templates are simply absent from the
// library.
void add_manager_section_dialogs(ovw::res::Module& m);
// The order of these declarations has no effect. The order of the calls in resources() decides
// what the module already holds when a function receives it, and this one runs after the templates
// written out there are in place, between the batch and the options dialogs.
void add_scene_edit_dialogs(ovw::res::Module& m);  // scene_edit_dialogs_1033.cpp
// This call comes much earlier than its place in this list suggests: it runs before the render
// manager panel, 4300, is added. Of the templates written out in resources(), the module then
// holds only the splash, 12039, and the progress section, 12088, so the function must not count on
// finding any of the others.
void add_panel_dialogs(ovw::res::Module& m);  // panels_1033.cpp

namespace {

// Each call builds a new module and keeps nothing between calls. A Control row gives id, window
// class, text and style, then a field that is 0 in every row here, then x, y, width and height in
// dialog units: the zone dialog's OK button, ending in 145, 7, 50, 14, starts 145 units from the
// left and 7 from the top. WS_VISIBLE is repeated in every row because Windows creates a control
// without it hidden. The unnamed namespace keeps the name local, so the icon library can call its
// own builder resources() too.
ovw::res::Module resources() {
  // A dialog is looked up by its id, so a new template needs a number no other dialog in this
  // module has. Control ids need to differ only within their own dialog, and many return with
  // another job: 2120 is a button of the walkabout panel, a pick button in 12066, the material
  // button in 12071, the render settings button in 12032 and the print button in 12040. The number
  // 2142 is both a dialog and a walkabout button. Before changing an id, check which dialog the
  // code using it has open.
  ovw::res::Module m;
  // This is an assignment, not an append: it replaces the whole list of strings, so a further
  // version string belongs inside these braces. One added to the list before this line would be
  // lost. The internal name repeats the library's file name without its extension, as the icon
  // library's does, so the two should be changed together.
  m.version.strings = {{u"FileDescription", u"Orvista English resources"}, {u"InternalName", u"OV4_1033"}};
  // Designated initialisers must follow the order in which the members are declared, and members
  // left out keep their defaults. The splash that follows uses this to leave out the font, so
  // Windows measures its units by the system font. At that font's usual 8 x 16 pixels, 249 units
  // give 249 * 8 / 4 = 498 pixels and 116 units give 116 * 16 / 8 = 232. Another font would change
  // the pixel size, and the texts would no longer fit the picture. The doubled ampersand in its
  // text shows as one, since a single one marks a keyboard shortcut.
  m.icons.push_back({.id = 2510, .width = 32, .height = 32});
  // The splash: 498 x 232 pixels; its statics give the texts painted onto the picture, and the
  // banner (1026) slides in over its top right corner.
  m.dialogs.push_back({.id = 12039, .caption = u"", .style = WS_POPUP | WS_BORDER, .x = 0, .y = 0, .cx = 249, .cy = 116,
                       .controls = {
                           Control{1016, u"Static", u"", WS_VISIBLE, 0, 6, 40, 200, 8},
                           Control{1017, u"Static", u"", WS_VISIBLE, 0, 6, 48, 200, 8},
                           Control{1018, u"Static", u"Copyright \u00A9 2000-2009 Halvek Software", WS_VISIBLE, 0, 6, 56, 200, 8},
                           Control{1019, u"Static", u"Orvista && kiSWEEP are trademarks of Halvek Software", WS_VISIBLE, 0, 6, 64, 200, 8},
                           Control{1020, u"Static", u"All rights reserved.", WS_VISIBLE, 0, 6, 72, 200, 8},
                           Control{1023, u"Static", u"www.halvek.com", WS_VISIBLE, 0, 6, 80, 200, 8},
                           Control{1021, u"Static", u"Photorealistic rendering for AutoCAD", WS_VISIBLE, 0, 6, 88, 200, 8},
                           Control{1022, u"Static", u"", WS_VISIBLE, 0, 6, 96, 200, 8},
                           Control{1025, u"Static", u"Build", WS_VISIBLE, 0, 6, 104, 200, 8},
                           Control{1026, u"Static", u"", WS_VISIBLE | SS_CENTER, 0, 169, 0, 80, 12},
                           Control{1027, u"Static", u"", WS_VISIBLE, 0, 6, 32, 200, 8},
                       }});
  // The render manager's rendering progress section: the rendering drawing, elapsed time, phase
  // and time left, and the bar with its text.
  m.dialogs.push_back({.id = 12088, .caption = u"", .style = WS_CHILD | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 180, .cy = 56,
                       .controls = {
                           Control{2921, u"Static", u"", WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 5, 4, 170, 8},
                           Control{2640, u"Static", u"Elapsed time:", WS_VISIBLE, 0, 5, 16, 80, 8},
                           Control{2681, u"Static", u"", WS_VISIBLE, 0, 90, 16, 85, 8},
                           Control{2650, u"Static", u"", WS_VISIBLE, 0, 5, 28, 80, 8},
                           Control{2691, u"Static", u"", WS_VISIBLE, 0, 90, 28, 85, 8},
                           Control{2491, PROGRESS_CLASSW, u"", WS_VISIBLE | WS_BORDER, 0, 5, 40, 170, 10},
                       }});
  // The progress section just added is a child window like the panels below, but it lacks their
  // DS_CONTROL. That style lets the Tab key pass from the surrounding dialog into the child's
  // controls, and the section has none that take it: five statics and a progress bar, all without
  // WS_TABSTOP. If an edit box or a button is ever added there, it needs WS_TABSTOP and the
  // section needs DS_CONTROL.
  add_render_settings_dialogs(m);
  // Window classes must be registered before a dialog that uses them is created, or Windows
  // refuses to create the whole dialog, not just the one control. This concerns the common
  // controls, which are the progress bar, the tree and the lists, and also QVNKTNumberEdit, which
  // is not a Windows class and appears in the zone, opening size, ground plane and camera dialogs.
  // Code opening one of these four has to run after that class is registered.
  add_manager_section_dialogs(m);
  // In the render manager panel that follows, the number after # in a caption is the id of an icon
  // in the icon library: #139 is one of its 32 x 32 squares and #251 one of its 16 x 16 ones. An
  // id changed there has to change here as well. The height of a combo box in these templates
  // includes its opened list, so the zoom box's 66 units are mostly list. Cutting it down to the
  // height of the closed box would leave the list no room to open.
  add_panel_dialogs(m);
  // The render manager panel: the large start and stop buttons, the row of small image and zoom
  // buttons with the zoom combo box; the panel places them itself as it is sized. Each button's
  // caption is its picture and its tooltip.
  m.dialogs.push_back({.id = 4300, .caption = u"", .style = WS_CHILD | DS_SETFONT | DS_CONTROL, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 160, .cy = 200,
                       .controls = {
                           Control{2121, u"Button", u"#139|[5600]", WS_VISIBLE | WS_TABSTOP, 0, 0, 4, 30, 30},
                           Control{2145, u"Button", u"#140|[5601]", WS_VISIBLE | WS_TABSTOP, 0, 31, 4, 30, 30},
                           Control{2162, u"Button", u"#141|[5602]", WS_VISIBLE | WS_TABSTOP, 0, 63, 4, 30, 30},
                           Control{2133, u"Button", u"#127|[5603]", WS_VISIBLE | WS_TABSTOP, 0, 130, 4, 30, 30},
                           Control{2800, u"Button", u"#251|[5604]", WS_VISIBLE | WS_TABSTOP, 0, 0, 40, 16, 16},
                           Control{2801, u"Button", u"#250|[5690]", WS_VISIBLE | WS_TABSTOP, 0, 16, 40, 16, 16},
                           Control{2802, u"Button", u"#252|[5691]", WS_VISIBLE | WS_TABSTOP, 0, 33, 40, 16, 16},
                           Control{2803, u"Button", u"#253|[5692]", WS_VISIBLE | WS_TABSTOP, 0, 50, 40, 16, 16},
                           Control{2501, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 73,
                                   40, 40, 66},
                           Control{2153, u"Button", u"#205|[5693]", WS_VISIBLE | WS_TABSTOP, 0, 127, 40, 16, 16},
                           Control{2152, u"Button", u"#211|[5694]", WS_VISIBLE | WS_TABSTOP, 0, 144, 40, 16, 16},
                       }});
  // The walkabout manager panel: title, display-mode combo box and load-model button, then the
  // navigation group with its expand check box, the walk cluster and the pan cluster; the panel
  // places them itself as it is sized and loads the buttons' icons.
  m.dialogs.push_back({.id = 4299, .caption = u"", .style = WS_CHILD | DS_SETFONT | DS_CONTROL, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 160, .cy = 240,
                       .controls = {
                           Control{8077, u"Button", u"|Load model", WS_VISIBLE | WS_TABSTOP, 0, 145, 10, 12, 12},
                           Control{8067, u"Static", u"Walkabout", WS_VISIBLE, 0, 0, 0, 160, 10},
                           Control{8031, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0,
                                   10, 140, 100},
                           Control{8030, u"Button", u"Navigation", WS_VISIBLE | BS_GROUPBOX, 0, 0, 185, 160, 50},
                           Control{4337, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 150, 185, 8, 8},
                           Control{8029, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 110, 200, 12, 12},
                           Control{8025, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 110, 188, 12, 12},
                           Control{8028, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 122, 200, 12, 12},
                           Control{8027, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 98, 200, 12, 12},
                           Control{8026, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 110, 212, 12, 12},
                           Control{2141, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 52, 215, 15, 15},
                           Control{2145, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 20, 200, 15, 15},
                           Control{2144, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 35, 215, 15, 15},
                           Control{2130, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 52, 200, 15, 15},
                           Control{2120, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 135, 195, 25, 25},
                           Control{2142, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 5, 215, 15, 15},
                           Control{2143, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 20, 215, 15, 15},
                       }});
  // The environments panel: New, Copy, Delete, Rename, Set current, Load, Save and Properties over
  // the tree of environments; the panel places them itself as it is sized.
  m.dialogs.push_back({.id = 2520, .caption = u"", .style = WS_CHILD | DS_SETFONT | DS_CONTROL, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 160, .cy = 200,
                       .controls = {
                           Control{2280, u"Button", u"|New environment", WS_VISIBLE | WS_TABSTOP, 0, 0, 4, 16, 16},
                           Control{2300, u"Button", u"|Copy environment", WS_VISIBLE | WS_TABSTOP, 0, 16, 4, 16, 16},
                           Control{2291, u"Button", u"|Delete environment", WS_VISIBLE | WS_TABSTOP, 0, 32, 4, 16, 16},
                           Control{115, u"Button", u"|Rename environment", WS_VISIBLE | WS_TABSTOP, 0, 48, 4, 16, 16},
                           Control{2310, u"Button", u"|Set current or switch", WS_VISIBLE | WS_TABSTOP, 0, 68, 4, 16, 16},
                           Control{8093, u"Button", u"LOAD|Load environment", WS_VISIBLE | WS_TABSTOP, 0, 88, 4, 16, 16},
                           Control{8094, u"Button", u"SAVE|Save environment", WS_VISIBLE | WS_TABSTOP, 0, 104, 4, 16, 16},
                           Control{2331, u"Button", u"|Properties", WS_VISIBLE | WS_TABSTOP, 0, 144, 4, 16, 16},
                           Control{2321, WC_TREEVIEWW, u"",
                                   WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                       TVS_EDITLABELS | TVS_SHOWSELALWAYS | 0x0800 /* info tips */,
                                   0, 0, 24, 160, 176},
                       }});
  // The object managers' panel: new object, delete object, new zone, delete zone and properties;
  // the panel places them and its tree itself. The captions come from the kind at run time.
  m.dialogs.push_back({.id = 2751, .caption = u"", .style = WS_CHILD | DS_SETFONT | DS_CONTROL, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 160, .cy = 200,
                       .controls = {
                           Control{2341, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 0, 4, 16, 16},
                           Control{2360, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 16, 4, 16, 16},
                           Control{2401, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 40, 4, 16, 16},
                           Control{2391, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 56, 4, 16, 16},
                           Control{2371, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 144, 4, 16, 16},
                       }});
  // A zone: its name, whether it is on, and its dimmer.
  m.dialogs.push_back({.id = 2900, .caption = u"Zone",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 200, .cy = 80,
                       .controls = {
                           Control{-1, u"Static", u"Name:", WS_VISIBLE, 0, 7, 9, 40, 8},
                           Control{2471, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 7, 90, 12},
                           Control{2461, u"Button", u"Zone is on", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 25, 100, 10},
                           Control{2481, u"Static", u"", WS_VISIBLE, 0, 7, 43, 40, 8},
                           Control{2441, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 50, 41, 60, 12},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 145, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 145, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 145, 43, 50, 14},
                       }});
  // The parts of a scheme file to load.
  m.dialogs.push_back({.id = 12108, .caption = u"Load Scheme",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 200, .cy = 96,
                       .controls = {
                           Control{8314, u"Button", u"Render settings", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 7, 120, 10},
                           Control{4339, u"Button", u"Exposure", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 21, 120, 10},
                           Control{4335, u"Button", u"Materials", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 35, 120, 10},
                           Control{4336, u"Button", u"Environment", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 49, 120, 10},
                           Control{4337, u"Button", u"Lights", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 63, 120, 10},
                           Control{4338, u"Button", u"Plants", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 77, 120, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 143, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 143, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 143, 43, 50, 14},
                       }});
  // The materials-by-layer panel: assign, edit and remove, load and save, the mode combo box, the
  // filter button and the list; the panel places them itself as it is sized.
  m.dialogs.push_back({.id = 2142, .caption = u"", .style = WS_CHILD | DS_SETFONT | DS_CONTROL, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 160, .cy = 200,
                       .controls = {
                           Control{2161, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 0, 4, 16, 16},
                           Control{2164, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 16, 4, 16, 16},
                           Control{2131, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 36, 4, 16, 16},
                           Control{2162, u"Button", u"|Load materials", WS_VISIBLE | WS_TABSTOP, 0, 60, 4, 16, 16},
                           Control{2163, u"Button", u"|Save materials", WS_VISIBLE | WS_TABSTOP, 0, 76, 4, 16, 16},
                           Control{8091, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 96,
                                   6, 50, 100},
                           Control{2143, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 144, 4, 16, 16},
                           Control{2000, WC_LISTVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                                   0, 0, 26, 160, 174},
                       }});
  // The layer filter: the wildcard expression and whether frozen and switched-off layers show.
  m.dialogs.push_back({.id = 12033, .caption = u"Layer Filter",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 220, .cy = 62,
                       .controls = {
                           Control{-1, u"Static", u"Show layers:", WS_VISIBLE, 0, 7, 9, 50, 8},
                           Control{8092, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 7, 95, 12},
                           Control{4334, u"Button", u"Also frozen and switched-off layers",
                                   WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 27, 150, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 163, 7, 50, 14},
                           Control{4, u"Button", u"Clear", WS_VISIBLE | WS_TABSTOP, 0, 163, 25, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 163, 43, 50, 14},
                       }});
  // The network rendering job: name, owner, priority and the 2000-format switch.
  // The question with a check box: message, check box, OK and Cancel; the texts are the caller's.
  m.dialogs.push_back({.id = 12103, .caption = u"",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 240, .cy = 90,
                       .controls = {
                           Control{8278, u"Static", u"", WS_VISIBLE, 0, 7, 7, 226, 40},
                           Control{4334, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 52, 226, 10},
                           Control{IDOK, u"Button", u"", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 129, 70, 50, 14},
                           Control{IDCANCEL, u"Button", u"", WS_VISIBLE | WS_TABSTOP, 0, 183, 70, 50, 14},
                       }});
  // WS_GROUP on Low opens the group of priorities, and WS_GROUP on the 2000-format check box
  // closes it. The four automatic radio buttons between these marks clear one another, and the
  // arrow keys move among them. They must stay in consecutive rows, with a new priority placed
  // before the check box. Only Low has WS_TABSTOP, so Tab enters the group once. Urgent sits on a
  // second line because there is no room on the first: High ends at 138 + 32 = 170, and the Help
  // button begins at 177 on the same height.
  m.dialogs.push_back({.id = 12070, .caption = u"Network Rendering Job",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 232, .cy = 94,
                       .controls = {
                           Control{-1, u"Static", u"Job name:", WS_VISIBLE, 0, 7, 9, 50, 8},
                           Control{8235, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 7, 110, 12},
                           Control{-1, u"Static", u"Job owner:", WS_VISIBLE, 0, 7, 27, 50, 8},
                           Control{2212, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 25, 110, 12},
                           Control{-1, u"Static", u"Priority:", WS_VISIBLE, 0, 7, 45, 50, 8},
                           Control{4322, u"Button", u"Low", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 60, 44, 34, 10},
                           Control{4323, u"Button", u"Normal", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 96, 44, 40, 10},
                           Control{4324, u"Button", u"High", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 138, 44, 32, 10},
                           Control{4325, u"Button", u"Urgent", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 60, 58, 40, 10},
                           Control{4334, u"Button", u"Queue in 2000 format", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 7,
                                   76, 120, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 177, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 177, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 177, 43, 50, 14},
                       }});
  // How a daylight opening is placed: a vertical opening (base point, size, direction) or three
  // corners.
  m.dialogs.push_back({.id = 12065, .caption = u"Daylight Opening",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 220, .cy = 62,
                       .controls = {
                           Control{2781, u"Button", u"Vertical opening: base point, size and direction",
                                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 7, 9, 150, 10},
                           Control{2782, u"Button", u"Opening by three corners", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 7, 25, 150,
                                   10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 163, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 163, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 163, 43, 50, 14},
                       }});
  // The size of a vertical daylight opening, each with its pick button.
  m.dialogs.push_back({.id = 12066, .caption = u"Daylight Opening Size",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 200, .cy = 62,
                       .controls = {
                           Control{-1, u"Static", u"Height:", WS_VISIBLE, 0, 7, 9, 36, 8},
                           Control{2221, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 46, 7, 70, 12},
                           Control{2120, u"Button", u"Pick <", WS_VISIBLE | WS_TABSTOP, 0, 118, 7, 24, 12},
                           Control{-1, u"Static", u"Width:", WS_VISIBLE, 0, 7, 27, 36, 8},
                           Control{4345, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 46, 25, 70, 12},
                           Control{2130, u"Button", u"Pick <", WS_VISIBLE | WS_TABSTOP, 0, 118, 25, 24, 12},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 145, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 145, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 145, 43, 50, 14},
                       }});
  // The ground plane: its height and its material (library and name), with the material's
  // preview, the library button and the button that takes the material away.
  m.dialogs.push_back({.id = 12071, .caption = u"Ground Plane",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 250, .cy = 96,
                       .controls = {
                           Control{-1, u"Static", u"Height:", WS_VISIBLE, 0, 7, 9, 40, 8},
                           Control{2221, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 50, 7, 70, 12},
                           Control{-1, u"Static", u"Library:", WS_VISIBLE, 0, 7, 27, 40, 8},
                           Control{8242, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 25, 70, 12},
                           Control{-1, u"Static", u"Material:", WS_VISIBLE, 0, 7, 45, 40, 8},
                           Control{8241, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 43, 70, 12},
                           Control{2120, u"Button", u"Material...", WS_VISIBLE | WS_TABSTOP, 0, 7, 61, 55, 14},
                           Control{2621, u"Button", u"No material", WS_VISIBLE | WS_TABSTOP, 0, 65, 61, 55, 14},
                           Control{8240, u"Static", u"", WS_VISIBLE | SS_BITMAP | WS_BORDER, 0, 126, 7, 62, 62},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 194, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 194, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 194, 43, 50, 14},
                       }});
  // A camera's properties: name and visibility, eye and target, lens and roll, its own
  // environment and the button to its render settings. The name's label (8233) greys with the
  // name for the walkabout camera.
  m.dialogs.push_back({.id = 12032, .caption = u"Camera Properties",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 297, .cy = 168,
                       .controls = {
                           Control{8233, u"Static", u"Name:", WS_VISIBLE, 0, 7, 9, 30, 8},
                           Control{8085, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 40, 7, 120, 12},
                           Control{4334, u"Button", u"Visible", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 170, 8, 60, 10},
                           Control{-1, u"Button", u"Eye", WS_VISIBLE | BS_GROUPBOX, 0, 7, 24, 110, 62},
                           Control{-1, u"Static", u"X:", WS_VISIBLE, 0, 14, 38, 12, 8},
                           Control{8086, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 30, 36, 80, 12},
                           Control{-1, u"Static", u"Y:", WS_VISIBLE, 0, 14, 54, 12, 8},
                           Control{8087, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 30, 52, 80, 12},
                           Control{-1, u"Static", u"Z:", WS_VISIBLE, 0, 14, 70, 12, 8},
                           Control{8088, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 30, 68, 80, 12},
                           Control{-1, u"Button", u"Target", WS_VISIBLE | BS_GROUPBOX, 0, 123, 24, 110, 62},
                           Control{-1, u"Static", u"X:", WS_VISIBLE, 0, 130, 38, 12, 8},
                           Control{2212, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 146, 36, 80, 12},
                           Control{-1, u"Static", u"Y:", WS_VISIBLE, 0, 130, 54, 12, 8},
                           Control{8035, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 146, 52, 80, 12},
                           Control{-1, u"Static", u"Z:", WS_VISIBLE, 0, 130, 70, 12, 8},
                           Control{8036, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 146, 68, 80, 12},
                           Control{-1, u"Static", u"Lens (mm):", WS_VISIBLE, 0, 7, 95, 45, 8},
                           Control{8037, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 55, 93, 62, 12},
                           Control{-1, u"Static", u"Field of view:", WS_VISIBLE, 0, 123, 95, 50, 8},
                           Control{2213, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 175, 93, 58, 12},
                           Control{-1, u"Static", u"Roll:", WS_VISIBLE, 0, 7, 113, 45, 8},
                           Control{8179, u"QVNKTNumberEdit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 55, 111, 62, 12},
                           Control{8089, u"Button", u"Own environment:", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 131, 80, 10},
                           Control{8090, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 90, 129,
                                   143, 80},
                           Control{2120, u"Button", u"Render Settings...", WS_VISIBLE | WS_TABSTOP, 0, 7, 148, 80, 14},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 240, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 240, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 240, 43, 50, 14},
                       }});
  // A clipping plane's name and on switch.
  m.dialogs.push_back({.id = 102, .caption = u"Clipping Plane",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 210, .cy = 62,
                       .controls = {
                           Control{-1, u"Static", u"Name:", WS_VISIBLE, 0, 7, 9, 30, 8},
                           Control{8085, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 40, 7, 110, 12},
                           Control{4334, u"Button", u"On", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 40, 25, 60, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 155, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 155, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 155, 43, 50, 14},
                       }});
  // What a drawing uses that this machine lacks: the list, its print button (icon | tip).
  m.dialogs.push_back({.id = 12040, .caption = u"Missing Content",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 330, .cy = 160,
                       .controls = {
                           Control{-1, u"Static", u"These files cannot be found. Render all the same?", WS_VISIBLE, 0, 7,
                                   7, 250, 8},
                           Control{8097, WC_LISTVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT, 0, 7, 18,
                                   316, 116},
                           Control{2120, u"Button", u"PRINT|Print the list", WS_VISIBLE | WS_TABSTOP, 0, 301, 3, 22, 14},
                           Control{IDOK, u"Button", u"Render", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0,
                                   163, 140, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 218, 140, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 273, 140, 50, 14},
                       }});
  // The name of a library made from a drawing's content, and where new library files go.
  m.dialogs.push_back({.id = 12095, .caption = u"Save Drawing Library As",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 230, .cy = 62,
                       .controls = {
                           Control{-1, u"Static", u"Name:", WS_VISIBLE, 0, 7, 9, 30, 8},
                           Control{8085, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 40, 7, 120, 12},
                           Control{4334, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 40, 25, 10, 10},
                           Control{7088, u"Static", u"New libraries in the drawing's folder", WS_VISIBLE, 0, 52, 26, 110, 8},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 173, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 173, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 173, 43, 50, 14},
                       }});
  // The content a drawing carries against this machine's libraries: the list and the action of the
  // selected rows.
  m.dialogs.push_back({.id = 2380, .caption = u"Drawing Content",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 470, .cy = 190,
                       .controls = {
                           Control{-1, u"Static", u"This drawing carries library content that differs from your libraries.",
                                   WS_VISIBLE, 0, 7, 7, 400, 8},
                           Control{2220, WC_LISTVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                                   0, 7, 18, 456, 110},
                           Control{2270, u"Button", u"Action", WS_VISIBLE | BS_GROUPBOX, 0, 7, 132, 300, 30},
                           Control{2240, u"Button", u"Update library", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
                                   0, 14, 145, 90, 10},
                           Control{2250, u"Button", u"Leave library", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 108, 145, 90, 10},
                           Control{2261, u"Button", u"Copy to new library", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 202, 145, 100, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 303, 170, 50,
                                   14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 358, 170, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 413, 170, 50, 14},
                       }});
  // The question where a dropped material goes: the layer, the object or its colour, and whether
  // to ask again.
  m.dialogs.push_back({.id = 101, .caption = u"Assign Material",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 220, .cy = 96,
                       .controls = {
                           Control{-1, u"Static", u"Assign the dropped material to:", WS_VISIBLE, 0, 7, 7, 150, 8},
                           Control{1007, u"Button", u"The object's layer", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_RADIOBUTTON, 0,
                                   14, 20, 140, 10},
                           Control{1008, u"Button", u"The object itself", WS_VISIBLE | BS_RADIOBUTTON, 0, 14, 33, 140, 10},
                           Control{1010, u"Button", u"The object's colour", WS_VISIBLE | BS_RADIOBUTTON, 0, 14, 46, 140, 10},
                           Control{1009, u"Button", u"Do not ask again", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 7,
                                   64, 140, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 163, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 163, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 163, 43, 50, 14},
                       }});
  // The named views: the list of the drawing's views, the name of a new one, or check boxes with
  // one to check them all.
  m.dialogs.push_back({.id = 12031, .caption = u"Named Views",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 260, .cy = 170,
                       .controls = {
                           Control{8079, WC_LISTVIEWW, u"",
                                   WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 7,
                                   7, 190, 130},
                           Control{1011, u"Static", u"View name:", WS_VISIBLE, 0, 7, 146, 44, 8},
                           Control{8080, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 53, 144, 144, 12},
                           Control{1012, u"Button", u"Check all", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 146, 80, 10},
                           Control{IDOK, u"Button", u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 203, 7, 50, 14},
                           Control{IDCANCEL, u"Button", u"Cancel", WS_VISIBLE | WS_TABSTOP, 0, 203, 25, 50, 14},
                           Control{IDHELP, u"Button", u"Help", WS_VISIBLE | WS_TABSTOP, 0, 203, 43, 50, 14},
                       }});
  // In the named views dialog just above, the label with its edit box and the "Check all" box
  // occupy the same place. The check box spans x 7 to 87 at y 146, the label starts at the same
  // point, and the edit box begins at x 53. They serve two different uses of the dialog, and as
  // all three are created visible, the code that opens it has to hide what its use does not need.
  // Moving one of them means looking at both uses.
  add_object_property_dialogs(m);
  // Two styles in the templates above matter to the code behind them. The drawing content list has
  // LVS_SHOWSELALWAYS, which keeps the selected rows marked when the focus moves to the action
  // buttons; without it the user could not see which rows the action applies to. The three targets
  // of the assign material dialog are BS_RADIOBUTTON, not the automatic kind used elsewhere here.
  // A click on them only sends a notification, and the dialog's own code must move the mark.
  add_batch_dialogs(m);
  // Positions in the templates above are written out as numbers, so widening a dialog means moving
  // its buttons by hand. In the dialogs with a column at the right, the buttons stand at y 7, 25
  // and 43, which is 14 high with a gap of 4, and the column ends at 57; a height of 62 is about
  // the least that holds three. In 12040 and 2380 they run along the bottom in steps of 55 and end
  // level with the list: 273 + 50 = 323 and 7 + 316 = 323.
  add_scene_edit_dialogs(m);
  // The order of the rows within a template matters as much as their positions, because Windows
  // creates the controls in that order and the Tab key follows it. A control added at the end of a
  // list comes after Help in the tab order, wherever it is drawn. DS_SETFONT has to stay in the
  // style of each template that names a font: it tells Windows that a font name and size are
  // present, and the dialog units are measured by that font.
  add_options_dialogs(m);
  // Whatever adds to the module has to stand above this line, since the caller receives it as it
  // is now. Returning the local by its plain name lets the compiler build it in place or move it,
  // so the long lists of templates are not copied.
  return m;
}

}  // namespace

// The macro is given the name of the function, not the result of a call, so the line has to come
// after the definition above. It can stand outside the unnamed namespace because names declared
// there remain visible in the rest of the file. The icon library ends with the same line for its
// own resources(), so a renamed builder must be renamed here too.
OVW_RESOURCE_MODULE(resources)
