// The number edit control: its value, text, typing, keys, the commit of typed text and arithmetic,
// and the notifications to its parent. The spin area and painting are in spin_area.cpp.
#include <cmath>
#include <cstring>

#include "nkt/registry.h"
#include "number_edit_internal.h"

namespace {

constexpr int kInnerEditId = 100;

// A text from which no number can be read: it holds no digit at all.
bool has_digit(const CString& text) {
  // Only the ten ASCII digits count, so "-", "." or "e" alone is reported as holding no number.
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] >= u'0' && text[i] <= u'9') return true;
  return false;
}

// The constructor calls this each time a control object is made; the lookup by name ends it early
// once the class exists. It has to run before a dialog template that names the class is turned
// into windows.
void register_class() {
  WNDCLASSW wc{};
  HINSTANCE instance = AfxGetInstanceHandle();
  if (GetClassInfoW(instance, NKT_NUMBER_EDIT_CLASS, &wc)) return;
  // The lookup failed, so nothing it may have left in wc is kept: the fields not set below start
  // from zero.
  wc = WNDCLASSW{};
  // Global: the templates naming the class live in other modules (a plug-in's language library),
  // whose dialogs create their controls with their own instance.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
  // A window of this class has no behaviour of its own; that comes from the message map once a
  // CNKTNumberEdit is attached to it.
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = NKT_NUMBER_EDIT_CLASS;
  RegisterClassW(&wc);
}

}  // namespace

void NKTNumberEditDiagnostic(const WCHAR* text) {
  // The text is passed through "%s", so a percent sign inside a note is not taken for a format.
  if (CNKTRegistry().IsDebugEnabled()) NKTTrace(u"%s", text);
}

// GetAsyncKeyState sets the top bit of its SHORT while the key is down, which makes the result
// negative; the low bit is not looked at.
bool NKTNumberEditShiftDown() { return GetAsyncKeyState(VK_SHIFT) < 0; }
bool NKTNumberEditCtrlDown() { return GetAsyncKeyState(VK_CONTROL) < 0; }

// ---- Creation -------------------------------------------------------------------------------------

CNKTNumberEdit::CNKTNumberEdit() {
  register_class();
  m_theme = new CThemeHelperST;
}

CNKTNumberEdit::~CNKTNumberEdit() {
  // The inner edit goes first: the focus it may lose then commits nothing, since the kind's part
  // of the object is gone by now. The control's own window follows.
  DestroyInnerEdit();
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
  delete m_theme;
  m_theme = nullptr;
}

bool CNKTNumberEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CWnd::Create(NKT_NUMBER_EDIT_CLASS, u"", style | m_forcedStyles, rect, parent, id)) return false;
  ApplyStyleRules();
  // A repeated call does no harm: CreateInnerEdit returns at once when the inner edit exists.
  CreateInnerEdit();
  return true;
}

// The way in for a control that a dialog template made and that is attached afterwards: it gets
// the same style rules and inner edit as one made by Create.
void CNKTNumberEdit::PreSubclassWindow() {
  CWnd::PreSubclassWindow();
  ApplyStyleRules();
  // Messages the control leaves go to the default procedure, not to a template class's own.
  SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  CreateInnerEdit();
}

void CNKTNumberEdit::SetForcedStyles(DWORD styles) {
  if (m_hWnd) NKTNumberEditDiagnostic(u"CNKTNumberEdit::SetForcedStyles() must be called before Create()\n");
  // The styles are stored even after the note above, but they reach an existing window only when
  // ApplyStyleRules runs again.
  m_forcedStyles = styles;
}

void CNKTNumberEdit::ApplyStyleRules() {
  if (!m_hWnd) return;
  const DWORD style = GetStyle();
  // The forced styles are added after WS_BORDER is removed, so a forced WS_BORDER survives.
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR((style & ~DWORD(WS_BORDER)) | m_forcedStyles));
  SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, LONG_PTR(GetExStyle() | WS_EX_CLIENTEDGE));
  // Windows keeps the frame it computed earlier; without SWP_FRAMECHANGED the new border styles
  // would not take effect. Position, size and order stay as they are.
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// The inner edit gets the client area less a one pixel rim and the spin area at the right. A
// client area of 60 by 20 with a shown spin width of 12 gives left 1, top 1, right 47, bottom 19.
// At a height of 14 or less the rim above and below is dropped to leave room for the text.
void CNKTNumberEdit::GetInnerEditRect(RECT& r) const {
  CRect c;
  GetClientRect(&c);
  r = c;
  r.left += 1;
  r.right -= 1;
  if (c.Height() > 14) {
    r.top += 1;
    r.bottom -= 1;
  }
  if (m_spinShown) r.right -= m_spinWidth;
}

