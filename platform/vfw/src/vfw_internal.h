#pragma once
// What the AVI files, the editable streams, saving and the compressors share.
#include <vfw.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ovvfw {

// The largest header block, sample and index the reader takes from a file, whatever the file says.
constexpr uint32_t kMaxFormatBytes = 1u << 20;
constexpr uint32_t kMaxSampleBytes = 1u << 28;
constexpr int kMaxStreams = 100;  // stream numbers are two decimal digits in chunk ids

struct SampleRef {
  uint64_t offset;  // of the sample's data in the file
  uint32_t size;
  uint32_t flags;   // AVIIF_KEYFRAME
};

struct StreamData {
  AVISTREAMINFOA info{};
  std::vector<BYTE> format;
  std::vector<SampleRef> samples;
};

// An AVI file, read or being written. Writing files lay their samples down as they come, behind a
// space kept for the header, and are completed when the last holder lets go.
struct FileData {
  FILE* file = nullptr;
  bool writing = false;
  uint64_t size = 0;        // of a file read
  uint64_t header_bytes = 0;  // kept before the "movi" list; 0 until the first sample
  uint64_t end = 0;         // where the next sample chunk goes
  bool failed = false;      // a write failed: the file is incomplete
  std::vector<StreamData> streams;

  ~FileData();
  bool finish();
};

bool read_avi(FileData& data);
// The header's room before the first sample, for the streams as they are then.
uint64_t header_block_size(const std::vector<StreamData>& streams);
void put_chunk_head(std::vector<BYTE>& out, uint32_t id, uint32_t size);
// "##db" for full frames, "##dc" for compressed ones.
uint32_t chunk_id_of(const FileData& data, int stream);
// Reads a sample's bytes; false when the file cannot give them.
bool read_sample(FileData& data, const SampleRef& sample, BYTE* out);

// Handlers are matched without regard to case, as the platform does.
inline DWORD lower_fourcc(DWORD v) {
  DWORD out = 0;
  for (int i = 0; i < 4; ++i) {
    BYTE c = BYTE(v >> (8 * i));
    if (c >= 'A' && c <= 'Z') c = BYTE(c - 'A' + 'a');
    out |= DWORD(c) << (8 * i);
  }
  return out;
}

// Full frames: 24 bits, bottom row first, rows padded to 4 bytes.
inline uint32_t dib_row_bytes(int64_t width) { return uint32_t((width * 3 + 3) & ~int64_t(3)); }

}  // namespace ovvfw

struct OvAviFile {
  std::atomic<ULONG> refs{1};
  std::shared_ptr<ovvfw::FileData> data;
};

// A stream of a file, or an editable stream made of pieces of other streams.
struct OvAviStream {
  struct Piece {
    PAVISTREAM source;  // holds a reference
    LONG start;
    LONG length;
  };
  std::atomic<ULONG> refs{1};
  std::shared_ptr<ovvfw::FileData> data;  // file streams
  int index = 0;
  bool editable = false;
  AVISTREAMINFOA info{};      // editable streams
  std::vector<BYTE> format;   // editable streams
  std::vector<Piece> pieces;  // editable streams
};
