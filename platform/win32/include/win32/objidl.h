#pragma once
// Streams: the COM stream interface and the shell's memory streams, for code that hands a block of
// bytes to a reader or collects what a writer saves.
#include "kernel.h"  // LARGE_INTEGER
#include "shlobj.h"  // IUnknown, IID
#include "types.h"

#ifndef OV_ULARGE_INTEGER_DEFINED
#define OV_ULARGE_INTEGER_DEFINED
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
};
#endif

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STGTY_STREAM 2

#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070)

extern const IID IID_ISequentialStream;
extern const IID IID_IStream;

// What Stat tells of a stream; memory streams have no name and no times.
struct STATSTG {
  LPWSTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
};

struct ISequentialStream : IUnknown {
  // Reads up to cb bytes at the seek pointer; fewer (S_FALSE) at the end.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;

 protected:
  ~IStream() = default;
};

// A memory stream that starts as a copy of the given bytes (none for a null pointer) and grows as it
// is written; its seek pointer starts at 0. Null when memory runs out. One reference.
IStream* SHCreateMemStream(const BYTE* init, UINT size);

namespace ovw {
// A read-only stream over bytes the caller keeps alive for the stream's life: nothing is copied, and
// Write and SetSize answer STG_E_ACCESSDENIED. One reference.
IStream* read_only_memory_stream(const BYTE* data, ULONG size);
}  // namespace ovw
