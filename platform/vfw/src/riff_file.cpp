// AVI files as RIFF: "RIFF" "AVI " { "LIST" "hdrl" { "avih", "LIST" "strl" { "strh", "strf" } ... },
// "LIST" "movi" { "##db"/"##dc" sample chunks }, "idx1" }. The writer keeps room for the header while
// samples stream to the file and fills it in, with the index, when the file is completed; the reader
// walks the chunks in a loop, checking every size against the file before it is used.
#include <algorithm>
#include <cstring>

#include "vfw_internal.h"

namespace ovvfw {
namespace {

// Both sizes count the fields after the 8-byte chunk head: fourteen 32-bit values for the main
// header, and 48 bytes plus a rectangle of four 16-bit values for a stream header. header_block
// writes the size before the fields, so a field added there must change the constant too.
constexpr uint32_t kMainHeaderBytes = 56;
constexpr uint32_t kStreamHeaderBytes = 56;
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifIsInterleaved = 0x100;

void put16(std::vector<BYTE>& out, uint32_t v) {
  out.push_back(BYTE(v));
  out.push_back(BYTE(v >> 8));
}
void put32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
}
// Overwrites four bytes already in the vector, to fill in a size once it is known; at + 4 must not
// pass the end.
void set32(std::vector<BYTE>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = BYTE(v >> (8 * i));
}
// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t get32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t get16(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The number takes two decimal digits, so stream must lie in 0 to 99: compressed stream 3 gives
// "03dc", uncompressed "03db". stream_of turns the digits back into the number.
uint32_t chunk_id(int stream, bool compressed) {
  return mmioFOURCC('0' + stream / 10, '0' + stream % 10, compressed ? 'd' : 'd', compressed ? 'c' : 'b');
}

// Bytes 16 to 19 of a BITMAPINFOHEADER are its compression field. A format too short to hold them
// counts as uncompressed.
bool compressed(const StreamData& s) {
  return s.format.size() >= 20 && get32(s.format.data() + 16) != BI_RGB;
}

// The header block: everything before the "movi" list, for the streams as they are now.
std::vector<BYTE> header_block(const std::vector<StreamData>& streams) {
  // The block's length depends on the number of streams and the sizes of their formats, not on the
  // samples. That lets the first write measure the room before a sample exists, and finish build a
  // block of the same length with the real counts.
  std::vector<BYTE> h;
  put32(h, mmioFOURCC('R', 'I', 'F', 'F'));
  put32(h, 0);  // the file's size, filled in when it is completed
  put32(h, mmioFOURCC('A', 'V', 'I', ' '));
  put32(h, mmioFOURCC('L', 'I', 'S', 'T'));
  // List sizes are filled in afterwards: the position of the size field is kept, and the size is
  // what follows it, including the list's type but not the field's own four bytes.
  const size_t hdrl_size_at = h.size();
  put32(h, 0);
  put32(h, mmioFOURCC('h', 'd', 'r', 'l'));

  const StreamData* video = nullptr;
  uint32_t largest = 0, frames = 0;
  for (const StreamData& s : streams) {
    // The first video stream alone gives the file's frame rate, frame count and picture size;
    // without one those fields are 0.
    if (!video && s.info.fccType == streamtypeVIDEO) video = &s;
    for (const SampleRef& r : s.samples) largest = r.size > largest ? r.size : largest;
  }
  if (video) frames = uint32_t(video->samples.size());
  put32(h, mmioFOURCC('a', 'v', 'i', 'h'));
  put32(h, kMainHeaderBytes);
  // A scale of 0 gives rate 0 instead of a division by zero. For dwRate 30000 and dwScale 1001 the
  // rate is about 29.97, and the next field becomes 33367 microseconds.
  const double rate = video && video->info.dwScale ? double(video->info.dwRate) / video->info.dwScale : 0.0;
  put32(h, rate > 0 ? uint32_t(1e6 / rate + 0.5) : 0);                 // microseconds a frame
  // An upper estimate from the largest sample of the streams: 1000 bytes at 25 frames a second
  // gives 25000. Without a rate the largest sample itself is used.
  put32(h, uint32_t(double(largest) * (rate > 0 ? rate : 1.0)));       // most bytes a second
  put32(h, 0);                                                          // padding granularity
  put32(h, kAvifHasIndex | (streams.size() > 1 ? kAvifIsInterleaved : 0));
  put32(h, frames);
  put32(h, 0);  // initial frames
  put32(h, uint32_t(streams.size()));
  put32(h, largest);
  put32(h, video ? uint32_t(video->info.rcFrame.right - video->info.rcFrame.left) : 0);
  put32(h, video ? uint32_t(video->info.rcFrame.bottom - video->info.rcFrame.top) : 0);
  for (int i = 0; i < 4; ++i) put32(h, 0);

  for (const StreamData& s : streams) {
    uint32_t stream_largest = 0;
    for (const SampleRef& r : s.samples) stream_largest = r.size > stream_largest ? r.size : stream_largest;
    put32(h, mmioFOURCC('L', 'I', 'S', 'T'));
    const size_t strl_size_at = h.size();
    put32(h, 0);
    put32(h, mmioFOURCC('s', 't', 'r', 'l'));
    put32(h, mmioFOURCC('s', 't', 'r', 'h'));
    put32(h, kStreamHeaderBytes);
    put32(h, s.info.fccType);
    put32(h, s.info.fccHandler);
    put32(h, s.info.dwFlags);
    put16(h, s.info.wPriority);
    put16(h, s.info.wLanguage);
    put32(h, s.info.dwInitialFrames);
    put32(h, s.info.dwScale);
    put32(h, s.info.dwRate);
    put32(h, s.info.dwStart);
    put32(h, uint32_t(s.samples.size()));
    // A buffer of this size must hold the stream's largest sample, so the caller's suggestion is
    // kept only when it is at least that big.
    put32(h, stream_largest > s.info.dwSuggestedBufferSize ? stream_largest : s.info.dwSuggestedBufferSize);
    put32(h, s.info.dwQuality);
    put32(h, s.info.dwSampleSize);
    // The rectangle is stored in 16 bits a side, unlike the 32-bit fields around it;
    // read_stream_list restores the sign when reading.
    put16(h, uint32_t(s.info.rcFrame.left));
    put16(h, uint32_t(s.info.rcFrame.top));
    put16(h, uint32_t(s.info.rcFrame.right));
    put16(h, uint32_t(s.info.rcFrame.bottom));
    put32(h, mmioFOURCC('s', 't', 'r', 'f'));
    put32(h, uint32_t(s.format.size()));
    h.insert(h.end(), s.format.begin(), s.format.end());
    // Chunks start on even offsets. The pad byte is left out of the "strf" size but counted in the
    // enclosing list: a 41-byte format is written with size 41 and takes 42 bytes.
    if (s.format.size() & 1) h.push_back(0);
    set32(h, strl_size_at, uint32_t(h.size() - strl_size_at - 4));
  }
  set32(h, hdrl_size_at, uint32_t(h.size() - hdrl_size_at - 4));
  put32(h, mmioFOURCC('L', 'I', 'S', 'T'));
  // This field must stay 8 bytes before the end of the block, with the list's type in the last
  // four: finish finds both by counting back from the end.
  put32(h, 0);  // the "movi" list's size, filled in when the file is completed
  put32(h, mmioFOURCC('m', 'o', 'v', 'i'));
  return h;
}

}  // namespace

