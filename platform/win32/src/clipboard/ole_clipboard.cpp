// The OLE clipboard: a data object held and rendered onto the window clipboard.
#include "win32/ole2.h"

#include "win32/clipboard.h"
#include "win32/com_object.h"
#include "win32/heap.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// The mark: the number of the OleSetClipboard call whose formats the window clipboard holds.
UINT mark_format() {
  // Registered on the first call and then reused, so every mark is written and read under the same
  // number.
  static const UINT format = RegisterClipboardFormatW(u"Ole Private Data");
  return format;
}

// The object last given to OleSetClipboard, with one reference of its own, and the number its mark
// must show. The lock covers both and is not recursive, so current_source must not be called while
// it is held.
struct Held {
  std::mutex lock;
  IDataObject* data = nullptr;
  unsigned long long serial = 0;
};

Held& held() {
  static auto* h = new Held;
  return *h;
}

// Incremented before use, so the first call gets 1 and 0 stays free to mean that there is no mark.
std::atomic<unsigned long long> g_serial{0};

// Gives the caller a block of its own, or null when the source cannot be locked or memory runs
// out.
HGLOBAL copy_block(HGLOBAL from) {
  const SIZE_T size = GlobalSize(from);
  const void* p = GlobalLock(from);
  if (!p) return nullptr;
  // An empty source still gets one byte, since a movable block of size 0 has no memory to lock.
  HGLOBAL made = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (void* d = made ? GlobalLock(made) : nullptr) {
    std::memcpy(d, p, size);
    GlobalUnlock(made);
  }
  GlobalUnlock(from);
  return made;
}

// Each global-memory format the object renders, handed to the open clipboard.
void render(IDataObject* data) {
  IEnumFORMATETC* formats = nullptr;
  if (FAILED(data->EnumFormatEtc(DATADIR_GET, &formats)) || !formats) return;
  // The enumerator comes from the object and may not stand at its start.
  formats->Reset();
  FORMATETC format{};
  ULONG fetched = 0;
  while (formats->Next(1, &format, &fetched) == S_OK && fetched == 1) {
    // The mark is skipped so that an object offering clipboard contents again cannot bring an old
    // number along.
    if (!(format.tymed & TYMED_HGLOBAL) || format.cfFormat == mark_format()) continue;
    // Asked for afresh as plain content in global memory, whatever aspect or device the enumerator
    // named.
    FORMATETC asked{format.cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&asked, &medium))) continue;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
      // A medium without pUnkForRelease is the receiver's, so its block can go to the clipboard
      // directly; otherwise the block belongs to that other object and must be copied.
      HGLOBAL block = medium.pUnkForRelease ? copy_block(medium.hGlobal) : medium.hGlobal;
      if (block && SetClipboardData(format.cfFormat, block)) {
        if (!medium.pUnkForRelease) medium.hGlobal = nullptr;  // the clipboard's now
      } else if (block && block != medium.hGlobal) {
        GlobalFree(block);
      }
    }
    // Frees the original block if the clipboard did not take it, or lets the providing object
    // release its own.
    ReleaseStgMedium(&medium);
  }
  formats->Release();
}

void put_mark(unsigned long long serial) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof serial);
  if (void* p = block ? GlobalLock(block) : nullptr) {
    std::memcpy(p, &serial, sizeof serial);
    GlobalUnlock(block);
    // Once accepted, the block is the clipboard's; it is freed here only when refused.
    if (!SetClipboardData(mark_format(), block)) GlobalFree(block);
  }
}

// The mark on the open clipboard (0: none).
unsigned long long mark_on_clipboard() {
  HANDLE block = GetClipboardData(mark_format());
  unsigned long long serial = 0;
  // At least the size, not exactly, because an allocation may be reported larger than requested.
  if (block && GlobalSize(block) >= sizeof serial) {
    if (const void* p = GlobalLock(block)) {
      std::memcpy(&serial, p, sizeof serial);
      GlobalUnlock(block);
    }
  }
  return serial;
}

// The held object while the clipboard still holds its formats (counted, the caller's), else null;
// an object whose formats are gone is let go.
IDataObject* current_source() {
  Held& h = held();
  std::lock_guard<std::mutex> hold(h.lock);
  if (!h.data) return nullptr;
  unsigned long long serial = 0;
  if (OpenClipboard(nullptr)) {
    serial = mark_on_clipboard();
    CloseClipboard();
  } else {
    serial = h.serial;  // busy: it cannot have been emptied by the caller's thread
  }
  // Anyone emptying the clipboard removes the mark too: with 3 held, the mark then reads 0, the
  // numbers differ and the object is released.
  if (serial != h.serial) {
    h.data->Release();
    h.data = nullptr;
    return nullptr;
  }
  // Counted while the lock is held, so another thread replacing the object cannot destroy it
  // before the caller uses it.
  h.data->AddRef();
  return h.data;
}

