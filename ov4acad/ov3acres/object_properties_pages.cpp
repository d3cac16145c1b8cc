// The object properties sheet's pages: 152, surface kind, rendering switches and material; 278,
// smoothing, circle resolution and radiosity mesh; 292, the texture mapping's kind and placement;
// 293, self-luminance.
#include <windows.h>

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

namespace {

// Describes four property sheet pages as plain data; no window is created here. This function
// gives a page its size and font, the small helpers after it each return one Control, and the page
// functions list those controls in the order that becomes the tab order. The last function appends
// the finished templates to the module. An id has its meaning only within one page: 1271 is a text
// label on page 152 and a drop list on page 293.
Dialog page(UINT id, const char16_t* caption) {
  Dialog d;
  d.id = id;
  d.caption = caption;
  // A Win32 property sheet page has to be a child window, and the sheet takes the tab's text from
  // the caption unless told otherwise. DS_SETFONT makes the font and point size count.
  d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  d.font = u"MS Sans Serif";
  // Dialog units scale with the font, so a change of face or point size resizes the whole page and
  // its controls.
  d.pointSize = 8;
  d.cx = 252;
  d.cy = 218;
  return d;
}

Control label(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 10};
}
Control edit(int id, short x, short y, short cx) {
  return Control{id, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, x, y, cx, 12};
}
// No up-down styles are set, so the template does not tie a spin to its edit. They are only placed
// edge to edge: edit 1268 starts at 114, is 36 wide, and its spin is at 150.
Control spin(int id, short x, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12}; }
Control check(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, x, y, cx, 10};
}
// Windows clears the other auto radios from one WS_GROUP to the next, so a set whose first radio
// lacks the flag would join the set above it.
Control radio(int id, const char16_t* text, short x, short y, short cx, bool first = false) {
  const DWORD style = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? DWORD(WS_GROUP) : 0u);
  return Control{id, u"Button", text, style, 0, x, y, cx, 10};
}
Control button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, x, y, cx, 14};
}
// Windows paints nothing for an owner-drawn button: the page gets WM_DRAWITEM and has to draw it.
Control drawn(int id, short x, short y, short cx, short cy) {
  return Control{id, u"Button", u"", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, x, y, cx, cy};
}
Control drop_list(int id, short x, short y, short cx) {
  return Control{id, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 80};
}

// The group box spans 88 to 212 and holds eight switches 12 units apart, from 100 to 184. A ninth
// at 196 would end at 206 and still fit; a tenth would not.
Dialog main_page() {
  Dialog d = page(152, u"^^3450Main");
  d.controls = {
      label(1279, u"^^3451Surface:", 7, 8, 60),
      drop_list(1179, 70, 6, 130),
      check(1106, u"^^3452Solid object option", 14, 24, 226),
      label(-1, u"^^3453Material:", 7, 42, 60),
      drop_list(1249, 70, 40, 110),
      button(1264, u"^^3454Select...", 186, 39, 59),
      label(1257, u"", 14, 58, 231),
      label(1271, u"^^3455Block references pass these values on to their contents.", 7, 72, 238),
      button(1277, u"^^3456Rendering Options >>", 7, 88, 110),
      Control{1278, u"Button", u"^^3457Rendering", WS_VISIBLE | BS_GROUPBOX, 0, 7, 88, 238, 124},
      check(1102, u"^^3458Receives no light", 14, 100, 226),
      check(1101, u"^^3459Emits no light", 14, 112, 226),
      check(1096, u"^^3460Casts no radiosity shadows", 14, 124, 226),
      check(1097, u"^^3461Casts no ray-traced shadows", 14, 136, 226),
      check(1100, u"^^3462Ray tracing only (no radiosity mesh)", 14, 148, 226),
      check(1098, u"^^3463Casts no shadows of window lights", 14, 160, 226),
      check(1099, u"^^3464Casts no shadows of its excluded lights", 14, 172, 226),
      check(1105, u"^^3465Not lit by its excluded lights", 14, 184, 226),
  };
  return d;
}

