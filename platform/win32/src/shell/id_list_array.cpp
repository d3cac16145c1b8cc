// "Shell IDList Array" blocks: made and offered in a data object as the shell does, and item lists
// read out of them within the block's bounds.
#include "win32/id_list_array.h"

#include "win32/clipboard.h"
#include "win32/com_object.h"
#include "win32/heap.h"
#include "win32/shell.h"
#include "win32/shobjidl.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The data object of a block: its one format is the "Shell IDList Array".
class IdListArrayData final : public ovw::ComObject<IDataObject> {
 public:
  explicit IdListArrayData(std::vector<BYTE> block)
      : m_format(CLIPFORMAT(RegisterClipboardFormatW(CFSTR_SHELLIDLIST))), m_block(std::move(block)) {}

  // Each call hands out a fresh copy of the block. With pUnkForRelease null, the receiver owns the
  // memory and frees it through ReleaseStgMedium. A null format is turned away by QueryGetData.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!medium) return E_POINTER;
    const HRESULT offered = QueryGetData(format);
    if (offered != S_OK) return offered;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, m_block.size());
    if (!memory) return E_OUTOFMEMORY;
    if (!m_block.empty()) std::memcpy(GlobalLock(memory), m_block.data(), m_block.size());
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_POINTER;
    if (format->cfFormat != m_format) return DV_E_FORMATETC;
    // tymed is a set of bits, so a caller that accepts several media is served as long as global
    // memory is among them.
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    return S_OK;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override {
    if (formats) *formats = nullptr;
    return E_NOTIMPL;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr; }

  CLIPFORMAT m_format;
  std::vector<BYTE> m_block;
};

}  // namespace

namespace ovw {

// Walks the items from offset and returns the list's size with its terminator, or 0 when it does
// not end inside the block. A 4-byte item at offset 12 puts the terminator at 16, so the result is
// 16 + 2 - 12 = 6. Since a valid list has at least 2 bytes, 0 can stand for failure.
SIZE_T id_list_size_in(const BYTE* block, SIZE_T size, SIZE_T offset) {
  if (!block) return 0;
  for (SIZE_T at = offset;;) {
    // The first test must come first: size - at is unsigned and would wrap for an offset past the
    // end.
    if (at > size || size - at < sizeof(USHORT)) return 0;
    USHORT cb;
    std::memcpy(&cb, block + at, sizeof cb);
    if (cb == 0) return at + sizeof(USHORT) - offset;
    // An item's size counts its own two bytes, so 1 is malformed. An item that reaches exactly to
    // the block's end passes here but fails in the next round, where no terminator fits.
    if (cb < sizeof(USHORT) || cb > size - at) return 0;
    at += cb;
  }
}

// This is the count the block claims, not checked against its size; id_list_array_item does that
// before it reads the table.
UINT id_list_array_count(const BYTE* block, SIZE_T size) {
  if (!block || size < sizeof(UINT)) return 0;
  UINT count;
  std::memcpy(&count, block, sizeof count);
  return count;
}

// The second UINT of the block is the parent's offset. The result is a copy that the caller frees,
// so it outlives the block.
ITEMIDLIST* id_list_array_parent(const BYTE* block, SIZE_T size) {
  if (!block || size < 2 * sizeof(UINT)) return nullptr;
  UINT offset;
  std::memcpy(&offset, block + sizeof(UINT), sizeof offset);
  const SIZE_T cb = id_list_size_in(block, size, offset);
  if (!cb) return nullptr;
  auto* list = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(cb));
  if (list) std::memcpy(list, block + offset, cb);
  return list;
}

ITEMIDLIST* id_list_array_item(const BYTE* block, SIZE_T size, UINT index) {
  const UINT count = id_list_array_count(block, size);
  // A null or too short block counts as 0 items, so this also ends those cases before the block is
  // read.
  if (index >= count) return nullptr;
  // The whole table of offsets lies in the block (in 64 bits: a count near the limit cannot wrap).
  if (uint64_t(sizeof(UINT)) * (uint64_t(count) + 2) > size) return nullptr;
  // The count and the parent's offset come first, so item 0 has its offset at byte 8 and item 1 at
  // byte 12.
  const uint64_t itemSlot = uint64_t(sizeof(UINT)) * (uint64_t(index) + 2);
  UINT parentOffset, itemOffset;
  std::memcpy(&parentOffset, block + sizeof(UINT), sizeof parentOffset);
  std::memcpy(&itemOffset, block + itemSlot, sizeof itemOffset);
  const SIZE_T parentSize = id_list_size_in(block, size, parentOffset);
  const SIZE_T itemSize = id_list_size_in(block, size, itemOffset);
  if (!parentSize || !itemSize) return nullptr;
  // Copies: the lists inside the block need not be aligned.
  std::basic_string<BYTE> parent(block + parentOffset, parentSize), item(block + itemOffset, itemSize);
  return ILCombine(reinterpret_cast<LPCITEMIDLIST>(parent.data()), reinterpret_cast<LPCITEMIDLIST>(item.data()));
}

// Lays out the count, the offsets of the parent and of each item, then the lists themselves. Two
// items need a header of 4 * (2 + 2) = 16 bytes, so the parent lies at 16; if it is an empty list
// of 2 bytes, the first item follows at 18.
std::vector<BYTE> id_list_array_block(const ITEMIDLIST* parent, const std::vector<const ITEMIDLIST*>& items) {
  const UINT count = UINT(items.size());
  std::vector<BYTE> block(sizeof(UINT) * (count + 2), 0);
  auto put = [&](size_t slot, const ITEMIDLIST* list) {
    // Taken before the insert, when the block's end is where this list will start. The insert may
    // move the block's storage, so each call goes through block.data() again.
    const UINT offset = UINT(block.size());
    std::memcpy(block.data() + sizeof(UINT) * (slot + 1), &offset, sizeof offset);
    static const BYTE empty[2] = {0, 0};
    // A null list is written as a bare terminator, which readers see as a valid empty list.
    const BYTE* bytes = list ? reinterpret_cast<const BYTE*>(list) : empty;
    const UINT size = list ? ILGetSize(list) : 2;
    block.insert(block.end(), bytes, bytes + size);
  };
  std::memcpy(block.data(), &count, sizeof count);
  put(0, parent);
  for (UINT i = 0; i < count; ++i) put(i + 1, items[i]);
  return block;
}

IDataObject* id_list_array_data(std::vector<BYTE> block) { return new IdListArrayData(std::move(block)); }

// A negative index asks for the parent alone, any other for that item joined to the parent. The
// caller frees the result.
ITEMIDLIST* id_list_array_of_data(IDataObject* data, int index) {
  if (!data) return nullptr;
  FORMATETC format = {CLIPFORMAT(RegisterClipboardFormatW(CFSTR_SHELLIDLIST)), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return nullptr;
  ITEMIDLIST* list = nullptr;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    const SIZE_T size = GlobalSize(medium.hGlobal);
    if (const auto* block = static_cast<const BYTE*>(GlobalLock(medium.hGlobal))) {
      list = index < 0 ? id_list_array_parent(block, size) : id_list_array_item(block, size, UINT(index));
      GlobalUnlock(medium.hGlobal);
    }
  }
  // The list is already a copy of its own, so the medium can go whether or not one was found.
  ReleaseStgMedium(&medium);
  return list;
}

}  // namespace ovw
