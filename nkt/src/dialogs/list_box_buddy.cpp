// The button bar of the editable list box: caption, the four glyph buttons with hover and press,
// their tooltips and actions on the list.
#include <nkt/file_utils.h>
#include <nkt/list_box_ex.h>
#include <nkt/list_box_glyphs.h>
#include <win32/image_files.h>

#include <cstring>
#include <vector>

#ifndef WM_NCMOUSEMOVE
#define WM_NCMOUSEMOVE 0x00A0
#endif

namespace {

constexpr int kCellWidth = 22, kCellHeight = 20, kStripWidth = 4 * kCellWidth;

// The sixteen colours of the strip's table, as 0xRRGGBB.
constexpr uint32_t kColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                   0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// Indices into kColours. On loading, LR_LOADMAP3DCOLORS turns the greys at kFace and kShadow into
// the system's face and shadow colours, so the glyph background blends with the bar.
constexpr int kFace = 7, kBlack = 0, kRed = 9, kShadow = 8, kWhite = 15, kBlue = 4;

// The colour index of pixel (x, y) of a glyph cell, top-down: a new page with a plus, a red cross,
// an arrow up and an arrow down.
int glyph_pixel(int glyph, int x, int y) {
  // Offsets from the centre of the 22 by 20 cell, used by the cross and the arrows.
  const int cx = x - 11, cy = y - 10;
  switch (glyph) {
    case 0: {  // page
      if (x >= 5 && x <= 14 && y >= 3 && y <= 16) {
        if (x == 5 || x == 14 || y == 3 || y == 16) return kShadow;
        return kWhite;
      }
      // The page is tested first, so where the plus overlaps it at x = 14 the page's edge wins and
      // the arm starts at 15.
      if ((x >= 14 && x <= 18 && y == 12) || (x == 16 && y >= 10 && y <= 14)) return kBlue;
      return kFace;
    }
    case 1: {  // cross
      // The diagonals are where a or b is 0, widened by one pixel on either side. Offset (3, 2)
      // gives a = 1 and is red; (3, 0) gives a = b = 3 and stays background.
      const int a = cx - cy, b = cx + cy;
      if (cx >= -5 && cx <= 5 && cy >= -5 && cy <= 5 && ((a >= -1 && a <= 1) || (b >= -1 && b <= 1))) return kRed;
      return kFace;
    }
    case 2:    // up
    case 3: {  // down
      // Negating cy mirrors the up arrow into the down arrow. The head widens from 1 pixel at dy =
      // -5 to 11 at dy = 0, and a shaft 3 pixels wide follows for five rows.
      const int dy = glyph == 2 ? cy : -cy;
      if (dy >= -5 && dy <= 0 && cx >= -(dy + 5) && cx <= dy + 5) return kBlack;
      if (dy > 0 && dy <= 5 && cx >= -1 && cx <= 1) return kBlack;
      return kFace;
    }
  }
  return kFace;
}

// Low byte first, the order the bitmap format requires whatever the machine.
void put16(std::vector<uint8_t>& v, uint32_t value) {
  v.push_back(uint8_t(value));
  v.push_back(uint8_t(value >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t value) {
  put16(v, value & 0xFFFF);
  put16(v, value >> 16);
}

const WCHAR* const kTips[4] = {u"New (Ins)", u"Delete (Del)", u"Move Up (Alt-Up)", u"Move Down (Alt-Dn)"};

}  // namespace

// Builds a complete 4-bit bitmap file in memory: file header, info header, palette, then rows.
// With the 44-byte stride the pixels start at 14 + 40 + 64 = 118 and the file is 118 + 44 * 20 =
// 998 bytes long.
std::vector<uint8_t> NKTListButtonsBitmapFile() {
  constexpr uint32_t stride = (kStripWidth * 4 + 31) / 32 * 4;  // 44 bytes
  constexpr uint32_t bitsAt = 14 + 40 + 16 * 4;
  std::vector<uint8_t> f;
  f.reserve(bitsAt + stride * kCellHeight);
  f.push_back('B');
  f.push_back('M');
  put32(f, bitsAt + stride * kCellHeight);
  put32(f, 0);
  put32(f, bitsAt);
  put32(f, 40);
  put32(f, kStripWidth);
  // A positive height declares the rows bottom-up, which the loop at the end must match.
  put32(f, kCellHeight);
  put16(f, 1);
  put16(f, 4);
  put32(f, 0);  // BI_RGB
  put32(f, stride * kCellHeight);
  put32(f, 0);
  put32(f, 0);
  put32(f, 16);
  put32(f, 0);
  for (uint32_t c : kColours) {
    // Palette entries are stored blue, green, red, zero: 0xFF0000 becomes 00 00 FF 00.
    f.push_back(uint8_t(c));
    f.push_back(uint8_t(c >> 8));
    f.push_back(uint8_t(c >> 16));
    f.push_back(0);
  }
  for (int row = kCellHeight - 1; row >= 0; --row) {  // bottom-up
    std::vector<uint8_t> line(stride, 0);
    for (int x = 0; x < kStripWidth; ++x) {
      const int index = glyph_pixel(x / kCellWidth, x % kCellWidth, row);
      // Two pixels share a byte, the left one in the high half. For x = 23 this is column 1 of
      // glyph 1, stored in the low half of byte 11. The line starts zeroed because the halves are
      // combined with OR.
      line[size_t(x / 2)] |= uint8_t(x % 2 ? index : index << 4);
    }
    f.insert(f.end(), line.begin(), line.end());
  }
  return f;
}

bool NKTWriteListButtonsBitmap(const WCHAR* path) {
  const std::vector<uint8_t> bytes = NKTListButtonsBitmapFile();
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as failure, so the constructor never loads a truncated bitmap.
  const bool ok = ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  ::CloseHandle(file);
  return ok;
}

IMPLEMENT_DYNAMIC(CListBoxExBuddy, CWnd)

BEGIN_MESSAGE_MAP(CListBoxExBuddy, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_MESSAGE(WM_NCMOUSEMOVE, OnNcMouseMove)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CListBoxExBuddy::CListBoxExBuddy() {
  // The glyph strip goes through a temporary file so that the loader maps its greys to the
  // system's 3D colours.
  CNKTString path;
  // Without a temporary file there is no picture; OnPaint then draws the bar without glyphs, and
  // the buttons still work.
  if (!NKTGetTempFileName(path)) return;
  if (NKTWriteListButtonsBitmap(path))
    m_hPicture = static_cast<HBITMAP>(::LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS | LR_LOADFROMFILE));
  ::DeleteFileW(path);
}

CListBoxExBuddy::~CListBoxExBuddy() {
  if (m_hPicture) ::DeleteObject(m_hPicture);
}

BOOL CListBoxExBuddy::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, caption, style | WS_CHILD, rect, parent, id);
}

