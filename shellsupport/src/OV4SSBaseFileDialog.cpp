// The file dialogs' way into the running common dialog's shell objects.
#include <shellsupport/OV4SSBaseFileDialog.h>

#include <win32/clipboard.h>
#include <win32/heap.h>
#include <win32/id_list_array.h>
#include <win32/kernel.h>
#include <ov4_nse3/ActiveShellView.h>

IMPLEMENT_DYNAMIC(COV4SSBaseFileDialog, CFileDialog)

COV4SSBaseFileDialog::COV4SSBaseFileDialog(BOOL open, const WCHAR* defExt, const WCHAR* fileName, DWORD flags,
                                           const WCHAR* filter, CWnd* parent)
    : CFileDialog(open, defExt, fileName, flags, filter, parent, 0, TRUE) {}

COV4SSBaseFileDialog::~COV4SSBaseFileDialog() = default;

// With a template, this window is a child of the real common dialog, so the parent is the one
// asked. The message hands out the pointer without adding a reference: callers must not release
// it, and get null before the window exists.
IShellBrowser* COV4SSBaseFileDialog::GetBrowserInterface() {
  if (!m_hWnd) return nullptr;
  HWND frame = ::GetParent(m_hWnd);
  if (!frame) return nullptr;
  return reinterpret_cast<IShellBrowser*>(::SendMessageW(frame, WM_GETISHELLBROWSER, 0, 0));
}

HRESULT COV4SSBaseFileDialog::GetSelectionObject(IDataObject** out, BOOL selectionOnly) {
  return OV4ActiveViewItems(GetBrowserInterface(), selectionOnly, out);
}

HRESULT COV4SSBaseFileDialog::GetFolderViewObject(IFolderView** out) {
  return OV4ActiveViewFolderView(GetBrowserInterface(), out);
}

ITEMIDLIST* COV4SSBaseFileDialog::GetSelectionPidl(IDataObject* data) { return ovw::id_list_array_of_data(data, 0); }

// Maps the reported version to a small code: Windows 95, 98 and Me give 0, 2 and 4, NT 4 gives 1,
// 5.0 gives 3, 5.1 gives 5. Anything else, such as 5.2 or 6.1, and also a failed query, gives 6.
int COV4SSBaseFileDialog::GetOSVer() {
  OSVERSIONINFOW info{};
  // GetVersionExW fails unless the size is filled in beforehand.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return 6;
  if (info.dwMajorVersion == 4) {
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
      if (info.dwMinorVersion == 0) return 0;
      if (info.dwMinorVersion == 10) return 2;
      return 4;
    }
    return 1;
  }
  if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0) return 3;
  if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1) return 5;
  return 6;
}
