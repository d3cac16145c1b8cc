// The sun studies' list (209) and the pages of a study's sheet: Main (1575), Raytrace Quality
// (1576, with the shared ray-trace quality controls) and Exposure (1578).
#include "page_controls.h"

#include <vector>

// Builds four dialog templates and appends them to the module: a framed list window, and three
// pages that start from page() and get their own controls. The quality page also takes in the
// shared ray-trace controls below its own, so a change to that block shows here too. Control ids
// count only within one dialog: 1551 is the list box in the list window but the frames edit on the
// Main page.
ovw::res::Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);
std::vector<ovw::res::Control> ov3acres_rt_quality_controls(short y0);

namespace {

using namespace ov3acres;

// There is no Cancel button, yet Escape still sends IDCANCEL, so the dialog's procedure has to
// expect it besides the IDOK of Close. LBS_NOINTEGRALHEIGHT keeps the list at its full 104 units
// instead of cutting it down to whole lines.
Dialog study_list() {
  Dialog d = ov3acres_frame(209, u"^^7860Sun Studies", 240, 150);
  d.controls = {
      label(-1, u"^^7861Sun studies of the drawing:", 7, 7, 160),
      Control{1551, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0,
              7, 19, 160, 104},
      button(1176, u"^^7862New...", 175, 19, 58),
      button(1147, u"^^7863Edit...", 175, 37, 58),
      button(1149, u"^^7864Delete", 175, 55, 58),
      button(1233, u"^^7865Render...", 175, 79, 58),
      Control{IDOK, u"Button", u"^^7886Close", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 125, 129, 50, 14},
      button(9, u"^^5066Help", 183, 129, 50),
  };
  return d;
}

Dialog main_page() {
  Dialog d = page(1575, u"^^5351Main");
  d.controls = {
      label(-1, u"^^7872Study:", 7, 8, 90),
      drop_list(1178, 100, 6, 140),
      label(-1, u"^^7871Daylight:", 7, 26, 90),
      drop_list(1179, 100, 24, 140),
      label(-1, u"^^7866Frames:", 7, 46, 90),
      edit(1551, 100, 44, 50),
      spin(1552, 150, 44),
      label(-1, u"^^7867Step per frame:", 7, 64, 90),
      edit(1549, 100, 62, 50),
      spin(1550, 150, 62),
      label(1560, u"^^5378Time of day:", 7, 84, 90),
      label(1543, u"00:00", 200, 84, 40),
      Control{1539, TRACKBAR_CLASSW, u"", WS_VISIBLE | WS_TABSTOP | TBS_ENABLESELRANGE, 0, 7, 96, 238, 16},
      label(-1, u"^^7873Date (month, day):", 7, 120, 90),
      edit(1547, 100, 118, 24),
      edit(1018, 128, 118, 24),
      check(1189, u"^^7870Daylight saving time", 7, 136, 238),
      label(-1, u"^^7868Cloudiness:", 7, 154, 90),
      edit(1183, 100, 152, 50),
      spin(1553, 150, 152),
      label(-1, u"^^7869Output name:", 7, 172, 90),
      edit(1559, 100, 170, 145),
  };
  return d;
}

// Here 1537 is the colour bleed edit and 1536 its spin, while in dialog 259 1537 is the slider and
// 1536 the edit, so code for one doesn't fit the other. The frame-size controls 231, 234 and 235
// are written out again, so changes to ov3acres_rt_size_controls don't reach them.
Dialog quality_page() {
  Dialog d = page(1576, u"^^5352Raytrace Quality");
  d.controls = {
      label(-1, u"^^7878Output:", 7, 6, 50),
      drop_list(1485, 60, 4, 80),
      drop_list(1180, 145, 4, 50),
      label(-1, u"^^7869Output name:", 7, 24, 70),
      edit(1497, 80, 22, 165),
      label(-1, u"^^7883Frame size", 7, 40, 238),
      drop_list(231, 14, 52, 224),
      label(-1, u"^^7884Width:", 14, 72, 40),
      edit(234, 56, 70, 50),
      label(-1, u"^^7885Height:", 116, 72, 40),
      edit(235, 158, 70, 50),
      label(1503, u"^^7877Frames per second:", 7, 90, 90),
      edit(1504, 100, 88, 40),
      spin(1506, 140, 88),
      label(1538, u"", 7, 106, 150),
      button(1156, u"^^7879Compressor...", 160, 104, 85),
      check(1181, u"^^7874Radiosity for every frame", 7, 124, 238),
      label(1555, u"^^7875Radiosity steps:", 14, 140, 80),
      edit(1436, 100, 138, 50),
      spin(1437, 150, 138),
      label(1556, u"^^7876Colour bleed:", 14, 156, 80),
      edit(1537, 100, 154, 50),
      spin(1536, 150, 154),
  };
  // The block starts at 172, under this page's last row at 156. Its lowest edit, at 194 within the
  // block, lands at 172 + 194 = 366, which needs the larger height set next.
  for (const Control& c : ov3acres_rt_quality_controls(172)) d.controls.push_back(c);
  d.cy = 390;
  return d;
}

// Each spin's id is its edit's plus 253, as in 1225 and 1478.
Dialog exposure_page() {
  Dialog d = page(1578, u"^^5353Exposure");
  d.controls = {
      label(-1, u"^^7880Brightness:", 7, 8, 80),
      edit(1225, 90, 6, 50),
      spin(1478, 140, 6),
      label(-1, u"^^7881Contrast:", 7, 26, 80),
      edit(1226, 90, 24, 50),
      spin(1479, 140, 24),
      label(-1, u"^^7882Ambient light:", 7, 44, 80),
      edit(1227, 90, 42, 50),
      spin(1480, 140, 42),
  };
  return d;
}

}  // namespace

void ov3acres_add_sun_study_dialogs(ovw::res::Module& m) {
  // Dialog is found without a qualifier because the using-directive in the unnamed namespace
  // reaches the rest of the file.
  for (Dialog d : {study_list(), main_page(), quality_page(), exposure_page()}) m.dialogs.push_back(d);
}
