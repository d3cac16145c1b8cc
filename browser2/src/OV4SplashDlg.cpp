// The splash window: version texts painted onto the splash picture, and the update banner.
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4SplashDlg.h>
#include <browser2/OV4UpdateCheck.h>

#include <aced.h>
#include <nkt/image_io.h>
#include <nkt/registry.h>
#include <win32/crt.h>
#include <win32/winnls.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

// The statics in the order the dialog binds them.
const int kStaticIds[] = {1016, 1017, 1018, 1019, 1020, 1023, 1021, 1022, 1025, 1026, 1027};
// Where each painted line's text comes from: lines 0 to 4 are composed, the rest keep their
// template texts.
enum SplashLine { kLineA, kLineB, kLineC, kLineD, kLineE, kLine1018, kLine1020, kLine1021, kLine1023, kLine1022 };
const WCHAR kMachineKey[] = u"Software\\Halvek\\Orvista\\Version 4.0\\";
constexpr COLORREF kBannerColour = RGB(173, 0, 0);
constexpr int kSplashWidth = 497, kSplashHeight = 232;

CString machine_value(const WCHAR* name) {
  CNKTString value;
  CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, kMachineKey, name, value);
  return CString(value.Wide());
}

// A control that is not in the template gives an empty text rather than a failure.
CString template_text(CWnd* dialog, int id) {
  CString text;
  if (CWnd* control = dialog->GetDlgItem(id)) control->GetWindowText(text);
  return text;
}

// The plug-in's update check behind the banner's questions.
class PluginUpdateCheck : public IOV4SplashUpdateCheck {
 public:
  BOOL IsEnabled() override { return m_check.IsEnabled(); }
  BOOL Check() override { return m_check.Check(); }
  BOOL IsNewBuildAvailable() override { return m_check.IsNewBuildAvailable(); }
  CString GetButtonCaption() override { return m_check.GetButtonCaption(); }

 private:
  COV4UpdateCheck m_check;
};

// Multiplies in 64 bits so the product cannot overflow, and adds half the divisor to round to
// nearest for positive values: 7 * 120 / 72 is 11.67 and gives (840 + 36) / 72 = 12. A zero
// divisor gives -1.
int mul_div(int a, int b, int c) { return c ? int((int64_t(a) * b + c / 2) / c) : -1; }

}  // namespace

// A check passed in by the caller is borrowed and must outlive the dialog. With none given the
// dialog makes its own: m_ownUpdateCheck owns it and m_pUpdateCheck merely points to it.
COV4SplashDlg::COV4SplashDlg(CWnd* parent, IOV4SplashUpdateCheck* updateCheck)
    : COV4Dialog(OV4_SPLASH_TEMPLATE, parent), m_pUpdateCheck(updateCheck) {
  OV4_TRACE();
  if (!m_pUpdateCheck) {
    m_ownUpdateCheck = std::make_unique<PluginUpdateCheck>();
    m_pUpdateCheck = m_ownUpdateCheck.get();
  }
  if (g_pOV4) m_hSplash = CNKT_BMPImageReader(g_pOV4->GetRootPath() + u"\\Support\\ov4_splash.bmp").Read();
  m_bBanner = FALSE;
  m_slideTime = 0;
  m_brush.CreateSolidBrush(kBannerColour);
}

COV4SplashDlg::~COV4SplashDlg() {
  OV4_TRACE();
  if (m_bBanner && m_hWnd) KillTimer(OV4_SPLASH_SLIDE_TIMER);
  if (m_hSplash) DeleteObject(m_hSplash);
  m_brush.DeleteObject();
}

void COV4SplashDlg::DoDataExchange(CDataExchange* dx) {
  COV4Dialog::DoDataExchange(dx);
  for (int i = 0; i < kStatics; ++i) DDX_Control(dx, kStaticIds[i], m_statics[i]);
}