// Can be called at any moment: it does nothing if the inner edit exists or cannot exist yet (no
// window, disabled, typing off, zero width). The control may therefore live without one, and code
// using m_edit has to test it.
void CNKTNumberEdit::CreateInnerEdit() {
  if (m_edit || !m_hWnd || !IsWindowEnabled() || !m_typingEnabled) return;
  CRect client;
  GetClientRect(&client);
  if (client.Width() == 0) return;
  RECT r;
  GetInnerEditRect(r);
  auto* edit = new CQVEdit(this);
  // Only the alignment and scroll bits are handed down. ES_NUMBER is left out on purpose of the
  // filter in CQVEdit::OnCharMsg: an edit with that style takes digits alone and would refuse the
  // sign, point and arithmetic characters.
  const DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | (GetStyle() & (ES_CENTER | ES_RIGHT | ES_AUTOHSCROLL));
  if (!edit->Create(style, r, this, kInnerEditId)) {
    delete edit;
    return;
  }
  // Set once the window exists, so that notifications sent during creation do not match in
  // OnCommand.
  m_edit = edit;
  edit->SetFont(GetDisplayFont(), TRUE);
  if (m_textLimit != 0) edit->LimitText(m_textLimit);
  CString text;
  // The starting text is the control's own window text, which UpdateText keeps in step with the
  // value.
  GetWindowText(text);
  edit->SetWindowText(text);
}

void CNKTNumberEdit::DestroyInnerEdit() {
  // Unhooked first: a focus it loses while it goes commits nothing.
  CQVEdit* edit = m_edit;
  m_edit = nullptr;
  delete edit;
}

// Used where a setting is read while the inner edit is being made (its rectangle, text limit,
// whether it exists at all): rebuilding applies the setting without a separate update path.
void CNKTNumberEdit::RecreateInnerEdit() {
  if (!m_hWnd) return;
  DestroyInnerEdit();
  CreateInnerEdit();
  Invalidate(FALSE);
}

// Looks for a font in three places: the control's own, the parent's, then the shared default. The
// first two are skipped while there is no window.
CFont* CNKTNumberEdit::GetDisplayFont() {
  if (m_hWnd) {
    if (CFont* own = GetFont()) return own;
    if (CWnd* parent = GetParent())
      if (CFont* theirs = parent->GetFont()) return theirs;
  }
  // Shared by every number edit of the process and never freed.
  static CFont* shared = [] {
    auto* font = new CFont;
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    font->CreateFontIndirect(&lf);
    return font;
  }();
  return shared;
}

// ---- Value and bounds -----------------------------------------------------------------------------

bool CNKTNumberEdit::UpdateValue(double x, bool clearIndeterminate) {
  // While the parent is being told of a commit, a value set from its handler is dropped and
  // reported as in range, unless m_acceptWhileCommitting allows it. This keeps a handler from
  // overwriting what was just committed.
  if (m_committing && !m_acceptWhileCommitting) return true;
  if (clearIndeterminate) m_indeterminate = false;
  // Has to be computed before m_value is overwritten. It is used at the very end, so that
  // OnValueChanged runs when the value, the linked variable, the text and m_displayed are all up
  // to date.
  const bool changed = std::fabs(m_value - x) > m_changeThreshold;
  m_previous = m_value;
  m_value = x;
  const bool inRange = IsInRange() != FALSE;
  if (!inRange) {
    if (m_value <= m_lower) m_value = m_lower;
    if (m_value >= m_upper) m_value = m_upper;
  }
  if (m_linked) *m_linked = m_value;
  UpdateText();
  double v = m_value;
  // The factor is slightly above 100: 0.25 is formatted from 25.000025, which two decimals show as
  // 25.00.
  if (IsPercent()) v *= 100.0001;
  CString text;
  Format(v, text);
  text.Trim();
  text.Replace(u',', u'.');
  // m_displayed is the value as the user reads it, found by parsing the formatted text again. With
  // two decimals, 1.23456 is shown as 1.23, so m_displayed is 1.23 while m_value keeps all its
  // digits. NotifyValueCommitted compares this figure, so a change too small to show sends no
  // message.
  m_displayed = Parse(text);
  if (IsPercent()) m_displayed /= 100.0;
  if (changed) OnValueChanged();
  return inRange;
}

