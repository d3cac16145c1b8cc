// The content browser's folder read from a view's "Shell IDList Array" block, and the web browser
// control's navigation by an item-ID list handed over in a byte array.
#include <shellsupport/OV4ContentBrowser.h>

#include <atlhost.h>
#include <exdisp.h>

#include <win32/heap.h>
#include <win32/id_list_array.h>
#include <win32/shell.h>

#include <cstring>
#include <vector>

namespace {
struct Reader : COV4ContentBrowser {
  // The caller owns the returned list and must release it with ILFree.
  ITEMIDLIST* folder_of(IDataObject* data) { return GetSelectionPidl(data); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Reader* reader = new Reader;
  IDataObject* block = ovw::id_list_array_data(std::vector<BYTE>(data, data + size));
  if (ITEMIDLIST* list = reader->folder_of(block)) {
    // Measuring the list walks its items up to the terminator, so a badly ended one gets read
    // here.
    ILGetSize(list);
    ILFree(list);
  }
  block->Release();

  // The control is made once, on the first input, and kept; if creation fails the null is kept
  // too, and later inputs skip navigation.
  static IWebBrowser2* browser = [] {
    AtlAxWinInit();
    HWND host = CreateWindowExW(0, CAxWindow_ClassName, u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    IUnknown* control = nullptr;
    IWebBrowser2* made = nullptr;
    if (SUCCEEDED(AtlAxCreateControl(u"{8856F961-340A-11D0-A96B-00C04FD705A2}", host, nullptr, &control)) && control) {
      control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&made));
      // The queried interface holds its own reference, so this one can go.
      control->Release();
    }
    return made;
  }();
  if (browser && size < 4096) {
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_ARRAY | VT_UI1;
    // Empty input still gives a zero-length array, which is navigated to without any copy.
    url.parray = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
    if (url.parray) {
      void* bytes = nullptr;
      SafeArrayAccessData(url.parray, &bytes);
      if (size) std::memcpy(bytes, data, size);
      SafeArrayUnaccessData(url.parray);
      browser->Navigate2(&url, nullptr, nullptr, nullptr, nullptr);
    }
    // Clearing the variant destroys the array it owns, so this has to follow the navigation call.
    VariantClear(&url);
  }
  return 0;
}
