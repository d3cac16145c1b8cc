// The About box with the program's build date in the user's short date form.
#include <strings.h>
#include <win32/winnls.h>

#include <cstdio>

#include "editor_app.h"
#include "editor_dialogs.h"

namespace {
// Fills the About box with the text control 1022 holds, followed by the date this source was
// compiled. The date passes through EditorShortBuildDate, which parses the compiler's text and
// lets Windows format it for the user's locale.
constexpr int kVersionText = 1022;
}  // namespace

CString EditorShortBuildDate(const char* compilerDate) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char month[8] = {};
  int day = 0, year = 0;
  // "%7s" leaves room in month[8] for the terminating zero, and "%d" skips the double space in a
  // date such as "Oct  6 2009".
  if (!compilerDate || std::sscanf(compilerDate, "%7s %d %d", month, &day, &year) != 3) return CString();
  int number = 1;  // a month the table does not know counts as January
  for (int i = 0; i < 12; ++i)
    if (strcasecmp(month, kMonths[i]) == 0) number = i + 1;
  SYSTEMTIME date{};
  date.wYear = WORD(year);
  date.wMonth = WORD(number);
  date.wDay = WORD(day);
  WCHAR text[128] = {};
  if (!GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &date, nullptr, text, 128)) return CString();
  return CString(text);
}

void CAboutDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kVersionText, m_version);
}

BOOL CAboutDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_version; the control can be read only
  // after it.
  CDialog::OnInitDialog();
  COV4_EditorApp* app = EditorApp();
  if (app) {
    app->LocalizeWindow(this);
    SetIcon(app->SmallIcon(), FALSE);
  }
  CString own;
  m_version.GetWindowText(own);
  CString text;
  text.Format(u"%s %s", own.GetString(), EditorShortBuildDate(__DATE__).GetString());
  m_version.SetWindowText(text);
  return TRUE;
}
