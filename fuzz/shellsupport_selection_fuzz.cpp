// The "Shell IDList Array" block of a file dialog's selection, handed over by the dialog's view as a
// data object: the first item joined to its parent, and each further item read by index.
#include <shellsupport/OV4SSBaseFileDialog.h>

#include <win32/com_object.h>
#include <win32/heap.h>
#include <win32/id_list_array.h>
#include <win32/shell.h>

#include <cstring>
#include <vector>

namespace {

class Block final : public ovw::ComObject<IDataObject> {
 public:
  Block(const uint8_t* data, size_t size) : m_bytes(data, data + size) {}
  HRESULT GetData(FORMATETC*, STGMEDIUM* medium) override {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, m_bytes.size());
    if (!memory) return E_OUTOFMEMORY;
    if (!m_bytes.empty()) std::memcpy(GlobalLock(memory), m_bytes.data(), m_bytes.size());
    GlobalUnlock(memory);
    *medium = STGMEDIUM{TYMED_HGLOBAL, memory, nullptr};
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return S_OK; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr; }
  std::vector<uint8_t> m_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static COV4SSBaseFileDialog* dialog = new COV4SSBaseFileDialog(TRUE);
  auto* block = new Block(data, size);
  if (ITEMIDLIST* list = dialog->GetSelectionPidl(block)) {
    ILGetSize(list);
    ILFree(list);
  }
  block->Release();
  // The other items of the block, read as a reader of every item would.
  const UINT count = ovw::id_list_array_count(data, size);
  for (UINT i = 1; i < count && i < 8; ++i)
    if (ITEMIDLIST* list = ovw::id_list_array_item(data, size, i)) ILFree(list);
  return 0;
}
