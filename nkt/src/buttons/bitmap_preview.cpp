// The framed bitmap preview and the link-looking button.
#include "nkt/bitmap_preview.h"

#include "nkt/file_utils.h"

#include <win32/shellapi.h>

#include <algorithm>

// ---- Preview ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNKTBitmapPreview, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CNKTBitmapPreview::~CNKTBitmapPreview() {
  // The preview owns the handle it was last given, so a caller must not delete a bitmap after
  // passing it to SetBitmap.
  if (m_bitmap) ::DeleteObject(m_bitmap);
}

BOOL CNKTBitmapPreview::Create(const RECT& rect, CWnd* parent, UINT id) {
  // The two redraw styles repaint the whole client area on a resize, which the frame needs because
  // it follows the edges. CS_DBLCLKS lets double clicks arrive, and PreTranslateMessage turns them
  // into plain presses.
  LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                                    static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)), nullptr);
  if (!CWnd::Create(cls, u"NKTBitmapPreview", WS_CHILD | WS_VISIBLE, rect, parent, id)) return FALSE;
  CreateTooltip();
  return TRUE;
}

// Does nothing once the tooltip exists or while there is no window, so the other methods can call
// it freely before they touch m_tooltip. It starts inactive and stays so until SetTooltipText or
// EnableTooltip turns it on.
void CNKTBitmapPreview::CreateTooltip() {
  if (m_tooltip.m_hWnd || !m_hWnd) return;
  if (!m_tooltip.Create(this, m_tooltipStyle)) return;
  m_tooltip.Activate(FALSE);
  // A maximum width makes the tooltip control wrap long text over several lines.
  m_tooltip.SendMessage(TTM_SETMAXTIPWIDTH, 0, 400);
}

void CNKTBitmapPreview::SetBitmap(HBITMAP bitmap) {
  if (bitmap) {
    // Setting the same handle again must not delete it, since it stays in use.
    if (m_bitmap && m_bitmap != bitmap) ::DeleteObject(m_bitmap);
    m_bitmap = bitmap;
  } else {
    if (m_bitmap) ::DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    // Clearing the picture also silences its tip and drops the description, as both belong to the
    // old bitmap.
    if (m_tooltip.m_hWnd && m_tooltip.GetToolCount() > 0) m_tooltip.Activate(FALSE);
    m_description.Empty();
  }
  Refresh();
}

void CNKTBitmapPreview::SetFrameSunken() {
  m_frameStyle = 0;
  Refresh();
}
void CNKTBitmapPreview::SetFrameRaised() {
  m_frameStyle = 1;
  Refresh();
}
void CNKTBitmapPreview::SetFrameFlat() {
  m_frameStyle = 2;
  Refresh();
}

