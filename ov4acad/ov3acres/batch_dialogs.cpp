// The batch jobs' dialogs: the jobs (194), the job editor (1572) with its Add menu (195), and the
// radiosity (196), ray-trace (1573) and season (212) steps. The named-view step uses the view list
// (160).
#include "page_controls.h"

using ovw::res::Menu;
using ovw::res::MenuItem;

ovw::res::Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

using namespace ov3acres;

// Without LBS_SORT the rows stay in the order they were inserted, which the job editor's Move Up
// and Move Down depend on. LBS_NOTIFY reports selection changes and double clicks to the dialog,
// and LBS_NOINTEGRALHEIGHT keeps the given height instead of shrinking it to whole rows.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;

Control list_box(int id, short x, short y, short cx, short cy) { return Control{id, u"ListBox", u"", kList, 0, x, y, cx, cy}; }
Control default_button(int id, const char16_t* text, short x, short y, short cx) {
  return Control{id, u"Button", text, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, x, y, cx, 14};
}

// OK, Cancel and Help along the bottom, right-aligned in a dialog cx wide.
void closing_buttons(Dialog& d, short y) {
  // Seven units of margin remain on the right. For the jobs dialog, 240 wide, right is 233: OK
  // starts at 67, Cancel at 125 and Help at 183, each 50 wide with gaps of 8. Call this after
  // d.controls has been assigned, since that assignment would drop the buttons.
  const short right = short(d.cx - 7);
  d.controls.push_back(default_button(IDOK, u"^^5064OK", short(right - 166), y, 50));
  d.controls.push_back(button(IDCANCEL, u"^^5065Cancel", short(right - 108), y, 50));
  d.controls.push_back(button(9, u"^^5066Help", short(right - 50), y, 50));
}

Dialog jobs() {
  Dialog d = ov3acres_frame(194, u"^^7800Batch Jobs", 240, 150);
  d.controls = {
      label(-1, u"^^7801Jobs of the drawing:", 7, 7, 160),
      list_box(1240, 7, 19, 160, 104),
      button(1176, u"^^7802New...", 175, 19, 58),
      button(1147, u"^^7803Edit...", 175, 37, 58),
      button(1149, u"^^7804Delete", 175, 55, 58),
      button(1177, u"^^7805Run", 175, 79, 58),
  };
  // The row sits 21 units above the bottom edge, 150 - 21 = 129, so 7 units stay free below a
  // button 14 high. A change to the frame's height has to be carried over by hand.
  closing_buttons(d, 129);
  return d;
}

Dialog job_editor() {
  Dialog d = ov3acres_frame(1572, u"^^7806Edit Batch Job", 300, 170);
  // 1176, 1147 and 1149 are also the ids of the jobs dialog's buttons, but there they act on whole
  // jobs and 1176 reads New; the two dialogs cannot share one command handler unchanged.
  d.controls = {
      label(-1, u"^^7807Steps of the job:", 7, 7, 220),
      list_box(1517, 7, 19, 220, 124),
      button(1176, u"^^7808Add", 235, 19, 58),
      button(1147, u"^^7803Edit...", 235, 37, 58),
      button(1149, u"^^7804Delete", 235, 55, 58),
      button(1515, u"^^7809Move Up", 235, 79, 58),
      button(1516, u"^^7810Move Down", 235, 97, 58),
  };
  closing_buttons(d, 149);
  return d;
}

Dialog radiosity_step() {
  Dialog d = ov3acres_frame(196, u"^^7811Radiosity Step", 200, 88);
  // The radio pair 1246 and 1247 has the same ids and texts in the ray-trace step, so code that
  // reads the choice can serve both dialogs.
  d.controls = {
      label(-1, u"^^7812Radiosity steps:", 7, 9, 80),
      edit(1518, 90, 7, 50),
      spin(1519, 140, 7),
      radio(1246, u"^^7813Sun and sky", 7, 27, 186, true),
      radio(1247, u"^^7814Sun only", 7, 41, 186),
  };
  closing_buttons(d, 67);
  return d;
}

Dialog render_step() {
  Dialog d = ov3acres_frame(1573, u"^^7815Ray-Trace Step", 260, 106);
  d.controls = {
      label(-1, u"^^7816Save the image as:", 7, 9, 246),
      edit(1257, 7, 21, 246),
      label(-1, u"^^7817Image type:", 7, 41, 60),
      drop_list(1520, 70, 39, 60),
      radio(1246, u"^^7813Sun and sky", 7, 59, 246, true),
      radio(1247, u"^^7814Sun only", 7, 73, 246),
  };
  closing_buttons(d, 87);
  return d;
}

Dialog season_step() {
  Dialog d = ov3acres_frame(212, u"^^7818Season Step", 200, 60);
  d.controls = {
      label(-1, u"^^7819Season:", 7, 9, 50),
      drop_list(1433, 60, 7, 133),
  };
  closing_buttons(d, 39);
  return d;
}

Menu add_menu() {
  // The ids follow the order of the entries only in part: 4272 and 4273 stand between 4248 and
  // 4249. A range test from 4246 to 4273 would also catch commands of other menus, such as 4265
  // and 4267.
  return Menu{195, {MenuItem{u"", 0, 0,
                             {MenuItem{u"^^7820Radiosity Solution...", 4246},
                              MenuItem{u"^^7821Load Radiosity Solution...", 4247},
                              MenuItem{u"^^7822Save Radiosity Solution...", 4248},
                              MenuItem{u"^^7823Discard Radiosity Solution", 4272},
                              MenuItem{u"^^7824Discard Radiosity Solution and Ray-Trace", 4273},
                              MenuItem{u"", 0, MF_SEPARATOR},
                              MenuItem{u"^^7825Ray-Trace and Save...", 4249},
                              MenuItem{u"^^7826Named View...", 4250},
                              MenuItem{u"^^7827Season...", 4263},
                              MenuItem{u"^^7828Settings File...", 4264}}}}};
}

}  // namespace

void ov3acres_add_batch_dialogs(ovw::res::Module& m) {
  // Dialogs and the menu go into separate lists of the module, so the menu needs its own push_back
  // below.
  for (Dialog d : {jobs(), job_editor(), radiosity_step(), render_step(), season_step()}) m.dialogs.push_back(d);
  m.menus.push_back(add_menu());
}
