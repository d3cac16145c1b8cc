// The editor's compiled-in resources: menus, strings, icons and the effects bar's dialog.
#include <win32/resources.h>
#include <win32/commctrl.h>
#include <win32/user.h>

#include "resource.h"

using ovw::res::Control;
using ovw::res::MenuItem;

namespace {

MenuItem item(const char16_t* text, UINT id, UINT flags = 0) { return MenuItem{text, id, flags, {}}; }
MenuItem separator() { return MenuItem{u"", 0, MF_SEPARATOR, {}}; }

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
  for (UINT i = 0; i < 9; ++i) items.push_back(item(large[i], ID_ZOOM_200 + i));
  return items;
}

ovw::res::Module resources() {
  ovw::res::Module m;
  m.menus.push_back({IDR_MAINFRAME,
                     {MenuItem{u"[2000]", 0, 0,
                               {item(u"[2011]", 0xE101), separator(), item(u"[2012]", 0xE106), separator(),
                                item(u"[3042]", 0xE110, MF_GRAYED), separator(), item(u"[2015]", 0xE141)}},
                      MenuItem{u"[2002]", 0, 0, {item(u"[2020]", ID_VIEW_TOOLBAR), item(u"[2021]", ID_VIEW_STATUS_BAR), item(u"[2022]", ID_VIEW_EFFECTS)}},
                      MenuItem{u"[2005]", 0, 0, {item(u"[2005]", ID_HELP_IMAGE_VIEWER), item(u"[2030]", 0xE140)}}}});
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
  for (const auto& p : prompts) {
    std::string digits = std::to_string(p.text);
    m.strings[p.command] = u"[" + std::u16string(digits.begin(), digits.end()) + u"]";
  }

  // The tool bar: version 1, 16 x 15 pictures, then its buttons (0 a separator).
  const WORD buttons[] = {0xE100, 0xE101, 0xE103, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, 0xE107, 0xE146};
  std::vector<uint8_t> toolbar;
  auto put = [&](WORD w) {
    toolbar.push_back(uint8_t(w & 0xFF));
    toolbar.push_back(uint8_t(w >> 8));
  };
  put(1);
  put(16);
  put(15);
  put(WORD(std::size(buttons)));
  for (WORD b : buttons) put(b);
  m.data.push_back(ovw::res::Data{241, IDR_MAINFRAME, toolbar});

  m.icons.push_back(ovw::res::Icon{IDR_MAINFRAME, 32, 32, {}});
  m.icons.push_back(ovw::res::Icon{IDI_SMALL, 16, 16, {}});

  ovw::res::Dialog effects{.id = IDD_EFFECTS, .caption = u"", .style = WS_CHILD | DS_CONTROL, .cx = 120, .cy = 120};
  effects.controls = {Control{IDC_EFFECTS_LIST, u"SysListView32", u"",
                              WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0,
                              0, 120, 120}};
  m.dialogs.push_back(effects);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
