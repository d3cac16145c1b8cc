// The application's print dialog over the virtual printer.
#include <afxdlgs.h>
#include <gtest/gtest.h>
#include <win32/printer_settings.h>
#include <win32/user_script.h>

namespace {

// Answers two runs of the application's print dialog from a script and checks that the device mode
// and names it keeps are those the next dialog starts with. The copies helper gives -1 when the
// handle cannot be locked, so a lost device mode cannot pass for a count.
int copies(HGLOBAL devMode) {
  auto* dm = static_cast<DEVMODEW*>(GlobalLock(devMode));
  const int n = dm ? dm->dmCopies : -1;
  GlobalUnlock(devMode);
  return n;
}

TEST(AppPrintDialog, TheApplicationKeepsTheChosenPrinterForTheNextDialog) {
  ovw::script_clear();
  CWinApp app(u"Printing");
  {
    CPrintDialog first(FALSE, PD_NOSELECTION | PD_NOPAGENUMS);
    ovw::script_print_answer({});
    ovw::script_print_to_file();
    ASSERT_EQ(app.DoPrintDialog(&first), IDOK);
    EXPECT_TRUE(first.m_pd.Flags & PD_PRINTTOFILE);
    ASSERT_NE(first.GetPrinterDC(), nullptr);
    DeleteDC(first.GetPrinterDC());
    EXPECT_EQ(app.m_hDevMode, first.m_pd.hDevMode);
    EXPECT_EQ(app.m_hDevNames, first.m_pd.hDevNames);
    auto* dm = static_cast<DEVMODEW*>(GlobalLock(app.m_hDevMode));
    dm->dmCopies = 4;  // what the user chose stays with the application
    GlobalUnlock(app.m_hDevMode);
  }  // the dialog leaves the application's settings alone
  CPrintDialog second(FALSE, PD_NOSELECTION | PD_NOPAGENUMS);
  // Cancelling must leave the kept settings alone: the count is still 4, and the first dialog's
  // print-to-file choice has not carried over.
  ovw::script_print_cancel();
  EXPECT_EQ(app.DoPrintDialog(&second), IDCANCEL);
  EXPECT_EQ(second.m_pd.hDevMode, app.m_hDevMode);
  EXPECT_EQ(copies(app.m_hDevMode), 4);
  EXPECT_FALSE(second.m_pd.Flags & PD_PRINTTOFILE);
  EXPECT_EQ(app.DoPrintDialog(nullptr), IDCANCEL);
  ovw::script_clear();
}

}  // namespace
