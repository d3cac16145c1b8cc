#pragma once
// A data object of another program offering one block as CF_HDROP (a fresh copy for every request),
// and the block of a list of wide file names.
#include <win32/com_object.h>
#include <win32/heap.h>
#include <win32/shobjidl.h>

#include <cstring>
#include <string>
#include <vector>

namespace ov_test {

class FileDropData final : public ovw::ComObject<IDataObject> {
 public:
  explicit FileDropData(std::vector<BYTE> block) : m_block(std::move(block)) {}

  // The DROPFILES header (wide) followed by the names, each ended by a zero, the list by another.
  static std::vector<BYTE> wide_block(const std::vector<std::u16string>& names) {
    std::u16string text;
    for (const auto& name : names) text += name + u'\0';
    text += u'\0';
    std::vector<BYTE> block(sizeof(DROPFILES) + text.size() * sizeof(char16_t));
    const DROPFILES head{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
    std::memcpy(block.data(), &head, sizeof head);
    std::memcpy(block.data() + sizeof head, text.data(), text.size() * sizeof(char16_t));
    return block;
  }

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium || format->cfFormat != CF_HDROP || m_block.empty()) return DV_E_FORMATETC;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, m_block.size());
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(copy), m_block.data(), m_block.size());
    GlobalUnlock(copy);
    *medium = STGMEDIUM{TYMED_HGLOBAL, copy, nullptr};
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    return format && format->cfFormat == CF_HDROP && !m_block.empty() ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  void* interface_of(REFIID iid) override { return iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr; }
  std::vector<BYTE> m_block;
};

}  // namespace ov_test