// Setting a value from the program: the value becomes the new base for comparison, so a later
// commit reports only what changes after this call.
bool CNKTNumberEdit::SetRawValue(double v, bool clearIndeterminate) {
  const bool inRange = UpdateValue(v, clearIndeterminate);
  m_previous = m_value;
  m_lastNotified = m_displayed;
  return inRange;
}

void CNKTNumberEdit::SetIndeterminate(bool on) {
  // The number itself is kept; while the flag is on, UpdateText shows an empty field in its place.
  m_indeterminate = on;
  if (m_hWnd) UpdateText();
}

void CNKTNumberEdit::SetLowerBound(double lower) {
  m_lower = lower;
  ApplyBounds();
}

void CNKTNumberEdit::SetUpperBound(double upper) {
  m_upper = upper;
  ApplyBounds();
}

void CNKTNumberEdit::SetBounds(double lower, double upper) {
  m_lower = lower;
  m_upper = upper;
  ApplyBounds();
}

void CNKTNumberEdit::SetUnbounded() {
  // Open bounds are symmetric about 0. Unlike the other setters this one neither clamps the value
  // nor renews the text.
  m_upper = GetUnboundedValue();
  m_lower = -m_upper;
}

void CNKTNumberEdit::ApplyBounds() {
  // Comes first because the kind may replace a bound that is out of its limits, and the clamping
  // must use the final bounds. If the bounds are crossed the upper one wins: with 10 and 5, a
  // value of 7 goes to 10 and then to 5.
  ValidateBounds();
  if (m_value <= m_lower) m_value = m_lower;
  if (m_value >= m_upper) m_value = m_upper;
  if (m_linked) *m_linked = m_value;
  UpdateText();
}

// An increment of 0 stands for "not set", and the kind then supplies its own in GetIncrement.
bool CNKTNumberEdit::HasExplicitIncrement() const { return std::fabs(m_increment) > 1e-200; }

void CNKTNumberEdit::SetSuffix(const WCHAR* text) {
  m_suffix = text ? text : u"";
  if (m_hWnd) UpdateText();
}

void CNKTNumberEdit::UpdateText() {
  CString text;
  if (!m_indeterminate) {
    double v = m_value;
    if (IsPercent()) v *= 100.0001;
    Format(v, text);
    // Only an exact 0 loses its sign.
    if (m_value == 0.0 && !text.IsEmpty() && text[0] == u'-') text.Delete(0);
    text += m_suffix;
  }
  // Without a window there is nothing to show; CreateInnerEdit copies the window text later.
  if (!m_hWnd) return;
  SetWindowText(text);
  Invalidate(FALSE);
  if (m_edit && m_edit->m_hWnd) {
    m_edit->SetWindowText(text);
    m_edit->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  }
}

// A typed value beyond a bound is pulled to that bound rather than refused: with bounds 0 and 10,
// typing 25 leaves 10.
void CNKTNumberEdit::OnValueOutOfRange(const WCHAR*) {
  if (m_value <= m_lower) m_value = m_lower;
  if (m_value >= m_upper) m_value = m_upper;
  if (m_linked) *m_linked = m_value;
  UpdateText();
}

// ---- Commit ---------------------------------------------------------------------------------------

