#pragma once
// The library's numeric entry control: a child window that shows a number with an optional unit
// suffix, lets the user type it (or an arithmetic instruction such as "*=3"), step it with keys,
// the wheel and a spin area at its right edge, and drag it up and down over the spin area.
//  - CNKTNumberEdit is the abstract control; the number type comes from its two kinds.
//  - CNKTRealNumberEdit: doubles with fixed or automatic decimals, percent display, accelerated drag.
//  - CNKTIntegerNumberEdit: whole numbers.
//  - DDX_NKTRealNumber / DDX_NKTIntegerNumber bind them to a dialog's members.
// The parent hears WM_COMMAND EN_CHANGE / EN_SETFOCUS / EN_KILLFOCUS with the control's id, and the
// registered message "NKT number edit changed message" (wParam the pending-operation record,
// lParam the control's window) when a committed value changed or typed arithmetic waits for it.
#include <afxwin.h>

#include <cstdint>

#include "nkt/diagnostics.h"

class CNKTNumberEdit;

// The typing child of a number edit (always child id 100).
class CQVEdit : public CEdit {
  DECLARE_MESSAGE_MAP()

 public:
  explicit CQVEdit(CNKTNumberEdit* owner) : m_owner(owner) {}
  ~CQVEdit() override;

  void SelectAll();

 protected:
  LRESULT OnKeyDownMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnCharMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetDlgCodeMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetFocusMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnButtonDownMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnDoubleClickMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnWheelMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnContextMenuMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnPaintMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnEraseMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnPrivateProbe(WPARAM wParam, LPARAM lParam);

 private:
  CNKTNumberEdit* m_owner;
};

// Part codes of the control's hit test.
enum : int { kNumberEditNone = 0, kNumberEditText = 1, kNumberEditUp = 2, kNumberEditHandle = 3, kNumberEditDown = 4 };

// The record the changed message carries: typed arithmetic waiting for the parent.
struct NKTPendingOperation {
  int32_t op = 0;  // 0 none, 1 add, 2 subtract, 3 multiply, 4 divide
  double operand = 0.0;
};

// The auto-repeat timer of the spin arrows, and the one that ends the warning colour.
#define NKT_NUMBER_EDIT_REPEAT_TIMER 259
#define NKT_NUMBER_EDIT_FLASH_TIMER 260
#define NKT_NUMBER_EDIT_CHANGED_MESSAGE u"NKT number edit changed message"
#define NKT_NUMBER_EDIT_CLASS u"QVNKTNumberEdit"

class CNKTNumberEdit : public CWnd {
  DECLARE_MESSAGE_MAP()
  friend class CQVEdit;

 public:
  CNKTNumberEdit();
  ~CNKTNumberEdit() override;

  // ---- Number type, supplied by the kinds ----
  virtual bool IsPercent() const = 0;
  virtual void SetSuffix(const WCHAR* text);
  virtual void Format(double value, CString& text) = 0;
  virtual double Parse(const WCHAR* text) = 0;
  virtual void NotifyValueCommitted();
  virtual void SendChangedMessage();
  virtual void OnValueChanged() {}
  virtual void OnBeginChange() {}
  virtual void OnEndChange() {}
  virtual void OnValueOutOfRange(const WCHAR* text);
  virtual bool IsValidChar(UINT ch);
  virtual double GetUnboundedValue() const = 0;
  virtual void SetDragCursor();
  virtual void SetUserFlag(bool flag) { m_userFlag = flag; }
  virtual bool GetUserFlag() const { return m_userFlag; }
  virtual BOOL OnValueCommitted() { return TRUE; }
  virtual BOOL IsInRange() const { return m_lower <= m_value && m_value <= m_upper; }
  virtual void AdjustByDrag(int pixels) = 0;
  virtual double GetIncrement() const = 0;
  virtual void EndTracking(int x, int y);
  virtual void ValidateBounds() = 0;

  // ---- Creation ----
  bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetForcedStyles(DWORD styles);

  // ---- Value and bounds ----
  double GetRawValue() const { return m_value; }
  bool SetRawValue(double v, bool clearIndeterminate);
  bool UpdateValue(double x, bool clearIndeterminate);
  bool IsIndeterminate() const { return m_indeterminate; }
  void SetIndeterminate(bool on);
  void SetLowerBound(double lower);
  void SetUpperBound(double upper);
  void SetBounds(double lower, double upper);
  double GetLowerBound() const { return m_lower; }
  double GetUpperBound() const { return m_upper; }
  void SetUnbounded();
  void SetIncrement(double increment) { m_increment = increment; }
  void ResetIncrement() { m_increment = 0.0; }
  bool HasExplicitIncrement() const;
  double GetChangeThreshold() const { return m_changeThreshold; }
  void SetChangeThreshold(double threshold) { m_changeThreshold = threshold; }
  void SetLinkedValue(double* linked) { m_linked = linked; }
  void RefreshText() { UpdateText(); }
  void UpdateText();
  void CommitText();
  void StepBy(double count);
  void FlashInvalid();
  const NKTPendingOperation& GetPendingOperation() const { return m_pending; }

