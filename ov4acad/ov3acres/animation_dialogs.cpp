// The animation settings: the pages of the animation sheet (1570 main, 1571 ray-trace quality,
// 186 more settings), the segment dialog (188) and the menu of new segments (187) under the Add
// and Insert buttons.
#include "page_controls.h"

#include <vector>

using ovw::res::Menu;
using ovw::res::MenuItem;

// Declared by hand instead of through a header, so both parameter lists have to be kept equal to
// their definitions; a differing list compiles here and is noticed only when the module is linked.
ovw::res::Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);
std::vector<ovw::res::Control> ov3acres_rt_quality_controls(short y0);

namespace {

using namespace ov3acres;

constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

// LVS_SHOWSELALWAYS keeps the selected row marked after the focus moves to one of the buttons that
// act on it. The columns of a report view cannot be given in a dialog template, so they have to be
// inserted at run time, and the common controls' list-view class must be registered before the
// page is created.
Control list_view(int id, short x, short y, short cx, short cy) {
  return Control{id, WC_LISTVIEWW, u"", kTab | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 0, x, y, cx, cy};
}
// BS_DEFPUSHBUTTON marks the button that Enter presses, so a dialog takes at most one of these.
// The height is fixed at 14 dialog units; only the width is chosen by the caller.
Control default_button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, kTab | BS_DEFPUSHBUTTON, 0, x, y, cx, 14};
}

Dialog main_page() {
  Dialog d = page(1570, u"^^2227Main");
  // The list replaces whatever page() left in d.controls, so anything extra has to be pushed
  // afterwards. Labels with id -1 are never looked up; 1490 has an id of its own because its "0"
  // is only a starting text for the frame count. The four buttons are 54 wide at a step of 58 (7,
  // 65, 123, 181), which leaves gaps of 4 and ends at 235, inside the list's right edge of 245.
  d.controls = {
      label(-1, u"^^6400Name:", 7, 6, 40),
      edit(1018, 50, 4, 195),
      label(-1, u"^^6401Segments:", 7, 24, 238),
      list_view(1290, 7, 36, 238, 138),
      button(1291, u"^^6402Add", 7, 178, 54),
      button(1150, u"^^6403Insert", 65, 178, 54),
      button(1147, u"^^6404Edit...", 123, 178, 54),
      button(1149, u"^^6405Delete", 181, 178, 54),
      label(-1, u"^^6406Frames in all:", 7, 200, 80),
      label(1490, u"0", 90, 200, 60),
  };
  return d;
}

Dialog quality_page() {
  Dialog d = page(1571, u"^^2230Raytrace Quality");
  d.controls = {
      label(-1, u"^^6407Frame size", 7, 4, 238),
      drop_list(231, 14, 16, 224),
      label(-1, u"^^6408Width:", 14, 36, 40),
      edit(234, 56, 34, 50),
      label(-1, u"^^6409Height:", 116, 36, 40),
      edit(235, 158, 34, 50),
      label(-1, u"^^6410pixels", 212, 36, 33),
  };
  // Appended only after the assignment above, which would otherwise discard them. The shared
  // quality controls are asked for at y 54, just below the Width and Height row at 34 to 36;
  // moving that row down means raising this argument too.
  for (const Control& c : ov3acres_rt_quality_controls(54)) d.controls.push_back(c);
  // Overrides the height page() chose, to make room for the appended controls. A property sheet is
  // as large as its largest page, so this value can enlarge the whole sheet and not just this
  // page.
  d.cy = 270;
  return d;
}