void CNKTNumberEdit::CommitText() {
  if (m_refocusing || !m_edit || !m_edit->m_hWnd || !m_textModified) return;
  // Cleared before any way out, so that a refused text is not tried again at the next loss of
  // focus.
  m_textModified = false;
  CString text;
  m_edit->GetWindowText(text);
  // An empty field is how an indeterminate value looks, so leaving it empty keeps that state.
  if (m_indeterminate && text.IsEmpty()) return;
  text.Trim();
  // A decimal comma is read as a point.
  text.Replace(u',', u'.');
  // The second character decides: "-=5" subtracts 5 while "-5" is a plain negative number.
  const bool arithmetic =
      text.GetLength() >= 2 && (text[0] == u'+' || text[0] == u'-' || text[0] == u'*' || text[0] == u'/') && text[1] == u'=';
  // A text that holds no number (or an instruction without an operand) would read as 0 and wipe
  // the value: it is refused, the shown text comes back and the field flashes.
  if (!has_digit(arithmetic ? text.Mid(2) : text)) {
    UpdateText();
    FlashInvalid();
    return;
  }
  if (arithmetic) {
    double operand = Parse(text.Mid(2));
    // Operands are scaled like values: in a percent field "+=5" adds 0.05.
    if (IsPercent()) operand /= 100.0;
    m_pending.op = 0;
    m_pending.operand = operand;
    switch (text[0]) {
      case u'+': m_pending.op = 1; break;
      case u'-': m_pending.op = 2; break;
      case u'*': m_pending.op = 3; break;
      default:
        // An operand of practically 0 leaves op at 0, so the division is not carried out and the
        // value stays.
        if (std::fabs(operand) > 1e-20) m_pending.op = 4;
        break;
    }
    // There is no single value to calculate with, so the instruction itself goes to the parent in
    // m_pending, which can apply it to the values it stands for. m_committing is set around the
    // call as in NotifyValueCommitted, and the field stays indeterminate.
    if (m_indeterminate) {
      m_committing = true;
      SendChangedMessage();
      m_committing = false;
      m_pending.op = 0;
      UpdateText();
      return;
    }
    switch (m_pending.op) {
      case 1: m_value += operand; break;
      case 2: m_value -= operand; break;
      case 3: m_value *= operand; break;
      case 4: m_value /= operand; break;
      default: break;
    }
    m_displayed = m_value;
    // The operation is already done here, so the message sent below must not carry it: the parent
    // would apply it twice.
    m_pending.op = 0;
  } else {
    double v = Parse(text);
    if (IsPercent()) v /= 100.0;
    m_displayed = v;
    m_value = v;
    m_indeterminate = false;
  }
  if (IsInRange()) {
    if (m_linked) *m_linked = m_value;
    UpdateText();
  } else {
    OnValueOutOfRange(text);
  }
  OnValueChanged();
  NotifyValueCommitted();
}

// Ends every commit. The registered message goes out only if the shown value moved by more than
// 1e-6 since the last one, whereas EN_KILLFOCUS is sent each time. m_committing spans all of it,
// so UpdateValue can turn away values set by the handlers.
void CNKTNumberEdit::NotifyValueCommitted() {
  m_committing = true;
  if (std::fabs(m_displayed - m_lastNotified) > 1e-6) {
    // Stored before sending, so that a nested commit from the handler does not report the same
    // value again.
    m_lastNotified = m_displayed;
    SendChangedMessage();
  }
  OnValueCommitted();
  NotifyParent(EN_KILLFOCUS);
  m_committing = false;
}

void CNKTNumberEdit::SendChangedMessage() {
  CWnd* parent = m_hWnd ? GetParent() : nullptr;
  if (!parent) return;
  const UINT message = RegisterWindowMessageW(NKT_NUMBER_EDIT_CHANGED_MESSAGE);
  // wParam points at m_pending, a member of this object, and the call is synchronous. A parent
  // that wants to keep the operation has to copy it.
  const LRESULT handled =
      ::SendMessageW(parent->m_hWnd, message, reinterpret_cast<WPARAM>(&m_pending), reinterpret_cast<LPARAM>(m_hWnd));
  // An answer of 0 to a pending operation means that nobody carried it out; the flash tells the
  // user. For an ordinary change op is 0 and the answer does not matter.
  if (handled == 0 && m_pending.op != 0) FlashInvalid();
}

