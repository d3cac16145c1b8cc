// The toolkit's base operators and its small classes: DIB section, file list, string table and
// write buffer.
#include "ov3objects/utility.h"

#include "ov3objects/toolkit.h"

#include "ov3/memory.h"
#include "ov3/strings.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Supplies shared allocation operators and small helper classes that each own one resource and
// release it in their destructors. The file list is a singly linked chain with one built-in
// cursor, so a walk starts with FirstItem and only one walk can run at a time. The write buffer
// separates allocated size from write offset, and growth is computed from the offset. The library
// search joins these pieces: it fills a file list through the toolkit, cuts each path into folder
// and file name, and hands both to the caller's callback until the list ends or the callback stops
// it.
void* COv3Base::operator new(std::size_t size) {
  // malloc(0) may return null, which the next test would take for exhausted memory, so an empty
  // request asks for one byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* COv3Base::operator new(std::size_t size, const char*, int) { return operator new(size); }
void COv3Base::operator delete(void* p) { std::free(p); }
// The language calls this form when a constructor throws after the allocation form with the same
// extra arguments; without it that memory would stay allocated.
void COv3Base::operator delete(void* p, const char*, int) { std::free(p); }

// ---- COv3DibSection -------------------------------------------------------------------------------
COv3DibSection::COv3DibSection(int width, int height, int depth) : type_(depth) {
  HDC screen = GetDC(nullptr);
  if (depth == -1) {
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    // A 16-bit screen gives 15 and a 32-bit screen gives 24; 14 bits or fewer give the palette
    // form.
    depth = bits <= 14 ? 8 : bits > 23 ? 24 : 15;
    type_ = depth;
  }
  BITMAPINFOHEADER& h = info_.header;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  int line;
  if (depth == 8) {
    h.biBitCount = 8;
    h.biClrUsed = 216;
    h.biClrImportant = 216;
    // The palette is a cube of six levels per channel, 51 apart, with red changing fastest. Entry
    // 100 has red 100 % 6 = 4, green 16 % 6 = 4 and blue 2, which gives 204, 204, 102.
    for (int i = 0; i < 216; ++i) {
      info_.colors[i].rgbRed = static_cast<BYTE>(std::lround((i % 6) * 51.0));
      info_.colors[i].rgbGreen = static_cast<BYTE>(std::lround(((i / 6) % 6) * 51.0));
      info_.colors[i].rgbBlue = static_cast<BYTE>(std::lround(((i / 36) % 6) * 51.0));
    }
    line = width;
  } else {
    // Depth 15 also gets 24-bit pixels here, while Type() still reports 15.
    h.biBitCount = 24;
    line = 3 * width;
  }
  // DIB rows are padded to a multiple of four bytes: five 24-bit pixels take 15 bytes, and (15 +
  // 3) & ~3 makes 16.
  line_length_ = (line + 3) & ~3;
  bitmap_ = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info_), DIB_RGB_COLORS, &bits_, nullptr, 0);
  // The size is recorded only when the bitmap exists, so Width() and Height() do not report a size
  // that failed to be created.
  if (bitmap_) {
    width_ = width;
    height_ = height;
  }
  ReleaseDC(nullptr, screen);
}

COv3DibSection::~COv3DibSection() {
  if (bitmap_) DeleteObject(bitmap_);
}
int COv3DibSection::Type() { return type_; }
int COv3DibSection::Width() { return width_; }
int COv3DibSection::Height() { return height_; }
int COv3DibSection::Linelen() { return line_length_; }
HBITMAP COv3DibSection::hDibSection() { return bitmap_; }
void* COv3DibSection::Bits() { return bits_; }
const _OV3_DIB_INFO* COv3DibSection::DibInfo() { return &info_; }
int COv3DibSection::SethDibSection(HBITMAP bitmap) {
  bitmap_ = bitmap;
  return 1;
}

// ---- COv3FileList ---------------------------------------------------------------------------------
struct COv3FileList::Node {
  Node* next;
  WCHAR path[512];
};

COv3FileList::~COv3FileList() { RemoveAllItems(); }

int COv3FileList::AddItem(const WCHAR* path) {
  if (!path) return 0;
  auto* node = static_cast<Node*>(ov_calloc(1, sizeof(Node)));
  if (!node) return 0;
  // The copy holds at most 511 characters plus the terminator; a longer path is cut without an
  // error.
  lstrcpynW(node->path, path, 512);
  // New nodes go to the front, so a walk returns the paths in reverse order of adding.
  node->next = head_;
  head_ = node;
  return 1;
}

const WCHAR* COv3FileList::FirstItem() {
  cursor_ = head_;
  return cursor_ ? cursor_->path : nullptr;
}

const WCHAR* COv3FileList::NextItem() {
  // Once the cursor has run off the end it stays null, and further calls return null until
  // FirstItem sets it again.
  if (cursor_) cursor_ = cursor_->next;
  return cursor_ ? cursor_->path : nullptr;
}

int COv3FileList::RemoveAllItems() {
  while (head_) {
    Node* next = head_->next;
    ov_free(head_);
    head_ = next;
  }
  // The cursor may point into a node just freed, so it is cleared along with the list.
  cursor_ = nullptr;
  return 1;
}

