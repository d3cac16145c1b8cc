// The owner-drawn button: construction, setters, its messages, hover, click, menu, link, sounds and
// tooltip.
#include "nkt/buttons.h"
#include "nkt/file_utils.h"

#include <win32/commctrl.h>
#include <win32/mmsystem.h>
#include <win32/resources.h>
#include <win32/shellapi.h>

#include <algorithm>

// Runs a button that keeps its own state and has Windows ask for its drawing. PreSubclassWindow
// reads the type the window was created with and then makes it owner-drawn, so the check mark and
// the default state live in members and the BM_ messages are answered from those. The look setters
// store a value and invalidate through Repaint. Mouse moves turn the hover flag on for flat
// buttons, and leaving, losing focus, cancelling, deactivating or disabling turns it off through
// CancelHover. A click does one thing: toggles the check, shows the menu or opens the link, in
// that order of preference.
BEGIN_MESSAGE_MAP(CButtonST, CButton)
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
  ON_WM_KILLFOCUS()
  ON_WM_CANCELMODE()
  ON_WM_ACTIVATE()
  ON_WM_ENABLE()
  ON_WM_SYSCOLORCHANGE()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR_REFLECT()
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
  ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
  ON_MESSAGE(BM_SETCHECK, OnSetCheck)
  ON_MESSAGE(BM_GETCHECK, OnGetCheck)
END_MESSAGE_MAP()

CButtonST::CButtonST() { ResetColors(FALSE); }

CButtonST::~CButtonST() {
  ReleaseImages(TRUE);
  if (m_cursor) ::DestroyCursor(m_cursor);
  DropMenu();
  DropBackground();
  // The tooltip and the window go with their members.
}

// Does nothing until the window exists, so the setters that use it can be called before creation.
void CButtonST::Repaint(BOOL repaint) {
  if (repaint && m_hWnd) Invalidate();
}

// The menu is loaded by AttachMenu and never attached to a window, so Windows will not destroy it
// and this has to.
void CButtonST::DropMenu() {
  if (m_menu) ::DestroyMenu(m_menu);
  m_menu = nullptr;
  m_menuOwner = nullptr;
  m_menuShown = FALSE;
}

void CButtonST::DropBackground() {
  if (m_backgroundDC.m_hDC) {
    // A bitmap cannot be deleted while it is selected into a DC, so the earlier one is put back
    // before the DC and then the bitmap go.
    if (m_previousBackground) m_backgroundDC.SelectObject(m_previousBackground);
    m_backgroundDC.DeleteDC();
  }
  m_previousBackground = nullptr;
  m_backgroundBitmap.DeleteObject();
}

// ---- Subclassing and messages ahead of the window ---------------------------------------------------

void CButtonST::PreSubclassWindow() {
  // The type has to be read before ModifyStyle below replaces it with BS_OWNERDRAW. These bits
  // hold one number rather than separate flags, so the whole mask is cleared first.
  const UINT type = GetStyle() & BS_TYPEMASK;
  m_buttonStyle = type;
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) m_checkBox = TRUE;
  // The default state moves into m_default and the remembered type becomes a plain push button.
  // OnSetStyle keeps the flag up to date afterwards.
  if (type == BS_DEFPUSHBUTTON) {
    m_default = TRUE;
    m_buttonStyle = BS_PUSHBUTTON;
  }
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
  CButton::PreSubclassWindow();
}

BOOL CButtonST::PreTranslateMessage(MSG* msg) {
  CreateTooltip();
  if (msg->message == WM_LBUTTONDBLCLK) msg->message = WM_LBUTTONDOWN;  // a double click is two clicks
  return CButton::PreTranslateMessage(msg);
}

// ---- Colours and look ----------------------------------------------------------------------------------

DWORD CButtonST::ResetColors(BOOL repaint) {
  // Even entries (0, 2, 4) take the button face colour, odd ones (1, 3, 5) the button text colour.
  // Colours set earlier are lost.
  for (BYTE i = 0; i < 6; ++i) m_colors[i] = GetSysColor(i % 2 ? COLOR_BTNTEXT : COLOR_BTNFACE);
  Repaint(repaint);
  return kOk;
}

DWORD CButtonST::SetColor(BYTE index, COLORREF color, BOOL repaint) {
  if (index > 5) return kBadColorIndex;
  m_colors[index] = color;
  Repaint(repaint);
  return kOk;
}

// A null pointer is allowed: the call then only tells whether the index is valid.
DWORD CButtonST::GetColor(BYTE index, COLORREF* color) const {
  if (index > 5) return kBadColorIndex;
  if (color) *color = m_colors[index];
  return kOk;
}

