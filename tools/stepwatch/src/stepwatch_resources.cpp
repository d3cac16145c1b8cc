// The progress monitor's template strings, menu, icon, about box and status texts.
#include <win32/resources.h>
#include <win32/user.h>

#include "Stepwatch.h"

using ovw::res::MenuItem;

namespace {

// Builds the program's resources in memory as one module, keyed by the identifiers the frame,
// template and about box use to ask for them. A menu item made here is a leaf with a command; the
// top-level entries carry id 0 and a list of such leaves instead.
MenuItem item(const char16_t* text, UINT id) { return MenuItem{text, id, 0, {}}; }

ovw::res::Module resources() {
  ovw::res::Module m;
  // MFC splits this by position into seven fields, so the empty ones must keep their line breaks:
  // the window title is first, the file type's id and name last.
  m.strings[IDR_MAINFRAME] = u"kiSWEEP Progress Monitor\n\nStepwa\n\n\nkiSWEEP.Document\nkiSWEEP Document";
  m.strings[0xE000] = u"stepwatch";  // the application's title
  m.strings[AFX_IDS_IDLEMESSAGE] = u"Ready";
  m.strings[ID_INDICATOR_CAPS] = u"CAP";
  m.strings[ID_INDICATOR_NUM] = u"NUM";
  m.strings[ID_INDICATOR_SCRL] = u"SCRL";
  m.strings[ID_VIEW_ALWAYS_ON_TOP] = u"Progress Monitor stays on top of all other applications unless minimized";
  m.menus.push_back({IDR_MAINFRAME,
                     {MenuItem{u"&File", 0, 0, {item(u"E&xit", ID_APP_EXIT)}},
                      MenuItem{u"&View", 0, 0,
                               {item(u"&Always On Top", ID_VIEW_ALWAYS_ON_TOP), item(u"&Status Bar", ID_VIEW_STATUS_BAR)}},
                      MenuItem{u"&Help", 0, 0, {item(u"&About kiSWEEP...", ID_APP_ABOUT)}}}});
  m.icons.push_back(ovw::res::Icon{IDR_MAINFRAME, 32, 32, {}});
  m.bitmaps.push_back(ovw::res::Bitmap{IDB_ABOUT, 233, 63, std::vector<uint32_t>(size_t(233) * 63, 0x00FFFFFF), {}});
  ovw::res::Dialog about{.id = IDD_ABOUTBOX,
                         .caption = u"About kiSWEEP Progress Monitor",
                         .style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                         .font = u"MS Sans Serif",
                         .pointSize = 8,
                         .cx = 247,
                         .cy = 95};
  // "#131" names the bitmap by number and must match IDB_ABOUT. The button is centred: 102 + 43 =
  // 145, leaving 102 of the 247 units on its right.
  about.controls = {{-1, u"Static", u"#131", SS_BITMAP | WS_VISIBLE, 0, 7, 7, 233, 63},
                    {IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 102, 74, 43, 14}};
  m.dialogs.push_back(about);
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
