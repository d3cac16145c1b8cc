// The English templates of the editors of several lights or plants at once and of the sky dome's
// two pages, and of the HDR background dialog.
#include "object_property_dialogs_1033.h"

#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"

using ovw::res::Control;

namespace {

constexpr DWORD kNumber = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;

Control label(const char16_t* text, short x, short y, short cx = 70) { return Control{-1, u"Static", text, WS_VISIBLE, 0, x, y, cx, 8}; }
Control number(int id, short x, short y, short cx = 40) { return Control{id, u"QVNKTNumberEdit", u"", kNumber, 0, x, y, cx, 12}; }

}  // namespace

void add_scene_edit_dialogs(ovw::res::Module& m) {
  // Several lights: factors for output and beam, lamp colour and filter, switches and the fixture's
  // material. Blank fields and grey boxes leave each light as it is.
  m.dialogs.push_back(plugin_modal_dialog(12083, u"Edit Lights", 290, 160, {
      Control{-1, u"Static", u"Output factor:", WS_VISIBLE, 0, 7, 9, 80, 8},
      Control{8256, u"QVNKTNumberEdit", u"", kNumber, 0, 92, 7, 60, 12},
      Control{1014, u"Static", u"Beam angle factor:", WS_VISIBLE, 0, 7, 27, 80, 8},
      Control{8257, u"QVNKTNumberEdit", u"", kNumber, 0, 92, 25, 60, 12},
      Control{-1, u"Static", u"Lamp colour (K):", WS_VISIBLE, 0, 7, 45, 80, 8},
      Control{8255, u"QVNKTNumberEdit", u"", kNumber, 0, 92, 43, 60, 12},
      Control{2120, u"Button", u"", kButton, 0, 158, 42, 60, 14},
      Control{-1, u"Static", u"Colour filter:", WS_VISIBLE, 0, 7, 65, 80, 8},
      Control{2121, u"Button", u"", kButton, 0, 92, 62, 60, 14},
      Control{4334, u"Button", u"On", kCheck, 0, 7, 84, 80, 10},
      Control{4335, u"Button", u"Visible", kCheck, 0, 92, 84, 80, 10},
      Control{8258, u"Static", u"Fixture material:", WS_VISIBLE, 0, 7, 104, 80, 8},
      Control{8253, u"Edit", u"", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 116, 210, 12},
      Control{8254, u"Button", u"Browse...", kButton, 0, 158, 100, 60, 14},
      Control{8265, u"Static", u"Library\\material", WS_VISIBLE, 0, 7, 132, 210, 8},
  }));
  // Several plants: factors for diameter and pruning, level of detail, type, switch and seeds.
  m.dialogs.push_back(plugin_modal_dialog(12082, u"Edit Plants", 290, 140, {
      Control{-1, u"Static", u"Diameter factor:", WS_VISIBLE, 0, 7, 9, 80, 8},
      Control{8251, u"QVNKTNumberEdit", u"", kNumber, 0, 92, 7, 60, 12},
      Control{-1, u"Static", u"Pruning factor:", WS_VISIBLE, 0, 7, 27, 80, 8},
      Control{2212, u"QVNKTNumberEdit", u"", kNumber, 0, 92, 25, 60, 12},
      Control{-1, u"Static", u"Level of detail:", WS_VISIBLE, 0, 7, 45, 80, 8},
      Control{8252, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 92, 43, 100, 60},
      Control{-1, u"Static", u"Plant type:", WS_VISIBLE, 0, 7, 63, 80, 8},
      Control{8250, u"Edit", u"", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 75, 160, 12},
      Control{3, u"Button", u"Browse...", kButton, 0, 172, 74, 50, 14},
      Control{4334, u"Button", u"On", kCheck, 0, 7, 96, 80, 10},
      Control{1006, u"Button", u"New random seeds", kButton, 0, 7, 114, 90, 14},
  }));
  // The sky dome's general page: name and switch, shadows, the subdivisions of the down and up
  // hemispheres and their outputs.
  m.dialogs.push_back(plugin_page_dialog(12067, u"General", {
      label(u"Name:", 7, 9, 40), Control{8085, u"Edit", u"", kNumber | ES_AUTOHSCROLL, 0, 50, 7, 150, 12},
      Control{4334, u"Button", u"On", kCheck, 0, 210, 8, 40, 10},
      Control{-1, u"Button", u"Shadows", WS_VISIBLE | BS_GROUPBOX, 0, 7, 24, 246, 60},
      label(u"Falloff exponent:", 14, 38), number(8215, 86, 36),
      label(u"Darkness:", 134, 38, 60), number(8216, 200, 36),
      label(u"Softness:", 14, 54), number(8212, 86, 52),
      label(u"Jitter:", 134, 54, 60), number(8213, 200, 52),
      label(u"Samples:", 14, 70), number(8017, 86, 68),
      Control{-1, u"Button", u"Lights", WS_VISIBLE | BS_GROUPBOX, 0, 7, 88, 246, 80},
      label(u"Down", 86, 100, 40), label(u"Up", 200, 100, 40),
      label(u"Around:", 14, 116), number(8206, 86, 114), number(8209, 200, 114),
      label(u"Up the dome:", 14, 132), number(8207, 86, 130), number(8210, 200, 130),
      label(u"Output:", 14, 148), number(8208, 86, 146), number(8211, 200, 146),
  }));
  // The sky dome's colour page: the lamp colour or the image that colours the lights, and how an HDR
  // image is mapped.
  m.dialogs.push_back(plugin_page_dialog(12068, u"Colour", {
      Control{4334, u"Button", u"Colour the lights from an image", kCheck, 0, 7, 7, 160, 10},
      Control{8218, u"Edit", u"", kNumber | ES_AUTOHSCROLL, 0, 7, 21, 180, 12},
      Control{2130, u"Button", u"Browse...", kButton, 0, 193, 20, 60, 14},
      Control{8223, u"Static", u"", WS_VISIBLE | WS_BORDER, 0, 193, 40, 60, 60},
      label(u"Projection:", 7, 42, 50), Control{4336, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 60, 40, 127, 60},
      label(u"Rotation:", 7, 60, 50), number(8179, 60, 58),
      Control{-1, u"Button", u"Lamp colour", WS_VISIBLE | BS_GROUPBOX, 0, 7, 104, 246, 66},
      Control{8220, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 14, 116, 120, 48},
      label(u"Kelvin:", 142, 118, 30), number(8221, 176, 116, 50),
      Control{2120, u"Button", u"", kButton, 0, 176, 134, 50, 16},
  }));
  // An environment's HDR background: the image and its preview, placement and look, and how much
  // it lights the scene.
  m.dialogs.push_back(plugin_modal_dialog(12096, u"HDR Background", 330, 200, {
      label(u"Image:", 7, 9, 40), Control{8199, u"Edit", u"", kNumber | ES_AUTOHSCROLL, 0, 50, 7, 150, 12},
      Control{2130, u"Button", u"Browse...", kButton, 0, 206, 6, 60, 14},
      Control{8240, u"Static", u"", WS_VISIBLE | WS_BORDER, 0, 206, 24, 60, 60},
      label(u"Rotation:", 7, 27), number(8179, 80, 25, 50),
      label(u"Transparency:", 7, 43), number(8267, 80, 41, 50),
      label(u"Brightness:", 7, 59), number(8271, 80, 57, 50),
      label(u"Contrast:", 7, 75), number(8273, 80, 73, 50),
      label(u"Blur amount:", 7, 91), number(1003, 80, 89, 50),
      label(u"Blur samples:", 7, 107), number(2212, 80, 105, 50),
      label(u"Tone operator:", 7, 123), Control{2020, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 80, 121, 110, 60},
      label(u"Projection:", 7, 139), Control{4336, u"ComboBox", u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 80, 137, 110, 60},
      Control{-1, u"Button", u"Lights the scene", WS_VISIBLE | BS_GROUPBOX, 0, 7, 154, 259, 38},
      Control{2771, u"Button", u"Not at all", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 166, 60, 10},
      Control{2772, u"Button", u"Low", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 80, 166, 50, 10},
      Control{2773, u"Button", u"Medium", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 136, 166, 50, 10},
      Control{2774, u"Button", u"High", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 192, 166, 50, 10},
  }));
}