// Takes the date apart by position and lets Windows spell it in the user's locale. "Mar  5 2024"
// has its first blank at index 3, atoi skips the second blank and reads day 5, and the last four
// characters give 2024. A null date becomes an empty text with month 1, day 1 and year 0.
CString COV4SplashDlg::FormatBuildDate(const char* compilerDate) {
  // "Mmm dd yyyy": the month by its name (any other name counts as January), the day after the
  // blank, the year in the last four characters.
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string date = compilerDate ? compilerDate : "";
  const size_t blank = date.find(' ');
  const std::string monthName = date.substr(0, blank);
  WORD month = 1;
  for (int m = 0; m < 12; ++m)
    if (monthName.size() == 3 && strncasecmp(monthName.c_str(), kMonths[m], 3) == 0) month = WORD(m + 1);
  SYSTEMTIME st{};
  st.wMonth = month;
  st.wDay = blank == std::string::npos ? 1 : WORD(std::atoi(date.c_str() + blank + 1));
  st.wYear = date.size() >= 4 ? WORD(std::atoi(date.c_str() + date.size() - 4)) : 0;
  WCHAR out[200] = {};
  // The count of 199 leaves the last element of the zeroed buffer alone, so the text stays
  // terminated, and a date Windows rejects yields an empty string.
  GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &st, nullptr, out, 199);
  return CString(out);
}

// Collects the texts that DrawSplash paints, hides the controls they came from, parks the banner
// and, if TryBanner found a new build, starts the slide.
BOOL COV4SplashDlg::OnInitDialog() {
  OV4_TRACE();
  COV4Dialog::OnInitDialog();
  for (int i = kLine1018; i <= kLine1022; ++i) m_lines[i].Empty();
  m_lines[kLine1018] = template_text(this, 1018);
  m_lines[kLine1020] = template_text(this, 1020);
  m_lines[kLine1021] = template_text(this, 1021);
  m_lines[kLine1023] = template_text(this, 1023);
  m_lines[kLine1022] = template_text(this, 1022);
  CString first;
  if (g_pOV4) {
    first.Format(u"%s %s", g_pOV4->GetOV4String(35110, false).Wide(), machine_value(u"Version").GetString());
    const CNKTString tail = g_pOV4->GetOV4String(35101, false);
    m_lines[kLineA].Format(u"%s %s", first.GetString(), tail.Wide());
  }
  m_lines[kLineB] = machine_value(u"VersionType");
  m_lines[kLineC].Format(u"%s %s", template_text(this, 1025).GetString(), FormatBuildDate(__DATE__).GetString());
  m_lines[kLineD] = machine_value(u"Language");
  m_lines[kLineE] = template_text(this, 1019);
  // In a control's text a doubled ampersand stands for a single one, but TextOutW draws characters
  // as they are, so the pair is reduced here.
  m_lines[kLineE].Replace(u"&&", u"&");

  for (int i = 0; i < kStatics; ++i)
    if (kStaticIds[i] != OV4_SPLASH_BANNER && m_statics[i].m_hWnd) m_statics[i].ShowWindow(SW_HIDE);
  // The banner waits beyond the right edge, a little narrower than its template.
  if (CWnd* banner = GetDlgItem(OV4_SPLASH_BANNER)) {
    CRect bannerRect;
    banner->GetWindowRect(&bannerRect);
    const CRect client = ClientOnScreen();
    // SetWindowPos takes a child's position in client coordinates. The top right corner on the
    // screen converts to x = client width, just out of sight.
    CPoint at(client.right, client.top);
    ScreenToClient(&at);
    banner->SetWindowPos(nullptr, at.x, at.y, bannerRect.Width() - 23, bannerRect.Height(), SWP_NOZORDER);
  }
  if (WantsBanner()) TryBanner();
  if (m_bBanner) SetTimer(OV4_SPLASH_SLIDE_TIMER, 1, nullptr);
  return TRUE;
}

// Says yes about one time in five. The seed is the time in seconds, so two calls within the same
// second get the same answer.
BOOL COV4SplashDlg::WantsBanner() {
  crt_srand(unsigned(std::time(nullptr)));
  crt_rand();
  return crt_rand() <= CRT_RAND_MAX / 5;
}

