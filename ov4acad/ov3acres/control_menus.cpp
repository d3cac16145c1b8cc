// The control window's menus (119, the window's own; 177, whose first submenu is the display
// window's context menu) and the small dialogs its commands open: the about box (169), the VRML
// export's radiosity question (204) and the floor elevation (321).
#include <windows.h>

using ovw::res::Control;
using ovw::res::Dialog;
using ovw::res::Menu;
using ovw::res::MenuItem;

// A modal dialog's frame (dialogs.cpp).
Dialog ov3acres_frame(UINT id, const char16_t* caption, short cx, short cy);

namespace {

// Both styles include WS_TABSTOP, so the buttons are reached with Tab; they differ only in which
// one Enter presses.
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefault = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
const MenuItem kSeparator{u"", 0, MF_SEPARATOR};

// The display types, the navigation modes and the model-view commands: the View menu and the
// display window's context menu share them.
std::vector<MenuItem> display_items() {
  // Returned by value, so each menu adds to its own list. Windows keeps check marks and grey
  // states per menu, so a change of display type or navigation mode has to be marked in the View
  // menu and in the context menu separately, although the ids are the same.
  return {MenuItem{u"^^6122&Wireframe", 40108},
          MenuItem{u"^^6123&Shaded", 40107},
          MenuItem{u"^^6124&Radiosity Solution", 40106},
          MenuItem{u"^^6125Radiosity Solution with &Mesh", 40112},
          kSeparator,
          MenuItem{u"^^6126&Orbit", 4113},
          MenuItem{u"^^6127Wal&k", 4114}};
}

std::vector<MenuItem> view_commands() {
  return {MenuItem{u"^^6128&Named View...", 4182}, MenuItem{u"^^6129Set the &Drawing's View", 4183},
          MenuItem{u"^^6130Pick &Camera and Target", 4217}};
}

Menu control_menu() {
  // The View submenu is put together first because it mixes the shared lists with entries of its
  // own: display types and modes, then the view commands with Save as Named View, then Walkabout.
  // An entry meant for the context menu as well belongs in display_items() or view_commands().
  std::vector<MenuItem> view = display_items();
  view.push_back(kSeparator);
  for (MenuItem& item : view_commands()) view.push_back(item);
  view.push_back(MenuItem{u"^^6131Save as Named &View...", 4265});
  view.push_back(kSeparator);
  view.push_back(MenuItem{u"^^6132Wal&kabout...", 4104});
  // Each top-level item has id 0 and a list of children; only the leaves send commands. Close
  // sends 1, the same number as IDOK, so the window's command handler receives both as one and the
  // same command.
  return Menu{119,
              {MenuItem{u"^^6100&File", 0, 0,
                        {MenuItem{u"^^6110&Load Model", 4195},
                         kSeparator,
                         MenuItem{u"^^6111&Open Settings Scheme...", 4238},
                         MenuItem{u"^^6112Save Settings &Scheme...", 4024},
                         kSeparator,
                         MenuItem{u"^^6113Save &Rendering...", 4164},
                         MenuItem{u"^^6114Save Radiosity Solution...", 4176},
                         MenuItem{u"^^6115Save &Model View...", 4188},
                         MenuItem{u"^^6116&Export VRML...", 4187},
                         MenuItem{u"^^6117View Output &File...", 4192},
                         kSeparator,
                         MenuItem{u"^^6118&Batch Jobs...", 4072},
                         MenuItem{u"^^6119&Import Material Library...", 4231},
                         MenuItem{u"^^6120Con&vert Drawing Data", 4232},
                         kSeparator,
                         MenuItem{u"^^6121&Close", 1}}},
               MenuItem{u"^^6101&View", 0, 0, view},
               MenuItem{u"^^6102&Render", 0, 0,
                        {MenuItem{u"^^6133&Ray Tracing", 4124},
                         kSeparator,
                         MenuItem{u"^^6134Search &Paths and Options...", 4119},
                         MenuItem{u"^^6135&Units...", 4184},
                         MenuItem{u"^^6136&Floor Elevation...", 4216},
                         MenuItem{u"^^6137Sun S&tudies...", 4271},
                         kSeparator,
                         MenuItem{u"^^6139Place RPC &Object", 4278},
                         MenuItem{u"^^6140&Edit RPC Object", 4279},
                         kSeparator,
                         MenuItem{u"^^6138&Statistics...", 4120}}},
               MenuItem{u"^^6103&Libraries", 0, 0,
                        {MenuItem{u"^^6141&Materials...", 4209}, MenuItem{u"^^6142&Plants...", 4220},
                         MenuItem{u"^^6143&Luminaires...", 4274}}},
               MenuItem{u"^^6104&Help", 0, 0,
                        {MenuItem{u"^^6144&Help Topics", 4210},
                         MenuItem{u"^^6145Help on This &Page", 4233},
                         MenuItem{u"^^6146&Rendering Tips", 4234},
                         MenuItem{u"^^6147R&adiosity Tips", 4235},
                         kSeparator,
                         MenuItem{u"^^6148Orvista &Home Page", 4266},
                         MenuItem{u"^^6149&Technical Support", 4269},
                         MenuItem{u"^^6150Check for &Updates", 4270},
                         kSeparator,
                         MenuItem{u"^^6151&About Orvista...", 4056}}}}};
}

Menu context_menu() {
  // Load Model, Ray Tracing and Walkabout are written out again here with the ids and texts of the
  // control menu; a change to one of them has to be made in both places. Save as Named View is
  // left out, as it is not part of view_commands().
  std::vector<MenuItem> items{MenuItem{u"^^6110&Load Model", 4195}, kSeparator};
  for (MenuItem& item : display_items()) items.push_back(item);
  items.push_back(kSeparator);
  items.push_back(MenuItem{u"^^6133&Ray Tracing", 4124});
  items.push_back(kSeparator);
  for (MenuItem& item : view_commands()) items.push_back(item);
  items.push_back(MenuItem{u"^^6132Wal&kabout...", 4104});
  // The nameless outer item exists only to hold the popup: tracking a context menu needs a submenu
  // handle, taken at position 0. Another item put in front of it would change which menu appears.
  return Menu{177, {MenuItem{u"", 0, 0, items}}};
}

Dialog about_box() {
  Dialog d = ov3acres_frame(169, u"^^6160About Orvista", 200, 76);
  // The middle line has an id of its own and starts empty, so it shows nothing until its text is
  // set at run time. OK is centred: (200 - 50) / 2 = 75.
  d.controls = {
      Control{-1, u"Static", u"^^6161Orvista photorealistic rendering", WS_VISIBLE | SS_CENTER, 0, 7, 10, 186, 8},
      Control{1389, u"Static", u"", WS_VISIBLE | SS_CENTER, 0, 7, 24, 186, 8},
      Control{IDOK, u"Button", u"^^5064OK", kDefault, 0, 75, 52, 50, 14},
  };
  return d;
}

Dialog vrml_radiosity() {
  Dialog d = ov3acres_frame(204, u"^^6162VRML Export", 180, 74);
  constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
  // WS_GROUP on Yes alone puts both radio buttons into one group, in which choosing one clears the
  // other. The template checks neither, so the dialog's code has to select a default before the
  // question is shown. Without a Cancel button, Escape still arrives as IDCANCEL and needs an
  // answer of its own.
  d.controls = {
      Control{-1, u"Static", u"^^6163Write the radiosity solution into the file?", WS_VISIBLE | SS_LEFT, 0, 7, 7, 166, 8},
      Control{1191, u"Button", u"^^6164&Yes", kRadio | WS_GROUP, 0, 14, 21, 120, 10},
      Control{1192, u"Button", u"^^6165&No", kRadio, 0, 14, 35, 120, 10},
      Control{IDOK, u"Button", u"^^5064OK", kDefault, 0, 65, 53, 50, 14},
  };
  return d;
}

Dialog floor_elevation() {
  Dialog d = ov3acres_frame(321, u"^^6166Floor Elevation", 200, 52);
  // The label is no tab stop, so the edit field is the first control that can take the focus and
  // typing can start at once. It is empty in the template; the current elevation has to be written
  // into it when the dialog opens. Pick has its own id, 1420, so it can be told apart from the
  // buttons that end the dialog.
  d.controls = {
      Control{-1, u"Static", u"^^5103Floor elevation:", WS_VISIBLE | SS_LEFT, 0, 7, 9, 70, 8},
      Control{1231, u"Edit", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 80, 7, 60, 12},
      Control{1420, u"Button", u"^^5105Pick <", kPush, 0, 144, 6, 49, 14},
      Control{IDOK, u"Button", u"^^5064OK", kDefault, 0, 33, 31, 50, 14},
      Control{IDCANCEL, u"Button", u"^^5065Cancel", kPush, 0, 87, 31, 50, 14},
      Control{9, u"Button", u"^^5066Help", kPush, 0, 141, 31, 50, 14},
  };
  return d;
}

}  // namespace

void ov3acres_add_control_menus(ovw::res::Module& m) {
  // The two menus are built by separate calls and hold separate copies of the shared entries, so
  // changing one at run time leaves the other as it was.
  m.menus.push_back(control_menu());
  m.menus.push_back(context_menu());
  m.dialogs.push_back(about_box());
  m.dialogs.push_back(vrml_radiosity());
  m.dialogs.push_back(floor_elevation());
}
