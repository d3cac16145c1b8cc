// The editor's compiled-in resources: menus, strings, icons and the effects bar's dialog.
#include <win32/resources.h>
#include <win32/commctrl.h>
#include <win32/user.h>

#include "editor_dialogs.h"
#include "resource.h"

using ovw::res::Control;
using ovw::res::MenuItem;

namespace {

// Builds the editor's menus, strings, tool bar data, icons and dialogs as one in-memory module,
// which resources() returns by value and the macro at the end takes up. The small builder
// functions and lambdas fill in the fields that repeat, so the tables below hold little more than
// texts, ids and positions. The ids are the link to the rest of the program: the view's message
// map and its zoom_of() act on the same command ids that the menus carry here. Texts of the form
// "[n]" stand for string ids rather than for words to show.
MenuItem item(const char16_t* text, UINT id, UINT flags = 0) { return MenuItem{text, id, flags, {}}; }
MenuItem separator() { return MenuItem{u"", 0, MF_SEPARATOR, {}}; }

// Gives the zoom submenu: fit first, then the fixed steps up to 100%, then whole multiples up to
// 1000%. The labels are text only. The factor applied comes from zoom_of() in the view, so a new
// step needs a case there as well.
std::vector<MenuItem> zoom_items() {
  std::vector<MenuItem> items{item(u"[2062]", ID_ZOOM_FIT)};
  const struct {
    const char16_t* text;
    UINT id;
  } steps[] = {{u"5%", ID_ZOOM_5},   {u"10%", ID_ZOOM_10}, {u"15%", ID_ZOOM_15}, {u"20%", ID_ZOOM_20},
               {u"25%", ID_ZOOM_25}, {u"33%", ID_ZOOM_33}, {u"50%", ID_ZOOM_50}, {u"66%", ID_ZOOM_66},
               {u"75%", ID_ZOOM_75}, {u"100%", ID_ZOOM_100}};
  for (const auto& s : steps) items.push_back(item(s.text, s.id));
  static const char16_t* const large[] = {u"200%", u"300%", u"400%", u"500%", u"600%", u"700%", u"800%", u"900%", u"1000%"};
  // Counts on nine consecutive ids from ID_ZOOM_200 on: i = 3 pairs "500%" with ID_ZOOM_200 + 3,
  // which zoom_of() turns into 2.0 + 3 = 5.0. A gap in these ids would part the labels from their
  // zooms.
  for (UINT i = 0; i < 9; ++i) items.push_back(item(large[i], ID_ZOOM_200 + i));
  return items;
}

ovw::res::Module resources() {
  ovw::res::Module m;
  // The menu under the main frame's id. It has none of the display, zoom or exposure commands,
  // which need an image view to act on. Popups carry id 0 and hold their entries as children.
  m.menus.push_back({IDR_MAINFRAME,
                     {MenuItem{u"[2000]", 0, 0,
                               {item(u"[2011]", 0xE101), separator(), item(u"[2012]", 0xE106), separator(),
                                item(u"[3042]", 0xE110, MF_GRAYED), separator(), item(u"[2015]", 0xE141)}},
                      MenuItem{u"[2002]", 0, 0, {item(u"[2020]", ID_VIEW_TOOLBAR), item(u"[2021]", ID_VIEW_STATUS_BAR), item(u"[2022]", ID_VIEW_EFFECTS)}},
                      MenuItem{u"[2005]", 0, 0, {item(u"[2005]", ID_HELP_IMAGE_VIEWER), item(u"[2030]", 0xE140)}}}});
  // Built ahead of its menu because it nests the zoom submenu. The display commands stand in the
  // order of the view's mode table, but the view finds the mode by command id, so moving an entry
  // here does not change what it shows.
  std::vector<MenuItem> view{item(u"[2050]", ID_DISPLAY_IMAGE),        item(u"[2051]", ID_DISPLAY_ALPHA),
                             item(u"[2052]", ID_DISPLAY_LUMINANCE),    item(u"[2053]", ID_DISPLAY_FIRST_RED),
                             item(u"[2054]", ID_DISPLAY_FIRST_GREEN),  item(u"[2055]", ID_DISPLAY_FIRST_BLUE),
                             item(u"[2056]", ID_DISPLAY_SECOND_RED),   item(u"[2057]", ID_DISPLAY_SECOND_GREEN),
                             item(u"[2058]", ID_DISPLAY_SECOND_BLUE),  item(u"[2059]", ID_DISPLAY_DISTANCE),
                             item(u"[2060]", ID_DISPLAY_MATERIAL),     separator(),
                             item(u"[2020]", ID_VIEW_TOOLBAR),         item(u"[2021]", ID_VIEW_STATUS_BAR),
                             item(u"[2022]", ID_VIEW_EFFECTS),         item(u"[2023]", ID_VIEW_REFRESH),
                             separator(),                              MenuItem{u"[2061]", 0, 0, zoom_items()}};
  m.menus.push_back({IDR_OV4_EDTYPE,
                     {MenuItem{u"[2000]", 0, 0,
                               {item(u"[2011]", 0xE101), item(u"[2016]", 0xE102), item(u"[2018]", 0xE104), separator(),
                                item(u"[2019]", 0xE107), item(u"[2013]", 0xE109), item(u"[2012]", 0xE106), separator(),
                                item(u"[3042]", 0xE110, MF_GRAYED), separator(), item(u"[2015]", 0xE141)}},
                      MenuItem{u"[2002]", 0, 0, view},
                      MenuItem{u"[2003]", 0, 0, {item(u"[2031]", ID_IMAGE_EXPOSURE)}},
                      MenuItem{u"[2004]", 0, 0, {item(u"[2070]", 0xE130), item(u"[2071]", 0xE132), item(u"[2072]", 0xE133)}},
                      MenuItem{u"[2005]", 0, 0, {item(u"[2005]", ID_HELP_IMAGE_VIEWER), item(u"[2030]", 0xE140)}}}});

  m.strings[IDR_MAINFRAME] = u"Orvista Image Viewer";
  // Document template string of MFC: seven fields split by line feeds and read by position. The
  // first is empty, so the leading line feed must stay. Without it ".ovi" would slide from the
  // fifth field, the extension, to the fourth, the filter name.
  m.strings[IDR_OV4_EDTYPE] = u"\nOV4_Ed\nOV4_Ed\nImage Files(*.ovi)\n.ovi\nOV4Editor.Document\nOV4_EdDocument";
  m.strings[57344] = u"OV4_Editor";
  m.strings[57345] = u"[3000]";
  m.strings[59137] = u"CAP";
  m.strings[59138] = u"NUM";
  m.strings[59139] = u"SCRL";
  // Prompts and tooltips of the commands: ids of the string table ("prompt\ntooltip").
  const struct {
    UINT command, text;
  } prompts[] = {{0xE100, 3001}, {0xE101, 3002}, {0xE103, 3003}, {57635, 3004}, {57634, 3005},
                 {57637, 3006},  {0xE107, 3007}, {57670, 3008}, {0xE146, 3008}, {ID_VIEW_EFFECTS, 3009}};
  // Stores a reference and not the prompt itself: command 0xE101 gets the text "[3002]". Decimal
  // digits are plain ASCII, so copying them one by one into UTF-16 is enough.
  for (const auto& p : prompts) {
    std::string digits = std::to_string(p.text);
    m.strings[p.command] = u"[" + std::u16string(digits.begin(), digits.end()) + u"]";
  }

  // The tool bar: version 1, 16 x 15 pictures, then its buttons (0 a separator).
  const WORD buttons[] = {0xE100, 0xE101, 0xE103, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, 0xE107, 0xE146};
  std::vector<uint8_t> toolbar;
  // Appends a word low byte first, the order of resource data: 0xE101 goes in as 01 E1.
  auto put = [&](WORD w) {
    toolbar.push_back(uint8_t(w & 0xFF));
    toolbar.push_back(uint8_t(w >> 8));
  };
  put(1);
  put(16);
  put(15);
  // The count includes the separators, here 10 entries. With the four header words that makes 14
  // words or 28 bytes. Taking it from the array keeps the header right when a button is added.
  put(WORD(std::size(buttons)));
  for (WORD b : buttons) put(b);
  m.data.push_back(ovw::res::Data{241, IDR_MAINFRAME, toolbar});

  m.icons.push_back(ovw::res::Icon{IDR_MAINFRAME, 32, 32, {}});
  m.icons.push_back(ovw::res::Icon{IDI_SMALL, 16, 16, {}});

  // A child dialog, without caption or frame, whose list covers its whole 120 x 120 area. One row
  // can be selected at a time, and LVS_SHOWSELALWAYS keeps that row marked while the focus is
  // elsewhere.
  ovw::res::Dialog effects{.id = IDD_EFFECTS, .caption = u"", .style = WS_CHILD | DS_CONTROL, .cx = 120, .cy = 120};
  effects.controls = {Control{IDC_EFFECTS_LIST, u"SysListView32", u"",
                              WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0,
                              0, 120, 120}};
  m.dialogs.push_back(effects);

  // The modal dialogs: their texts "[n]" are string ids, replaced as each opens.
  const DWORD modal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  // Fixed captions share the id -1, so code cannot look one up by id. A static text that must be
  // reachable is written out as a Control with its own id, as 1022 in the about box is.
  auto label = [](const char16_t* text, short x, short y, short cx = 60) {
    return Control{-1, u"Static", text, WS_VISIBLE, 0, x, y, cx, 8};
  };
  // This window class is not one of the system's own, so it must be registered before a dialog
  // that uses it opens, or the control cannot be created.
  auto number = [&](int id, short x, short y) { return Control{id, u"QVNKTNumberEdit", u"", tab | WS_BORDER, 0, x, y, 60, 12}; };
  // The extra styles serve the OK buttons: BS_DEFPUSHBUTTON makes the button answer the Enter key,
  // and WS_GROUP starts a new group of controls.
  auto button = [&](int id, const char16_t* text, short x, short y, DWORD extra = 0) {
    return Control{id, u"Button", text, tab | extra, 0, x, y, 50, 14};
  };
  m.dialogs.push_back({.id = IDD_ABOUTBOX, .caption = u"[800]", .style = modal, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 235, .cy = 75,
                       .controls = {Control{-1, u"Static", u"", WS_VISIBLE | SS_ICON, 0, 11, 17, 20, 20},
                                    label(u"[801]", 40, 10, 130), Control{1022, u"Static", u"[802]", WS_VISIBLE, 0, 40, 22, 130, 8},
                                    label(u"[803]", 40, 34, 130), label(u"[804]", 40, 46, 130),
                                    button(IDOK, u"[3]", 178, 7, WS_GROUP | BS_DEFPUSHBUTTON)}});
  // Rows lie 18 units apart, with captions 2 units below the top of their fields. The right column
  // starts at 173 and is 50 wide, which leaves a margin of 7 in the width of 230. The order of the
  // controls is also their tab order, so a new field belongs at its place in the list.
  m.dialogs.push_back({.id = IDD_EXPOSURE, .caption = u"[700]", .style = modal, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 230, .cy = 110,
                       .controls = {Control{1002, u"Static", u"[701]", WS_VISIBLE, 0, 7, 9, 60, 8}, Control{1004, u"ComboBox", u"", tab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 70, 7, 90, 60},
                                    Control{1003, u"Static", u"[702]", WS_VISIBLE, 0, 7, 27, 60, 8}, number(1005, 70, 25),
                                    Control{1006, u"Static", u"[703]", WS_VISIBLE, 0, 7, 45, 60, 8}, number(1008, 70, 43),
                                    Control{1009, u"Static", u"[704]", WS_VISIBLE, 0, 7, 63, 60, 8}, number(1011, 70, 61),
                                    Control{1007, u"Button", u"[705]", tab | BS_AUTOCHECKBOX, 0, 7, 81, 100, 10},
                                    button(1012, u"[25]", 110, 89), button(IDOK, u"[3]", 173, 7, WS_GROUP | BS_DEFPUSHBUTTON),
                                    button(IDCANCEL, u"[4]", 173, 25), button(1010, u"[5]", 173, 43), button(9, u"[15]", 173, 61)}});
  // The first two fields are read-only: they show values and take no typing. The fields below
  // them, 1016 to 1019, are the ones the user can change.
  m.dialogs.push_back({.id = IDD_PRINT_SIZE, .caption = u"[600]", .style = modal, .font = u"MS Shell Dlg", .pointSize = 8,
                       .cx = 200, .cy = 120,
                       .controls = {label(u"[601]", 7, 9), Control{1020, u"Edit", u"", tab | WS_BORDER | ES_READONLY, 0, 80, 7, 60, 12},
                                    label(u"[602]", 7, 27), Control{1021, u"Edit", u"", tab | WS_BORDER | ES_READONLY, 0, 80, 25, 60, 12},
                                    label(u"[603]", 7, 45), number(1016, 80, 43), label(u"[604]", 7, 63), number(1017, 80, 61),
                                    label(u"[605]", 7, 81), Control{1018, u"ComboBox", u"", tab | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 80, 79, 60, 70},
                                    label(u"[606]", 7, 99), number(1019, 80, 97),
                                    button(IDOK, u"[3]", 145, 7, WS_GROUP | BS_DEFPUSHBUTTON), button(IDCANCEL, u"[4]", 145, 25)}});
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