// The buffer must hold 80 characters. A bad index leaves it untouched, which is why OnNotify
// empties it beforehand.
void CListBoxExBuddy::GetButtonTip(int index, WCHAR* text) {
  if (!text || index < 0 || index > 3) return;
  lstrcpynW(text, kTips[index], 80);
}

int CListBoxExBuddy::OnCreate(LPCREATESTRUCTW) {
  const int r = int(Default());
  if (r == -1) return -1;
  CreateTips();
  return r;
}

// Covers a bar attached to an existing window, which is past its WM_CREATE. CreateTips does
// nothing once the tip exists, so running here and in OnCreate is harmless.
void CListBoxExBuddy::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  if (!::IsWindow(m_hWnd)) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  CreateTips();
  Layout(client.right, client.bottom);
}

void CListBoxExBuddy::CreateTips() {
  if (m_tip.m_hWnd || !m_tip.Create(this)) return;
  SetTools();
  m_tip.Activate(TRUE);
}

// Places the buttons flush with the right edge, centred vertically. For a bar of 300 by 24, y is
// 2, button 0 spans 212 to 234 and button 3 ends at 300. The tip's tools are then moved to match.
void CListBoxExBuddy::Layout(int cx, int cy) {
  const int y = (cy - kCellHeight) / 2;
  for (int i = 0; i < 4; ++i) m_buttons[i] = RECT{cx + kCellWidth * i - 88, y, cx + kCellWidth * i - 66, y + kCellHeight};
  if (m_tip.m_hWnd) SetTools();
}

