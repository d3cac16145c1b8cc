// The memory streams: one class serves the growing stream the shell makes and the read-only view of
// a caller's bytes, so both seek, read and report their size the same way.
#include "win32/objidl.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

const IID IID_ISequentialStream = {0x0c733a30, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};
const IID IID_IStream = {0x0000000c, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// Streams hold at most what a 32-bit count of bytes reaches, as the shell's memory streams do.
constexpr ULONGLONG kMaxStreamSize = 0xFFFFFFFFull;

class MemoryStream final : public IStream {
 public:
  // A read-only stream keeps the caller's pointer, so those bytes must outlive it. A writable one
  // copies them and starts empty when there are none.
  MemoryStream(const BYTE* data, ULONG size, bool readOnly) : readOnly_(readOnly) {
    if (readOnly) {
      view_ = data;
      size_ = size;
    } else if (data && size) {
      owned_.assign(data, data + size);
      size_ = size;
    }
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Reads what is left and reports a short read with S_FALSE: at position 8 of 10 bytes, a request
  // for 5 copies 2 and moves to 10.
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return E_POINTER;
    // Seek can leave the position past the end, where the unsigned subtraction would wrap; that
    // case counts as nothing left.
    const ULONGLONG available = pos_ < size_ ? size_ - pos_ : 0;
    const ULONG n = ULONG(cb < available ? cb : available);
    if (n) std::memcpy(pv, bytes() + pos_, n);
    pos_ += n;
    if (pcbRead) *pcbRead = n;
    return n == cb ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (readOnly_) return STG_E_ACCESSDENIED;
    if (!pv && cb) return E_POINTER;
    // The position never exceeds 32 bits and neither does cb, so this 64-bit sum cannot wrap.
    // Writing 3 bytes at position 6 of a 4-byte stream gives 9, and the resize leaves zeros in
    // bytes 4 and 5.
    const ULONGLONG end = pos_ + cb;
    if (end > kMaxStreamSize) return STG_E_MEDIUMFULL;
    if (end > size_ && !resize(end)) return E_OUTOFMEMORY;
    if (cb) std::memcpy(owned_.data() + pos_, pv, cb);
    // Moved only once the bytes are in place, so a failed write leaves position and contents as
    // they were.
    pos_ = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = LONGLONG(pos_); break;
      case STREAM_SEEK_END: base = LONGLONG(size_); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG to = base + move.QuadPart;
    if (to < 0 || ULONGLONG(to) > kMaxStreamSize) return STG_E_INVALIDFUNCTION;
    pos_ = ULONGLONG(to);  // beyond the end is allowed: a later write fills the gap with zeros
    if (newPosition) newPosition->QuadPart = pos_;
    return S_OK;
  }

  // The position stays where it is, even when the stream shrinks to less than that; Read then
  // finds nothing left.
  HRESULT SetSize(ULARGE_INTEGER newSize) override {
    if (readOnly_) return STG_E_ACCESSDENIED;
    if (newSize.QuadPart > kMaxStreamSize) return STG_E_MEDIUMFULL;
    return resize(newSize.QuadPart) ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return E_POINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    return S_OK;
  }

 private:
  const BYTE* bytes() const { return readOnly_ ? view_ : owned_.data(); }
  bool resize(ULONGLONG n) {
    try {
      owned_.resize(size_t(n));
    } catch (const std::bad_alloc&) {
      return false;
    }
    // Set only after the vector has its new length, so running out of memory leaves size_ and the
    // contents in step.
    size_ = n;
    return true;
  }

  // Starts at 1, the reference that belongs to whoever made the stream.
  std::atomic<ULONG> refs_{1};
  bool readOnly_;
  const BYTE* view_ = nullptr;
  std::vector<BYTE> owned_;
  // Equals owned_.size() for a writable stream, and is the only record of the length for a view.
  ULONGLONG size_ = 0;
  ULONGLONG pos_ = 0;
};

}  // namespace

// Without init the size is ignored and the stream starts empty.
IStream* SHCreateMemStream(const BYTE* init, UINT size) {
  return new (std::nothrow) MemoryStream(init, init ? size : 0, false);
}

IStream* ovw::read_only_memory_stream(const BYTE* data, ULONG size) {
  return new (std::nothrow) MemoryStream(data, data ? size : 0, true);
}
