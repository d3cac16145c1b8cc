// The panorama dialogs: 202, a new panorama's name and kind; 175, the two vistas a jump joins; and
// the pages of the panorama sheet: 314 vistas, 317 jumps, 315 render quality (the ray-trace quality
// and image size with the panorama's exposure), 318 file name.
#include <windows.h>

#include "win32/commctrl.h"

using ovw::res::Control;
using ovw::res::Dialog;

// Frames come from two places: the modal dialogs 202 and 175 call this function, and the sheet's
// four pages call page() below. Each builder then assigns its full control list, whose order is
// also the tab order, and the function at the end appends all six to the module. Ids repeat
// between the pages with other meanings: 234 and 235 are the X and Y position on pages 314 and 317
// but the image width and height on 315.
ovw::res::Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

Dialog page(UINT id, const char16_t* caption, short cy) {
  Dialog d;
  d.id = id;
  d.caption = caption;
  d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  d.font = u"MS Sans Serif";
  d.pointSize = 8;
  d.cx = 252;
  d.cy = cy;
  return d;
}

Control label(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Static", text, WS_VISIBLE | SS_LEFT, 0, x, y, cx, 10};
}
// The extra styles serve one field: the file page passes ES_READONLY, and the other calls leave
// them at 0.
Control edit(int id, short x, short y, short cx, DWORD extra = 0) {
  const DWORD style = kTab | WS_BORDER | ES_AUTOHSCROLL | extra;
  return Control{id, u"Edit", u"", style, 0, x, y, cx, 12};
}
Control spin(int id, short x, short y) { return Control{id, UPDOWN_CLASSW, u"", WS_VISIBLE, 0, x, y, 10, 12}; }
Control button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kTab | BS_PUSHBUTTON, 0, x, y, cx, 14};
}
Control default_button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kTab | BS_DEFPUSHBUTTON, 0, x, y, cx, 14};
}
// With neither LBS_EXTENDEDSEL nor LBS_MULTIPLESEL, one entry can be selected at a time, so the
// pair dialog yields at most one vista from each list.
Control list(int id, short x, short y, short cx, short cy) {
  return Control{id, u"ListBox", u"", kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, x, y, cx, cy};
}
// The height of 80 is that of the opened list, not of the closed box. In the name dialog it
// reaches from 25 to 105 although the dialog is 84 high; the list opens as a window of its own and
// is not cut off there.
Control drop_list(int id, short x, short y, short cx) {
  return Control{id, u"ComboBox", u"", kTab | WS_VSCROLL | CBS_DROPDOWNLIST, 0, x, y, cx, 80};
}
Control check(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kTab | BS_AUTOCHECKBOX, 0, x, y, cx, 10};
}
Control radio(int id, const char16_t* text, short x, short y, short cx, bool first = false) {
  const DWORD style = kTab | BS_AUTORADIOBUTTON | (first ? DWORD(WS_GROUP) : 0u);
  return Control{id, u"Button", text, style, 0, x, y, cx, 10};
}

// Three buttons 54 wide with gaps of 4 start at 53, 111 and 169 and end at 223, a margin of 7 in
// the width of 230. Id 9 is the value of Windows' IDHELP.
Dialog name_dialog() {
  Dialog d = ov3acres_frame(202, u"^^6300New Panorama", 230, 84);
  d.controls = {
      label(-1, u"^^6301Name:", 7, 9, 40),
      edit(1018, 50, 7, 173),
      label(-1, u"^^6302Output:", 7, 27, 40),
      drop_list(1179, 50, 25, 173),
      default_button(IDOK, u"^^5064OK", 53, 62, 54),
      button(IDCANCEL, u"^^5065Cancel", 111, 62, 54),
      button(9, u"^^5066Help", 169, 62, 54),
  };
  return d;
}

// The lists are 105 wide and end at 112 and 223. The two buttons take the last two places of the
// name dialog's row, 111 and 169.
Dialog pair_dialog() {
  Dialog d = ov3acres_frame(175, u"^^6303New Jump", 230, 130);
  d.controls = {
      label(-1, u"^^6304From vista:", 7, 4, 105),
      list(1406, 7, 16, 105, 84),
      label(-1, u"^^6305To vista:", 118, 4, 105),
      list(1407, 118, 16, 105, 84),
      default_button(IDOK, u"^^5064OK", 111, 108, 54),
      button(IDCANCEL, u"^^5065Cancel", 169, 108, 54),
  };
  return d;
}

// The fullest page sets the limit: on 315 the lowest edit runs from 282 to 294. A new row there
// needs a larger value, which changes all four pages together.
constexpr short kPageHeight = 300;

// The three buttons, 38 wide with gaps of 3, end at 127, the right edge of the list above them.
// Each spin starts where its edit ends, at 194 + 40 = 234.
Dialog vistas_page() {
  Dialog d = page(314, u"^^2020Vistas  ", kPageHeight);
  d.controls = {
      label(-1, u"^^6306Vistas:", 7, 4, 120),
      list(1404, 7, 16, 120, 150),
      button(1291, u"^^6307Add...", 7, 170, 38),
      button(1148, u"^^6308Move...", 48, 170, 38),
      button(1149, u"^^6309Delete", 89, 170, 38),
      label(-1, u"^^6301Name:", 136, 4, 100),
      edit(1018, 136, 16, 109),
      label(-1, u"^^6310Position", 136, 34, 100),
      label(-1, u"X:", 143, 48, 12),
      edit(234, 158, 46, 87),
      label(-1, u"Y:", 143, 64, 12),
      edit(235, 158, 62, 87),
      label(-1, u"Z:", 143, 80, 12),
      edit(1401, 158, 78, 87),
      label(-1, u"^^6311Direction:", 136, 100, 56),
      edit(1402, 194, 98, 40),
      spin(1403, 234, 98),
      label(-1, u"^^6312Horizontal:", 136, 116, 56),
      edit(1324, 194, 114, 40),
      spin(1326, 234, 114),
      label(-1, u"^^6313Vertical:", 136, 132, 56),
      edit(1325, 194, 130, 40),
      spin(1327, 234, 130),
      label(-1, u"^^6314(degrees)", 194, 146, 51),
  };
  return d;
}

