// The control window's options and statistics: the search paths sheet's pages (302, 1579) with the
// path-edit dialog (180), the statistics sheet's five pages (256, 257, 273, 258, 1574), and the
// spherical panorama settings dialog (193) that outside programs open.
#include "page_controls.h"

#include <vector>

using namespace ov3acres;

// A modal dialog's frame (dialogs.cpp) and the ray-trace quality controls (rt_settings_pages.cpp).
Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);
// Two sorts of template are built here: pages, which start from page() in page_controls.h, and
// modal dialogs, which start from ov3acres_frame. One function makes the statistics pages from
// tables of rows, while the others list their controls by hand. The panorama dialog takes the
// vector this function returns and appends its own controls to it. The statistics pages reuse some
// ids for different values, so code that fills them must go by page as well as by id.
std::vector<Control> ov3acres_rt_quality_controls(short y0);

namespace {

// LBS_NOTIFY makes the list box report selection changes and double clicks to its page; without it
// the page would hear of neither.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;

// Enter presses the default push button. It has the same 50 by 14 size as Cancel, so the two line
// up.
Control ok(short x, short y) {
  return Control{IDOK, u"Button", u"^^5064OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, x, y, 50, 14};
}
// Esc sends IDCANCEL as well, so one id covers both ways out.
Control cancel(short x, short y) { return button(IDCANCEL, u"^^5065Cancel", x, y, 50); }
// Only a frame: it carries no WS_GROUP, so radios drawn inside it still need their own first flag.
Control group(int id, const char16_t* text, short x, short y, short cx, short cy) {
  return Control{id, u"Button", text, WS_VISIBLE | BS_GROUPBOX, 0, x, y, cx, cy};
}
// A value the statistics show, right of its label.
Control value(int id, short y) { return Control{id, u"Static", u"", WS_VISIBLE | SS_RIGHT, 0, 150, y, 90, 10}; }

// ---- Search paths -------------------------------------------------------------------------------

Dialog paths_page() {
  Dialog d = page(302, u"^^4502Paths");
  d.controls = {
      label(-1, u"^^4511Folders of the list:", 7, 8, 80),
      drop_list(1179, 90, 6, 155),
      Control{1290, u"ListBox", u"", kList, 0, 7, 26, 170, 150},
      button(1291, u"^^4512Add...", 183, 26, 62),
      button(1147, u"^^4513Edit...", 183, 44, 62),
      button(1115, u"^^4514Remove", 183, 62, 62),
      button(1149, u"^^4515Move Up", 183, 86, 62),
      button(1150, u"^^4516Move Down", 183, 104, 62),
      label(-1, u"^^4517The general search folders are searched with their subfolders.", 7, 184, 238),
  };
  return d;
}

Dialog general_page() {
  Dialog d = page(1579, u"^^4510General");
  d.controls = {
      check(1180, u"^^4518Warn before lights are changed under a radiosity solution", 7, 10, 238),
  };
  return d;
}

// OK ends at 179 and Cancel runs from 183 to 233, which keeps a right margin of 7 in the width of
// 240.
Dialog path_edit() {
  Dialog d = ov3acres_frame(180, u"^^4519Folder", 240, 62);
  d.controls = {
      label(-1, u"^^4520Folder:", 7, 9, 40),
      edit(1438, 50, 7, 183),
      ok(129, 38),
      cancel(183, 38),
  };
  return d;
}

// ---- Statistics ----------------------------------------------------------------------------------

struct Row {
  // Goes to the value at the right; the label beside it gets -1, so it cannot be told from other
  // labels by id.
  int id;
  const char16_t* label;
};

// Row n sits at 10 + 14n. Thirteen rows fit: the last is at 178 and ends at 188, above the button
// at 196, while the value of a fourteenth would run from 192 to 202 and overlap it. An empty table
// leaves just the button.
Dialog statistics_page(UINT id, const char16_t* caption, std::initializer_list<Row> rows) {
  Dialog d = page(id, caption);
  short y = 10;
  for (const Row& r : rows) {
    d.controls.push_back(label(-1, r.label, 7, y, 140));
    d.controls.push_back(value(r.id, y));
    y = short(y + 14);
  }
  d.controls.push_back(button(1211, u"^^4700Refresh", 183, 196, 62));
  return d;
}

// ---- Spherical panorama settings -----------------------------------------------------------------

Dialog spherical() {
  Dialog d = ov3acres_frame(193, u"^^2090Spherical Panorama", 400, 216);
  // Has to come first: the assignment replaces the whole list, so controls added before it would
  // be lost.
  d.controls = ov3acres_rt_quality_controls(4);
  // These controls keep to x = 252 and beyond and end at 393 in a width of 400, leaving the left
  // side to the quality controls. Radio 1246 opens a new group; without its flag the two radios
  // would join the group that came before them.
  d.controls.insert(d.controls.end(), {
      label(1423, u"^^2091Image size", 252, 8, 140),
      drop_list(231, 252, 20, 141),
      label(1410, u"^^2092Width:", 252, 40, 40),
      edit(234, 296, 38, 50),
      label(1411, u"^^2093Height:", 252, 56, 40),
      edit(235, 296, 54, 50),
      label(-1, u"^^2094Brightness:", 252, 78, 60),
      edit(1225, 316, 76, 50),
      spin(1478, 366, 76),
      label(-1, u"^^2095Contrast:", 252, 94, 60),
      edit(1226, 316, 92, 50),
      spin(1479, 366, 92),
      label(-1, u"^^2096Ambient level:", 252, 110, 60),
      edit(1227, 316, 108, 50),
      spin(1480, 366, 108),
      group(1514, u"^^2097Ambient light", 252, 128, 141, 40),
      radio(1246, u"^^2102On", 260, 140, 126, true),
      radio(1247, u"^^2103Off", 260, 152, 126),
      ok(252, 194),
      cancel(343, 194),
  });
  return d;
}

}  // namespace

void ov3acres_add_options_dialogs(ovw::res::Module& m) {
  m.dialogs.push_back(paths_page());
  m.dialogs.push_back(general_page());
  m.dialogs.push_back(path_edit());
  m.dialogs.push_back(statistics_page(256, u"^^4720Model", {{1523, u"^^4721Objects:"}, {1524, u"^^4722Faces:"},
                                                          {1525, u"^^4723Vertices:"}, {1450, u"^^4724Lights:"},
                                                          {1196, u"^^4725Radiosity mesh faces:"},
                                                          {1197, u"^^4726Radiosity mesh edges:"},
                                                          {1198, u"^^4727Patches:"}, {1200, u"^^4728Elements:"},
                                                          {1201, u"^^4729Patches and elements:"}}));
  m.dialogs.push_back(statistics_page(257, u"^^4701Memory", {{1202, u"^^4702Geometry:"}, {1203, u"^^4703Voxel grid:"},
                                                           {1207, u"^^4704Image cache:"},
                                                           {1205, u"^^4705Screen frustum:"},
                                                           {1206, u"^^4706Display:"}, {1208, u"^^4707Image:"},
                                                           {1209, u"^^4708Program:"}, {1210, u"^^4709Total:"}}));
  m.dialogs.push_back(statistics_page(273, u"^^4780Ray Tracing", {{1242, u"^^4781Pixels:"}, {1237, u"^^4782Eye rays:"},
                                                                {1238, u"^^4783Reflected rays:"},
                                                                {1239, u"^^4784Refracted rays:"},
                                                                {1240, u"^^4785Shadow rays:"},
                                                                {1241, u"^^4786Light samples:"},
                                                                {1212, u"^^4787Time:"},
                                                                {1244, u"^^4788Rays per pixel:"},
                                                                {1243, u"^^4789Eye rays per pixel:"}}));
  // Id 1208 is the shadow rays here but the image on page 257, and 1214 is the samples here but
  // the time per frame on page 1574.
  m.dialogs.push_back(statistics_page(258, u"^^4754Radiosity", {{1213, u"^^4755Evaluations:"},
                                                              {1214, u"^^4756Samples:"},
                                                              {1208, u"^^4757Shadow rays:"}, {1212, u"^^4787Time:"}}));
  m.dialogs.push_back(statistics_page(1574, u"^^4790Animation", {{1526, u"^^4791Frames:"}, {1212, u"^^4787Time:"},
                                                               {1214, u"^^4792Time per frame:"},
                                                               {1244, u"^^4788Rays per pixel:"},
                                                               {1243, u"^^4789Eye rays per pixel:"}}));
  m.dialogs.push_back(spherical());
}
