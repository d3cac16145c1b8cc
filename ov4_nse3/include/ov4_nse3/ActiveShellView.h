#pragma once
// What a shell browser's active view holds, asked of the view: its folder view, and a data object of
// its selected or of all its items. E_FAIL without a browser or a view; the file dialogs, the content
// browser and the namespace's own save dialog ask alike.
#include <win32/shobjidl.h>

inline HRESULT OV4ActiveViewFolderView(IShellBrowser* browser, IFolderView** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IShellView* view = nullptr;
  if (!browser || FAILED(browser->QueryActiveShellView(&view)) || !view) return E_FAIL;
  const HRESULT hr = view->QueryInterface(IID_IFolderView, reinterpret_cast<void**>(out));
  view->Release();
  return hr;
}

inline HRESULT OV4ActiveViewItems(IShellBrowser* browser, BOOL selectionOnly, IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  IShellView* view = nullptr;
  if (!browser || FAILED(browser->QueryActiveShellView(&view)) || !view) return E_FAIL;
  const HRESULT hr = view->GetItemObject(selectionOnly ? SVGIO_SELECTION : SVGIO_ALLVIEW, IID_IDataObject,
                                         reinterpret_cast<void**>(out));
  view->Release();
  if (FAILED(hr) || !*out) {
    *out = nullptr;
    return E_FAIL;
  }
  return S_OK;
}