Dialog more_page() {
  Dialog d = page(186, u"^^2208More Settings");
  // Each edit field spans x 90 to 140 and its spin control starts at 140 on the same y, so the two
  // touch; move them together. The ids do not follow the rows: Indirect light is 1228 and Ambient
  // light below it 1227, so a loop from 1225 to 1228 would not run down the page. Ids are unique
  // only within one dialog: 1480 is a spin control here and the Play button in 189.
  d.controls = {
      label(-1, u"^^6411Lens (mm):", 7, 8, 80),
      edit(1300, 90, 6, 50),
      spin(1301, 140, 6),
      check(1189, u"^^6412Keep vertical lines vertical", 7, 26, 238),
      check(1180, u"^^6413Every frame finds its own exposure", 7, 40, 238),
      label(-1, u"^^6414Exposure", 7, 58, 238),
      label(-1, u"^^6415Brightness:", 14, 74, 70),
      edit(1225, 90, 72, 50),
      spin(1478, 140, 72),
      label(-1, u"^^6416Contrast:", 14, 90, 70),
      edit(1226, 90, 88, 50),
      spin(1479, 140, 88),
      label(-1, u"^^6417Indirect light:", 14, 106, 70),
      edit(1228, 90, 104, 50),
      spin(1574, 140, 104),
      label(-1, u"^^6418Ambient light:", 14, 122, 70),
      edit(1227, 90, 120, 50),
      spin(1480, 140, 120),
      label(-1, u"^^6419Tone operator:", 14, 140, 70),
      drop_list(1382, 90, 138, 100),
  };
  return d;
}

Dialog segment_dialog() {
  Dialog d = ov3acres_frame(188, u"^^6420Segment", 220, 96);
  // Name, lens and lens spin reuse the ids 1018, 1300 and 1301 of the sheet's pages, so a lookup
  // has to go through this dialog's own window.
  d.controls = {
      label(-1, u"^^6400Name:", 7, 8, 80),
      edit(1018, 90, 6, 123),
      label(-1, u"^^6421Frames:", 7, 26, 80),
      edit(1489, 90, 24, 60),
      label(-1, u"^^6422End lens (mm):", 7, 44, 80),
      edit(1300, 90, 42, 50),
      spin(1301, 140, 42),
      default_button(IDOK, u"^^5064OK", 43, 74, 54),
      button(IDCANCEL, u"^^5065Cancel", 101, 74, 54),
      button(9, u"^^5066Help", 159, 74, 54),
  };
  return d;
}

Menu new_segment_menu() {
  // A popup can be tracked only from a submenu handle, hence the one nameless top item whose
  // children are the real menu (position 0). The command ids jump from 4243 to 4267, and ids in
  // between belong to other menus, so test them one by one and not as a range.
  return Menu{187,
              {MenuItem{u"", 0, 0,
                        {MenuItem{u"^^6423Along Picked Points", 4239},
                         MenuItem{u"^^6424Looking Around from Picked Points", 4240},
                         MenuItem{u"^^6425At a Target from Picked Points", 4241},
                         MenuItem{u"", 0, MF_SEPARATOR},
                         MenuItem{u"^^6426Along a Curve", 4242},
                         MenuItem{u"^^6427At a Target along a Curve", 4243},
                         MenuItem{u"^^6428Looking Around along a Curve", 4267},
                         MenuItem{u"^^6429Along a Curve at a Target Curve", 4268}}}}};
}

