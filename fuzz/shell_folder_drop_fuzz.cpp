// The bytes are the CF_HDROP block of a drag entering a folder; the folder reads the file names
// from it to decide what it would do. Nothing is dropped, so no file moves.
#include "win32/com_object.h"
#include "win32/heap.h"
#include "win32/shobjidl.h"
#include "win32/user.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class BlockData final : public ovw::ComObject<IDataObject> {
 public:
  BlockData(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, m_size ? m_size : 1);
    if (!block) return E_OUTOFMEMORY;
    if (m_size) std::memcpy(GlobalLock(block), m_data, m_size), GlobalUnlock(block);
    *medium = STGMEDIUM{TYMED_HGLOBAL, block, nullptr};
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr; }
  const uint8_t* m_data;
  size_t m_size;
};

IDropTarget* g_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A drive of its own: the folder "C:\In".
  const std::string drives = std::filesystem::temp_directory_path().string() + "/ov_folder_drop_" + std::to_string(getpid());
  std::filesystem::create_directories(drives + "/C/In");
  setenv("OV_DRIVES", drives.c_str(), 1);
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) std::abort();
  LPITEMIDLIST list = nullptr;
  IShellFolder* drive = nullptr;
  std::u16string root = u"C:\\";
  LPITEMIDLIST rootList = nullptr;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, root.data(), nullptr, &rootList, nullptr)) ||
      FAILED(desktop->BindToObject(rootList, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&drive))))
    std::abort();
  std::u16string in = u"In";
  if (FAILED(drive->ParseDisplayName(nullptr, nullptr, in.data(), nullptr, &list, nullptr))) std::abort();
  LPCITEMIDLIST child = list;
  if (FAILED(drive->GetUIObjectOf(nullptr, 1, &child, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&g_target))))
    std::abort();
  CoTaskMemFree(list);
  CoTaskMemFree(rootList);
  drive->Release();
  desktop->Release();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* block = new BlockData(data, size);
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  g_target->DragEnter(block, MK_CONTROL, POINTL{0, 0}, &effect);
  g_target->DragLeave();
  block->Release();
  return 0;
}
