// SliceRunner's compiled-in resources: the progress window, the settings dialog, the about box, the
// tray menu and the program icon. Texts in brackets are string ids, replaced when a window opens.
#include <win32/commctrl.h>
#include <win32/resources.h>
#include <win32/user.h>

#include "srx_resource.h"

using ovw::res::Control;
using ovw::res::MenuItem;

namespace {

// Each control below names this style itself. The dialog styles leave it out, so the progress
// window is not shown merely by being created.
constexpr DWORD kVisible = WS_VISIBLE;
// Shared by the group boxes and labels that are never looked up by id, so it need not be unique.
constexpr int kStatic = 0xFFFF;

ovw::res::Module resources() {
  ovw::res::Module m;
  // Positions are in dialog units, not pixels. The trace pane stands last and lowest, from 100 to
  // 184 of 190, because ShowLogging shortens the window to the pane's top; a control placed below
  // it would vanish with the pane. The controls with empty texts are filled or drawn at run time.
  m.dialogs.push_back(
      {.id = IDD_SRX_PROGRESS,
       .caption = u"[0]",
       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
       .font = u"MS Sans Serif",
       .pointSize = 8,
       .cx = 220,
       .cy = 190,
       .controls = {
           {kStatic, u"Button", u"[1000]", BS_GROUPBOX | kVisible, 0, 7, 4, 206, 38},
           {IDC_SRX_START_CAPTION, u"Static", u"[1001]", SS_LEFT | kVisible, 0, 14, 15, 90, 8},
           {IDC_SRX_START_TIME, u"Static", u"", SS_RIGHT | kVisible, 0, 110, 15, 96, 8},
           {IDC_SRX_LEFT_CAPTION, u"Static", u"[1002]", SS_LEFT | kVisible, 0, 14, 28, 90, 8},
           {IDC_SRX_TIME_LEFT, u"Static", u"", SS_RIGHT | kVisible, 0, 110, 28, 96, 8},
           {IDC_SRX_PROGRESS, PROGRESS_CLASSW, u"", WS_BORDER | kVisible, 0, 7, 47, 206, 12},
           {IDC_SRX_SHOW_RENDERING, u"Button", u"[1003]", BS_AUTOCHECKBOX | WS_TABSTOP | kVisible, 0, 7, 64, 206, 10},
           {IDC_SRX_SEPARATOR, u"Static", u"", SS_LEFT | kVisible, 0, 7, 76, 206, 8},
           {IDC_SRX_SHOW_TRACE, u"Button", u"[1007]", BS_AUTOCHECKBOX | WS_TABSTOP | kVisible, 0, 7, 86, 206, 10},
           {IDC_SRX_TRACE, u"Edit", u"",
            ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
                WS_TABSTOP | kVisible,
            0, 7, 100, 206, 84},
       }});
  // The combo box height of 80 covers the opened list, not just the closed field. IDOK and
  // IDCANCEL are the standard ids that lead to OnOK and OnCancel, and only OnOK takes over the
  // selection.
  m.dialogs.push_back({.id = IDD_SRX_SETTINGS,
                       .caption = u"[1100]",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                       .font = u"MS Sans Serif",
                       .pointSize = 8,
                       .cx = 186,
                       .cy = 70,
                       .controls = {
                           {kStatic, u"Button", u"[1103]", BS_GROUPBOX | kVisible, 0, 7, 4, 172, 36},
                           {IDC_SRX_LANGUAGES, u"ComboBox", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kVisible, 0,
                            14, 17, 158, 80},
                           {IDOK, u"Button", u"[1]", BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible, 0, 75, 48, 50, 14},
                           {IDCANCEL, u"Button", u"[2]", BS_PUSHBUTTON | WS_TABSTOP | kVisible, 0, 129, 48, 50, 14},
                       }});
  m.dialogs.push_back({.id = IDD_SRX_ABOUT,
                       .caption = u"[1200]",
                       .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                       .font = u"MS Sans Serif",
                       .pointSize = 8,
                       .cx = 200,
                       .cy = 96,
                       .controls = {
                           {kStatic, u"Static", u"[1201]", SS_CENTER | kVisible, 0, 7, 8, 186, 10},
                           {IDC_SRX_ABOUT_BUILT, u"Static", u"[1202]", SS_CENTER | kVisible, 0, 7, 22, 186, 10},
                           {kStatic, u"Static", u"[1203]", SS_CENTER | kVisible, 0, 7, 36, 186, 10},
                           {kStatic, u"Static", u"[1204]", SS_CENTER | kVisible, 0, 7, 50, 186, 10},
                           {IDOK, u"Button", u"[1]", BS_DEFPUSHBUTTON | WS_TABSTOP | kVisible, 0, 75, 72, 50, 14},
                       }});
  // The outer "Tray" entry only holds the popup with the real commands. Their ids must match the
  // ON_COMMAND entries of the progress window, and ID_SRX_RESTORE has to stay because CreateTray
  // makes it the default item. Settings has another id here than in the system menu, but both
  // reach OnSysMenuSettings.
  m.menus.push_back({IDR_SRX_TRAY,
                     {MenuItem{u"Tray", 0, 0,
                               {MenuItem{u"[2000]", ID_SRX_ABOUT, 0, {}}, MenuItem{u"", 0, MF_SEPARATOR, {}},
                                MenuItem{u"[2001]", ID_SRX_RESTORE, 0, {}}, MenuItem{u"[2003]", ID_SRX_SETTINGS, 0, {}},
                                MenuItem{u"[2004]", ID_SRX_MILL_INFO, 0, {}}, MenuItem{u"", 0, MF_SEPARATOR, {}},
                                MenuItem{u"[2002]", ID_SRX_EXIT, 0, {}}}}}});
  // The program icon: a blue square with a white band, the slice being rendered.
  ovw::res::Icon icon;
  // The progress window loads the icon by this id, both for its caption and for the tray.
  icon.id = IDR_SRX_MAINFRAME;
  icon.width = icon.height = 32;
  icon.pixels.assign(32 * 32, 0xFF2050A0u);
  // Rows 12 to 19 leave 12 blue rows above and below. Pixels are stored row by row, so the band
  // starts at 12 * 32 + 2 = 386 and ends at 19 * 32 + 29 = 637, within the 1024 assigned.
  for (int y = 12; y < 20; ++y)
    for (int x = 2; x < 30; ++x) icon.pixels[size_t(y * 32 + x)] = 0xFFFFFFFFu;
  m.icons.push_back(icon);
  return m;
}

}  // namespace

// The function has internal linkage, so this line is what makes it reachable from outside.
OVW_RESOURCE_MODULE(resources)
