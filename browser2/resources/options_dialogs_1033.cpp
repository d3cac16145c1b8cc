// The English templates of the product's page of the options dialog and of its settings dialogs:
// library folders, colours and language, completion commands, message defaults and sounds.
#include "dialog_template_parts.h"

using namespace ov4res;

namespace {

// Appends six dialog templates to a resource module: one child page written out in full and five
// dialogs built through modal. A template is a flat list of controls in dialog units measured from
// the dialog's own corner, so nothing moves along when a neighbour moves. The constants and the
// two helpers only shorten the rows; no window is made and no input is handled here. kRadio leaves
// out WS_GROUP and WS_TABSTOP, because the first button of a set adds them, as 1030 does ahead of
// 2772; the two then form one group, where choosing either clears the other.
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
// ES_AUTOHSCROLL lets the text run on past the right edge. Without it typing stops once the box is
// full, and a long folder path would not fit in the 150 units these fields have.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// ES_NUMBER refuses typed characters other than digits, so neither a minus sign nor a decimal
// point can be typed. Pasted text is not filtered, the field can be left empty and the template
// sets no upper limit, so whoever reads the value has to check it. With no ES_AUTOHSCROLL, typing
// also ends at the width of the box.
constexpr DWORD kNumber = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER;
// A group box is only a drawn frame: it is not the parent of the controls inside it and takes no
// tab stop. Moving a group therefore means moving each control within it by the same amount.
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// With no alignment bits a static control is left-aligned and wraps its text. A label wider than
// its cx breaks onto a second line, which the one-line height cuts off, so a longer text needs a
// larger cx.
constexpr DWORD kLabel = WS_VISIBLE;

// The id is -1 because labels share it and none can be looked up by id; a text that must change at
// run time needs a control with its own id, as 2130 has. The height of 8 units is one line of the
// dialog's font. Beside a field 12 high, the label goes 2 units lower to sit in the middle: the
// ray trace field is at y 79 and its label at 81. The width should end before the field, as 14 +
// 80 = 94 does ahead of 108.
Control label(const char16_t* text, short x, short y, short cx) { return Control{-1, u"Static", text, kLabel, 0, x, y, cx, 8}; }
// Group boxes belong to the Button window class, hence the class name. The caption is drawn in the
// top border, so the first row has to start some way below y: the first group begins at 4 and its
// first check box at 16. That group ends at 4 + 60 = 64, which leaves 4 units before the next one
// at 68.
Control group(const char16_t* text, short x, short y, short cx, short cy) {
  return Control{-1, u"Button", text, kGroup, 0, x, y, cx, cy};
}

}  // namespace

