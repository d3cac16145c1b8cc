// A dialog whose controls follow its size by per-edge rules, shortening captions that no longer
// fit and showing the full caption as a tip.
#include <nkt/diagnostics.h>
#include <nkt/resizing_dialog.h>

#include <cstring>

CNKTResizingDialog::CNKTResizingDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
  SetEraseWithDefault(TRUE);
  SetResetClipAfterErase(TRUE);
  SetReplaceGroupBoxes(FALSE);
  SetResizable(TRUE, TRUE);
}

CNKTResizingDialog::CNKTResizingDialog(const WCHAR* templateName, CWnd* parent) : CDialog(templateName, parent) {
  SetEraseWithDefault(TRUE);
  SetResetClipAfterErase(TRUE);
  SetReplaceGroupBoxes(FALSE);
  SetResizable(TRUE, TRUE);
}

CNKTResizingDialog::~CNKTResizingDialog() {
  for (auto& entry : m_fullTexts) delete[] entry.second;
  // OnDestroy empties this list, so boxes are left here only if that handler did not run.
  for (CNKTGroupBox* box : m_groupBoxes) delete box;
}

// Keeps a copy of its own, with null stored as an empty string. The copy is made before the old
// text is freed, so even the stored pointer itself may be passed in.
BOOL CNKTResizingDialog::SetFullText(UINT id, const WCHAR* text) {
  const size_t n = text ? u16len(text) : 0;
  auto* copy = new WCHAR[n + 1];
  if (n) std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = 0;
  auto it = m_fullTexts.find(id);
  if (it != m_fullTexts.end()) {
    delete[] it->second;
    it->second = copy;
  } else {
    m_fullTexts[id] = copy;
  }
  return TRUE;
}

// The pointer leads into m_controls and can dangle once RecordControl adds another entry. An ID
// that was not recorded gives null.
const RECT* CNKTResizingDialog::GetControlInfoRect(UINT id) {
  for (auto& c : m_controls)
    if (c.id == id) return &c.rect;
  return nullptr;
}

