// Making a material from an image file through the content-library namespace extension's image
// handler, the way Explorer runs the handler's command on a file.
#include <shellsupport/OV4ShellUtilities.h>

#include <win32/com_object.h>
#include <win32/heap.h>
#include <win32/objbase.h>
#include <win32/shlobj.h>
#include <win32/shobjidl.h>

#include <cstring>

namespace {

const WCHAR kImageHandlerProgId[] = u"Ov4_nse3.OV4ImageCtxExt.1";
constexpr size_t kPathChars = 260;

// A data object that offers one file as a file drop list (CF_HDROP in global memory), as the
// shell hands a selection to a context-menu handler.
class CFileDropData final : public ovw::ComObject<IDataObject> {
 public:
  explicit CFileDropData(const WCHAR* file) : m_file(file) {}

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!medium) return E_POINTER;
    const HRESULT offered = QueryGetData(format);
    if (offered != S_OK) return offered;
    // The list: the header, the name, its terminator and the empty name that ends the list.
    const size_t nameBytes = (m_file.size() + 2) * sizeof(WCHAR);
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + nameBytes);
    if (!block) return E_OUTOFMEMORY;
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<BYTE*>(drop) + sizeof(DROPFILES), m_file.c_str(), m_file.size() * sizeof(WCHAR));
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;  // the receiver frees the copy
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr; }
  std::u16string m_file;
};

}  // namespace

BOOL COV4ShellUtilities::ConvertImageToMaterial(const WCHAR* imageFile, HWND owner, WCHAR* materialOut) {
  OV4SS_TRACE();
  if (!imageFile) return FALSE;
  CoInitialize(nullptr);
  CLSID handler{};
  if (FAILED(CLSIDFromProgID(kImageHandlerProgId, &handler))) return FALSE;
  IShellExtInit* init = nullptr;
  if (FAILED(CoCreateInstance(handler, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, reinterpret_cast<void**>(&init))))
    return FALSE;
  IContextMenu* menu = nullptr;
  if (FAILED(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)))) {
    init->Release();
    return FALSE;
  }
  auto* data = new CFileDropData(imageFile);
  BOOL made = FALSE;
  if (SUCCEEDED(init->Initialize(nullptr, data, nullptr))) {
    WCHAR path[kPathChars] = {};
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = 36;
    invoke.hwnd = owner;
    invoke.lpVerb = nullptr;  // the first command
    invoke.lpParameters = reinterpret_cast<LPCSTR>(path);
    invoke.nShow = SW_SHOW;
    made = SUCCEEDED(menu->InvokeCommand(&invoke));
    if (made && materialOut) {
      path[kPathChars - 1] = 0;
      lstrcpynW(materialOut, path, int(kPathChars));
    }
  }
  data->Release();
  menu->Release();
  init->Release();
  return made;
}