// Moves a colour lighter or darker by up to 255 steps; an index or shift out of range changes
// nothing.
DWORD CButtonST::ShiftColor(BYTE index, short shift, BOOL repaint) {
  if (index > 5) return kBadColorIndex;
  if (shift < -255 || shift > 255) return kBadArgument;
  const int r = GetRValue(m_colors[index]), g = GetGValue(m_colors[index]), b = GetBValue(m_colors[index]);
  // The same amount on every channel, cut by the channel nearest its limit: the hue stays.
  const int s = shift > 0 ? std::min({int(shift), 255 - r, 255 - g, 255 - b}) : std::max({int(shift), -r, -g, -b});
  // RGB(200, 100, 50) shifted by 80 has room for only 55 on red, so it becomes RGB(255, 155, 105).
  // Shifted by -80 it stops at blue's 50 and becomes RGB(150, 50, 0).
  m_colors[index] = RGB(r + s, g + s, b + s);
  Repaint(repaint);
  return kOk;
}

DWORD CButtonST::SetFlat(BOOL flat, BOOL repaint) {
  m_flat = flat;
  Repaint(repaint);
  return kOk;
}

DWORD CButtonST::SetImageAlignment(BYTE alignment, BOOL repaint) {
  if (alignment > kImageOver) return kBadAlignment;
  m_alignment = alignment;
  Repaint(repaint);
  return kOk;
}

DWORD CButtonST::SetPressedOffset(BYTE style, BOOL repaint) {
  switch (style) {
    case kPressShift: m_pressOffsetX = 1, m_pressOffsetY = 1; break;
    case kPressDown: m_pressOffsetX = 0, m_pressOffsetY = 2; break;
    default: return kBadPressStyle;
  }
  Repaint(repaint);
  return kOk;
}

DWORD CButtonST::SetDrawBorder(BOOL drawBorder, BOOL repaint) {
  m_drawBorder = drawBorder;
  Repaint(repaint);
  return kOk;
}

DWORD CButtonST::SetDrawFlatFocus(BOOL drawFlatFocus, BOOL repaint) {
  m_drawFlatFocus = drawFlatFocus;
  Repaint(repaint);
  return kOk;
}

DWORD CButtonST::SetTrackAlways(BOOL trackAlways) {
  m_alwaysTrack = trackAlways;
  return kOk;
}

DWORD CButtonST::SetTransparent(BOOL repaint) {
  m_transparent = TRUE;
  DropBackground();  // taken again at the next drawing
  Repaint(repaint);
  return kOk;
}

// ---- Check box ------------------------------------------------------------------------------------------

DWORD CButtonST::SetCheck(int check, BOOL repaint) {
  // Ignored unless the button is a check box. A nonzero value counts as 1, and only a real change
  // repaints.
  if (m_checkBox) {
    const int now = check ? 1 : 0;
    if (now != m_check) {
      m_check = now;
      Repaint(repaint);
    }
  }
  return kOk;
}

LRESULT CButtonST::OnSetCheck(WPARAM state, LPARAM) {
  // There is no third state: an indeterminate check is stored as checked, so BM_GETCHECK later
  // reports 1.
  SetCheck(state == BST_CHECKED || state == BST_INDETERMINATE ? 1 : 0, TRUE);
  return 0;
}

LRESULT CButtonST::OnGetCheck(WPARAM, LPARAM) { return GetCheck(); }

LRESULT CButtonST::OnSetStyle(WPARAM style, LPARAM redraw) {
  const UINT type = UINT(style) & BS_TYPEMASK;
  // The dialog manager sends this message as the default button changes. Types other than these
  // two leave m_default as it was.
  if (type == BS_DEFPUSHBUTTON) m_default = TRUE;
  else if (type == BS_PUSHBUTTON) m_default = FALSE;
  // The window stays owner-drawn whatever type it is given.
  return DefWindowProc(BM_SETSTYLE, (style & ~WPARAM(BS_TYPEMASK)) | BS_OWNERDRAW, redraw);
}

// ---- Cursor and tooltip ---------------------------------------------------------------------------------