void CListBoxExBuddy::SetTools() {
  // One tool a button, ids 1 to 4, asking for its text; adding a tool again with its id moves it.
  for (int i = 0; i < 4; ++i) {
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = m_hWnd;
    info.uId = UINT_PTR(i + 1);
    info.rect = m_buttons[i];
    info.lpszText = LPSTR_TEXTCALLBACKW;
    m_tip.AddTool(info);
  }
}

void CListBoxExBuddy::OnSize(UINT, int cx, int cy) {
  Default();
  Layout(cx, cy);
}

BOOL CListBoxExBuddy::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && hdr->code == TTN_NEEDTEXTW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    info->szText[0] = 0;
    // Tool ids start at 1, button indices at 0.
    GetButtonTip(int(hdr->idFrom) - 1, info->szText);
    info->szText[79] = 0;  // a derived text longer than the buffer is cut there
    info->lpszText = info->szText;
    if (result) *result = 0;
    return TRUE;
  }
  return CWnd::OnNotify(wParam, lParam, result);
}

// Returns 4 when no button is hit, the value m_nHot also uses for none. Right and bottom edges are
// excluded, so neighbouring buttons never share a pixel.
int CListBoxExBuddy::ButtonAt(POINT p) const {
  for (int i = 0; i < 4; ++i)
    if (p.x >= m_buttons[i].left && p.x < m_buttons[i].right && p.y >= m_buttons[i].top && p.y < m_buttons[i].bottom) return i;
  return 4;
}

void CListBoxExBuddy::RepaintButton(int index) {
  if (index < 0 || index > 3) return;
  // Hovering takes the mouse capture so that moves beyond the bar still arrive and the highlight
  // can be cleared. Index 4 has returned above and captures nothing.
  if (!m_bCaptured && ::GetCapture() != m_hWnd) {
    ::SetCapture(m_hWnd);
    m_bCaptured = TRUE;
  }
  ::InvalidateRect(m_hWnd, &m_buttons[index], FALSE);
  ::UpdateWindow(m_hWnd);
}

void CListBoxExBuddy::SetHot(int hot) {
  if (hot == m_nHot) return;
  const int old = m_nHot;
  // Set before the repaints, because RepaintButton paints at once and OnPaint reads m_nHot. Going
  // from 1 to 4 redraws button 1 without its edge, skips 4, then releases the capture.
  m_nHot = hot;
  RepaintButton(old);
  RepaintButton(hot);
  if (m_nHot == 4 && m_bCaptured) {
    ::ReleaseCapture();
    m_bCaptured = FALSE;
  }
}

void CListBoxExBuddy::OnMouseMove(UINT flags, CPoint at) {
  // The tools are TTF_SUBCLASS ones: the bar's moves reach the tip.
  if (m_tip.m_hWnd) {
    MSG msg{m_hWnd, WM_MOUSEMOVE, WPARAM(flags), MAKELPARAM(at.x, at.y), 0, {}};
    m_tip.RelayEvent(&msg);
  }
  // While a button is pressed m_nHot stays on it, so OnLButtonUp can compare it with the button
  // under the mouse.
  if (!m_bPressed) SetHot(ButtonAt(at));
  Default();
}

