// The 8-bit file dialog: its texts in the ANSI code page, its first folder the one set.
#include <afxdlgs_ansi.h>
#include <gtest/gtest.h>
#include <win32/files.h>
#include <win32/user_script.h>

namespace {

TEST(AnsiFileDialog, StartsInItsFolderAndAnswersInTheAnsiCodePage) {
  ovw::script_clear();
  CreateDirectoryW(u"C:\\Docs", nullptr);
  HANDLE file = CreateFileW(u"C:\\Docs\\Caf\u00e9 Menu.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  CFileDialogA dialog(FALSE, "txt", "new", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Text (*.txt)|*.txt||");
  dialog.SetInitialDir("C:\\Docs");
  EXPECT_EQ(dialog.GetInitialDir(), "C:\\Docs");
  // The item is only there to be clicked when the dialog shows the folder set.
  ovw::script_file_select(u"caf\u00e9 menu.txt");
  ovw::script_click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), "C:\\Docs\\Caf\xe9 Menu.txt");
  EXPECT_EQ(dialog.GetFileName(), "Caf\xe9 Menu.txt");
  EXPECT_EQ(dialog.GetFileTitle(), "Caf\xe9 Menu");
  EXPECT_EQ(dialog.GetFileExt(), "txt");
  EXPECT_FALSE(dialog.m_bVistaStyle);
  EXPECT_EQ(ovw::script_pending(), 0u);

  CFileDialogA cancelled(TRUE);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetPathName(), "");
}

}  // namespace