void CNKTNumberEdit::NotifyParent(WORD code) {
  CWnd* parent = m_hWnd ? GetParent() : nullptr;
  if (!parent) return;
  ::SendMessageW(parent->m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- Stepping and typing --------------------------------------------------------------------------

double CNKTNumberEdit::ApplyShiftCtrl(double d) const {
  if (NKTNumberEditShiftDown()) d *= m_shiftFactor;
  if (NKTNumberEditCtrlDown()) d *= m_ctrlFactor;
  return d;
}

void CNKTNumberEdit::StepBy(double count) {
  // Marks the field as edited, so the next loss of focus goes through CommitText although no key
  // was typed.
  m_textModified = true;
  UpdateValue(m_value + ApplyShiftCtrl(GetIncrement() * count), true);
}

bool CNKTNumberEdit::IsValidChar(UINT ch) {
  // Besides digits and minus these are Backspace (8), Tab (9), Enter (13) and Escape (27).
  if ((ch >= u'0' && ch <= u'9') || ch == 8 || ch == 9 || ch == 13 || ch == 27 || ch == u'-') return true;
  if (!m_arithmetic) return false;
  int start = -1;
  if (m_edit && m_edit->m_hWnd) {
    DWORD a = 0, b = 0;
    m_edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = int(a);
  }
  // An operator is accepted only at the very start of the text and "=" only right after it, which
  // is the form CommitText recognises, as in "*=2".
  if ((ch == u'+' || ch == u'-' || ch == u'*' || ch == u'/') && start == 0) return true;
  return ch == u'=' && start == 1;
}

void CNKTNumberEdit::FocusInnerAndSelectAll() {
  if (!m_edit || !m_edit->m_hWnd) return;
  // Focus messages sent during the move reach CommitText, which returns while this flag is set.
  m_refocusing = true;
  m_edit->SetFocus();
  m_edit->SelectAll();
  m_refocusing = false;
}

void CNKTNumberEdit::FlashInvalid() {
  if (!m_edit || !m_edit->m_hWnd) return;
  CString text;
  m_edit->GetWindowText(text);
  // The control's own window takes over the typed text, since the inner edit is about to shrink to
  // nothing.
  SetWindowText(text);
  if (CRect(m_flashSaved).IsRectEmpty()) {  // a flash already under way keeps the place it saved
    CRect r;
    m_edit->GetWindowRect(&r);
    ScreenToClient(&r);
    m_flashSaved = r;
  }
  m_edit->MoveWindow(0, 0, 0, 0, FALSE);
  m_flashing = true;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The warning colour stays for 50 ms on the clock, the field then 50 ms plain; the thread is
  // free meanwhile.
  SetTimer(NKT_NUMBER_EDIT_FLASH_TIMER, 50, nullptr);
}

// ---- Switches -------------------------------------------------------------------------------------

void CNKTNumberEdit::SetSpinWidth(int width) {
  m_spinWidth = width;
  RecreateInnerEdit();
}

void CNKTNumberEdit::ShowSpinButton(bool show) {
  m_spinShown = show;
  RecreateInnerEdit();
}

void CNKTNumberEdit::EnableTyping(bool on) {
  m_typingEnabled = on;
  RecreateInnerEdit();
}

void CNKTNumberEdit::SetLimitText(int limit) {
  // Rebuilding also removes an earlier limit: with 0, the new inner edit gets no LimitText call.
  m_textLimit = limit;
  RecreateInnerEdit();
}

void CNKTNumberEdit::SetAllowSpinWhenIndeterminate(bool on) {
  m_spinWhenIndeterminate = on;
  if (m_hWnd) Invalidate(FALSE);
}

bool CNKTNumberEdit::SetUserData(int value, bool apply) {
  if (apply) m_userData = value;
  return apply;
}

void CNKTNumberEdit::SetProportional(bool on) {
  m_proportional = on;
  // The value at the moment of switching on is the reference, so the fields should hold their
  // starting values first.
  m_proportionalRef = on ? m_value : 0.0;
}

// Keeps the ratio to the reference values. With a reference of 40 here and 20 in the other field,
// the other going to 30 makes this one 40 * 30 / 20 = 60. Both fields must be proportional and
// determinate.
bool CNKTNumberEdit::FollowProportionally(const CNKTNumberEdit* other) {
  if (!other || !m_proportional || !other->m_proportional || m_indeterminate || other->m_indeterminate) return false;
  double r = other->m_proportionalRef;
  // A reference near 0 is replaced to avoid dividing by zero.
  if (std::fabs(r) < 1e-12) r = 1e-12;
  SetRawValue(m_proportionalRef * other->m_value / r, false);
  return true;
}

void CNKTNumberEdit::SetSel(int start, int end, bool noScroll) {
  CreateInnerEdit();
  if (!m_edit) return;
  m_edit->SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
  if (!noScroll) m_edit->SendMessage(EM_SCROLLCARET);
}

int CNKTNumberEdit::CharFromPos(int x, int y) {
  CreateInnerEdit();
  if (!m_edit) return 0;
  // The message packs the character index in the low word and the line in the high word; the
  // caller gets both unsplit.
  return int(m_edit->SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(WORD(x), WORD(y))));
}

// ---- Messages of the control ----------------------------------------------------------------------

BOOL CNKTNumberEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The handle is compared as well as the id. Once DestroyInnerEdit has cleared m_edit, late
  // notifications fall through to the base class and commit nothing.
  if (m_edit && LOWORD(wParam) == kInnerEditId && reinterpret_cast<HWND>(lParam) == m_edit->m_hWnd) {
    switch (HIWORD(wParam)) {
      case EN_CHANGE: NotifyParent(EN_CHANGE); break;
      case EN_SETFOCUS: NotifyParent(EN_SETFOCUS); break;
      case EN_KILLFOCUS: CommitText(); break;
      default: break;
    }
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

LRESULT CNKTNumberEdit::OnSizeMsg(WPARAM, LPARAM) {
  Default();
  if (m_hWnd) RecreateInnerEdit();
  return 0;
}

LRESULT CNKTNumberEdit::OnEnableMsg(WPARAM wParam, LPARAM) {
  Default();
  // A press does not outlive the control's being disabled: its timer, capture and hidden cursor end.
  if (IsTracking()) StopPress();
  if (m_edit && m_edit->m_hWnd) m_edit->EnableWindow(wParam != 0);
  Invalidate(FALSE);
  return 0;
}

LRESULT CNKTNumberEdit::OnSetFocusMsg(WPARAM, LPARAM) {
  Default();
  // Makes up for an inner edit that could not be made before, for instance because the control was
  // disabled at the time.
  CreateInnerEdit();
  FocusInnerAndSelectAll();
  return 0;
}

LRESULT CNKTNumberEdit::OnDestroyMsg(WPARAM, LPARAM) {
  if (IsTracking()) StopPress();
  if (m_cursorHidden) {
    // ShowCursor keeps a counter for the thread, so a hide without its matching show would leave
    // the pointer invisible after the control is gone.
    ShowCursor(TRUE);
    m_cursorHidden = false;
  }
  return Default();
}

LRESULT CNKTNumberEdit::OnTimerMsg(WPARAM wParam, LPARAM) {
  if (wParam == NKT_NUMBER_EDIT_FLASH_TIMER) {
    // The first tick ends the colour and starts the plain phase; the second brings the inner edit
    // back.
    if (m_flashing) {
      m_flashing = false;
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      SetTimer(NKT_NUMBER_EDIT_FLASH_TIMER, 50, nullptr);
    } else {
      KillTimer(NKT_NUMBER_EDIT_FLASH_TIMER);
      if (m_edit && m_edit->m_hWnd) {
        m_edit->MoveWindow(&m_flashSaved, TRUE);
        m_edit->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      }
      // An empty rectangle tells FlashInvalid that no flash is running and that it may save the
      // place anew.
      m_flashSaved = RECT{0, 0, 0, 0};
    }
    return 0;
  }
  if (wParam == NKT_NUMBER_EDIT_REPEAT_TIMER) {
    SetTimer(NKT_NUMBER_EDIT_REPEAT_TIMER, UINT(m_currentInterval), nullptr);
    // The repeat speeds up by about 2 % a tick: 96 ms, then 94, 92, 90. The floor of 1 matters
    // because the truncation would otherwise reach 0.
    m_currentInterval = std::max(1, int(m_currentInterval * 0.98));
    StepBy(m_upPressed ? 1.0 : -1.0);
    BeginChange();
    if (m_notifyWhileTracking) NotifyValueCommitted();
    m_autoRepeatFired = true;
    return 0;
  }
  return Default();
}

BEGIN_MESSAGE_MAP(CNKTNumberEdit, CWnd)
  ON_MESSAGE(WM_PAINT, OnPaintMsg)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseMsg)
  ON_MESSAGE(WM_SIZE, OnSizeMsg)
  ON_MESSAGE(WM_ENABLE, OnEnableMsg)
  ON_MESSAGE(WM_SETFOCUS, OnSetFocusMsg)
  ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMsg)
  ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClkMsg)
  ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMsg)
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMsg)
  ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMsg)
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveMsg)
  ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDownMsg)
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMsg)
  ON_MESSAGE(WM_TIMER, OnTimerMsg)
  ON_MESSAGE(WM_DESTROY, OnDestroyMsg)