// ---- COv3StringTable ------------------------------------------------------------------------------
COv3StringTable::~COv3StringTable() {
  if (table_) ov_free_string_table(table_, slots_);
}

int COv3StringTable::Init(const WCHAR* path, int slots) {
  // The old table goes first, with the slot count it was made with. A failed Init therefore leaves
  // the object empty instead of holding the previous table.
  if (table_) ov_free_string_table(table_, slots_);
  table_ = nullptr;
  slots_ = 0;
  if (slots <= 0) return 0;
  table_ = ov_create_string_table(path, slots, 0);
  if (!table_) return 0;
  slots_ = slots;
  return 1;
}

const WCHAR* COv3StringTable::String(int id) {
  if (!table_ || id < 0 || id >= slots_) return nullptr;
  return ov_get_message(table_, id);
}

// ---- COv3WriteBuffer ------------------------------------------------------------------------------
COv3WriteBuffer::~COv3WriteBuffer() {
  if (buffer_ && size_) ov_free(buffer_);
}
void* COv3WriteBuffer::Buffer() { return buffer_; }
int COv3WriteBuffer::BufferSize() { return size_; }
int COv3WriteBuffer::Offset() { return offset_; }
int COv3WriteBuffer::SetOffset(int offset) {
  offset_ = offset;
  return 1;
}

int COv3WriteBuffer::Allocate(int bytes) {
  if (bytes < 0) return 0;
  void* grown = ov_realloc(buffer_, bytes);
  // On failure the members are left alone, so the caller keeps the old buffer and its size.
  if (!grown && bytes) return 0;
  buffer_ = grown;
  size_ = bytes;
  return 1;
}

int COv3WriteBuffer::Grow(int bytes) {
  // Returns -1 when the room after the offset already suffices, 1 after growing and 0 on failure.
  // With size 100 and offset 80, 20 bytes give -1, while 30 bytes reallocate to 110. The sums use
  // long long so that they cannot overflow an int.
  if (static_cast<long long>(size_) - offset_ >= bytes) return -1;
  const long long want = static_cast<long long>(offset_) + bytes;
  if (want > 0x7fffffff) return 0;
  return Allocate(static_cast<int>(want));
}

// ---- The hosts' library search ----------------------------------------------------------------------
namespace {

// A path cut as the run-time library's path splitter cuts it: drive (at most 2 units), directory up
// to the last separator (at most 259), base name (at most 255) and extension from the last dot of
// the name (at most 255).
struct SplitPath {
  std::u16string drive, dir, name, ext;
};

SplitPath split_path(const WCHAR* path) {
  const std::u16string p = path;
  SplitPath s;
  size_t at = 0;
  if (p.size() >= 2 && p[1] == u':') s.drive = p.substr(0, 2), at = 2;
  const size_t slash = p.find_last_of(u"\\/");
  // A separator found before the end of the drive part is ignored, since name_at must not fall
  // below at for the subtraction that follows. For C:\lib\a.b.txt the name starts at 7, giving
  // directory \lib\, name a.b and extension .txt.
  const size_t name_at = slash == std::u16string::npos || slash < at ? at : slash + 1;
  s.dir = p.substr(at, name_at - at);
  const std::u16string rest = p.substr(name_at);
  const size_t dot = rest.find_last_of(u'.');
  s.name = rest.substr(0, dot);
  if (dot != std::u16string::npos) s.ext = rest.substr(dot);
  s.drive.resize(std::min<size_t>(s.drive.size(), 2));
  s.dir.resize(std::min<size_t>(s.dir.size(), 259));
  s.name.resize(std::min<size_t>(s.name.size(), 255));
  s.ext.resize(std::min<size_t>(s.ext.size(), 255));
  return s;
}

}  // namespace

int ov3_search_library_files(COv3Toolkit* toolkit, const WCHAR* folder, const WCHAR* pattern,
                             OV3_LIBRARY_FILE_FN per_file, void* user) {
  if (!toolkit) return 0;
  auto* list = new COv3FileList();
  WCHAR joined[1024];
  // Folder and pattern are joined as they stand, so the folder must bring its own trailing
  // separator.
  u16snprintf(joined, 1024, u"%s%s", folder ? folder : u"", pattern ? pattern : u"");
  const int found = toolkit->FindLibraryFiles(joined, list);
  if (found == 0) {
    delete list;
    return 0;
  }
  WIN32_FIND_DATAW record;
  // One record serves the whole walk; only its file name changes, and the other fields reach the
  // callback as zero.
  std::memset(&record, 0, sizeof(record));
  for (const WCHAR* path = list->FirstItem(); path; path = list->NextItem()) {
    const SplitPath s = split_path(path);
    WCHAR dir[260];
    lstrcpynW(dir, (s.drive + s.dir).c_str(), 260);
    lstrcpynW(record.cFileName, (s.name + s.ext).c_str(), 260);
    const int answer = per_file(dir, &record, user);
    // An answer below 1 ends the walk and becomes the result of the search.
    if (answer < 1) {
      delete list;
      return answer;
    }
  }
  delete list;
  // A result of -1 from the toolkit still lets the collected files be delivered, and is reported
  // afterwards as -2.
  return found == -1 ? -2 : 1;
}