  // ---- Behaviour switches ----
  int GetSpinWidth() const { return m_spinWidth; }
  void SetSpinWidth(int width);
  void ShowSpinButton(bool show);
  bool IsTypingEnabled() const { return m_typingEnabled; }
  void EnableTyping(bool on);
  void SetLimitText(int limit);
  bool AllowsArithmetic() const { return m_arithmetic; }
  void SetAllowArithmetic(bool on) { m_arithmetic = on; }
  bool AllowsSpinWhenIndeterminate() const { return m_spinWhenIndeterminate; }
  void SetAllowSpinWhenIndeterminate(bool on);
  bool UsesHandCursor() const { return m_handCursor; }
  void SetUseHandCursor(bool on) { m_handCursor = on; }
  void SetHideCursorWhileDragging(bool on) { m_hideCursor = on; }
  bool NotifiesWhileTracking() const { return m_notifyWhileTracking; }
  void SetNotifyWhileTracking(bool on) { m_notifyWhileTracking = on; }
  double GetDragStep() const { return m_dragStep; }
  void SetDragStep(double step) { m_dragStep = step; }
  void SetKeySteps(double arrow, double page) { m_arrowSteps = arrow, m_pageSteps = page; }
  void SetShiftFactor(double f) { m_shiftFactor = f; }
  void SetControlFactor(double f) { m_ctrlFactor = f; }
  bool SetUserData(int value, bool apply);
  int GetUserData() const { return m_userData; }
  bool IsProportional() const { return m_proportional; }
  void SetProportional(bool on);
  bool FollowProportionally(const CNKTNumberEdit* other);
  void SetAcceptValuesWhileCommitting(bool on) { m_acceptWhileCommitting = on; }

  // ---- Inner edit ----
  void SetSel(int start, int end, bool noScroll);
  int CharFromPos(int x, int y);
  CQVEdit* GetInnerEdit() const { return m_edit; }
  CFont* GetDisplayFont();

  // ---- Spin area ----
  int HitTest();
  bool IsFlashing() const { return m_flashing; }
  bool IsTracking() const { return m_upPressed || m_downPressed || m_handlePressed; }

 protected:
  void PreSubclassWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void ApplyStyleRules();
  void CreateInnerEdit();
  void RecreateInnerEdit();
  void DestroyInnerEdit();
  void ApplyBounds();
  void GetInnerEditRect(RECT& r) const;
  void GetSpinRects(RECT& spin, RECT& up, RECT& handle, RECT& down) const;
  void BeginTracking(int x, int y);
  void BeginChange();
  void EndChange();
  void HandleInnerMouseWheel(short delta);
  void FocusInnerAndSelectAll();
  void StopPress();  // drops a press without committing: timer, capture, cursor
  void NotifyParent(WORD code);
  double ApplyShiftCtrl(double d) const;
  void PaintControl();
  // The drag rules both kinds share: the fixed step when one is set, else 10 % an event.
  void DragByRules(int pixels, double percentScale);

  LRESULT OnPaintMsg(WPARAM, LPARAM);
  LRESULT OnEraseMsg(WPARAM, LPARAM);
  LRESULT OnSizeMsg(WPARAM, LPARAM);
  LRESULT OnEnableMsg(WPARAM, LPARAM);
  LRESULT OnSetFocusMsg(WPARAM, LPARAM);
  LRESULT OnLButtonDownMsg(WPARAM, LPARAM);
  LRESULT OnLButtonDblClkMsg(WPARAM, LPARAM);
  LRESULT OnLButtonUpMsg(WPARAM, LPARAM);
  LRESULT OnCaptureChangedMsg(WPARAM, LPARAM);
  LRESULT OnMouseMoveMsg(WPARAM, LPARAM);
  LRESULT OnMouseLeaveMsg(WPARAM, LPARAM);
  LRESULT OnRButtonDownMsg(WPARAM, LPARAM);
  LRESULT OnSetCursorMsg(WPARAM, LPARAM);
  LRESULT OnTimerMsg(WPARAM, LPARAM);
  LRESULT OnDestroyMsg(WPARAM, LPARAM);