END_MESSAGE_MAP()

// ---- The inner edit -------------------------------------------------------------------------------

CQVEdit::~CQVEdit() {
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

void CQVEdit::SelectAll() {
  SendMessage(EM_SETSEL, 0, LPARAM(-1));
  SendMessage(EM_SCROLLCARET);
  SendMessage(EM_LINESCROLL, WPARAM(-1000), 0);  // the start of the text shows
}

LRESULT CQVEdit::OnKeyDownMsg(WPARAM wParam, LPARAM) {
  double count = 0.0;
  switch (wParam) {
    case VK_UP: count = m_owner->m_arrowSteps; break;
    case VK_DOWN: count = -m_owner->m_arrowSteps; break;
    case VK_PRIOR: count = m_owner->m_pageSteps; break;
    case VK_NEXT: count = -m_owner->m_pageSteps; break;
    default: break;
  }
  // Other keys, and step keys whose step count is set to 0, go to the edit as usual.
  if (count == 0.0) return Default();
  // The order matters: StepBy renews value and text, the parent is then told, and the new text is
  // selected last.
  m_owner->StepBy(count);
  m_owner->NotifyValueCommitted();
  m_owner->FocusInnerAndSelectAll();
  return 0;
}

LRESULT CQVEdit::OnCharMsg(WPARAM wParam, LPARAM) {
  const UINT ch = UINT(wParam);
  if (ch == 9) {
    // Tab moves on in the dialog: asked of the control, then of each window up the parents.
    const WPARAM back = NKTNumberEditShiftDown() ? 1 : 0;
    for (HWND w = m_owner->m_hWnd; w; w = ::GetParent(w))
      if (::SendMessageW(w, WM_NEXTDLGCTL, back, 0)) break;
    return 0;
  }
  if (ch == 13) {
    // Forces the commit, so Enter notifies the parent even when nothing was typed.
    m_owner->m_textModified = true;
    m_owner->CommitText();
    m_owner->FocusInnerAndSelectAll();
    return 0;
  }
  // Characters are filtered only in a control with ES_NUMBER; a refused one flashes and never
  // reaches the edit.
  if ((m_owner->GetStyle() & ES_NUMBER) && !m_owner->IsValidChar(ch)) {
    m_owner->FlashInvalid();
    return 0;
  }
  m_owner->m_textModified = true;
  return Default();
}

// Without these codes the dialog would keep Tab, Enter and the arrows for itself, and the handlers
// above would not see them.
LRESULT CQVEdit::OnGetDlgCodeMsg(WPARAM, LPARAM) { return DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTARROWS; }

LRESULT CQVEdit::OnSetFocusMsg(WPARAM, LPARAM) {
  const LRESULT r = Default();
  SelectAll();
  return r;
}

LRESULT CQVEdit::OnButtonDownMsg(WPARAM, LPARAM) {
  // Taking the focus selects the whole text; the default handling that follows then puts the caret
  // where the click was.
  SetFocus();
  return Default();
}

LRESULT CQVEdit::OnDoubleClickMsg(WPARAM, LPARAM) {
  SetFocus();
  SelectAll();
  // The default is left out because it would shrink the selection to one word.
  return 0;
}

LRESULT CQVEdit::OnWheelMsg(WPARAM wParam, LPARAM) {
  m_owner->HandleInnerMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
  return Default();
}

LRESULT CQVEdit::OnContextMenuMsg(WPARAM, LPARAM lParam) {
  // The control is offered the menu first; only if it answers 0 does the edit show its own.
  if (m_owner->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), lParam)) return 0;
  return Default();
}

// Claims the background as erased, which avoids flicker; OnPaintMsg does the drawing.
LRESULT CQVEdit::OnEraseMsg(WPARAM, LPARAM) { return TRUE; }

LRESULT CQVEdit::OnPrivateProbe(WPARAM, LPARAM) { return 1; }

BEGIN_MESSAGE_MAP(CQVEdit, CEdit)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
  ON_MESSAGE(WM_CHAR, OnCharMsg)
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMsg)
  ON_MESSAGE(WM_SETFOCUS, OnSetFocusMsg)
  ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDownMsg)
  ON_MESSAGE(WM_LBUTTONDBLCLK, OnDoubleClickMsg)
  ON_MESSAGE(WM_MOUSEWHEEL, OnWheelMsg)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
  ON_MESSAGE(WM_PAINT, OnPaintMsg)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseMsg)
  ON_MESSAGE(0x06A6, OnPrivateProbe)
END_MESSAGE_MAP()