// Three radio sets begin at 1191, 1246 and 1349. Their ids are not consecutive (the last set is
// 1349, 1350, 1193, 1194, 1195), so a choice cannot be worked out as an id minus the first id.
Dialog meshing_page() {
  Dialog d = page(278, u"^^3500Meshing");
  d.controls = {
      label(-1, u"^^3501Smoothing", 7, 4, 238),
      radio(1191, u"^^3502Inherited", 14, 16, 96, true),
      radio(1192, u"^^3503None (flat)", 14, 28, 96),
      radio(1196, u"^^3504Angles up to:", 14, 40, 96),
      radio(1532, u"^^3505Varies", 14, 52, 96),
      edit(1268, 114, 38, 36),
      spin(1011, 150, 38),
      label(1455, u"^^3506degrees", 164, 40, 60),
      label(-1, u"^^3507Circle resolution", 7, 70, 238),
      radio(1246, u"^^3508Default", 14, 82, 96, true),
      radio(1527, u"^^3509Custom:", 14, 94, 96),
      radio(1531, u"^^3510Varies", 14, 106, 96),
      edit(1528, 114, 92, 36),
      spin(1529, 150, 92),
      label(1530, u"^^3511segments", 164, 94, 60),
      label(-1, u"^^3512Radiosity mesh", 7, 124, 238),
      radio(1349, u"^^3513Coarse", 14, 136, 96, true),
      radio(1350, u"^^3514Standard", 14, 148, 96),
      radio(1193, u"^^3515Fine", 14, 160, 96),
      radio(1194, u"^^3516Finest", 14, 172, 96),
      radio(1195, u"^^3517Varies", 14, 184, 96),
      check(1267, u"^^3518Mesh by the drawing's settings", 14, 200, 226),
  };
  return d;
}

// The offset and scale rows share columns 66 units apart: a letter 10 wide, a gap of 2, an edit 48
// wide and a gap of 6, which puts the edits at 26, 92 and 158.
Dialog mapping_page() {
  Dialog d = page(292, u"^^3420Mapping");
  d.controls = {
      label(-1, u"^^3421Mapping:", 7, 8, 60),
      drop_list(1179, 70, 6, 130),
      label(1352, u"^^3422Plane:", 7, 28, 60),
      drop_list(1354, 70, 26, 130),
      label(1355, u"^^3423Axis:", 7, 44, 60),
      label(1356, u"", 70, 44, 175),
      label(1353, u"^^3424Rotation:", 7, 60, 60),
      edit(1009, 70, 58, 44),
      spin(1011, 114, 58),
      label(1358, u"^^3425Offset", 7, 78, 238),
      label(1359, u"X:", 14, 92, 10),
      edit(1357, 26, 90, 48),
      label(1361, u"Y:", 80, 92, 10),
      edit(1360, 92, 90, 48),
      label(1364, u"Z:", 146, 92, 10),
      edit(1362, 158, 90, 48),
      button(1363, u"^^3426Pick <", 210, 89, 35),
      label(1365, u"^^3427Scale", 7, 110, 238),
      label(1374, u"X:", 14, 124, 10),
      edit(1029, 26, 122, 48),
      label(1375, u"Y:", 80, 124, 10),
      edit(1030, 92, 122, 48),
      label(1376, u"Z:", 146, 124, 10),
      edit(1031, 158, 122, 48),
      drawn(1351, 212, 121, 16, 14),
      label(1366, u"^^3428Place by three points:", 7, 148, 110),
      button(1469, u"^^3429Pick Points <", 120, 146, 80),
      label(1367, u"^^3430The first point is the origin;", 7, 166, 238),
      label(1368, u"^^3431the third lies along the x axis.", 7, 178, 238),
  };
  return d;
}

Dialog luminance_page() {
  Dialog d = page(293, u"^^3402Self-Luminance");
  d.controls = {
      label(-1, u"^^3408Kind:", 7, 8, 60),
      drop_list(1271, 70, 6, 150),
      label(1274, u"^^3409Brightness:", 7, 30, 60),
      Control{1273, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP, 0, 70, 28, 120, 14},
      edit(1272, 196, 28, 44),
      label(1280, u"", 70, 46, 170),
      label(1180, u"^^3410Colour:", 7, 64, 60),
      drawn(1275, 70, 62, 40, 14),
  };
  return d;
}

}  // namespace

// Appends without looking for ids already present, so a second call would add the four pages
// again.
void ov3acres_add_object_properties_pages(ovw::res::Module& m) {
  m.dialogs.push_back(main_page());
  m.dialogs.push_back(meshing_page());
  m.dialogs.push_back(mapping_page());
  m.dialogs.push_back(luminance_page());
}