namespace {

// The windows are gathered first, so that work on them cannot upset the walk along the sibling
// chain.
std::vector<HWND> direct_children(HWND parent) {
  std::vector<HWND> out;
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

// Ignores case because window class names do: the system's "Button" must match "button".
bool class_is(HWND window, const WCHAR* name) {
  WCHAR cls[64] = {};
  ::GetClassNameW(window, cls, 64);
  return lstrcmpiW(cls, name) == 0;
}

}  // namespace

BOOL CNKTResizingDialog::OnInitDialog() {
  BOOL result = CDialog::OnInitDialog();
  // This hook runs before the captions are read, so texts it sets are the ones kept as full
  // captions.
  OnPreInitResizing();
  for (HWND child : direct_children(m_hWnd)) {
    WCHAR caption[260] = {};
    ::GetWindowTextW(child, caption, 260);
    if (caption[0] == u'$') {
      // "$" marks a caption that is shown as it stands and never shortened.
      ::SetWindowTextW(child, caption + 1);
      continue;
    }
    if (CanTruncateText(CWnd::FromHandle(child))) SetFullText(UINT(::GetDlgCtrlID(child)), caption);
  }
  ::GetClientRect(m_hWnd, &m_initialClient);
  // MoveControl measures growth against m_initialClient, so that was taken just above, before
  // anything is arranged.
  ArrangeControls(TRUE);
  ArrangeControls(FALSE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EnableToolTips(TRUE);
  if (m_bReplaceGroupBoxes) {
    for (HWND child : direct_children(m_hWnd)) {
      const DWORD style = DWORD(::GetWindowLongPtrW(child, GWL_STYLE));
      // A value of 7 in the low bits is BS_GROUPBOX; hidden boxes and other buttons are passed
      // over.
      if (!class_is(child, u"button") || !(style & WS_VISIBLE) || (style & 7) != 7) continue;
      auto* box = new CNKTGroupBox;
      if (box->SubclassDlgItem(UINT(::GetDlgCtrlID(child)), this)) m_groupBoxes.push_back(box);
      else delete box;
    }
  }
  return result;
}

// A control that does not exist is still recorded, with an empty rectangle, so that the positions
// MoveControl is given stay in step.
void CNKTResizingDialog::RecordControl(UINT id, int, BOOL, int, BOOL, int, int) {
  URD_CTRL_INFO info{id, {0, 0, 0, 0}};
  if (HWND control = ::GetDlgItem(m_hWnd, int(id))) {
    ::GetWindowRect(control, &info.rect);
    ScreenToClient(&info.rect);
  }
  m_controls.push_back(info);
}

void CNKTResizingDialog::MoveControl(UINT id, int leftMode, BOOL keepTop, int rightMode, BOOL stretchBottom, int,
                                     int index) {
  // The index is the control's place in the order of the RecordControl calls; one outside that
  // list throws.
  if (index < 0 || size_t(index) >= m_controls.size()) AfxThrowInvalidArgException();
  const RECT& R = m_controls[size_t(index)].rect;
  const RECT& I = m_initialClient;
  RECT C;
  ::GetClientRect(m_hWnd, &C);
  // The growth in width since the start, negative when the dialog is narrower. The anchor is the
  // right edge at an unchanged distance from the dialog's right side.
  const double dx = double((C.right - C.left) - (I.right - I.left));
  const int anchor = C.right - (I.right - R.right);
  auto trunc = [](double v) { return int(v); };  // toward zero

  int left = 0;
  // The left edge moves by a share of the growth: none, 3/4, 1/2, 1/4, 1/3 or 2/3 for -1 to -6.
  // From 100 with a growth of 120, -2 gives 190 and -5 gives 140. Mode 0 is settled further down,
  // once the right edge is known.
  switch (leftMode) {
    case -1: left = R.left; break;
    case -2: left = trunc(R.left + dx * 3 / 4); break;
    case -3: left = trunc(R.left + dx / 2); break;
    case -4: left = trunc(R.left + dx / 4); break;
    case -5: left = trunc(R.left + dx / 3); break;
    case -6: left = trunc(R.left + dx * 2 / 3); break;
    default: left = 0; break;
  }
  int right = 0;
  // These subtract from the anchor what the edge is not to follow, so -2 to -6 move it by the same
  // shares as on the left, while -1 follows the whole growth. From 200 with a growth of 120 the
  // anchor is 320, and -2 takes off 30 for 290, that is 200 plus 90. Mode 0 keeps the width,
  // measured from the left edge.
  switch (rightMode) {
    case -1: right = anchor; break;
    case -2: right = trunc(anchor - dx * 0.33333333333 / 1.333333333333); break;
    case -3: right = trunc(anchor - dx / 2); break;
    case -4: right = trunc(anchor - dx / 1.3333333333333333); break;
    case -5: right = trunc(anchor - dx / 1.5); break;
    case -6: right = trunc(anchor - dx * 0.5 / 1.5); break;
    case 0: right = left + (R.right - R.left); break;
    default: right = 0; break;
  }
  if (leftMode == 0) left = right - (R.right - R.left);

  int top = keepTop ? R.top : 0;
  // Both flags stretch the height, keepTop alone leaves the control in place, and stretchBottom
  // alone moves it down: with the client grown from 200 to 260, a control at 150 to 170 lands at
  // 210 to 230.
  const int bottom = stretchBottom ? C.bottom - (I.bottom - R.bottom) : top + (R.bottom - R.top);
  if (!keepTop) top = bottom - (R.bottom - R.top);

  HWND control = ::GetDlgItem(m_hWnd, int(id));
  if (!control) return;
  ::MoveWindow(control, left, top, right - left, bottom - top, FALSE);
  // Comes after the move, as the caption is fitted to the control's new client width.
  UpdateTruncatedText(id);
}

void CNKTResizingDialog::ShowControlIfWide(UINT id, int minWidth) {
  HWND control = ::GetDlgItem(m_hWnd, int(id));
  if (!control) return;
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  ::ShowWindow(control, c.right - c.left < minWidth ? SW_HIDE : SW_SHOW);
}

void CNKTResizingDialog::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // WM_SIZE also arrives during creation, before there are controls to arrange.
  if (!::GetWindow(m_hWnd, GW_CHILD)) return;
  SetRedraw(FALSE);
  ArrangeControls(FALSE);
  SetRedraw(TRUE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT CNKTResizingDialog::OnNcHitTest(CPoint point) {
  LRESULT hit = CDialog::OnNcHitTest(point);
  if (!m_bHorizontal && (hit == HTLEFT || hit == HTRIGHT || hit == HTTOPLEFT || hit == HTTOPRIGHT ||
                         hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT))
    return HTNOWHERE;
  // The hit codes from HTTOP to HTBOTTOMRIGHT run without a gap and cover the top, the bottom and
  // the four corners; HTLEFT and HTRIGHT lie below them. A corner is thus refused when either
  // direction is barred.
  if (!m_bVertical && hit >= HTTOP && hit <= HTBOTTOMRIGHT) return HTNOWHERE;
  return hit;
}

void CNKTResizingDialog::OnSysCommand(UINT command, LPARAM lParam) {
  if ((command & 0xFFF0) == SC_SIZE) {
    // The low four bits name the edge: 1 left, 2 right, 3 top, 6 bottom. Corners, and the Size
    // command of the system menu with 0, are refused when either direction is barred.
    const UINT d = command & 0xF;
    if (!m_bHorizontal && d != 3 && d != 6) return;
    if (!m_bVertical && d != 1 && d != 2) return;
  }
  CDialog::OnSysCommand(command, lParam);
}

int CNKTResizingDialog::GetAvailableTextWidth(CWnd* control) {
  if (!control || !control->m_hWnd) return 0;
  if (!class_is(control->m_hWnd, u"static") && !class_is(control->m_hWnd, u"button")) return 0;
  RECT r;
  control->GetClientRect(&r);
  const int w = r.right - r.left;
  const DWORD style = control->GetStyle();
  int width = 0;
  bool applied = false;
  if (style & 2) width = w - 20, applied = true;
  if (style & 4) width = w - 20, applied = true;
  // 7 also contains bits 2 and 4, so this test comes last and overrides them: a group box 100 wide
  // gives 82, not 80. A plain control gives 97.
  if ((style & 7) == 7) width = w - 18, applied = true;
  if (!applied || width == 0) width = w - 3;
  return width;
}

CString CNKTResizingDialog::TruncateText(CWnd* control, const WCHAR* fullText, int width) {
  CString full(fullText);
  HDC dc = ::GetDC(control->m_hWnd);
  HWND parent = ::GetParent(control->m_hWnd);
  HGDIOBJ font = parent ? reinterpret_cast<HGDIOBJ>(::SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  CString result;
  // Each round drops one more character: "Settings", "Setting...", "Settin...", until the measured
  // width fits. The whole text is tried first, without dots.
  for (int i = 0;; ++i) {
    const int keep = full.GetLength() - i;
    CString candidate = full.Left(keep < 0 ? 0 : keep);
    if (i > 0) candidate += u"...";
    RECT r{0, 0, 500, 500};
    ::DrawTextW(dc, candidate, candidate.GetLength(), &r, DT_CALCRECT);
    if (r.right - r.left <= width) {
      result = candidate;
      break;
    }
    if (keep <= 0) break;  // "..." alone did not fit either: nothing is shown
  }
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(control->m_hWnd, dc);
  return result;
}

// Starts from the stored full caption, not the shown one, so a control that widens gets its
// letters back.
void CNKTResizingDialog::UpdateTruncatedText(UINT id) {
  HWND control = ::GetDlgItem(m_hWnd, int(id));
  auto it = m_fullTexts.find(id);
  if (!control || it == m_fullTexts.end()) return;
  CWnd* wnd = CWnd::FromHandle(control);
  if (!CanTruncateText(wnd)) return;
  ::SetWindowTextW(control, TruncateText(wnd, it->second, GetAvailableTextWidth(wnd)));
}

BOOL CNKTResizingDialog::OnToolTipText(UINT, NMHDR* hdr, LRESULT* result) {
  auto* wide = reinterpret_cast<NMTTDISPINFOW*>(hdr);
  auto* narrow = reinterpret_cast<NMTTDISPINFOA*>(hdr);
  // The two structures hold text buffers of different byte sizes, so the flags after them lie at
  // different offsets and must be read through the matching type.
  const UINT flags = hdr->code == TTN_NEEDTEXTA ? narrow->uFlags : wide->uFlags;
  UINT id = UINT(hdr->idFrom);
  // With this flag idFrom is a window handle, which must become a control ID before the captions
  // can be searched.
  if (flags & TTF_IDISHWND) id = UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(hdr->idFrom)));
  const WCHAR* tip = u"";
  auto it = id ? m_fullTexts.find(id) : m_fullTexts.end();
  if (it != m_fullTexts.end()) {
    CString shown;
    if (CWnd* control = GetDlgItem(int(id))) control->GetWindowText(shown);
    if (shown.CompareNoCase(it->second) == 0) return FALSE;  // not shortened: no tip
    tip = it->second;
  }
  // The notification's own buffer holds 80 characters: a longer caption is handed over by
  // pointer (the dialog keeps it alive) rather than copied past the buffer's end.
  if (hdr->code == TTN_NEEDTEXTA) {
    std::string ansi = utf16_to_ansi(tip);
    // The narrow text is always copied, so it is cut to 79 bytes to leave room for the terminator.
    if (ansi.size() >= sizeof narrow->szText) ansi.resize(sizeof narrow->szText - 1);
    std::memcpy(narrow->szText, ansi.c_str(), ansi.size() + 1);
    narrow->lpszText = narrow->szText;
  } else if (u16len(tip) < 80) {
    u16cpy(wide->szText, tip);
    wide->lpszText = wide->szText;
  } else {
    wide->szText[0] = 0;
    wide->lpszText = const_cast<LPWSTR>(tip);
  }
  *result = 0;
  return TRUE;
}

BOOL CNKTResizingDialog::OnEraseBkgnd(CDC* dc) {
  NKTExcludeChildWindows(m_hWnd, dc->m_hDC);
  // Without the default erase the answer is still TRUE, which tells Windows that the background is
  // dealt with.
  BOOL result = TRUE;
  if (m_bEraseWithDefault) result = BOOL(Default());
  if (m_bResetClipAfterErase) ::SelectClipRgn(dc->m_hDC, nullptr);
  return result;
}

void CNKTResizingDialog::OnDestroy() {
  for (CNKTGroupBox* box : m_groupBoxes) {
    // The window gets its former procedure back before its object goes, or later messages would
    // reach a deleted object. Clearing the list afterwards keeps the destructor from deleting the
    // boxes twice.
    box->UnsubclassWindow();
    delete box;
  }
  m_groupBoxes.clear();
  CDialog::OnDestroy();
}

BEGIN_MESSAGE_MAP(CNKTResizingDialog, CDialog)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_SYSCOMMAND()
  ON_WM_NCHITTEST()
  ON_WM_DESTROY()
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
  ON_MESSAGE(0x8043, OnAnswerOne)
END_MESSAGE_MAP()
