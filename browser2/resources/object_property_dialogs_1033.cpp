// The English templates of the object-properties sheet's pages (main, meshing, mapping,
// self-luminance, decals and waves) and of the decal adjust, floor elevations, insertion height and
// model scale dialogs.
#include "object_property_dialogs_1033.h"

#include "dialog_template_parts.h"

using namespace ov4res;

namespace {

// Builds the templates of a property sheet's pages and of four modal dialogs and appends them to a
// resource module. Pages go through page(), which fixes their style, font and size; the dialogs go
// through modal(), which takes a size for each. Two plugin functions offer the same two builders
// to other source files and return the template, leaving it to the caller to add it to a module.
// The layouts themselves are plain control lists, in which list order gives the tab order and the
// radio groups.
constexpr DWORD kPage = WS_CHILD | DS_SETFONT | DS_CONTROL;
// Unlike the auto kind, BS_RADIOBUTTON only reports a click and does not change any check mark, so
// the page's code must set the chosen button and clear the rest. The ids of a group need not be
// consecutive: the self-luminance group is 2771, 8285, 2773 and 2774, so a call working on the id
// range from 2771 to 8285 would also take in the strength field 8281.
constexpr DWORD kRadio = WS_VISIBLE | BS_RADIOBUTTON;
// For the number fields. The floor elevation in dialog 12055 adds WS_DISABLED to it, so that the
// value is shown but cannot be typed into and Tab passes over it.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
// One size for all pages, in dialog units, so switching tabs never changes the space available.
// The layouts count on it: a group box at x 7 with width 246 ends at 253 and leaves the same
// margin of 7 on the right. Changing either value means checking the controls of each page again.
constexpr short kWidth = 260, kHeight = 176;

// The caption of a page template serves as the tab's text in a property sheet unless the sheet's
// code overrides it. Template 106 passes an empty one because it is shared by the decal and wave
// tabs, so their titles have to come from the code that makes the pages.
ovw::res::Dialog page(UINT id, const char16_t* caption, std::vector<Control> controls) {
  // DS_CONTROL in the style lets Tab and the access keys move between the sheet and the controls
  // inside the page; without it the page would not take part in the sheet's keyboard handling. The
  // designated initializers must stay in the order in which the members of Dialog are declared, or
  // the code does not compile. The control list is taken by value and moved on, which saves a
  // second copy.
  return {.id = id, .caption = caption, .style = kPage, .font = u"MS Shell Dlg", .pointSize = 8, .cx = kWidth,
          .cy = kHeight, .controls = std::move(controls)};
}

}  // namespace

// Width and height are in dialog units, as for the dialogs built below. The result is only
// returned, so it has no effect until the caller adds it to a module's dialogs.
ovw::res::Dialog plugin_modal_dialog(UINT id, const char16_t* caption, short cx, short cy, std::vector<Control> controls) {
  // The fifth argument is the same 0 that the four modal dialogs below pass, so a plugin's dialog
  // gets the same treatment from modal() as they do.
  return modal(id, caption, cx, cy, 0, std::move(controls));
}

// There is no size parameter: a page made here is 260 by 176 units like the built-in ones, and its
// controls have to be laid out to fit that area.
ovw::res::Dialog plugin_page_dialog(UINT id, const char16_t* caption, std::vector<Control> controls) {
  // page() sits in the unnamed namespace and cannot be called from another source file, so this
  // forwarding call is the way in. A change to page() therefore reaches plugin pages as well.
  return page(id, caption, std::move(controls));
}

