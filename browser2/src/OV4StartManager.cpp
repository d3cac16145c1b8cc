// The start page.
#include <browser2/OV4.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4StartManager.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <nkt/diagnostics.h>
#include <nkt/registry.h>
#include <win32/text.h>

#include <cstdio>

// Runs the start page: twelve buttons, two heading pictures and a check box on a page that scrolls
// when the window is too low for it. Clicks go from OnCommand to OnButton, which either works with
// the content browser directly or sends AutoCAD a command text. OnInitDialog records the page's
// full size in m_pageRect, from which OnSize and OnVScroll work out the scroll range. The order of
// this array matters, since DoDataExchange and OnInitDialog pair it by index with m_buttons and
// kIcons.
const int COV4StartManager::kButtons[12] = {kMaterials, kLights,   kPlants,  kEnvironments, kRenderSettings, kLoadModel,
                                            kRender,    kSaveImage, kWebSite, kUpdates,      kNewsgroup,      kOtherProduct};

namespace {

// The buttons' icons, in the order of kButtons; the four web buttons have none.
const UINT kIcons[12] = {214, 213, 215, 168, 247, 174, 216, 248, 0, 0, 0, 0};

// The command texts of the buttons from the fourth on (the render button's follows the setting).
const WCHAR* CommandOf(int id) {
  switch (id) {
    case COV4StartManager::kEnvironments: return u"_.ov4_environmentbrowser ";
    case COV4StartManager::kRenderSettings: return u"_.ov4_rendersettings ";
    case COV4StartManager::kLoadModel: return u"_.ov4_loadmodel ";
    case COV4StartManager::kRender:
      // Without the plug-in object the choice falls to ov4_rtm, the same as when modal rendering
      // is on.
      return g_pOV4 && !g_pOV4->ModalRendering() ? u"_.ov4_rt " : u"_.ov4_rtm ";
    case COV4StartManager::kSaveImage: return u"_.ov4_saveimage ";
    case COV4StartManager::kWebSite: return u"_.ov4_orvistawebsite ";
    case COV4StartManager::kUpdates: return u"_.ov4_checkforupdates ";
    case COV4StartManager::kNewsgroup: return u"_.ov4_newsgroup ";
    case COV4StartManager::kOtherProduct: return u"_.ov4_lumidesk ";
    default: return nullptr;
  }
}

// Null when there is no docker manager, or when docker 0 is absent or does not offer this
// interface; OnButton tests for it before each use.
IOV4ContentBrowserLibraries* ContentBrowser() {
  COV4DockerManager* dockers = OV4GetDockerManager();
  return dockers ? dynamic_cast<IOV4ContentBrowserLibraries*>(dockers->GetDocker(0)) : nullptr;
}

using SetWindowThemeFn = HRESULT (*)(HWND, LPCWSTR, LPCWSTR);

}  // namespace

// Returns the signed distance to scroll, where extent is the furthest position. A line is a
// twentieth and a page a tenth of it, with a floor of 5 pixels. With extent 400 a page is 40, but
// from position 390 paging down gives only 10. If the page fits the window, extent is zero or
// negative and the downward codes return 0. Thumb moves are plain differences, without a clamp.
int OV4StartPageScrollChange(int code, int thumb, int position, int extent) {
  int line = extent / 20, page = extent / 10;
  if (line < 6) line = 5;
  if (page < 6) page = 5;
  switch (code) {
    case SB_LINEUP: return position <= 0 ? 0 : -std::min(line, position);
    case SB_LINEDOWN: return position >= extent ? 0 : std::min(line, extent - position);
    case SB_PAGEUP: return position <= 0 ? 0 : -std::min(page, position);
    case SB_PAGEDOWN: return position >= extent ? 0 : std::min(page, extent - position);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb - position;
    default: return 0;
  }
}

COV4StartManager::COV4StartManager(CWnd* parent) : COV4Docker(OV4_START_MANAGER_TEMPLATE, parent, nullptr) {
  m_pageBrush.CreateSolidBrush(kPageColor);
}

// The window is destroyed here because the object is still a COV4StartManager at this point, so
// the closing messages reach its own handlers; in a base destructor they no longer would.
COV4StartManager::~COV4StartManager() {
  UnregisterEventSink();
  if (m_hWnd) DestroyWindow();
}

COV4Docker* COV4StartManager::Make(AcApDocument*) { return new COV4StartManager; }

void COV4StartManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(11, &Make); }

BOOL COV4StartManager::Create(UINT templateId, CWnd* parent) {
  // The module is chosen before the base class creates the window, and one that is already set is
  // kept.
  if (!m_hResource && g_pOV4) m_hResource = g_pOV4->LocalizedResources();
  return COV4Docker::Create(templateId, parent);
}

