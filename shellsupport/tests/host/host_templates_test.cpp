// A host program whose own resources use the ids of the library's templates: the host's dialogs
// keep the host's templates, and the library's dialogs take the library's.
#include <shellsupport/OV4PreviewFileDialog.h>
#include <shellsupport/OV4ShellSupport.h>

#include <gtest/gtest.h>
#include <win32/commctrl.h>
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/resources.h>
#include <win32/user_script.h>

#include <string>

namespace {

using ovw::res::Control;

// The host's own dialog 2000 and a child template 2002 with a different control 2004.
ovw::res::Module host_resources() {
  ovw::res::Module m;
  // The edit 2003 holds the text "host", which the test reads back to prove that the dialog shown
  // came from this template.
  m.dialogs.push_back({.id = 2000, .caption = u"Host Settings", .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                       .font = u"MS Sans Serif", .pointSize = 8, .cx = 200, .cy = 80,
                       .controls = {Control{2003, u"Edit", u"host", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 10, 10, 100, 12},
                                    Control{IDOK, u"Button", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 140, 60, 50, 14}}});
  // Control 2004 is a static here, while the test expects a button under the same id in the
  // preview dialog. The window class therefore tells which of the two templates was loaded.
  m.dialogs.push_back({.id = 2002, .caption = u"", .style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT,
                       .font = u"MS Sans Serif", .pointSize = 8, .cx = 100, .cy = 40,
                       .controls = {Control{2004, u"Static", u"Host", WS_VISIBLE, 0, 0, 0, 60, 10}}});
  return m;
}

// A null window gives an empty string, so a control missing from the dialog fails the comparison
// instead of crashing the test.
std::u16string class_of(CWnd* window) {
  WCHAR name[64] = {};
  if (window) GetClassNameW(window->GetSafeHwnd(), name, 64);
  return name;
}

std::u16string text_of(CWnd* window) {
  CString text;
  if (window) window->GetWindowText(text);
  return static_cast<const WCHAR*>(text);
}

}  // namespace

TEST(ShellSupportHostTemplates, TheHostKeepsItsTemplatesAndThePreviewDialogTakesTheLibrarys) {
  const HMODULE library = LoadLibraryW(ovw_windows_path(OV4SS_MODULE).c_str());
  ASSERT_NE(library, nullptr);
  const HINSTANCE program = AfxGetResourceHandle();
  // With equal handles the checks below could not tell the host's resources from the library's.
  ASSERT_NE(program, library);
  // The host's resources come first in the search.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(2000), RT_DIALOG), program);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(2002), RT_DIALOG), program);
  {
    CDialog own(2000U);
    // The steps are queued before DoModal, which does not return until the dialog ends; they run
    // inside it in this order.
    ovw::script_look([&](HWND) { EXPECT_EQ(text_of(own.GetDlgItem(2003)), u"host"); });
    ovw::script_click(IDOK);
    EXPECT_EQ(own.DoModal(), IDOK);
  }

  CPreviewFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, u"All Files (*.*)|*.*||");
  // Constructing the dialog must leave the program's resource handle alone. The library is named
  // in m_ofn.hInstance instead, so template 2002 is taken from there although the host has one
  // with the same id.
  EXPECT_EQ(AfxGetResourceHandle(), program);
  EXPECT_EQ(dialog.m_ofn.hInstance, library);
  EXPECT_EQ(dialog.m_ofn.lpTemplateName, MAKEINTRESOURCEW(2002));
  // Set inside the step, so the test fails if the step with the control checks never ran.
  bool looked = false;
  ovw::script_look([&](HWND) {
    looked = true;
    EXPECT_EQ(class_of(dialog.GetDlgItem(2004)), u"Button");
    EXPECT_EQ(text_of(dialog.GetDlgItem(2004)), u"Preview");
    EXPECT_EQ(class_of(dialog.GetDlgItem(2005)), PROGRESS_CLASSW);
  });
  ovw::script_file_cancel();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(looked);
  EXPECT_EQ(AfxGetResourceHandle(), program);
  FreeLibrary(library);
}

OVW_RESOURCE_MODULE(host_resources)