// Appends five pages and four modal dialogs. Ids are reused between templates, so a handler must
// know its dialog: 8162 is a "<" button in Floor Elevations and the floor list in Insertion
// Height. Labels with id -1 cannot be told apart by id; a label that code must hide or fill needs
// its own, like 8181 to 8190. Lock (2141) adds BS_PUSHLIKE to an auto check box, so it looks like
// a push button and stays down while checked. The SS_LEFTNOWORDWRAP texts start empty and are cut
// off at their edge instead of wrapping into the row below.
void add_object_property_dialogs(ovw::res::Module& m) {
  // Material assignment, transparency and the render flags.
  m.dialogs.push_back(page(12106, u"Main", {
      Control{-1, u"Static", u"Material:", WS_VISIBLE, 0, 7, 9, 50, 8},
      Control{8293, u"ComboBox", u"", kCombo, 0, 62, 7, 120, 60},
      Control{2130, u"Button", u"Browse...", kButton, 0, 188, 6, 62, 14},
      Control{1003, u"Static", u"", WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 62, 24, 188, 8},
      Control{-1, u"Static", u"Transparency:", WS_VISIBLE, 0, 7, 41, 52, 8},
      Control{8297, u"ComboBox", u"", kCombo, 0, 62, 39, 120, 60},
      Control{4338, u"Button", u"Solid with thickness", kCheck, 0, 62, 56, 150, 10},
      Control{-1, u"Button", u"Render flags", WS_VISIBLE | BS_GROUPBOX, 0, 7, 72, 246, 98},
      Control{4341, u"Button", u"Receives no light", kCheck, 0, 14, 86, 115, 10},
      Control{4340, u"Button", u"Emits no light", kCheck, 0, 14, 101, 115, 10},
      Control{4343, u"Button", u"No radiosity shadows", kCheck, 0, 14, 116, 115, 10},
      Control{8298, u"Button", u"No raytrace shadows", kCheck, 0, 14, 131, 115, 10},
      Control{4339, u"Button", u"Raytrace only", kCheck, 0, 14, 146, 115, 10},
      Control{4344, u"Button", u"Renderer flag 0x0400", kCheck, 0, 134, 86, 115, 10},
      Control{4335, u"Button", u"Renderer flag 0x0800", kCheck, 0, 134, 101, 115, 10},
      Control{4342, u"Button", u"Renderer flag 0x2000", kCheck, 0, 134, 116, 115, 10},
  }));
  // Radiosity mesh level, smoothing break angle and circle resolution.
  m.dialogs.push_back(page(12105, u"Meshing", {
      Control{-1, u"Button", u"Radiosity mesh", WS_VISIBLE | BS_GROUPBOX, 0, 7, 4, 246, 44},
      Control{2773, u"Button", u"Coarse", kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 17, 110, 10},
      Control{2774, u"Button", u"Normal", kRadio, 0, 130, 17, 110, 10},
      Control{2775, u"Button", u"Fine", kRadio, 0, 14, 32, 110, 10},
      Control{2776, u"Button", u"Very fine", kRadio, 0, 130, 32, 110, 10},
      Control{-1, u"Button", u"Smoothing", WS_VISIBLE | BS_GROUPBOX, 0, 7, 52, 246, 60},
      Control{2777, u"Button", u"Smooth every edge", kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 65, 140, 10},
      Control{2778, u"Button", u"Smooth no edge", kRadio, 0, 14, 80, 140, 10},
      Control{2779, u"Button", u"Break angle:", kRadio, 0, 14, 95, 70, 10},
      Control{8291, u"QVNKTNumberEdit", u"", kEdit, 0, 88, 93, 70, 12},
      Control{8292, u"Static", u"degrees", WS_VISIBLE, 0, 162, 95, 40, 8},
      Control{-1, u"Button", u"Circles", WS_VISIBLE | BS_GROUPBOX, 0, 7, 116, 246, 46},
      Control{2771, u"Button", u"Default resolution", kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 129, 140, 10},
      Control{8289, u"Button", u"Resolution:", kRadio, 0, 14, 144, 70, 10},
      Control{2212, u"QVNKTNumberEdit", u"", kEdit, 0, 88, 142, 70, 12},
      Control{8290, u"Static", u"segments", WS_VISIBLE, 0, 162, 144, 40, 8},
  }));
  // Mapping type, origin, scale with its lock, reference plane and rotation; the labels 8181 to
  // 8190 come and go with the controls they name.
  m.dialogs.push_back(page(12059, u"Mapping", {
      Control{-1, u"Static", u"Mapping type:", WS_VISIBLE, 0, 7, 9, 52, 8},
      Control{8091, u"ComboBox", u"", kCombo, 0, 62, 7, 120, 80},
      Control{8182, u"Static", u"Origin", WS_VISIBLE, 0, 7, 28, 40, 8},
      Control{8185, u"Static", u"X:", WS_VISIBLE, 0, 7, 42, 10, 8},
      Control{8172, u"QVNKTNumberEdit", u"", kEdit, 0, 18, 40, 60, 12},
      Control{8186, u"Static", u"Y:", WS_VISIBLE, 0, 84, 42, 10, 8},
      Control{8173, u"QVNKTNumberEdit", u"", kEdit, 0, 95, 40, 60, 12},
      Control{8187, u"Static", u"Z:", WS_VISIBLE, 0, 161, 42, 10, 8},
      Control{8174, u"QVNKTNumberEdit", u"", kEdit, 0, 172, 40, 60, 12},
      Control{2130, u"Button", u"<", kButton, 0, 236, 40, 16, 12},
      Control{8183, u"Static", u"Scale", WS_VISIBLE, 0, 7, 60, 40, 8},
      Control{8188, u"Static", u"X:", WS_VISIBLE, 0, 7, 74, 10, 8},
      Control{8175, u"QVNKTNumberEdit", u"", kEdit, 0, 18, 72, 60, 12},
      Control{8189, u"Static", u"Y:", WS_VISIBLE, 0, 84, 74, 10, 8},
      Control{8176, u"QVNKTNumberEdit", u"", kEdit, 0, 95, 72, 60, 12},
      Control{8190, u"Static", u"Z:", WS_VISIBLE, 0, 161, 74, 10, 8},
      Control{8177, u"QVNKTNumberEdit", u"", kEdit, 0, 172, 72, 60, 12},
      Control{2141, u"Button", u"Lock", kButton | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 212, 58, 40, 12},
      Control{8181, u"Static", u"Reference plane:", WS_VISIBLE, 0, 7, 94, 60, 8},
      Control{8178, u"ComboBox", u"", kCombo, 0, 70, 92, 100, 80},
      Control{8180, u"Static", u"", WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 70, 108, 150, 8},
      Control{8184, u"Static", u"Rotation:", WS_VISIBLE, 0, 7, 124, 60, 8},
      Control{8179, u"QVNKTNumberEdit", u"", kEdit, 0, 70, 122, 60, 12},
      Control{2120, u"Button", u"Pick 3 points <", kButton, 0, 70, 142, 80, 14},
  }));
  // Self-luminance type, strength with its slider and luminance, colour.
  m.dialogs.push_back(page(12104, u"Self-Luminance", {
      Control{2771, u"Button", u"Off", kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 9, 110, 10},
      Control{8285, u"Button", u"Luminous surface", kRadio, 0, 14, 24, 110, 10},
      Control{2773, u"Button", u"Glow", kRadio, 0, 130, 9, 110, 10},
      Control{2774, u"Button", u"Glow with colour", kRadio, 0, 130, 24, 110, 10},
      Control{8283, u"Static", u"Strength:", WS_VISIBLE, 0, 7, 48, 40, 8},
      Control{8281, u"QVNKTNumberEdit", u"", kEdit, 0, 50, 46, 60, 12},
      Control{8280, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP, 0, 116, 44, 137, 16},
      Control{8282, u"Static", u"", WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 50, 64, 120, 8},
      Control{8284, u"Static", u"Colour:", WS_VISIBLE, 0, 7, 84, 40, 8},
      Control{2120, u"Button", u"", kButton, 0, 50, 81, 40, 14},
  }));
  // The decal and wave tabs: the entity's items and the six icon buttons (their captions are set
  // when the page is made).
  m.dialogs.push_back(page(106, u"", {
      Control{8165, WC_LISTVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 7, 7,
              220, 162},
      Control{2120, u"Button", u"", kButton, 0, 233, 7, 20, 20},
      Control{2130, u"Button", u"", kButton, 0, 233, 30, 20, 20},
      Control{2121, u"Button", u"", kButton, 0, 233, 53, 20, 20},
      Control{8167, u"Button", u"", kButton, 0, 233, 76, 20, 20},
      Control{8168, u"Button", u"", kButton, 0, 233, 99, 20, 20},
      Control{8169, u"Button", u"", kButton, 0, 233, 122, 20, 20},
  }));
  // A decal's placement moved edge by edge with points from the drawing.
  m.dialogs.push_back(modal(12078, u"Adjust Decal", 200, 112, 0, {
      Control{110, u"Button", u"Move <", kButton, 0, 7, 7, 62, 14},
      Control{2122, u"Button", u"Radius <", kButton, 0, 75, 7, 62, 14},
      Control{2126, u"Button", u"Top <", kButton, 0, 7, 25, 62, 14},
      Control{2124, u"Button", u"Bottom <", kButton, 0, 75, 25, 62, 14},
      Control{2121, u"Button", u"Left <", kButton, 0, 7, 43, 62, 14},
      Control{2125, u"Button", u"Right <", kButton, 0, 75, 43, 62, 14},
      Control{2120, u"Button", u"3 points <", kButton, 0, 7, 61, 62, 14},
      Control{2141, u"Button", u"Invert", kButton, 0, 75, 61, 62, 14},
  }));
  // The floors with the selected one's elevation, the insertion heights and the gap between floors.
  m.dialogs.push_back(modal(12051, u"Floor Elevations", 300, 214, 0, {
      Control{8150, WC_LISTVIEWW, u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
              0, 7, 7, 160, 116},
      Control{2121, u"Button", u"Add floor", kButton, 0, 173, 7, 62, 14},
      Control{2120, u"Button", u"Add basement", kButton, 0, 173, 25, 62, 14},
      Control{2130, u"Button", u"Remove", kButton, 0, 173, 43, 62, 14},
      Control{2141, u"Button", u"Make current", kButton, 0, 173, 61, 62, 14},
      Control{8148, u"Button", u"Re-space", kButton, 0, 173, 79, 62, 14},
      Control{8154, u"Static", u"Elevation:", WS_VISIBLE, 0, 7, 132, 90, 8},
      Control{8149, u"QVNKTNumberEdit", u"", kEdit, 0, 100, 130, 70, 12},
      Control{8151, u"Button", u"<", kButton, 0, 174, 130, 16, 12},
      Control{-1, u"Static", u"Light insertion height:", WS_VISIBLE, 0, 7, 150, 90, 8},
      Control{8146, u"QVNKTNumberEdit", u"", kEdit, 0, 100, 148, 70, 12},
      Control{8152, u"Button", u"<", kButton, 0, 174, 148, 16, 12},
      Control{-1, u"Static", u"Camera insertion height:", WS_VISIBLE, 0, 7, 168, 90, 8},
      Control{8147, u"QVNKTNumberEdit", u"", kEdit, 0, 100, 166, 70, 12},
      Control{8153, u"Button", u"<", kButton, 0, 174, 166, 16, 12},
      Control{-1, u"Static", u"Height between floors:", WS_VISIBLE, 0, 7, 186, 90, 8},
      Control{8160, u"QVNKTNumberEdit", u"", kEdit, 0, 100, 184, 70, 12},
      Control{8162, u"Button", u"<", kButton, 0, 174, 184, 16, 12},
  }));
  // The floor a placed object stands on, the height above it, a special height picked, the floors.
  m.dialogs.push_back(modal(12055, u"Insertion Height", 250, 110, 0, {
      Control{8140, u"Button", u"", WS_VISIBLE | BS_GROUPBOX, 0, 7, 4, 180, 74},
      Control{-1, u"Static", u"Floor:", WS_VISIBLE, 0, 14, 19, 60, 8},
      Control{8162, u"ComboBox", u"", kCombo, 0, 80, 17, 60, 80},
      Control{-1, u"Static", u"Floor elevation:", WS_VISIBLE, 0, 14, 37, 60, 8},
      Control{2212, u"QVNKTNumberEdit", u"", kEdit | WS_DISABLED, 0, 80, 35, 70, 12},
      Control{8164, u"Static", u"Height above floor:", WS_VISIBLE, 0, 14, 55, 64, 8},
      Control{8163, u"QVNKTNumberEdit", u"", kEdit, 0, 80, 53, 70, 12},
      Control{2120, u"Button", u"<", kButton, 0, 154, 53, 16, 12},
      Control{2130, u"Button", u"Floors...", kButton, 0, 193, 61, 50, 14},
      Control{4334, u"Button", u"Do not show this dialog again", kCheck, 0, 7, 88, 150, 10},
  }));
  // The drawing's units and multiplier, with the defaults for drawings without units.
  m.dialogs.push_back(modal(12049, u"Model Scale", 250, 100, 0, {
      Control{-1, u"Static", u"Drawing units:", WS_VISIBLE, 0, 7, 9, 60, 8},
      Control{8091, u"ComboBox", u"", kCombo, 0, 80, 7, 100, 80},
      Control{-1, u"Static", u"Multiplier:", WS_VISIBLE, 0, 7, 27, 60, 8},
      Control{8138, u"QVNKTNumberEdit", u"", kEdit, 0, 80, 25, 70, 12},
      Control{8139, u"Button", u"Make these the default units", kCheck, 0, 7, 50, 160, 10},
      Control{4334, u"Button", u"Do not ask for drawings without units", kCheck, 0, 7, 66, 170, 10},
  }));
}