// Measured by building the block, so the room kept and the header later written come from the same
// code.
uint64_t header_block_size(const std::vector<StreamData>& streams) { return header_block(streams).size(); }

void put_chunk_head(std::vector<BYTE>& out, uint32_t id, uint32_t size) {
  put32(out, id);
  put32(out, size);
}

// The same rule names the chunk when it is written and its index entry in finish, so the two agree
// as long as the stream's format stays unchanged after the first sample.
uint32_t chunk_id_of(const FileData& d, int stream) { return chunk_id(stream, compressed(d.streams[size_t(stream)])); }

namespace {

bool write_at(FILE* f, uint64_t at, const void* bytes, size_t n) {
  return fseeko(f, off_t(at), SEEK_SET) == 0 && std::fwrite(bytes, 1, n, f) == n;
}

}  // namespace

FileData::~FileData() {
  // Completing the file needs the open handle, so it comes before fclose.
  if (writing) finish();
  if (file) std::fclose(file);
}

// Lays down the header, the "movi" list's size and the index. Samples were written where the
// header's room ends; a file without samples gets its header now.
bool FileData::finish() {
  if (!file || !writing) return false;
  // Cleared before any work, so a second call, or the destructor after an explicit call, returns
  // at the test above and does not write the index twice.
  writing = false;
  std::vector<BYTE> header = header_block(streams);
  if (header_bytes == 0) {
    // No sample fixed the room, so the header as it is now sets it, and the index follows
    // directly.
    header_bytes = header.size();
    end = header_bytes;
  }
  // A header of another length would run over the first sample or leave a gap before it, so it is
  // not written at all.
  bool ok = !failed && header.size() == header_bytes;
  // The "movi" mark is the last four bytes of the header, and index offsets count from it.
  const uint64_t movi_fourcc = header_bytes - 4;
  std::vector<BYTE> index;
  put32(index, mmioFOURCC('i', 'd', 'x', '1'));
  put32(index, 0);
  // Samples in file order, each stream's chunk id and flags.
  struct Entry {
    // Where the chunk's head starts, 8 bytes before the data that SampleRef::offset points to.
    uint64_t offset;
    uint32_t id, flags, size;
  };
  std::vector<Entry> entries;
  for (size_t s = 0; s < streams.size(); ++s)
    for (const SampleRef& r : streams[s].samples)
      entries.push_back({r.offset - 8, chunk_id(int(s), compressed(streams[s])), r.flags, r.size});
  // The entries were gathered stream by stream, while the chunks of several streams may alternate
  // in the file; sorting by offset restores the order they were written in.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
  for (const Entry& e : entries) {
    put32(index, e.id);
    put32(index, e.flags);
    // The first chunk starts right after the header, so its entry holds header_bytes -
    // (header_bytes - 4) = 4.
    put32(index, uint32_t(e.offset - movi_fourcc));
    put32(index, e.size);
  }
  set32(index, 4, uint32_t(index.size() - 8));
  const uint64_t total = end + index.size();
  // The RIFF size leaves out its own 8-byte head and has to fit in 32 bits; a larger file is
  // reported as failed and gets no header.
  ok = ok && total - 8 <= 0xFFFFFFFFull;
  if (ok) {
    set32(header, 4, uint32_t(total - 8));
    // The list runs from its "movi" mark to the end of the last chunk; with no samples its size is
    // 4, the mark alone.
    set32(header, header.size() - 8, uint32_t(end - movi_fourcc));
    ok = write_at(file, 0, header.data(), header.size()) && write_at(file, end, index.data(), index.size());
  }
  // The flush stands first so that it runs even after an earlier failure; buffered writes may
  // report their error only here.
  ok = std::fflush(file) == 0 && ok;
  failed = failed || !ok;
  return ok;
}