// The animation window (189): where the frames go, the render range, the frame shown with its
// stepping, play and record, and the buttons that render and edit the settings.
Dialog animation_window() {
  Dialog d = ov3acres_frame(189, u"^^6430Animation", 230, 236);
  // Two sets of controls share the strip at y 42 to 44: the digits label, edit and spin (1501,
  // 1499, 1500) and the text with the Compressor button (1538, 1156). Label 1538 reaches from 7 to
  // 145 and so covers the digits edit at 120; only one set can be shown at a time, and the
  // dialog's code has to hide the other.
  d.controls = {
      label(-1, u"^^6431Output:", 7, 8, 60),
      drop_list(1485, 70, 6, 75),
      drop_list(1180, 150, 6, 73),
      label(-1, u"^^6432File:", 7, 26, 60),
      edit(1497, 70, 24, 153),
      label(1501, u"^^6433Digits in frame numbers:", 7, 44, 110),
      edit(1499, 120, 42, 30),
      spin(1500, 150, 42),
      label(1538, u"", 7, 44, 138),
      button(1156, u"^^6434Compressor...", 150, 42, 73),
      label(1503, u"^^6435Frames per second:", 7, 62, 110),
      edit(1504, 120, 60, 30),
      spin(1506, 150, 60),
      check(1502, u"^^6436Do not show the frames while rendering", 7, 80, 216),
      label(-1, u"^^6437Render", 7, 98, 216),
      radio(1192, u"^^6438All frames", 14, 112, 100, true),
      radio(1406, u"^^6439Frames from", 14, 126, 74),
      edit(1494, 92, 124, 40),
      label(-1, u"^^6440to", 136, 126, 14),
      edit(1496, 152, 124, 40),
      label(-1, u"^^6441Frame:", 7, 146, 40),
      button(1491, u"<", 50, 144, 20),
      edit(1482, 72, 145, 40),
      button(1492, u">", 114, 144, 20),
      button(1480, u"^^2287Play", 140, 144, 40),
      button(1481, u"^^6442Record...", 183, 144, 40),
      button(1493, u"^^6443Render", 7, 168, 70),
      button(1018, u"^^6444Settings...", 81, 168, 70),
      default_button(IDOK, u"^^5064OK", 43, 214, 54),
      button(IDCANCEL, u"^^5065Cancel", 101, 214, 54),
      button(9, u"^^5066Help", 159, 214, 54),
  };
  return d;
}

// The frames a recording takes (199).
Dialog recording_range() {
  Dialog d = ov3acres_frame(199, u"^^6445Record Frames", 160, 62);
  // The range fields have the same ids, 1494 and 1496, as in the animation window. There is no
  // Cancel button, yet Escape still sends IDCANCEL, so the dialog procedure has to answer it. OK
  // is centred: (160 - 54) / 2 = 53.
  d.controls = {
      label(-1, u"^^6446First frame:", 7, 8, 70),
      edit(1494, 80, 6, 50),
      label(-1, u"^^6447Last frame:", 7, 24, 70),
      edit(1496, 80, 22, 50),
      default_button(IDOK, u"^^5064OK", 53, 42, 54),
  };
  return d;
}

// The progress of an animation's rendering (2252; 252 is the information page's): frame, bar,
// times, stop and background.
Dialog render_progress() {
  Dialog d = ov3acres_frame(2252, u"^^6448Rendering the Animation", 160, 100);
  // The bar 1236 is an owner-drawn static: it stays blank unless the dialog procedure paints it on
  // WM_DRAWITEM. The frame number and both times are right-aligned to x 153, so they do not shift
  // as digits are added.
  d.controls = {
      label(-1, u"^^6449Frame:", 7, 6, 50),
      Control{1408, u"Static", u"", WS_VISIBLE | SS_RIGHT, 0, 60, 6, 93, 10},
      Control{1236, u"Static", u"", WS_VISIBLE | SS_OWNERDRAW, 0, 7, 20, 146, 10},
      label(-1, u"^^5541Elapsed:", 7, 36, 60),
      Control{1214, u"Static", u"00:00:00", WS_VISIBLE | SS_RIGHT, 0, 70, 36, 83, 10},
      label(-1, u"^^5542Remaining:", 7, 50, 60),
      Control{1235, u"Static", u"00:00:00", WS_VISIBLE | SS_RIGHT, 0, 70, 50, 83, 10},
      button(1421, u"^^5551Stop", 7, 78, 70),
      button(1422, u"^^6450Background", 83, 78, 70),
  };
  return d;
}

Menu render_menu() {
  return Menu{192, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^6451Render with the Sun", 4244},
                              MenuItem{u"^^6452Render in Daylight", 4245}}}}};
}

}  // namespace

void ov3acres_add_animation_dialogs(ovw::res::Module& m) {
  // A dialog gets into the module only by being named in this list; a new builder function alone
  // has no effect. Elements of a braced list are const, so each dialog is copied into the module.
  for (Dialog d : {main_page(), quality_page(), more_page(), segment_dialog(), animation_window(), recording_range(),
                   render_progress()})
    m.dialogs.push_back(d);
  m.menus.push_back(new_segment_menu());
  m.menus.push_back(render_menu());
}