// Each call appends, so a second call on the same module would add the six ids again. Control ids
// are unique only within one dialog: 8125 is the command field in 12045 but a sound file in 12043,
// and 4335 is a check box on both the page and 12102. The order of the controls is also the tab
// order, so a new one belongs where the focus should reach it. A drop-down's height counts its
// opened list, which is why the model units box, at 205 and 80 high, runs past the row at 220.
void add_options_dialogs(ovw::res::Module& m) {
  // The page: completion, refresh, panels and units on the left; the content browser, content and
  // network switches, the library search paths and the settings dialogs' buttons on the right.
  m.dialogs.push_back({.id = 12041, .caption = u"", .style = WS_CHILD | DS_CONTROL | DS_SETFONT, .font = u"MS Shell Dlg",
                       .pointSize = 8, .cx = 330, .cy = 284, .controls = {
      group(u"When a rendering completes", 7, 4, 155, 60),
      Control{4334, u"Button", u"Run a command", kCheck, 0, 14, 16, 90, 10},
      Control{2120, u"Button", u"Command...", kButton, 0, 108, 14, 48, 14},
      Control{4335, u"Button", u"Run a program", kCheck, 0, 14, 32, 90, 10},
      Control{2121, u"Button", u"Program...", kButton, 0, 108, 30, 48, 14},
      Control{8123, u"Button", u"Play a sound", kCheck, 0, 14, 48, 90, 10},
      Control{2122, u"Button", u"Sound...", kButton, 0, 108, 46, 48, 14},
      group(u"Refresh intervals (ms)", 7, 68, 155, 44),
      label(u"Ray trace:", 14, 81, 80),
      Control{8100, u"Edit", u"", kNumber, 0, 108, 79, 48, 12},
      label(u"Radiosity:", 14, 96, 80),
      Control{8105, u"Edit", u"", kNumber, 0, 108, 94, 48, 12},
      group(u"Panels and layouts", 7, 116, 155, 74),
      Control{8102, u"Button", u"Close panels while rendering", kCheck, 0, 14, 128, 142, 10},
      Control{8124, u"Button", u"Switch layouts with the tabs", kCheck, 0, 14, 141, 142, 10},
      Control{2960, u"Button", u"Drop sounds", kCheck, 0, 14, 156, 90, 10},
      Control{2123, u"Button", u"Sounds...", kButton, 0, 108, 154, 48, 14},
      label(u"Objects for properties:", 14, 173, 92),
      Control{8108, u"Edit", u"", kNumber, 0, 108, 171, 48, 12},
      group(u"Units", 7, 194, 155, 44),
      label(u"Model units:", 14, 207, 60),
      Control{8106, u"ComboBox", u"", kCombo, 0, 78, 205, 78, 80},
      label(u"Paper units:", 14, 222, 60),
      Control{8107, u"ComboBox", u"", kCombo, 0, 78, 220, 78, 80},
      Control{8300, u"Button", u"Walkabout camera in new drawings", kCheck, 0, 7, 242, 155, 10},
      Control{8301, u"Button", u"Always expand cameras", kCheck, 0, 7, 255, 155, 10},
      Control{9, u"Button", u"Help", kButton, 0, 7, 268, 50, 14},
      group(u"Content browser", 168, 4, 155, 92),
      label(u"Libraries view:", 175, 17, 64),
      Control{8099, u"ComboBox", u"", kCombo, 0, 243, 15, 74, 80},
      label(u"Folders view:", 175, 33, 64),
      Control{8101, u"ComboBox", u"", kCombo, 0, 243, 31, 74, 80},
      label(u"Other views:", 175, 49, 64),
      Control{8104, u"ComboBox", u"", kCombo, 0, 243, 47, 74, 80},
      label(u"Thumbnails:", 175, 65, 64),
      Control{8098, u"ComboBox", u"", kCombo, 0, 243, 63, 74, 80},
      label(u"Plant preview background:", 175, 81, 110),
      Control{2124, u"Button", u"", kButton, 0, 293, 79, 24, 12},
      group(u"Content and network", 168, 100, 155, 56),
      Control{8264, u"Button", u"Zip content objects too", kCheck, 0, 175, 112, 142, 10},
      Control{8265, u"Button", u"Keep content list in drawing", kCheck, 0, 175, 125, 142, 10},
      Control{8089, u"Button", u"Work as a render node", kCheck, 0, 175, 138, 142, 10},
      group(u"Library search paths", 168, 160, 155, 82),
      Control{8103, u"ComboBox", u"", kCombo, 0, 175, 172, 142, 60},
      Control{2130, u"Static", u"Folders", WS_VISIBLE | SS_NOTIFY, 0, 175, 188, 142, 12},
      Control{8122, u"ListBox", u"", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 175, 202, 142, 36},
      Control{2141, u"Button", u"Library folders...", kButton, 0, 168, 248, 76, 14},
      Control{8276, u"Button", u"Messages...", kButton, 0, 247, 248, 76, 14},
      Control{8277, u"Button", u"Colours and language...", kButton, 0, 168, 266, 155, 14},
  }});
  // The library folders, the depth of the library search and where batch renderings go.
  m.dialogs.push_back(modal(12084, u"Library Folders", 320, 144, 0, {
      label(u"User libraries:", 7, 9, 70),
      Control{8259, u"Edit", u"", kEdit, 0, 80, 7, 150, 12},
      Control{2141, u"Button", u"...", kButton, 0, 233, 7, 16, 12},
      label(u"Internal libraries:", 7, 27, 70),
      Control{8260, u"Edit", u"", kEdit, 0, 80, 25, 150, 12},
      Control{2142, u"Button", u"...", kButton, 0, 233, 25, 16, 12},
      label(u"Default libraries:", 7, 45, 70),
      Control{8261, u"Edit", u"", kEdit, 0, 80, 43, 150, 12},
      Control{2143, u"Button", u"...", kButton, 0, 233, 43, 16, 12},
      label(u"Search depth:", 7, 63, 70),
      Control{8262, u"QVNKTNumberEdit", u"", kEdit, 0, 80, 61, 40, 12},
      group(u"Batch rendering output", 7, 80, 242, 56),
      Control{1030, u"Button", u"The drawing's folder", kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 93, 200, 10},
      Control{2772, u"Button", u"This folder:", kRadio, 0, 14, 110, 62, 10},
      Control{8326, u"Edit", u"", kEdit, 0, 80, 109, 150, 12},
      Control{1029, u"Button", u"...", kButton, 0, 233, 109, 16, 12},
      Control{3, u"Button", u"Defaults", kButton, 0, 263, 61, 50, 14},
  }));
  // The camera colours, the language and two switches of the panels.
  m.dialogs.push_back(modal(12107, u"Colours and Language", 290, 172, 0, {
      group(u"Camera colours", 7, 4, 215, 76),
      label(u"Target", 14, 18, 58),
      Control{8305, u"Button", u"", kButton, 0, 76, 16, 24, 12},
      label(u"Lens", 14, 34, 58),
      Control{8306, u"Button", u"", kButton, 0, 76, 32, 24, 12},
      label(u"Side lines", 14, 50, 58),
      Control{8307, u"Button", u"", kButton, 0, 76, 48, 24, 12},
      label(u"Camera body", 14, 66, 58),
      Control{8304, u"Button", u"", kButton, 0, 76, 64, 24, 12},
      label(u"Walkabout camera", 108, 18, 80),
      Control{8308, u"Button", u"", kButton, 0, 192, 16, 24, 12},
      label(u"Both overrides", 108, 34, 80),
      Control{8309, u"Button", u"", kButton, 0, 192, 32, 24, 12},
      label(u"Render override", 108, 50, 80),
      Control{8310, u"Button", u"", kButton, 0, 192, 48, 24, 12},
      label(u"Environment override", 108, 66, 80),
      Control{8311, u"Button", u"", kButton, 0, 192, 64, 24, 12},
      label(u"Language:", 7, 90, 50),
      Control{8312, u"ComboBox", u"", kCombo, 0, 60, 88, 100, 80},
      Control{1001, u"Button", u"Abbreviate panel tab names", kCheck, 0, 7, 108, 200, 10},
      Control{999, u"Button", u"Highlight tree items", kCheck, 0, 7, 122, 200, 10},
  }));
  // What runs when a rendering completes.
  m.dialogs.push_back(modal(12045, u"Completion Commands", 300, 64, 0, {
      label(u"Command:", 7, 9, 60),
      Control{8125, u"Edit", u"", kEdit, 0, 70, 7, 160, 12},
      label(u"Program:", 7, 27, 60),
      Control{2212, u"Edit", u"", kEdit, 0, 70, 25, 160, 12},
      Control{4334, u"Button", u"Pass the image file to the program", kCheck, 0, 7, 45, 220, 10},
  }));
  // The questions and messages that can be switched off.
  m.dialogs.push_back(modal(12102, u"Message Defaults", 300, 156, 0, {
      Control{8275, u"Button", u"Ask for the camera height", kCheck, 0, 7, 7, 220, 10},
      Control{4336, u"Button", u"Ask for the light height", kCheck, 0, 7, 20, 220, 10},
      Control{4335, u"Button", u"Ask for the plant height", kCheck, 0, 7, 33, 220, 10},
      Control{4338, u"Button", u"Ask for the content object height", kCheck, 0, 7, 46, 220, 10},
      Control{4337, u"Button", u"Show the season message", kCheck, 0, 7, 59, 220, 10},
      Control{4339, u"Button", u"Always ask for the daylight mode", kCheck, 0, 7, 72, 220, 10},
      Control{4340, u"Button", u"Ask where a material goes", kCheck, 0, 7, 85, 220, 10},
      Control{8276, u"Button", u"Warn that loading loses the radiosity", kCheck, 0, 7, 98, 220, 10},
      Control{8279, u"Button", u"Show the start panel", kCheck, 0, 7, 111, 220, 10},
      Control{8324, u"Button", u"Show the zone message", kCheck, 0, 7, 124, 220, 10},
      Control{8277, u"Button", u"Ask for the drawing scale", kCheck, 0, 7, 137, 220, 10},
  }));
  // The sound files of the three kinds, each with a browse and a play button.
  m.dialogs.push_back(modal(12043, u"Sounds", 320, 78, 0, {
      label(u"Rendering complete:", 7, 9, 72),
      Control{8125, u"Edit", u"", kEdit, 0, 82, 7, 140, 12},
      Control{2132, u"Button", u"...", kButton, 0, 225, 7, 16, 12},
      Control{2122, u"Button", u"PLAYSOUND|Play", kButton, 0, 244, 6, 14, 14},
      label(u"Attach:", 7, 27, 72),
      Control{8124, u"Edit", u"", kEdit, 0, 82, 25, 140, 12},
      Control{2130, u"Button", u"...", kButton, 0, 225, 25, 16, 12},
      Control{2120, u"Button", u"PLAYSOUND|Play", kButton, 0, 244, 24, 14, 14},
      label(u"Drop:", 7, 45, 72),
      Control{2212, u"Edit", u"", kEdit, 0, 82, 43, 140, 12},
      Control{2131, u"Button", u"...", kButton, 0, 225, 43, 16, 12},
      Control{2121, u"Button", u"PLAYSOUND|Play", kButton, 0, 244, 42, 14, 14},
      Control{3, u"Button", u"Defaults", kButton, 0, 7, 60, 50, 14},
  }));
}
