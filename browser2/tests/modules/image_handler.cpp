// The content-library extension's image handler for the tests: its first command makes the
// material "Images\<image name without extension>" from the one image it was given as a file drop
// list, unless the image's name starts with "refuse" (the user cancelled the dialog).
#include <win32/com_object.h>
#include <win32/heap.h>
#include <win32/objbase.h>
#include <win32/shobjidl.h>

#include <string>

namespace {

// The block of a file drop list: the names start pFiles bytes from its start.
struct DropList {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};

class ImageHandler final : public ovw::ComObject<IShellExtInit, IContextMenu> {
 public:
  ImageHandler() = default;
  HRESULT Initialize(LPCITEMIDLIST, IDataObject* data, HKEY) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!data || data->GetData(&format, &medium) != S_OK) return E_INVALIDARG;
    const auto* drop = static_cast<const DropList*>(GlobalLock(medium.hGlobal));
    if (drop->fWide) m_image = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(drop) + drop->pFiles);
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return m_image.empty() ? E_INVALIDARG : S_OK;
  }
  HRESULT QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) override {
    if (!info || info->cbSize != 36 || info->lpVerb != nullptr || !info->lpParameters) return E_INVALIDARG;
    std::u16string name = m_image.substr(m_image.find_last_of(u'\\') + 1);
    name = name.substr(0, name.find_last_of(u'.'));
    if (name.rfind(u"refuse", 0) == 0) return E_FAIL;  // cancelled
    const std::u16string made = u"Images\\" + name;
    std::u16string(made).copy(reinterpret_cast<WCHAR*>(const_cast<char*>(info->lpParameters)), made.size());
    return S_OK;
  }
  HRESULT GetCommandString(UINT_PTR, UINT, UINT*, LPSTR, UINT) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override {
    if (iid == IID_IShellExtInit) return static_cast<IShellExtInit*>(this);
    if (iid == IID_IContextMenu) return static_cast<IContextMenu*>(this);
    return nullptr;
  }
  std::u16string m_image;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID iid, void** object) {
  static ovw::StaticClassFactory<ImageHandler> factory;
  return factory.QueryInterface(iid, object);
}