void COV4StartManager::DoDataExchange(CDataExchange* dx) {
  COV4Docker::DoDataExchange(dx);
  for (int n = 0; n < 12; ++n) DDX_Control(dx, kButtons[n], m_buttons[n]);
  DDX_Control(dx, kShowAtStart, m_showAtStart);
}

BOOL COV4StartManager::PreTranslateMessage(MSG* msg) {
  // The page never closes like a dialog.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
  // Calls CAcUiDialog directly, so any handling COV4Docker has for this step is bypassed.
  return CAcUiDialog::PreTranslateMessage(msg);
}

void COV4StartManager::ShowHelp() { ShowHelpTopic(CString(u"Managers/idh_manager_start")); }

void COV4StartManager::AdjustPanelRect(RECT* area) {
  if (!area) return;
  area->left += 5, area->top += 5, area->right -= 5, area->bottom -= 5;
}

// Windows takes -1 from WM_CREATE as the order to abandon the window, so that value is passed on
// and every other result becomes 0.
int COV4StartManager::OnCreate(LPCREATESTRUCTW) { return Default() == -1 ? -1 : 0; }

BOOL COV4StartManager::OnInitDialog() {
  COV4Docker::OnInitDialog();
  RegisterEventSink(nullptr);
  CNKTString root;
  if (CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, OV4_PATHS_KEY, u"ROOT", root)) {
    // The locale number is part of the picture's name: with no plug-in object, 1033 leads to
    // Orvista_Tasks_1033.bmp.
    const int locale = g_pOV4 ? g_pOV4->LocaleId() : 1033;
    char number[16];
    snprintf(number, sizeof number, "%d", locale);
    const CNKTString id(number);
    // A heading that cannot be read (missing, cut short, not a picture) is simply not drawn.
    m_tasks.ReadFromFile(root + u"\\Languages\\Orvista_Tasks_" + id + u".bmp", FALSE);
    m_links.ReadFromFile(root + u"\\Languages\\Orvista_Links_" + id + u".bmp", FALSE);
  }
  for (int n = 0; n < 12; ++n) {
    COV4HyperlinkButton& button = m_buttons[n];
    button.SetColor(3, RGB(255, 255, 255), FALSE);
    button.SetColor(5, RGB(255, 255, 255), FALSE);
    button.SetHotTextColor(255);
    button.SetBackgroundColor(kPageColor);
    if (kIcons[n]) button.LoadFromResourceIcon(kIcons[n], 0, 0, FALSE);
    else button.AutoLoad(TRUE);  // the caption and tooltip only
  }
  // The size the window has now counts as the full page from here on; later resizing changes
  // m_nPageHeight but not this rectangle.
  GetWindowRect(&m_pageRect);
  m_nScrollPos = 0;
  m_showAtStart.SetCheck(GetUserDWORDValue(u"ShowStartManager", 1) ? BST_CHECKED : BST_UNCHECKED);
  // The function is looked up at run time, so the page still opens if the library or the function
  // is absent.
  if (HMODULE theme = LoadLibraryW(u"uxtheme.dll")) {
    if (auto set = reinterpret_cast<SetWindowThemeFn>(GetProcAddress(theme, "SetWindowTheme")))
      set(m_showAtStart.m_hWnd, u"", u"");
  }
  return TRUE;
}

void COV4StartManager::OnSize(UINT type, int cx, int cy) {
  COV4Docker::OnSize(type, cx, cy);
  // WM_SIZE can arrive while the window is being created, before DoDataExchange has bound the
  // check box, so its handle is tested first.
  if (m_showAtStart.m_hWnd) {
    CRect box;
    m_showAtStart.GetWindowRect(&box);
    ScreenToClient(&box);
    m_showAtStart.MoveWindow(box.left, box.top, cx - box.left - 10, 100);
  }
  m_nPageHeight = cy;
  const int before = ::GetScrollPos(m_hWnd, SB_VERT);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = 0;
  info.nMax = m_pageRect.bottom - m_pageRect.top;
  info.nPage = UINT(cy < 0 ? 0 : cy);
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  ScrollWindow(0, m_nScrollPos - before);
  m_nScrollPos = before;
}

void COV4StartManager::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
  // The part of the page beyond the window: a page of 500 in a window of 300 leaves 200 to scroll.
  const int extent = (m_pageRect.bottom - m_pageRect.top) - m_nPageHeight;
  const int change = OV4StartPageScrollChange(int(code), int(short(position)), m_nScrollPos, extent);
  if (change) {
    m_nScrollPos += change;
    ::SetScrollPos(m_hWnd, SB_VERT, m_nScrollPos, TRUE);
    // Scrolling down by change moves the contents up by the same amount. ScrollWindow shifts the
    // child controls too, so just the painted headings need an offset in OnPaint.
    ScrollWindow(0, -change);
  }
  COV4Docker::OnVScroll(code, position, bar);
}