// What OleGetClipboard hands out.
class ClipboardData final : public ovw::ComObject<IDataObject> {
 public:
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    // While the object is current it answers itself and may offer more than global memory;
    // afterwards only the blocks left on the window clipboard are available.
    if (IDataObject* source = current_source()) {
      const HRESULT hr = source->GetData(format, medium);
      source->Release();
      return hr;
    }
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    HANDLE block = GetClipboardData(format->cfFormat);
    // Copied before closing, since the block belongs to the clipboard and another thread could
    // empty it once it is closed.
    HGLOBAL copy = block ? copy_block(block) : nullptr;
    CloseClipboard();
    // Tested before the copy, so a missing format is told apart from a failed allocation.
    if (!block) return DV_E_FORMATETC;
    if (!copy) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    // With no releasing object, the caller owns the copy and ReleaseStgMedium frees it.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    if (IDataObject* source = current_source()) {
      const HRESULT hr = source->QueryGetData(format);
      source->Release();
      return hr;
    }
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return IsClipboardFormatAvailable(format->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (!out) return E_INVALIDARG;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (!formats) return E_INVALIDARG;
    *formats = nullptr;
    // Formats are listed only while the source object is current; for blocks alone, or for the
    // setting direction, the answer is E_NOTIMPL.
    IDataObject* source = direction == DATADIR_GET ? current_source() : nullptr;
    if (!source) return E_NOTIMPL;
    const HRESULT hr = source->EnumFormatEtc(direction, formats);
    source->Release();
    return hr;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~ClipboardData() override = default;
  void* interface_of(REFIID iid) override { return iid == IID_IDataObject ? static_cast<IDataObject*>(this) : nullptr; }
};

}  // namespace

// Replaces the held object and renders its formats right away. Null lets the object go and empties
// the clipboard only if its contents came from that object, so data someone else placed there
// stays.
HRESULT OleSetClipboard(IDataObject* data) {
  Held& h = held();
  std::lock_guard<std::mutex> hold(h.lock);
  if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
  // Read before emptying, which would remove the mark.
  const bool ours = h.data && mark_on_clipboard() == h.serial;
  if ((data || ours) && !EmptyClipboard()) {
    CloseClipboard();
    return CLIPBRD_E_CANT_EMPTY;
  }
  if (h.data) {
    h.data->Release();
    h.data = nullptr;
  }
  if (data) {
    data->AddRef();
    h.data = data;
    // Numbered anew on each call, even for the same object, so a mark from an earlier call never
    // matches.
    h.serial = ++g_serial;
    render(data);
    put_mark(h.serial);
  }
  CloseClipboard();
  return S_OK;
}

HRESULT OleGetClipboard(IDataObject** data) {
  if (!data) return E_INVALIDARG;
  *data = new ClipboardData;
  return S_OK;
}

// Renders the formats once more and lets the object go, so the data outlives it. Without a current
// object there is nothing to do and the call succeeds.
HRESULT OleFlushClipboard() {
  // Must come before the lock below, because current_source takes the same lock itself.
  IDataObject* source = current_source();
  if (!source) return S_OK;
  Held& h = held();
  std::lock_guard<std::mutex> hold(h.lock);
  HRESULT hr = S_OK;
  if (OpenClipboard(nullptr)) {
    // No mark is written this time, so the blocks no longer count as belonging to a held object.
    if (EmptyClipboard()) render(source);
    else hr = CLIPBRD_E_CANT_EMPTY;
    CloseClipboard();
  } else {
    hr = CLIPBRD_E_CANT_OPEN;
  }
  if (h.data == source) {
    // Two references are given up: the holder's here and the one from current_source below.
    h.data->Release();
    h.data = nullptr;
  }
  source->Release();
  return hr;
}

// Compares plain pointers, so the caller must pass the same IDataObject pointer it gave to
// OleSetClipboard; null never matches.
HRESULT OleIsCurrentClipboard(IDataObject* data) {
  IDataObject* source = current_source();
  const bool same = source && source == data;
  if (source) source->Release();
  return same ? S_OK : S_FALSE;
}