// Check has to run before IsNewBuildAvailable and GetButtonCaption are asked. If updates are
// disabled it returns early, leaving m_bBanner FALSE from the constructor, and OnInitDialog starts
// no timer.
void COV4SplashDlg::TryBanner() {
  OV4_TRACE();
  if (!m_pUpdateCheck || !m_pUpdateCheck->IsEnabled()) return;
  if (g_pOV4) acutPrintf(u"%s\n", g_pOV4->GetOV4String(60, false).Wide());
  m_pUpdateCheck->Check();
  if (g_pOV4) acutPrintf(u"%s\n", g_pOV4->GetOV4String(62, false).Wide());
  m_bBanner = m_pUpdateCheck->IsNewBuildAvailable();
  m_bannerText = m_pUpdateCheck->GetButtonCaption();
  CWnd* banner = GetDlgItem(OV4_SPLASH_BANNER);
  if (!banner) return;
  banner->SetWindowText(m_bannerText);
  LOGFONTW lf{};
  if (CFont* font = GetFont()) font->GetLogFont(&lf);
  lf.lfWeight = 800;  // extra-bold
  // Any earlier font is released first, because a CFont must be empty when a new handle is
  // attached. The font is a member since the control keeps using the handle after SetFont without
  // owning it.
  m_bannerFont.DeleteObject();
  m_bannerFont.CreateFontIndirect(&lf);
  banner->SetFont(&m_bannerFont);
}

CRect COV4SplashDlg::ClientOnScreen() {
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  return client;
}

// Composes picture and texts in a memory DC and copies the result to the target in one blit, so no
// half-drawn state shows.
void COV4SplashDlg::DrawSplash(CDC* target) {
  CDC memory;
  memory.CreateCompatibleDC(target);
  CBitmap blank;
  HGDIOBJ previous = nullptr;
  if (m_hSplash) {
    previous = ::SelectObject(memory.m_hDC, m_hSplash);
  } else {
    // No picture: the texts on an empty background.
    blank.CreateCompatibleBitmap(target, kSplashWidth, kSplashHeight);
    previous = ::SelectObject(memory.m_hDC, blank.m_hObject);
    memory.FillSolidRect(0, 0, kSplashWidth, kSplashHeight, RGB(255, 255, 255));
  }
  memory.SetBkMode(TRANSPARENT);
  memory.SetTextColor(RGB(0, 0, 0));
  LOGFONTW lf{};
  if (CFont* font = GetFont()) font->GetLogFont(&lf);
  lstrcpynW(lf.lfFaceName, u"arial", LF_FACESIZE);
  CFont arial;
  arial.CreateFontIndirect(&lf);
  CFont* oldFont = memory.SelectObject(&arial);
  TEXTMETRICW tm{};
  ::GetTextMetricsW(memory.m_hDC, &tm);
  const int h = tm.tmHeight;
  auto draw = [&](int y, const CString& text) { ::TextOutW(memory.m_hDC, 12, y, text.GetString(), text.GetLength()); };
  // Row n starts at 95 + n * h. With a text height of 16 the rows sit at 95, 111, 127 and 143, and
  // the last at 175, because row 4 is left free as a gap.
  const struct {
    SplashLine line;
    int n;
  } large[] = {{kLineA, 0}, {kLineB, 1}, {kLineC, 2}, {kLineD, 3}, {kLine1021, 5}};
  for (const auto& l : large) draw(95 + l.n * h, m_lines[l.line]);
  // Seven points in device pixels: 9 at 96 dpi. The same value is the line step below, so the fine
  // print then starts at 95 + 10 * 9 = 185 and its last row at 212, inside the 232 pixel picture.
  lf.lfHeight = mul_div(7, memory.GetDeviceCaps(LOGPIXELSY), 72);
  lf.lfWidth = 0;
  CFont small;
  small.CreateFontIndirect(&lf);
  memory.SelectObject(&small);
  const int hs = int(lf.lfHeight);
  const struct {
    SplashLine line;
    int n;
  } fine[] = {{kLine1018, 10}, {kLineE, 11}, {kLine1020, 12}, {kLine1023, 13}};
  for (const auto& l : fine) draw(95 + l.n * hs, m_lines[l.line]);
  // The old font goes back before arial and small are destroyed at the end of the scope, since a
  // GDI object must not be deleted while selected. The bitmap is likewise swapped out last, after
  // the blit has read its pixels.
  memory.SelectObject(oldFont);
  target->BitBlt(0, 0, kSplashWidth, kSplashHeight, &memory, 0, 0, SRCCOPY);
  ::SelectObject(memory.m_hDC, previous);
}