DWORD CButtonST::SetCursorResource(UINT cursorId, BOOL repaint) {
  if (m_cursor) {
    ::DestroyCursor(m_cursor);
    m_cursor = nullptr;
  }
  if (!cursorId) return kOk;
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(cursorId), RT_GROUP_CURSOR);
  m_cursor = static_cast<HCURSOR>(::LoadImageW(module, MAKEINTRESOURCEW(cursorId), IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
  Repaint(repaint);
  return m_cursor ? kOk : kImageFailed;
}

BOOL CButtonST::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  if (m_cursor) {
    ::SetCursor(m_cursor);
    // TRUE ends the handling here; the default handling would put the window class's cursor back.
    return TRUE;
  }
  return CButton::OnSetCursor(window, hitTest, message);
}

// Called from several places, as the button cannot know which comes first. It works once, as soon
// as the window exists, and later calls return at once.
void CButtonST::CreateTooltip() {
  if (m_tooltip.m_hWnd || !m_hWnd) return;
  m_tooltip.Create(this, m_tooltipStyle);
}

// Needs the button's window: before that the text is not kept, though kOk is returned. A null text
// leaves the present tooltip alone.
DWORD CButtonST::SetTooltipText(const WCHAR* text, BOOL activate) {
  if (!text) return kOk;
  CreateTooltip();
  if (!m_tooltip.m_hWnd) return kOk;
  // The tool is added once, under id 1 and with the client area of that moment; later calls only
  // replace its text.
  if (m_tooltip.GetToolCount() == 0) {
    CRect client;
    GetClientRect(&client);
    m_tooltip.AddTool(this, text, &client, 1);
  }
  m_tooltip.UpdateTipText(text, this, 1);
  m_tooltip.Activate(activate);
  return kOk;
}

DWORD CButtonST::SetTooltipText(UINT stringId, BOOL activate) {
  CString text;
  if (text.LoadString(stringId) && !text.IsEmpty()) return SetTooltipText(LPCWSTR(text), activate);
  return kOk;
}

DWORD CButtonST::EnableTooltip(BOOL enable) {
  if (m_tooltip.m_hWnd && m_tooltip.GetToolCount() > 0) m_tooltip.Activate(enable);
  return kOk;
}

// The style is read only when CreateTooltip makes the window, so this must be called before then
// to have an effect.
DWORD CButtonST::UseBalloonTooltip() {
  m_tooltipStyle |= TTS_BALLOON;
  return kOk;
}

// ---- Hover -----------------------------------------------------------------------------------------------

void CButtonST::CancelHover() {
  if (m_flat && m_mouseOver) {
    m_mouseOver = FALSE;
    Invalidate();
  }
}

void CButtonST::OnMouseMove(UINT flags, CPoint point) {
  CreateTooltip();
  if (m_tooltip.m_hWnd) {
    MSG relayed{m_hWnd, WM_MOUSEMOVE, WPARAM(flags), MAKELPARAM(point.x, point.y), 0, {0, 0}};
    m_tooltip.RelayEvent(&relayed);
  }
  CButton::OnMouseMove(flags, point);
  POINT screen = point;
  ClientToScreen(&screen);
  // While the button holds the mouse capture it gets moves from outside its area too, so the
  // window really under the pointer is looked up.
  const HWND under = ::WindowFromPoint(screen);
  // A press that began elsewhere does not light the button up.
  if ((flags & MK_LBUTTON) && !m_mouseOver) return;
  if (!m_flat) return;
  // GetActiveWindow sees only this thread's windows, so without m_alwaysTrack the button lights up
  // only while one of them is active.
  const bool active = m_alwaysTrack || ::GetActiveWindow() != nullptr;
  if (under == m_hWnd && active) {
    // Already lit: without this return the sound would start again on each move.
    if (m_mouseOver) return;
    m_mouseOver = TRUE;
    Invalidate();
    PlaySoundEffect(0);
    // A leave request is used up by one WM_MOUSELEAVE, so it is made anew each time the pointer
    // enters.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
  } else {
    CancelHover();
  }
}

LRESULT CButtonST::OnMouseLeave(WPARAM, LPARAM) {
  CancelHover();
  return 0;
}

void CButtonST::OnKillFocus(CWnd* newFocus) {
  CButton::OnKillFocus(newFocus);
  CancelHover();
}

void CButtonST::OnCancelMode() {
  CButton::OnCancelMode();
  CancelHover();
}

void CButtonST::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CButton::OnActivate(state, other, minimized);
  if (state == WA_INACTIVE) CancelHover();
}

void CButtonST::OnEnable(BOOL enable) {
  CButton::OnEnable(enable);
  if (!enable) {
    // A disabled button gives the focus on: to the parent's next tab stop, or to the parent.
    if (CWnd* parent = GetParent()) {
      HWND next = ::GetNextDlgTabItem(parent->m_hWnd, m_hWnd, FALSE);
      if (next && next != m_hWnd) ::SetFocus(next);
      else parent->SetFocus();
    }
  }
  CancelHover();
}

