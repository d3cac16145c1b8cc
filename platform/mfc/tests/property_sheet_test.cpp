// Property sheets of class-library pages on the window layer's sheets.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <win32/user_script.h>

namespace {

// Runs modal property sheets on input queued before DoModal and checks what the pages and the
// frame hold afterwards. Resources makes the test module the resource source while a test runs,
// since pages 210 and 211 come from there, then restores the old handle and clears the script.
// SamplesPage carries one edit value through data exchange, and RecordingSheet notes its tabs and
// current page at WM_INITDIALOG.
struct Resources {
  Resources() {
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(LoadLibraryW(u"ovmfctestres"));
  }
  ~Resources() {
    AfxSetResourceHandle(saved);
    ovw::script_clear();
  }
  HINSTANCE saved;
};

class SamplesPage : public CPropertyPage {
 public:
  SamplesPage() : CPropertyPage(210) {}
  int m_samples = 4;
  int applied = 0;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1101, m_samples);
    // Must directly follow the exchange of the same field, because a failed check puts the focus
    // back on the control exchanged last.
    DDV_MinMaxInt(dx, m_samples, 1, 64);
  }
  BOOL OnApply() override {
    ++applied;
    return CPropertyPage::OnApply();
  }
};

TEST(MfcPropertySheet, PagesExchangeTheirValuesAndAFailedValueKeepsTheSheetOpen) {
  Resources res;
  SamplesPage samples;
  CPropertyPage shadows(211);
  CPropertySheet sheet(u"Render options");
  sheet.AddPage(&samples);
  sheet.AddPage(&shadows);
  ovw::script_message_box(IDOK);
  ovw::script_type(1101, u"100");  // out of range: OK leaves the sheet open
  ovw::script_click(IDOK);
  ovw::script_type(1101, u"16");
  ovw::script_click(IDOK);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(samples.m_samples, 16);
  EXPECT_EQ(samples.applied, 1);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(samples.m_hWnd, nullptr);
  EXPECT_EQ(AfxGetPermanentWindowCount(), 0u);

  SamplesPage again;
  CPropertySheet cancelled(u"Render options");
  cancelled.AddPage(&again);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(again.m_samples, 4);
  EXPECT_EQ(again.applied, 0);
}

// The sheet's frame hears its initialisation once, with its tabs in place and the start page made
// and shown: a sheet class finishes its tabs there.
class RecordingSheet : public CPropertySheet {
 public:
  using CPropertySheet::CPropertySheet;
  int inits = 0, tabs = 0;
  HWND current = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITDIALOG) {
      ++inits;
      // Asked before the base class gets the message, so the answers show what was already in
      // place when it arrived.
      HWND tab = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL, 0, 0));
      tabs = int(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
      current = reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    return CPropertySheet::WindowProc(message, wParam, lParam);
  }
};

TEST(MfcPropertySheet, TheFrameHearsItsInitialisationWithItsPagesInPlace) {
  Resources res;
  SamplesPage samples;
  CPropertyPage shadows(211);
  RecordingSheet sheet(u"Render options", nullptr, 1);
  sheet.AddPage(&samples);
  sheet.AddPage(&shadows);
  HWND shown = nullptr;
  // The page's window is noted while the sheet is up, since it is gone once DoModal returns. Start
  // page 1 counts from zero and means shadows.
  ovw::script_look([&](HWND) { shown = shadows.m_hWnd; });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(sheet.inits, 1);
  EXPECT_EQ(sheet.tabs, 2);
  EXPECT_NE(sheet.current, nullptr);
  EXPECT_EQ(sheet.current, shown);
}

}  // namespace
