#pragma once
// The folder view a shell browser shows, asked of its active view (E_FAIL without a browser or a
// view; what the view answers otherwise). The file dialogs and the content browser ask it alike.
#include <win32/shobjidl.h>

inline HRESULT OV4SSFolderViewOf(IShellBrowser* browser, IFolderView** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!browser) return E_FAIL;
  IShellView* view = nullptr;
  if (FAILED(browser->QueryActiveShellView(&view)) || !view) return E_FAIL;
  const HRESULT hr = view->QueryInterface(IID_IFolderView, reinterpret_cast<void**>(out));
  view->Release();
  return hr;
}