LRESULT CListBoxExBuddy::OnNcMouseMove(WPARAM, LPARAM lParam) {
  // Non-client messages carry screen coordinates, signed because monitors can lie left of or above
  // the primary one.
  POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
  ::ScreenToClient(m_hWnd, &p);
  if (!m_bPressed) SetHot(ButtonAt(p));
  return Default();
}

void CListBoxExBuddy::OnLButtonDown(UINT, CPoint at) {
  ::SetCapture(m_hWnd);
  m_nHot = ButtonAt(at);
  if (m_nHot != 4) {
    m_bPressed = TRUE;
    ::InvalidateRect(m_hWnd, &m_buttons[m_nHot], FALSE);
    ::UpdateWindow(m_hWnd);
  }
}

void CListBoxExBuddy::OnLButtonUp(UINT, CPoint at) {
  const int under = ButtonAt(at);
  // Pressing button 1 and releasing over 2 gives 4, so nothing happens; dragging back to 1 before
  // releasing acts. The press state and capture are cleared before Act, which may move the focus.
  const int acting = (m_nHot != 4 && under == m_nHot) ? m_nHot : 4;
  m_bPressed = FALSE;
  Invalidate(FALSE);
  m_nHot = under;
  ::ReleaseCapture();
  if (acting != 4) Act(acting);
}

void CListBoxExBuddy::Act(int button) {
  CListBoxEx* list = m_pListBox;
  if (!list || !::IsWindow(list->m_hWnd)) return;
  switch (button) {
    // Returns early, since the SetFocus at the end would take the focus from anything BeginEditNew
    // gave it to.
    case 0: list->BeginEditNew(); return;
    case 1: list->DeleteSelected(); break;
    case 2:
    case 3: {
      // An empty list or no selection gives -1, and the move is skipped.
      const int current = list->GetCount() ? list->GetCurSel() : -1;
      if (current < 0) break;
      if (button == 2) list->MoveUp(current);
      else list->MoveDown(current);
      break;
    }
  }
  list->SetFocus();
}

// Composes the bar in a memory bitmap and copies it in one step to avoid flicker.
void CListBoxExBuddy::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int w = client.right, h = client.bottom;
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP surface = ::CreateCompatibleBitmap(dc, w > 0 ? w : 1, h > 0 ? h : 1);
  HGDIOBJ oldSurface = ::SelectObject(mem, surface);
  ::FillRect(mem, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  // The caption, on one line from the left.
  CString caption;
  GetWindowText(caption);
  HGDIOBJ oldFont = ::SelectObject(mem, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetTextColor(mem, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkMode(mem, TRANSPARENT);
  RECT textRect = client;
  ::DrawTextW(mem, caption, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  ::SelectObject(mem, oldFont);
  // The strip and edge are drawn from w - 90; the final copy shifts them by 2 to w - 88, where
  // Layout puts the hit rectangles. These offsets must change together.
  const int y = (h - kCellHeight) / 2;
  if (m_hPicture) {
    HDC pic = ::CreateCompatibleDC(dc);
    HGDIOBJ oldPic = ::SelectObject(pic, m_hPicture);
    ::BitBlt(mem, w - 90, y, kStripWidth, kCellHeight, pic, 0, 0, SRCCOPY);
    ::SelectObject(pic, oldPic);
    ::DeleteDC(pic);
  }
  if (m_nHot >= 0 && m_nHot < 4) {
    RECT cell{w - 90 + kCellWidth * m_nHot, y, w - 90 + kCellWidth * (m_nHot + 1), y + kCellHeight};
    ::DrawEdge(mem, &cell, m_bPressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  // Copied 2 pixels to the right, width - 2 pixels wide.
  ::BitBlt(dc, 2, 0, w - 2, h, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, oldSurface);
  ::DeleteObject(surface);
  ::DeleteDC(mem);
  ::EndPaint(m_hWnd, &ps);
}