// ---- Reading ---------------------------------------------------------------------------------------

namespace {

struct Chunk {
  uint32_t id;
  uint32_t size;
  uint64_t data;  // where its data starts
};

bool read_at(FILE* f, uint64_t at, void* out, size_t n) {
  return fseeko(f, off_t(at), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

// The chunks between begin and end, in order; nested lists are listed as chunks, not entered. A
// chunk running past the end is an error, or, with cut_short, taken as far as it goes (a file cut
// short keeps the samples it holds).
bool list_chunks(FILE* f, uint64_t begin, uint64_t end, std::vector<Chunk>& out, size_t limit,
                 bool cut_short = false) {
  // Fewer than 8 bytes left cannot hold a chunk head and end the walk without an error. The
  // offsets are 64 bits wide, so adding a 32-bit size to one does not wrap here.
  for (uint64_t at = begin; at + 8 <= end;) {
    BYTE head[8];
    if (!read_at(f, at, head, 8)) return false;
    Chunk c{get32(head), get32(head + 4), at + 8};
    if (c.data + c.size > end) {
      if (!cut_short) return false;
      c.size = uint32_t(end - c.data);
      // The shortened chunk is kept although the result is false, so a caller that wants it must
      // look at the list and not at the result.
      out.push_back(c);
      return false;
    }
    out.push_back(c);
    // Checked after the push, so a walk that is refused leaves limit + 1 chunks in the list.
    if (out.size() > limit) return false;
    // The pad byte after odd data is not part of the size: a chunk at 100 with size 5 has its data
    // at 108 and the next chunk at 114.
    at = c.data + c.size + (c.size & 1);
  }
  return true;
}

// Gives 0 for a chunk that is not a list, is too short to hold a type or cannot be read. No type
// compared against is 0, so callers need no separate error test.
uint32_t list_type(FILE* f, const Chunk& c) {
  BYTE type[4];
  if (c.id != mmioFOURCC('L', 'I', 'S', 'T') || c.size < 4 || !read_at(f, c.data, type, 4)) return 0;
  return get32(type);
}

bool read_stream_list(FILE* f, const Chunk& strl, StreamData& s) {
  std::vector<Chunk> parts;
  // The first four bytes of a list's data are its type, so its chunks start 4 bytes in.
  if (!list_chunks(f, strl.data + 4, strl.data + strl.size, parts, 64)) return false;
  bool have_header = false, have_format = false;
  for (const Chunk& c : parts) {
    // The first 48 bytes hold everything but the rectangle, so a header without one is accepted
    // and its rectangle is left as it was. A shorter header is passed over, and the stream then
    // fails for want of one.
    if (c.id == mmioFOURCC('s', 't', 'r', 'h') && c.size >= 48) {
      BYTE h[kStreamHeaderBytes] = {};
      if (!read_at(f, c.data, h, c.size < kStreamHeaderBytes ? c.size : kStreamHeaderBytes)) return false;
      s.info.fccType = get32(h);
      s.info.fccHandler = get32(h + 4);
      s.info.dwFlags = get32(h + 8);
      s.info.wPriority = WORD(get16(h + 12));
      s.info.wLanguage = WORD(get16(h + 14));
      s.info.dwInitialFrames = get32(h + 16);
      s.info.dwScale = get32(h + 20);
      s.info.dwRate = get32(h + 24);
      s.info.dwStart = get32(h + 28);
      // The stored length at offset 32 is skipped: read_avi sets dwLength from the samples it
      // finds.
      s.info.dwSuggestedBufferSize = get32(h + 36);
      s.info.dwQuality = get32(h + 40);
      s.info.dwSampleSize = get32(h + 44);
      if (c.size >= kStreamHeaderBytes) {
        // The cast to int16_t brings back negative sides: 0xFFFF is read as -1, not 65535.
        s.info.rcFrame.left = int16_t(get16(h + 48));
        s.info.rcFrame.top = int16_t(get16(h + 50));
        s.info.rcFrame.right = int16_t(get16(h + 52));
        s.info.rcFrame.bottom = int16_t(get16(h + 54));
      }
      have_header = true;
    } else if (c.id == mmioFOURCC('s', 't', 'r', 'f')) {
      // Tested before the resize, so a size taken from the file cannot ask for more memory than
      // the limit.
      if (c.size > kMaxFormatBytes) return false;
      s.format.resize(c.size);
      if (c.size && !read_at(f, c.data, s.format.data(), c.size)) return false;
      have_format = true;
    }
  }
  return have_header && have_format;
}

// "##xx": the stream number of a sample chunk, or -1.
int stream_of(uint32_t id) {
  // The first character sits in the low byte: "07dc" gives 7, while "JUNK" gives -1 because 'J' is
  // no digit.
  const int a = int(id & 0xFF) - '0', b = int((id >> 8) & 0xFF) - '0';
  if (a < 0 || a > 9 || b < 0 || b > 9) return -1;
  return a * 10 + b;
}

}  // namespace

// Fills d.streams as it goes, so after false the contents may be partial; AVIFileOpenA drops the
// whole object then.
bool read_avi(FileData& d) {
  FILE* f = d.file;
  if (fseeko(f, 0, SEEK_END) != 0) return false;
  const off_t size = ftello(f);
  if (size < 12) return false;
  d.size = uint64_t(size);
  BYTE riff[12];
  if (!read_at(f, 0, riff, 12) || get32(riff) != mmioFOURCC('R', 'I', 'F', 'F') ||
      get32(riff + 8) != mmioFOURCC('A', 'V', 'I', ' '))
    return false;
  // A RIFF size beyond the file is taken as the file's end (files cut short keep their samples).
  const uint64_t riff_end = 8 + uint64_t(get32(riff + 4)) < d.size ? 8 + uint64_t(get32(riff + 4)) : d.size;
  std::vector<Chunk> top;
  // The result is ignored on purpose: for a file cut short it is false, yet the list still holds
  // the chunks found, the last one shortened.
  list_chunks(f, 12, riff_end, top, 1u << 16, true);

  // Both pointers lead into top, which must not grow from here on.
  const Chunk* movi = nullptr;
  const Chunk* idx1 = nullptr;
  for (const Chunk& c : top) {
    const uint32_t type = list_type(f, c);
    if (type == mmioFOURCC('h', 'd', 'r', 'l')) {
      std::vector<Chunk> parts;
      if (!list_chunks(f, c.data + 4, c.data + c.size, parts, 4096)) return false;
      for (const Chunk& p : parts) {
        if (list_type(f, p) != mmioFOURCC('s', 't', 'r', 'l')) continue;
        if (d.streams.size() >= size_t(kMaxStreams)) return false;
        // The order of the "strl" lists gives the streams their numbers, which the digits in the
        // sample chunks' ids refer to.
        d.streams.emplace_back();
        if (!read_stream_list(f, p, d.streams.back())) return false;
      }
    } else if (type == mmioFOURCC('m', 'o', 'v', 'i') && !movi) {
      movi = &c;
    } else if (c.id == mmioFOURCC('i', 'd', 'x', '1') && !idx1) {
      idx1 = &c;
    }
  }
  if (d.streams.empty() || !movi) return false;

  // A sample with an unknown stream, too large a size or data past the file's end is left out, and
  // the rest of the file is still read. Both ways of finding samples below go through this one
  // check.
  auto add_sample = [&](uint32_t id, uint64_t data, uint32_t length, uint32_t flags) {
    const int s = stream_of(id);
    if (s < 0 || s >= int(d.streams.size()) || length > kMaxSampleBytes || data + length > d.size) return;
    d.streams[size_t(s)].samples.push_back({data, length, flags});
  };
  const uint64_t movi_fourcc = movi->data;
  if (idx1) {
    // Offsets count from the "movi" mark, or, as some writers have it, from the file's start.
    const uint32_t count = idx1->size / 16;
    std::vector<BYTE> entries(size_t(count) * 16);
    if (count && !read_at(f, idx1->data, entries.data(), entries.size())) return false;
    // The first entry decides for the whole index. With the "movi" mark at 500, a first offset of
    // 4 is relative and means a chunk at 504; a first offset of 504 is absolute and means the same
    // chunk. Testing count first avoids reading an empty vector.
    const bool absolute = count && get32(&entries[8]) >= movi_fourcc;
    for (uint32_t i = 0; i < count; ++i) {
      const BYTE* e = &entries[size_t(i) * 16];
      // Such entries describe lists such as "rec ", not samples.
      if (get32(e + 4) & AVIIF_LIST) continue;
      const uint64_t chunk = (absolute ? 0 : movi_fourcc) + get32(e + 8);
      // The index points at the chunk's head; the data starts 8 bytes later. The length comes from
      // the index, not from the head in the file.
      add_sample(get32(e), chunk + 8, get32(e + 12), get32(e + 4));
    }
  } else {
    // Without an index every chunk of the list (and of its "rec " lists) is a key frame.
    std::vector<Chunk> chunks;
    // A walk that stops early still leaves the chunks before that point, and these are used.
    list_chunks(f, movi->data + 4, movi->data + movi->size, chunks, 1u << 24);
    for (size_t i = 0; i < chunks.size(); ++i) {
      if (list_type(f, chunks[i]) == mmioFOURCC('r', 'e', 'c', ' ')) {
        std::vector<Chunk> inner;
        list_chunks(f, chunks[i].data + 4, chunks[i].data + chunks[i].size, inner, 1u << 20);
        for (const Chunk& c : inner) add_sample(c.id, c.data, c.size, AVIIF_KEYFRAME);
        continue;
      }
      add_sample(chunks[i].id, chunks[i].data, chunks[i].size, AVIIF_KEYFRAME);
    }
  }
  // The header's own count is not relied on; the length is the number of samples that can be
  // reached.
  for (StreamData& s : d.streams) s.info.dwLength = DWORD(s.samples.size());
  return true;
}

bool read_sample(FileData& d, const SampleRef& sample, BYTE* out) {
  // The caller's buffer must hold sample.size bytes. An empty sample succeeds without touching the
  // file or the buffer.
  return sample.size == 0 || read_at(d.file, sample.offset, out, sample.size);
}

}  // namespace ovvfw

using ovvfw::FileData;

namespace {

std::atomic<int> g_library_users{0};

// A file named in the ANSI code page, through the one path mapping of the Win32 stand-in.
FILE* open_ansi(LPCSTR path, const char16_t* mode) {
  // With a length of -1 the count includes the terminating zero, so the string below has room for
  // it.
  const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (n <= 0) return nullptr;
  std::u16string wide(size_t(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
  return _wfopen(wide.c_str(), mode);
}

// Gives null for a null or editable stream and for an index out of range. The pointer leads into
// the file's stream vector, so it must not be kept across AVIFileCreateStreamA, which may move the
// elements.
const ovvfw::StreamData* stream_data(PAVISTREAM s) {
  return s && !s->editable && s->data && s->index < int(s->data->streams.size()) ? &s->data->streams[size_t(s->index)]
                                                                                 : nullptr;
}

// The piece of an editable stream that holds a position, and the position within its source.
bool locate(PAVISTREAM s, LONG position, PAVISTREAM& source, LONG& at) {
  // With pieces of 10 and 5 samples, position 12 passes the first, becomes 2 and falls in the
  // second, at its start + 2. The position must not be negative; callers check that first.
  for (const OvAviStream::Piece& p : s->pieces) {
    if (position < p.length) {
      source = p.source;
      at = p.start + position;
      return true;
    }
    position -= p.length;
  }
  return false;
}

}  // namespace

void AVIFileInit() { ++g_library_users; }
void AVIFileExit() {
  if (g_library_users > 0) --g_library_users;
}

HRESULT AVIFileOpenA(PAVIFILE* out, LPCSTR path, UINT mode, const GUID*) {
  if (!out || !path) return AVIERR_BADPARAM;
  *out = nullptr;
  auto data = std::make_shared<FileData>();
  if (mode & OF_CREATE) {
    // This mode empties a file that already exists.
    data->file = open_ansi(path, u"w+b");
    if (!data->file) return AVIERR_FILEOPEN;
    data->writing = true;
  } else {
    data->file = open_ansi(path, u"rb");
    if (!data->file) return AVIERR_FILEOPEN;
    // Leaving here destroys data, which closes the file.
    if (!ovvfw::read_avi(*data)) return AVIERR_BADFORMAT;
  }
  auto* file = new OvAviFile;
  // The file and its streams share this object, and the last of them to go completes and closes
  // the file. Releasing the file handle while a stream is still held therefore does not yet write
  // the header and index.
  file->data = std::move(data);
  *out = file;
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) { return file ? ++file->refs : 0; }

ULONG AVIFileRelease(PAVIFILE file) {
  if (!file) return 0;
  const ULONG left = --file->refs;
  if (left == 0) delete file;
  return left;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* out, DWORD type, LONG n) {
  if (!file || !out) return AVIERR_BADPARAM;
  *out = nullptr;
  for (size_t i = 0; i < file->data->streams.size(); ++i) {
    if (type && file->data->streams[i].info.fccType != type) continue;
    // n counts only streams of the wanted type, and type 0 accepts any: with video, audio, video
    // and n = 1 for video, the third stream is returned.
    if (n-- > 0) continue;
    auto* s = new OvAviStream;
    s->data = file->data;
    s->index = int(i);
    *out = s;
    return AVIERR_OK;
  }
  return AVIERR_NODATA;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* out, const AVISTREAMINFOA* info) {
  if (!file || !out || !info) return AVIERR_BADPARAM;
  *out = nullptr;
  FileData& d = *file->data;
  // Streams come before the first sample: the header's room is fixed then.
  if (!d.writing || d.header_bytes || d.streams.size() >= size_t(ovvfw::kMaxStreams)) return AVIERR_UNSUPPORTED;
  d.streams.emplace_back();
  d.streams.back().info = *info;
  d.streams.back().info.dwLength = 0;
  auto* s = new OvAviStream;
  s->data = file->data;
  // An index and not a pointer, because later streams may move the vector's elements.
  s->index = int(d.streams.size() - 1);
  *out = s;
  return AVIERR_OK;
}

ULONG AVIStreamAddRef(PAVISTREAM stream) { return stream ? ++stream->refs : 0; }

ULONG AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  const ULONG left = --stream->refs;
  if (left == 0) {
    // An editable stream owns one reference for each piece, so a source used by two pieces is
    // released twice. Sources that are themselves editable are taken apart the same way.
    for (const OvAviStream::Piece& p : stream->pieces) AVIStreamRelease(p.source);
    delete stream;
  }
  return left;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
  if (!stream || !info || size < 0) return AVIERR_BADPARAM;
  AVISTREAMINFOA copy{};
  if (stream->editable) {
    copy = stream->info;
    copy.dwLength = DWORD(AVIStreamLength(stream));
  } else if (const auto* s = stream_data(stream)) {
    copy = s->info;
    copy.dwLength = DWORD(s->samples.size());
  } else {
    return AVIERR_BADPARAM;
  }
  // Copies no more than the caller's size, so a smaller structure receives just the leading
  // fields.
  std::memcpy(info, &copy, size_t(size) < sizeof copy ? size_t(size) : sizeof copy);
  return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size) {
  if (!stream || stream->editable || !format || size <= 0 || uint32_t(size) > ovvfw::kMaxFormatBytes)
    return AVIERR_BADPARAM;
  FileData& d = *stream->data;
  // The format's size is part of the header's room, so it cannot change once the first sample of
  // any stream has fixed that room.
  if (!d.writing || d.header_bytes || position != 0) return AVIERR_UNSUPPORTED;
  auto* bytes = static_cast<const BYTE*>(format);
  d.streams[size_t(stream->index)].format.assign(bytes, bytes + size);
  return AVIERR_OK;
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, LPVOID format, LONG* size) {
  if (!stream || !size) return AVIERR_BADPARAM;
  const std::vector<BYTE>* bytes = stream->editable ? &stream->format : nullptr;
  if (!bytes) {
    const auto* s = stream_data(stream);
    if (!s) return AVIERR_BADPARAM;
    bytes = &s->format;
  }
  // A null format asks for the size alone. When the buffer is too small, *size keeps the caller's
  // value.
  if (format) {
    if (*size < LONG(bytes->size())) return AVIERR_BUFFERTOOSMALL;
    std::memcpy(format, bytes->data(), bytes->size());
  }
  *size = LONG(bytes->size());
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bytes, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  if (!stream || stream->editable || samples != 1 || bytes < 0 || (bytes && !buffer)) return AVIERR_BADPARAM;
  FileData& d = *stream->data;
  auto& s = d.streams[size_t(stream->index)];
  if (!d.writing || d.failed) return AVIERR_FILEWRITE;
  if (start != LONG(s.samples.size())) return AVIERR_UNSUPPORTED;  // samples are appended in order
  // The first sample of any stream fixes the header's room; from then on new streams and formats
  // are refused. Nothing is written into that room until finish.
  if (d.header_bytes == 0) {
    d.header_bytes = ovvfw::header_block_size(d.streams);
    d.end = d.header_bytes;
  }
  // With d.end at 1000 and 5 bytes of data, the data starts at 1008 and the next chunk at 1014: 8
  // for the head, 5 for the data, 1 for the pad.
  const uint64_t chunk_end = d.end + 8 + uint64_t(bytes) + (bytes & 1);
  if (chunk_end > 0xFFFFFFF0ull - 16ull * (s.samples.size() + 1)) return AVIERR_FILEWRITE;  // RIFF sizes are 32 bits
  std::vector<BYTE> chunk;
  ovvfw::put_chunk_head(chunk, ovvfw::chunk_id_of(d, stream->index), uint32_t(bytes));
  const BYTE pad = 0;
  const bool ok = fseeko(d.file, off_t(d.end), SEEK_SET) == 0 && std::fwrite(chunk.data(), 1, 8, d.file) == 8 &&
                  (bytes == 0 || std::fwrite(buffer, 1, size_t(bytes), d.file) == size_t(bytes)) &&
                  (!(bytes & 1) || std::fwrite(&pad, 1, 1, d.file) == 1);
  if (!ok) {
    // After a partial write no more samples are accepted, and finish does not lay down a header or
    // index.
    d.failed = true;
    return AVIERR_FILEWRITE;
  }
  // Recorded only after the whole chunk is written, so the index lists no partial one. The offset
  // is that of the data, past the head, as in samples found by read_avi.
  s.samples.push_back({d.end + 8, uint32_t(bytes), uint32_t(flags & AVIIF_KEYFRAME)});
  d.end = chunk_end;
  if (samplesWritten) *samplesWritten = 1;
  if (bytesWritten) *bytesWritten = bytes;
  return AVIERR_OK;
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bytes, LONG* bytesRead,
                      LONG* samplesRead) {
  if (bytesRead) *bytesRead = 0;
  if (samplesRead) *samplesRead = 0;
  if (!stream || start < 0 || samples != 1) return AVIERR_BADPARAM;
  if (stream->editable) {
    PAVISTREAM source = nullptr;
    LONG at = 0;
    if (!locate(stream, start, source, at)) return AVIERR_BADPARAM;
    // The source may be editable too, so the call repeats until it reaches a stream backed by a
    // file.
    return AVIStreamRead(source, at, samples, buffer, bytes, bytesRead, samplesRead);
  }
  const auto* s = stream_data(stream);
  if (!s || size_t(start) >= s->samples.size()) return AVIERR_BADPARAM;
  const ovvfw::SampleRef& r = s->samples[size_t(start)];
  // A null buffer asks for the sample's size without reading it. A buffer that is too small fails
  // with both counts still 0.
  if (buffer) {
    if (bytes < 0 || uint32_t(bytes) < r.size) return AVIERR_BUFFERTOOSMALL;
    if (!ovvfw::read_sample(*stream->data, r, static_cast<BYTE*>(buffer))) return AVIERR_FILEREAD;
  }
  if (bytesRead) *bytesRead = LONG(r.size);
  if (samplesRead) *samplesRead = 1;
  return AVIERR_OK;
}

LONG AVIStreamLength(PAVISTREAM stream) {
  if (!stream) return -1;
  if (stream->editable) {
    LONG total = 0;
    for (const OvAviStream::Piece& p : stream->pieces) total += p.length;
    return total;
  }
  const auto* s = stream_data(stream);
  return s ? LONG(s->samples.size()) : -1;
}

BOOL AVIStreamIsKeyFrame(PAVISTREAM stream, LONG position) {
  if (!stream || position < 0) return FALSE;
  if (stream->editable) {
    PAVISTREAM source = nullptr;
    LONG at = 0;
    return locate(stream, position, source, at) && AVIStreamIsKeyFrame(source, at);
  }
  const auto* s = stream_data(stream);
  return s && size_t(position) < s->samples.size() && (s->samples[size_t(position)].flags & AVIIF_KEYFRAME);
}

// ---- Editable streams --------------------------------------------------------------------------------

HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source) {
  if (!editable) return AVIERR_BADPARAM;
  *editable = nullptr;
  auto* e = new OvAviStream;
  e->editable = true;
  // Without a source the stream starts empty and takes its format and info from the first paste.
  if (source) {
    LONG size = 0;
    if (AVIStreamReadFormat(source, 0, nullptr, &size) != AVIERR_OK || AVIStreamInfoA(source, &e->info, sizeof e->info)) {
      // No piece has been added yet, so there are no references to give back.
      delete e;
      return AVIERR_BADPARAM;
    }
    e->format.resize(size_t(size));
    AVIStreamReadFormat(source, 0, e->format.data(), &size);
    const LONG length = AVIStreamLength(source);
    if (length > 0) {
      // The samples are not copied: the piece refers to the source, and this reference keeps it
      // alive. An empty source leaves its format and info but no piece.
      AVIStreamAddRef(source);
      e->pieces.push_back({source, 0, length});
    }
  }
  *editable = e;
  return AVIERR_OK;
}

HRESULT EditStreamPaste(PAVISTREAM editable, LONG* position, LONG* length, PAVISTREAM source, LONG start,
                        LONG length2) {
  if (!editable || !editable->editable || !source || start < 0) return AVIERR_BADPARAM;
  const LONG available = AVIStreamLength(source);
  if (available < 0 || start > available) return AVIERR_BADPARAM;
  // A negative or too large length means up to the source's end: with 10 samples, start 4 and
  // length 20, count is 6. Comparing with available - start avoids an overflow in start + length2.
  const LONG count = length2 < 0 || length2 > available - start ? available - start : length2;
  LONG size = 0;
  if (AVIStreamReadFormat(source, 0, nullptr, &size) != AVIERR_OK) return AVIERR_BADPARAM;
  std::vector<BYTE> format(static_cast<size_t>(size));
  AVIStreamReadFormat(source, 0, format.data(), &size);
  if (editable->format.empty()) {
    editable->format = format;
    AVIStreamInfoA(source, &editable->info, sizeof editable->info);
  } else if (format.size() < 20 || editable->format.size() < 20 ||
             std::memcmp(format.data() + 4, editable->format.data() + 4, 16) != 0) {
    // Width, height, planes, depth and compression must agree: a stream holds frames of one form.
    return AVIERR_UNSUPPORTED;
  }
  const LONG total = AVIStreamLength(editable);
  // A null, negative or too large position appends at the end.
  LONG at = position && *position >= 0 && *position < total ? *position : total;
  if (count > 0) {
    // Split the piece that holds the position, then put the new piece between.
    std::vector<OvAviStream::Piece> pieces;
    LONG before = at;
    bool placed = false;
    for (const OvAviStream::Piece& p : editable->pieces) {
      // Pasting 3 samples at position 4 into one piece of 10 gives pieces of 4, 3 and 6, the last
      // starting 4 further into the old source.
      if (!placed && before < p.length) {
        if (before > 0) {
          // The old piece becomes two and needs a second reference; its first one passes to the
          // part after the paste. A paste at the very start of a piece makes no front part and
          // needs none.
          AVIStreamAddRef(p.source);
          pieces.push_back({p.source, p.start, before});
        }
        AVIStreamAddRef(source);
        pieces.push_back({source, start, count});
        pieces.push_back({p.source, p.start + before, p.length - before});
        placed = true;
        continue;
      }
      if (!placed) before -= p.length;
      // Pieces that stay whole take their reference with them, so no count changes.
      pieces.push_back(p);
    }
    // The position was the end of the stream, or the stream had no pieces.
    if (!placed) {
      AVIStreamAddRef(source);
      pieces.push_back({source, start, count});
    }
    editable->pieces = std::move(pieces);
  }
  // Reports where the paste really went, which differs from the request when it was moved to the
  // end.
  if (position) *position = at;
  if (length) *length = count;
  return AVIERR_OK;
}