void CNKTBitmapPreview::Refresh() {
  // RDW_ERASE is essential because the picture is drawn while erasing, not in OnPaint.
  // RDW_UPDATENOW makes the repaint happen before this call returns.
  if (m_hWnd && ::IsWindow(m_hWnd)) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CNKTBitmapPreview::SetTooltipText(const WCHAR* text, BOOL activate) {
  if (!text) return;
  CreateTooltip();
  if (!m_tooltip.m_hWnd) return;
  // The window is registered as a single tool with id 1. Later calls find it and only replace its
  // text.
  if (m_tooltip.GetToolCount() == 0) {
    CRect client;
    GetClientRect(&client);
    m_tooltip.AddTool(this, text, &client, 1);
  }
  m_tooltip.UpdateTipText(text, this, 1);
  m_tooltip.Activate(activate);
}

void CNKTBitmapPreview::EnableTooltip(BOOL enable) {
  if (m_tooltip.m_hWnd && m_tooltip.GetToolCount() > 0) m_tooltip.Activate(enable);
}

// Draws the frame and the picture. OnPaint adds nothing, so whatever should be visible has to be
// drawn here.
BOOL CNKTBitmapPreview::OnEraseBkgnd(CDC* dc) {
  EnableToolTips(TRUE);
  CRect inside;
  GetClientRect(&inside);
  UINT edge = EDGE_RAISED, flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
  if (m_frameStyle == 0) edge = EDGE_SUNKEN, flags |= BF_SOFT;
  else if (m_frameStyle == 1) flags |= BF_SOFT;
  else flags |= BF_FLAT;
  // BF_MIDDLE fills the interior and BF_ADJUST shrinks the rectangle to what lies within the edge,
  // so the picture cannot cover the frame.
  dc->DrawEdge(&inside, edge, flags);
  // A nonzero result from DrawPreview means the content is already drawn, and m_bitmap is then
  // skipped.
  if (DrawPreview(dc, &inside)) return FALSE;
  BITMAP info;
  if (m_bitmap && ::GetObjectW(m_bitmap, sizeof info, &info)) {
    // Unscaled from the top-left corner: whoever sets the bitmap makes it the size it should show.
    HDC memory = ::CreateCompatibleDC(dc->m_hDC);
    HGDIOBJ previous = ::SelectObject(memory, m_bitmap);
    // The copy is cut to the smaller extent: a 120 x 60 bitmap in a 100 x 80 interior shows 100 x
    // 60 pixels.
    const int w = std::min<int>(inside.Width(), info.bmWidth), h = std::min<int>(inside.Height(), info.bmHeight);
    ::BitBlt(dc->m_hDC, inside.left, inside.top, w, h, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
  }
  return FALSE;
}

// Constructing the paint DC validates the update region; without that, Windows would keep sending
// WM_PAINT.
void CNKTBitmapPreview::OnPaint() { CPaintDC validated(this); }

void CNKTBitmapPreview::OnMouseMove(UINT flags, CPoint point) {
  CreateTooltip();
  if (m_tooltip.m_hWnd) {
    MSG relayed{m_hWnd, WM_MOUSEMOVE, WPARAM(flags), MAKELPARAM(point.x, point.y), 0, {0, 0}};
    m_tooltip.RelayEvent(&relayed);
  }
  Default();
}

BOOL CNKTBitmapPreview::PreTranslateMessage(MSG* msg) {
  CreateTooltip();
  // The message is changed before dispatch, so the second press of a fast pair is handled like the
  // first.
  if (msg->message == WM_LBUTTONDBLCLK) msg->message = WM_LBUTTONDOWN;
  return CWnd::PreTranslateMessage(msg);
}

void CNKTBitmapPreview::Notify(UINT message) {
  // The parent receives the control id in wParam, and the call returns only after the parent has
  // handled it.
  if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, message, WPARAM(GetDlgCtrlID()), 0);
}

void CNKTBitmapPreview::OnLButtonUp(UINT, CPoint) {
  Notify(WM_NKT_BITMAPPREVIEW_LCLICK);
  Default();
}

void CNKTBitmapPreview::OnRButtonUp(UINT, CPoint) {
  Notify(WM_NKT_BITMAPPREVIEW_RCLICK);
  Default();
}

// ---- Link button ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNKTHyperlinkButton, CNKTThemeBitmapButton)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CNKTHyperlinkButton::CNKTHyperlinkButton() {
  // Zero offsets keep the caption from shifting while the button is pressed.
  m_pressOffsetX = 0;
  m_pressOffsetY = 0;
  m_cursor = ::LoadCursorW(nullptr, IDC_HAND);
}

CNKTHyperlinkButton::~CNKTHyperlinkButton() {
  // The hand is the system's shared cursor: the base must not destroy it.
  m_cursor = nullptr;
}

void CNKTHyperlinkButton::SetHotTextColor(COLORREF color) {
  m_colors[kTextHot] = color;
  if (m_hWnd && ::IsWindow(m_hWnd)) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CNKTHyperlinkButton::OpenCaption() {
  // The window text is itself the target, so changing the caption changes what is opened.
  const CNKTString caption = CNKTString::FromWindowText(this);
  // The caption comes from templates and string tables: it may open an address or a document,
  // never start a program.
  if (caption.IsEmpty() || !NKTIsSafeToOpen(caption.Wide())) return;
  ::ShellExecuteW(nullptr, u"open", caption.Wide(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CNKTHyperlinkButton::DrawButtonText(CDC* dc, WCHAR* text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) {
  HFONT windowFont = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  LOGFONTW lf;
  if (!windowFont || !::GetObjectW(windowFont, sizeof lf, &lf)) {
    CButtonST::DrawButtonText(dc, text, item, caption, pressed, disabled);
    return;
  }
  // The underline goes into a copy of the window's font and shows only under the mouse. The base
  // method measures and draws with whatever font the DC holds, so selecting the copy is enough. It
  // must be deselected before it is deleted.
  lf.lfUnderline = m_mouseOver ? TRUE : FALSE;
  HFONT underlined = ::CreateFontIndirectW(&lf);
  HGDIOBJ previous = ::SelectObject(dc->m_hDC, underlined);
  CButtonST::DrawButtonText(dc, text, item, caption, pressed, disabled);
  ::SelectObject(dc->m_hDC, previous);
  ::DeleteObject(underlined);
}