// Add, Move and Delete have the same ids as on the vistas page (1291, 1148, 1149), so a handler
// must tell them apart by page. The range 0.05 to 1 is only text here; the template puts no limits
// on the edit or its spin.
Dialog jumps_page() {
  Dialog d = page(317, u"^^2050Jumps ", kPageHeight);
  d.controls = {
      label(-1, u"^^6315Jumps:", 7, 4, 238),
      list(1405, 7, 16, 238, 100),
      button(1291, u"^^6307Add...", 7, 120, 50),
      button(1148, u"^^6308Move...", 61, 120, 50),
      button(1149, u"^^6309Delete", 115, 120, 50),
      label(1413, u"^^6316Hot spot", 7, 142, 238),
      label(1400, u"X:", 14, 158, 12),
      edit(234, 30, 156, 90),
      label(1410, u"Y:", 14, 174, 12),
      edit(235, 30, 172, 90),
      label(1411, u"Z:", 14, 190, 12),
      edit(1401, 30, 188, 90),
      label(1412, u"^^6317Size:", 132, 158, 40),
      edit(1024, 174, 156, 40),
      spin(1398, 214, 156),
      label(1409, u"^^6318(0.05 to 1)", 174, 172, 71),
  };
  return d;
}

// The quality radios form one group, but their ids run 1377, 1378, 1193, 1194, 1195, so turning a
// level into an id takes a table and not an addition.
Dialog quality_page() {
  Dialog d = page(315, u"^^2080Render Quality ", kPageHeight);
  d.controls = {
      label(-1, u"^^5230Image size", 7, 4, 238),
      drop_list(231, 14, 16, 224),
      label(-1, u"^^5231Width:", 14, 36, 40),
      edit(234, 56, 34, 50),
      label(-1, u"^^5232Height:", 116, 36, 40),
      edit(235, 158, 34, 50),
      label(-1, u"^^5233pixels", 212, 36, 33),
      label(-1, u"^^5250Quality", 7, 54, 100),
      radio(1377, u"^^5251Draft", 14, 66, 88, true),
      radio(1378, u"^^5252Low", 14, 78, 88),
      radio(1193, u"^^5253Medium", 14, 90, 88),
      radio(1194, u"^^5254High", 14, 102, 88),
      radio(1195, u"^^5255Highest", 14, 114, 88),
      label(-1, u"^^5256Reflections:", 116, 68, 70),
      edit(1350, 190, 66, 40),
      spin(1351, 230, 66),
      label(-1, u"^^5257Refractions:", 116, 84, 70),
      edit(1353, 190, 82, 40),
      spin(1354, 230, 82),
      label(-1, u"^^5258Jitter:", 116, 100, 70),
      edit(1340, 190, 98, 40),
      spin(1341, 230, 98),
      check(1342, u"^^5259Soft shadows", 7, 130, 238),
      check(1187, u"^^5260Smooth reflections", 7, 142, 238),
      check(1186, u"^^5261Smooth refractions", 7, 154, 238),
      check(1333, u"^^5262Indirect light from the radiosity solution", 7, 166, 238),
      label(1332, u"^^5263(with the radiosity method only)", 19, 178, 220),
      check(1185, u"^^5264Depth of field", 7, 194, 100),
      label(1343, u"^^5265Camera", 116, 194, 100),
      label(-1, u"^^5266F-stop:", 116, 208, 70),
      edit(1344, 190, 206, 40),
      spin(1345, 230, 206),
      label(1346, u"^^5267Focal distance:", 116, 224, 72),
      edit(1347, 190, 222, 55),
      label(-1, u"^^6319Exposure", 7, 242, 238),
      label(-1, u"^^6320Brightness:", 14, 256, 60),
      edit(1225, 76, 254, 40),
      spin(1478, 116, 254),
      label(-1, u"^^6321Contrast:", 14, 270, 60),
      edit(1226, 76, 268, 40),
      spin(1479, 116, 268),
      label(-1, u"^^6322Indirect:", 14, 284, 60),
      edit(1227, 76, 282, 40),
      spin(1574, 116, 282),
      label(-1, u"^^6323Tone operator:", 140, 256, 100),
      drop_list(1382, 140, 268, 105),
  };
  return d;
}

// Field 1018 is the output file here and the panorama's name is 1535, while on dialog 202 and page
// 314 the name is 1018. The read-only edit refuses typing but still lets its text be selected and
// copied.
Dialog file_page() {
  Dialog d = page(318, u"^^2110Filename ", kPageHeight);
  d.controls = {
      label(-1, u"^^6324Panorama name:", 7, 4, 238),
      edit(1535, 7, 16, 238),
      label(-1, u"^^6325Output file:", 7, 36, 238),
      edit(1018, 7, 48, 238, ES_READONLY),
      button(1264, u"^^6326Browse...", 7, 66, 60),
  };
  return d;
}

}  // namespace

void ov3acres_add_panorama_dialogs(ovw::res::Module& m) {
  // The braced list builds all six dialogs before the first is appended. Its elements are const,
  // so the loop works on copies.
  for (Dialog d : {name_dialog(), pair_dialog(), vistas_page(), jumps_page(), quality_page(), file_page()})
    m.dialogs.push_back(d);
}
