// Class-library dialogs on the window layer, driven by the scriptable user.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <win32/user_script.h>

namespace {

constexpr UINT kDialog = 200;
constexpr int kEdit = 1001, kUnits = 1002, kLabel = 1000, kApply = 1005;

// Dialog templates are looked up through the resource handle, so this must be constructed before a
// dialog runs. The destructor also clears the script, so that unused steps cannot reach the next
// test.
class ResourceScope {
 public:
  ResourceScope() {
    module_ = LoadLibraryW(u"ovmfctestres");
    saved_ = AfxGetResourceHandle();
    AfxSetResourceHandle(module_);
  }
  ~ResourceScope() {
    AfxSetResourceHandle(saved_);
    ovw::script_clear();
  }
  HMODULE module_;
  HINSTANCE saved_;
};

// A label that colours itself: its parent's colour request for it is answered by the label.
class SelfColouredLabel : public CStatic {
 public:
  CBrush brush{RGB(1, 2, 3)};
  int asked = 0;
  // Returning a brush settles the request here; a null one would let it go on to the parent's
  // OnCtlColor.
  HBRUSH CtlColor(CDC*, UINT) {
    ++asked;
    return brush;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfColouredLabel, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class ExposureDialog : public CDialog {
 public:
  ExposureDialog() : CDialog(kDialog) {}
  int m_value = 5;
  int applied = 0;
  int parentColourRequests = 0;
  HWND focusAfterFailedOk = nullptr;
  int focusIdAfterFailedOk = 0;
  bool openAfterFailedOk = false;
  int okPresses = 0;
  SelfColouredLabel units;
  LRESULT reflectedAnswer = 0, ownAnswer = 0;
  int unitsAsked = 0, parentAsked = 0;

 protected:
  // Runs in both directions: members to controls at the start, controls to members on OK. The
  // range check must directly follow the exchange of its own control, because a failure puts the
  // focus on the control exchanged last.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kUnits, units);
    DDX_Text(dx, kEdit, m_value);
    DDV_MinMaxInt(dx, m_value, 0, 100);
  }
  BOOL OnInitDialog() override {
    // The base call comes first because its data exchange attaches units to its control; before
    // that there is no object to reflect a request to.
    CDialog::OnInitDialog();
    // Colour requests as the two statics make them while painting.
    HDC dc = ::GetDC(m_hWnd);
    // Zeroed here and copied right after the two requests, so that colour requests from other
    // painting do not count.
    units.asked = 0;
    parentColourRequests = 0;
    reflectedAnswer = ::SendMessageW(m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, kUnits)));
    ownAnswer = ::SendMessageW(m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, kLabel)));
    ::ReleaseDC(m_hWnd, dc);
    unitsAsked = units.asked;
    parentAsked = parentColourRequests;
    return TRUE;
  }
  void OnOK() override {
    ++okPresses;
    // The base closes the dialog only if the exchange succeeds. With 500 in the edit it returns
    // with the dialog still running, so focus and visibility have to be recorded here, before the
    // modal loop goes on to the next step.
    CDialog::OnOK();
    if (okPresses == 1) {
      focusAfterFailedOk = ::GetFocus();
      focusIdAfterFailedOk = ::GetDlgCtrlID(focusAfterFailedOk);
      openAfterFailedOk = ContinueModal() && ::IsWindowVisible(m_hWnd);
    }
  }
  void OnApply() { ++applied; }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT) {
    ++parentColourRequests;
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ExposureDialog, CDialog)
  ON_BN_CLICKED(kApply, OnApply)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(MfcDialog, ModalRunTypesValidatesAndExchanges) {
  ResourceScope res;
  ExposureDialog dlg;
  // DoModal does not return until the dialog ends, so the user's steps are queued beforehand.
  ovw::script_click(kApply);
  ovw::script_type(kEdit, u"500");  // out of range: the dialog stays with the focus on the edit
  ovw::script_click(IDOK);
  ovw::script_type(kEdit, u"42");
  ovw::script_click(IDOK);
  // Answers the box shown when the range check rejects 500 at the first OK, although it is queued
  // after the second.
  ovw::script_message_box(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_value, 42);
  EXPECT_EQ(dlg.applied, 1);
  // The first press fails on 500, the second passes with 42.
  EXPECT_EQ(dlg.okPresses, 2);
  EXPECT_TRUE(dlg.openAfterFailedOk);
  ASSERT_NE(dlg.focusAfterFailedOk, nullptr);
  EXPECT_EQ(dlg.focusIdAfterFailedOk, kEdit);

  // The child answered its own colour request; the parent saw only the other label's.
  EXPECT_EQ(dlg.unitsAsked, 1);
  EXPECT_EQ(dlg.reflectedAnswer, reinterpret_cast<LRESULT>(static_cast<HBRUSH>(dlg.units.brush)));
  EXPECT_EQ(dlg.parentAsked, 1);
  EXPECT_EQ(dlg.ownAnswer, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));

  // Ending the dialog detaches both the dialog and its subclassed label, which leaves the
  // permanent window map empty.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.units.m_hWnd, nullptr);
  EXPECT_EQ(AfxGetPermanentWindowCount(), 0u);
  EXPECT_EQ(ovw::script_pending(), 0u);
}