// TRUE tells Windows the background is done, so the default erase does not paint over the picture.
BOOL COV4SplashDlg::OnEraseBkgnd(CDC* dc) {
  OV4_TRACE();
  DrawSplash(dc);
  return TRUE;
}

void COV4SplashDlg::OnPaint() {
  // Everything is drawn with the background, which beginning the paint erases; the paint itself
  // only validates.
  CPaintDC validate(this);
}

// Slides the banner in by w * (1 - e^-t), with t growing by 0.5 a tick, so it starts fast and
// slows down. For w = 201 the visible part is 0, then about 79, then about 127 pixels. The first
// tick that finds the right edge inside the client area stops the timer.
void COV4SplashDlg::OnTimer(UINT_PTR id) {
  if (id != OV4_SPLASH_SLIDE_TIMER) {
    COV4Dialog::OnTimer(id);
    return;
  }
  CWnd* banner = GetDlgItem(OV4_SPLASH_BANNER);
  if (!banner) return;
  CRect rect;
  banner->GetWindowRect(&rect);
  // The exponential only approaches 1, so the extra pixel lets d reach the banner's real width and
  // the slide come to an end.
  const int w = rect.Width() + 1;
  const int d = DoubleToInt(w * (1.0 - std::exp(-m_slideTime)));
  const CRect client = ClientOnScreen();
  if (rect.right > client.right) {
    CPoint at(client.right - d, client.top);
    ScreenToClient(&at);
    banner->SetWindowPos(nullptr, at.x, at.y, rect.Width(), rect.Height(), SWP_NOZORDER);
  } else {
    KillTimer(OV4_SPLASH_SLIDE_TIMER);
  }
  m_slideTime += 0.5;
}

// A click anywhere closes the splash; one on a shown banner starts the update command first. The
// banner's rectangle is converted because point is in client coordinates.
void COV4SplashDlg::OnLButtonDown(UINT, CPoint point) {
  OV4_TRACE();
  if (m_bBanner) {
    if (CWnd* banner = GetDlgItem(OV4_SPLASH_BANNER)) {
      CRect rect;
      banner->GetWindowRect(&rect);
      ScreenToClient(&rect);
      if (rect.PtInRect(point)) RunAcadCommand(u"_.ov4_CheckForUpdates ");
    }
  }
  EndDialog(IDOK);
}

HBRUSH COV4SplashDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  if (control && control->GetDlgCtrlID() == OV4_SPLASH_BANNER) {
    dc->SetTextColor(GetSysColor(COLOR_WINDOW));
    dc->SetBkColor(kBannerColour);
    // Windows does not take ownership of this brush, so it is kept in m_brush and deleted with the
    // dialog.
    return m_brush;
  }
  return COV4Dialog::OnCtlColor(dc, control, kind);
}

// AutoCAD sends this message to ask whether the window wants to keep the focus; TRUE keeps it
// here.
LRESULT COV4SplashDlg::onAcadKeepFocus(WPARAM, LPARAM) { return TRUE; }

BEGIN_MESSAGE_MAP(COV4SplashDlg, COV4Dialog)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_ACAD_KEEPFOCUS, onAcadKeepFocus)
END_MESSAGE_MAP()
