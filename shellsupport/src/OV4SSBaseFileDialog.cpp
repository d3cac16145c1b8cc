// The file dialogs' way into the running common dialog's shell objects.
#include <shellsupport/OV4SSBaseFileDialog.h>

#include <win32/clipboard.h>
#include <win32/heap.h>
#include <win32/id_list_array.h>
#include <win32/kernel.h>
#include "FolderViewOf.h"

IMPLEMENT_DYNAMIC(COV4SSBaseFileDialog, CFileDialog)

COV4SSBaseFileDialog::COV4SSBaseFileDialog(BOOL open, const WCHAR* defExt, const WCHAR* fileName, DWORD flags,
                                           const WCHAR* filter, CWnd* parent)
    : CFileDialog(open, defExt, fileName, flags, filter, parent, 0, TRUE) {}

COV4SSBaseFileDialog::~COV4SSBaseFileDialog() = default;

IShellBrowser* COV4SSBaseFileDialog::GetBrowserInterface() {
  if (!m_hWnd) return nullptr;
  HWND frame = ::GetParent(m_hWnd);
  if (!frame) return nullptr;
  return reinterpret_cast<IShellBrowser*>(::SendMessageW(frame, WM_GETISHELLBROWSER, 0, 0));
}

HRESULT COV4SSBaseFileDialog::GetSelectionObject(IDataObject** out, BOOL selectionOnly) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IShellBrowser* browser = GetBrowserInterface();
  if (!browser) return E_FAIL;
  IShellView* view = nullptr;
  if (FAILED(browser->QueryActiveShellView(&view)) || !view) return E_FAIL;
  const HRESULT hr = view->GetItemObject(selectionOnly ? SVGIO_SELECTION : SVGIO_ALLVIEW, IID_IDataObject,
                                         reinterpret_cast<void**>(out));
  view->Release();
  if (FAILED(hr) || !*out) {
    *out = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT COV4SSBaseFileDialog::GetFolderViewObject(IFolderView** out) {
  return OV4SSFolderViewOf(GetBrowserInterface(), out);
}

ITEMIDLIST* COV4SSBaseFileDialog::GetSelectionPidl(IDataObject* data) {
  if (!data) return nullptr;
  FORMATETC format = {CLIPFORMAT(RegisterClipboardFormatW(CFSTR_SHELLIDLIST)), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return nullptr;
  ITEMIDLIST* list = nullptr;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    // The block is another program's: every offset and list is checked against its size.
    const SIZE_T size = GlobalSize(medium.hGlobal);
    if (const auto* block = static_cast<const BYTE*>(GlobalLock(medium.hGlobal))) {
      list = ovw::id_list_array_item(block, size, 0);
      GlobalUnlock(medium.hGlobal);
    }
  }
  ReleaseStgMedium(&medium);
  return list;
}

int COV4SSBaseFileDialog::GetOSVer() {
  OSVERSIONINFOW info{};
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