  // Fields, in the control's order.
  int m_hotPart = 0;
  int m_userData = 0;
  CQVEdit* m_edit = nullptr;
  POINT m_lastPos{0, 0};
  POINT m_pressPos{0, 0};
  DWORD m_forcedStyles = 0;
  double m_arrowSteps = 1.0;
  double m_pageSteps = 10.0;
  double m_ctrlFactor = 0.2;
  double m_shiftFactor = 5.0;
  double* m_linked = nullptr;
  double m_previous = 0.0;
  double m_proportionalRef = 0.0;
  double m_displayed = 0.0;
  double m_lastNotified = 0.0;
  double m_changeThreshold = 1e-6;
  double m_dragStep = 0.0;
  CThemeHelperST* m_theme = nullptr;
  NKTPendingOperation m_pending;
  int m_spinWidth = 15;
  int m_repeatInterval = 200;
  int m_currentInterval = 200;
  int m_repeatDelay = 500;
  int m_textLimit = 0;
  bool m_typingEnabled = true;
  bool m_spinShown = true;
  bool m_upPressed = false, m_downPressed = false, m_handlePressed = false;
  bool m_hideCursor = false;
  bool m_cursorHidden = false;
  bool m_dragStarted = false;
  bool m_autoRepeatFired = false;
  bool m_dragCursor = false;
  bool m_notifyWhileTracking = true;
  bool m_committing = false;
  bool m_refocusing = false;
  bool m_flashing = false;
  bool m_handCursor = false;
  bool m_spinWhenIndeterminate = false;
  bool m_arithmetic = false;
  bool m_leaveArmed = false;
  bool m_userFlag = false;
  bool m_changeOpen = false;
  bool m_acceptWhileCommitting = false;
  bool m_proportional = false;
  bool m_textModified = false;
  CString m_suffix;
  double m_value = 0.0;
  double m_lower = 0.0, m_upper = 0.0;
  double m_increment = 0.1;
  bool m_indeterminate = false;
  RECT m_flashSaved{0, 0, 0, 0};  // where the inner edit stood before a flash hid it
};

// Truncation toward zero after a nudge of 1e-10 away from zero; with round, halves go away from 0.
int NKTRoundToInt(double x, bool round);
// "2.500" -> "2.5", "3.000" -> "3.0"; a text without "." or "," is kept.
void NKTTrimTrailingZeros(CString& text);

class CNKTRealNumberEdit : public CNKTNumberEdit {
 public:
  CNKTRealNumberEdit();
  ~CNKTRealNumberEdit() override = default;

  bool IsPercent() const override { return m_percent; }
  void Format(double value, CString& text) override;
  double Parse(const WCHAR* text) override;
  bool IsValidChar(UINT ch) override;
  double GetUnboundedValue() const override { return 1e300; }
  void AdjustByDrag(int pixels) override;
  double GetIncrement() const override;
  void EndTracking(int x, int y) override;
  void ValidateBounds() override;
  virtual void SetPercent(bool on);

  double GetValue() const;
  bool SetValue(double v, bool clearIndeterminate);
  int GetDecimalPlaces() const { return m_decimals; }
  void SetDecimalPlaces(int decimals);
  bool GetTrimZeros() const { return m_trimZeros; }
  void SetTrimZeros(bool on);
  bool GetAcceleratedDrag() const { return m_accelerated; }
  void SetAcceleratedDrag(bool on) { m_accelerated = on; }
  bool IsAutoPercent() const { return m_autoPercent; }
  void SetAutoPercent(bool on);
  void Setup(int decimals, const WCHAR* suffix, bool percent, double* linked);
  void Setup(double lower, double upper, double increment, int decimals, const WCHAR* suffix, bool percent);

 protected:
  int m_decimals = -1;
  int m_accelCounter = 1;
  int m_lastDragDelta = 0;
  bool m_percent = false;
  bool m_autoPercent = false;
  bool m_trimZeros = false;
  bool m_accelerated = false;
  bool m_coarseDrag = false;
};

class CNKTIntegerNumberEdit : public CNKTNumberEdit {
 public:
  CNKTIntegerNumberEdit();
  ~CNKTIntegerNumberEdit() override = default;

  bool IsPercent() const override { return false; }
  void Format(double value, CString& text) override;
  double Parse(const WCHAR* text) override;
  double GetUnboundedValue() const override { return 99999999.0; }
  void AdjustByDrag(int pixels) override;
  double GetIncrement() const override;
  void ValidateBounds() override;

  int GetValue() const { return NKTRoundToInt(m_value, false); }
  bool SetValue(int n, bool clearIndeterminate) { return SetRawValue(double(n), clearIndeterminate); }
  void Setup(int lower, int upper, int increment, const WCHAR* suffix);
};

// Data exchange; the control must already be attached (DDX_Control earlier in the exchange).
void DDX_NKTRealNumber(CDataExchange* dx, int id, float& v);
void DDX_NKTRealNumber(CDataExchange* dx, int id, double& v);
void DDX_NKTIntegerNumber(CDataExchange* dx, int id, int& v);
// LONG is int here, so the int form serves it; UINT is the one further 32-bit type.
void DDX_NKTIntegerNumber(CDataExchange* dx, int id, UINT& v);