void CButtonST::OnSysColorChange() {
  CButton::OnSysColorChange();
  // The kept background still shows the old system colours, so it is dropped. ResetColors then
  // replaces all six colours, including any set with SetColor.
  DropBackground();
  ResetColors(TRUE);
}

// The hollow brush paints nothing, and as it is not null MFC does not go on to ask the parent for
// one.
HBRUSH CButtonST::CtlColor(CDC*, UINT) { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }

// ---- Click: check box, menu or link ----------------------------------------------------------------------

BOOL CButtonST::OnClicked() {
  SetFocus();
  PlaySoundEffect(1);
  if (m_checkBox) {
    SetCheck(m_check != 1 ? 1 : 0, TRUE);
  } else if (m_menu) {
    CRect rect;
    GetWindowRect(&rect);
    m_menuShown = TRUE;
    Invalidate();
    // A menu resource is a bar, and only its first popup is shown.
    HMENU popup = ::GetSubMenu(m_menu, 0);
    // Sent, not posted, so the receiver can adjust the popup before it appears.
    if (m_menuNotify.window)
      ::SendMessageW(m_menuNotify.window, m_menuNotify.message, reinterpret_cast<WPARAM>(popup), m_menuNotify.value);
    // Returns only when the menu closes, with the chosen id or 0 if it was dismissed. These flags
    // keep the choice from being sent to the owner, so it is posted as WM_COMMAND below, to be
    // handled after this click has finished.
    const UINT command = UINT(::TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, rect.left,
                                                 rect.bottom, m_menuOwner, nullptr));
    m_menuShown = FALSE;
    Invalidate();
    if (command) ::PostMessageW(m_menuOwner, WM_COMMAND, MAKEWPARAM(LOWORD(command), 0), 0);
  } else if (m_link[0]) {
    OpenLink();
  }
  return FALSE;  // the parent hears of the click too
}

// The old menu goes even when the new one cannot be loaded. An id of 0 just removes it.
DWORD CButtonST::AttachMenu(UINT menuId, HWND owner, BOOL repaint) {
  DropMenu();
  DWORD status = kOk;
  if (menuId) {
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(menuId), RT_MENU);
    m_menu = ::LoadMenuW(module, MAKEINTRESOURCEW(menuId));
    if (m_menu) m_menuOwner = owner;
    else status = kImageFailed;
  }
  Repaint(repaint);
  return status;
}

DWORD CButtonST::SetMenuNotify(HWND window, UINT message, LPARAM value) {
  m_menuNotify = {window, message, value};
  return kOk;
}

DWORD CButtonST::SetLink(const WCHAR* link) {
  std::fill(std::begin(m_link), std::end(m_link), WCHAR(0));
  // Copied into the member array; a longer link is cut to fit with its terminator.
  if (link) lstrcpynW(m_link, link, int(std::size(m_link)));
  return kOk;
}

void CButtonST::OpenLink() {
  // A link names an address or a document: a caption or string table could hold anything, and
  // nothing it names may start a program.
  if (!NKTIsSafeToOpen(m_link)) return;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.lpVerb = u"open";
  info.lpFile = m_link;
  info.nShow = SW_SHOWMAXIMIZED;
  ::ShellExecuteExW(&info);
}

// ---- Sounds ---------------------------------------------------------------------------------------------

DWORD CButtonST::SetSoundEffect(const WCHAR* sound, HMODULE module, BOOL click, BOOL async) {
  Sound& entry = m_sounds[click ? 1 : 0];
  entry = Sound{};
  if (!sound) return kOk;
  if (module) {
    // A resource name or id, kept as given.
    entry.sound = sound;
    entry.module = module;
    entry.flags = SND_RESOURCE;
  } else {
    lstrcpynW(entry.name, sound, int(std::size(entry.name)));
    // Points into the entry's own array. A copied Sound would still point at the original's name,
    // so entries are used in place.
    entry.sound = entry.name;
    entry.flags = SND_FILENAME;
  }
  // Without SND_ASYNC, PlaySound returns only when the sound has ended, and the button waits for
  // it.
  entry.flags |= SND_NODEFAULT | SND_NOWAIT | (async ? SND_ASYNC : 0);
  return kOk;
}

void CButtonST::PlaySoundEffect(int which) {
  const Sound& s = m_sounds[which];
  if (s.sound) ::PlaySoundW(s.sound, s.module, s.flags);
}