TEST(MfcDialog, UnansweredModalDialogIsCancelledAndItsHandleDies) {
  ResourceScope res;
  ExposureDialog dlg;
  HWND seen = nullptr;
  // Notes the handle while the dialog is open, since m_hWnd is null again once DoModal returns.
  struct Watch : ExposureDialog {
    HWND* out;
    explicit Watch(HWND* o) : out(o) {}
    BOOL OnInitDialog() override {
      *out = m_hWnd;
      return ExposureDialog::OnInitDialog();
    }
  } watch(&seen);
  // No steps are scripted, so the run ends as a cancel.
  EXPECT_EQ(watch.DoModal(), IDCANCEL);
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(IsWindow(seen));
  EXPECT_EQ(watch.m_value, 5);  // a cancelled dialog leaves the members alone
  EXPECT_EQ(AfxGetPermanentWindowCount(), 0u);
}

// A handler's failure is caught by the framework: the message ends, the window lives on.
class FailingWindow : public CWnd {
 public:
  void OnTimer(UINT_PTR) { AfxThrowInvalidArgException(); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FailingWindow, CWnd)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(MfcWindow, CreatedWindowRoutesThroughItsMapAndSurvivesAHandlerException) {
  // Answers the box in which the framework reports the exception thrown by OnTimer.
  ovw::script_message_box(IDOK);
  FailingWindow w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, u"w", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
  EXPECT_EQ(GetWindowLongPtrW(w.m_hWnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));
  EXPECT_EQ(w.SendMessage(WM_TIMER, 1), 0);
  EXPECT_TRUE(IsWindow(w.m_hWnd));
  // DestroyWindow clears m_hWnd, so the handle is copied first to be tested afterwards.
  HWND h = w.m_hWnd;
  w.DestroyWindow();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(AfxGetPermanentWindowCount(), 0u);
  ovw::script_clear();
}

TEST(MfcString, WideNarrowAndFormatting) {
  CString s("caf\xE9");  // Windows-1252 narrow text
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_EQ(s[3], u'\u00E9');
  EXPECT_EQ(s.GetNarrow(), "caf\xE9");
  CString f;
  f.Format(u"%s=%d", u"x", 7);
  EXPECT_EQ(f, u"x=7");
  CString g(u"Hello \u4E16");
  // U+4E16 has no Windows-1252 code, so the narrow text gets a question mark in its place.
  EXPECT_EQ(g.GetNarrow(), "Hello ?");
  EXPECT_EQ(g.CompareNoCase(u"HELLO \u4E16"), 0);
  EXPECT_EQ(CString(u"a.b.c").ReverseFind(u'.'), 3);
  bool raised = false;
  try {
    // The string has 7 characters, so index 99 is out of range and throws.
    g.GetAt(99);
  } catch (CException* e) {
    raised = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
    // MFC exceptions are caught by pointer and released with Delete, which frees only those made
    // on the heap.
    e->Delete();
  }
  EXPECT_TRUE(raised);
}

}  // namespace