HBRUSH COV4StartManager::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
  if (kind == CTLCOLOR_STATIC && control && control->m_hWnd) {
    WCHAR className[16] = {};
    ::GetClassNameW(control->m_hWnd, className, 16);
    // Read-only and disabled edit fields also ask for their colours as statics, so the class name
    // is compared to leave them with the base class's colours.
    if (u16icmp(className, u"Edit") != 0) {
      dc->SetTextColor(RGB(255, 255, 255));
      dc->SetBkMode(TRANSPARENT);
      return m_pageBrush;
    }
  }
  return COV4Docker::OnCtlColor(dc, control, kind);
}

void COV4StartManager::OnPaint() {
  CPaintDC paint(this);
  // The headings move with the scroll position: at 40 they are drawn at -30 and 195 instead of 10
  // and 235.
  const int top = -::GetScrollPos(m_hWnd, SB_VERT);
  NKTExcludeChildWindows(m_hWnd, paint.GetSafeHdc());
  CRect client;
  GetClientRect(&client);
  ::FillRect(paint.GetSafeHdc(), &client, m_pageBrush);
  HDC source = ::CreateCompatibleDC(paint.GetSafeHdc());
  HPEN red = ::CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  const struct {
    CNKTBitmap* heading;
    int y;
  } headings[] = {{&m_tasks, top + 10}, {&m_links, top + 235}};
  for (const auto& h : headings) {
    // Stays 0 when the heading has no picture, so its red line starts at 15, the left margin. A
    // picture 120 wide moves the start to 135.
    int width = 0;
    if (HBITMAP bitmap = HBITMAP(h.heading->GetSafeHandle())) {
      width = h.heading->GetWidth();
      HGDIOBJ old = ::SelectObject(source, bitmap);
      ::BitBlt(paint.GetSafeHdc(), 15, h.y, width, h.heading->GetHeight(), source, 0, 0, SRCCOPY);
      ::SelectObject(source, old);
    }
    HGDIOBJ oldPen = ::SelectObject(paint.GetSafeHdc(), red);
    ::MoveToEx(paint.GetSafeHdc(), width + 15, h.y + 28, nullptr);
    ::LineTo(paint.GetSafeHdc(), client.right + 7, h.y + 28);
    ::SelectObject(paint.GetSafeHdc(), oldPen);
  }
  ::DeleteObject(red);
  ::DeleteDC(source);
}

// The check box setting is written before the sinks are told, because OnPreferencesChanged reads
// it back. The first three buttons call the plug-in's functions directly, and the others go out as
// command texts; an id without a text does nothing.
void COV4StartManager::OnButton(int id) {
  if (id == kShowAtStart) {
    SetUserDWORDValue(u"ShowStartManager", m_showAtStart.GetCheck() == BST_CHECKED ? 1 : 0);
    if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr) sinks->OnPreferencesChanged();
    return;
  }
  // May be null; the three library buttons then still run their two commands and leave out the
  // call on the browser.
  IOV4ContentBrowserLibraries* browser = ContentBrowser();
  switch (id) {
    case kMaterials:
      if (browser) browser->OnButtonMaterials();
      ov4_switchtomodel();
      ov4_ov4_contentbrowser();
      return;
    case kLights:
      ov4_ov4_contentbrowser();
      ov4_switchtomodel();
      if (browser) browser->OnButtonLights();
      return;
    case kPlants:
      ov4_ov4_contentbrowser();
      ov4_switchtomodel();
      if (browser) browser->OnButtonPlants();
      return;
    default:
      if (const WCHAR* command = CommandOf(id)) SendCommandToAcad(command);
  }
}

BOOL COV4StartManager::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    for (int button : kButtons)
      if (button == id) {
        OnButton(id);
        return TRUE;
      }
    // The check box is not among kButtons and needs its own test. Handled clicks return TRUE and
    // do not reach the base class.
    if (id == kShowAtStart) {
      OnButton(id);
      return TRUE;
    }
  }
  return COV4Docker::OnCommand(wParam, lParam);
}

// May be called while there is no check box window, hence the test. SetCheck raises no click
// notification, so this does not lead back into OnButton.
void COV4StartManager::OnPreferencesChanged() {
  if (m_showAtStart.m_hWnd)
    m_showAtStart.SetCheck(GetUserDWORDValue(u"ShowStartManager", 1) ? BST_CHECKED : BST_UNCHECKED);
}

BEGIN_MESSAGE_MAP(COV4StartManager, COV4Docker)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_VSCROLL()
  ON_WM_CONTEXTMENU()
  ON_WM_CTLCOLOR()
  ON_WM_PAINT()
END_MESSAGE_MAP()
