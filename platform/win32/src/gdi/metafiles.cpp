// Metafiles read from disk. Only their bytes are kept: callers ask for the header and the bits, and a
// file is checked whole before it gets a handle, so no later reader walks past the end of a record.
#include "gdi/gdi_objects.h"

#include "win32/errors.h"
#include "win32/metafile_play.h"
#include "win32/files.h"
#include "win32/text.h"

#include <cstring>

namespace ovw::gdi {
namespace {

DWORD read_u32(const std::vector<uint8_t>& b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}
WORD read_u16(const std::vector<uint8_t>& b, size_t at) { return WORD(b[at] | b[at + 1] << 8); }

// The whole file, or false with the last error of the file call that failed.
bool read_file(LPCWSTR name, std::vector<uint8_t>& out) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= 0x7FFFFFFF;
  if (ok) {
    out.resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = ReadFile(file, out.data(), DWORD(out.size()), &got, nullptr) && got == out.size();
  }
  DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) SetLastError(error ? error : ERROR_READ_FAULT);
  return ok;
}

}  // namespace

// An enhanced metafile: its header record first, then records of whole dwords up to the size the
// header gives, the last of them the end record. Bytes after that size are not part of it.
bool valid_emf(std::vector<uint8_t>& b) {
  constexpr size_t kMinHeader = offsetof(ENHMETAHEADER, cbPixelFormat);
  if (b.size() < kMinHeader) return false;
  DWORD type = read_u32(b, 0), head = read_u32(b, 4);
  DWORD total = read_u32(b, offsetof(ENHMETAHEADER, nBytes));
  if (type != EMR_HEADER || read_u32(b, offsetof(ENHMETAHEADER, dSignature)) != ENHMETA_SIGNATURE) return false;
  if (head < kMinHeader || head % 4 || total < head || total % 4 || total > b.size()) return false;
  DWORD desc_chars = read_u32(b, offsetof(ENHMETAHEADER, nDescription));
  DWORD desc_at = read_u32(b, offsetof(ENHMETAHEADER, offDescription));
  if (desc_chars && (desc_at > head || desc_chars > (head - desc_at) / 2)) return false;
  size_t at = head, last = 0;
  while (at < total) {
    DWORD size = total - at >= 8 ? read_u32(b, at + 4) : 0;
    if (size < 8 || size % 4 || size > total - at) return false;
    last = at;
    at += size;
  }
  if (!last || read_u32(b, last) != EMR_EOF) return false;
  b.resize(total);
  return true;
}

namespace {

// A Windows metafile: the 18-byte header, then records of (size in words, function, parameters) up to
// the size the header gives, the last of them the end record (function 0).
bool valid_wmf(std::vector<uint8_t>& b) {
  if (b.size() < sizeof(METAHEADER)) return false;
  WORD type = read_u16(b, 0);
  if ((type != MEMORYMETAFILE && type != DISKMETAFILE) || read_u16(b, 2) != sizeof(METAHEADER) / 2) return false;
  uint64_t total = uint64_t(read_u32(b, 6)) * 2;
  if (total < sizeof(METAHEADER) || total > b.size()) return false;
  size_t at = sizeof(METAHEADER), last = 0;
  while (at < total) {
    uint64_t size = total - at >= 6 ? uint64_t(read_u32(b, at)) * 2 : 0;
    if (size < 6 || size > total - at) return false;
    last = at;
    at += size_t(size);
  }
  if (!last || read_u16(b, last + 4) != 0) return false;
  b.resize(size_t(total));
  return true;
}

HGDIOBJ load(LPCWSTR name, int type, bool (*valid)(std::vector<uint8_t>&)) {
  auto mf = std::make_shared<MetaFile>(type);
  if (!read_file(name, mf->bytes)) return nullptr;
  if (!valid(mf->bytes)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  OV_GDI_LOCK;
  return insert_obj(std::move(mf));
}

std::shared_ptr<MetaFile> find(const void* h, int type) {
  auto mf = get_obj<MetaFile>(h, type);
  if (!mf) SetLastError(ERROR_INVALID_HANDLE);
  return mf;
}

}  // namespace

std::shared_ptr<MetaFile> find_enh_metafile(HENHMETAFILE h) { return find(h, OBJ_ENHMETAFILE); }

namespace {

UINT copy_bits(const void* h, int type, UINT size, void* buffer) {
  OV_GDI_LOCK;
  auto mf = find(h, type);
  if (!mf) return 0;
  UINT total = UINT(mf->bytes.size());
  if (!buffer) return total;
  if (size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, mf->bytes.data(), total);
  return total;
}

BOOL remove(const void* h, int type) {
  OV_GDI_LOCK;
  if (!find(h, type)) return FALSE;
  return handle_remove(reinterpret_cast<uintptr_t>(h)) ? TRUE : FALSE;
}

}  // namespace
}  // namespace ovw::gdi

using namespace ovw::gdi;

HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName) {
  return static_cast<HENHMETAFILE>(load(fileName, OBJ_ENHMETAFILE, valid_emf));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, LPENHMETAHEADER header) {
  OV_GDI_LOCK;
  auto mf = find(emf, OBJ_ENHMETAFILE);
  if (!mf) return 0;
  // A header record of an older, shorter form leaves the later fields zero.
  if (!header) return UINT(sizeof(ENHMETAHEADER));
  size_t head = read_u32(mf->bytes, 4);
  ENHMETAHEADER full{};
  std::memcpy(&full, mf->bytes.data(), head < sizeof full ? head : sizeof full);
  UINT n = size < sizeof full ? size : UINT(sizeof full);
  std::memcpy(header, &full, n);
  return n;
}

UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, LPBYTE buffer) {
  return copy_bits(emf, OBJ_ENHMETAFILE, size, buffer);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE emf) { return remove(emf, OBJ_ENHMETAFILE); }

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE emf, LPCSTR fileName) {
  std::vector<uint8_t> bytes;
  {
    OV_GDI_LOCK;
    auto mf = find(emf, OBJ_ENHMETAFILE);
    if (!mf) return nullptr;
    bytes = mf->bytes;
  }
  // The file is written outside the lock: the file layer never calls back into GDI, but a slow disk
  // should not hold up every other drawing thread.
  if (fileName) {
    const std::u16string name = ansi_to_utf16(fileName);
    HANDLE f = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return nullptr;
    DWORD wrote = 0;
    const bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
    const DWORD error = GetLastError();
    CloseHandle(f);
    if (!ok) {
      SetLastError(error ? error : ERROR_WRITE_FAULT);
      return nullptr;
    }
  }
  auto copy = std::make_shared<MetaFile>(OBJ_ENHMETAFILE);
  copy->bytes = std::move(bytes);
  OV_GDI_LOCK;
  return static_cast<HENHMETAFILE>(insert_obj(std::move(copy)));
}

HMETAFILE GetMetaFileW(LPCWSTR fileName) {
  return static_cast<HMETAFILE>(load(fileName, OBJ_METAFILE, valid_wmf));
}

UINT GetMetaFileBitsEx(HMETAFILE mf, UINT size, LPVOID buffer) { return copy_bits(mf, OBJ_METAFILE, size, buffer); }

BOOL DeleteMetaFile(HMETAFILE mf) { return remove(mf, OBJ_METAFILE); }

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bits) {
  if (!bits || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto mf = std::make_shared<MetaFile>(OBJ_METAFILE);
  mf->bytes.assign(bits, bits + size);
  if (!valid_wmf(mf->bytes)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  OV_GDI_LOCK;
  return static_cast<HMETAFILE>(insert_obj(std::move(mf)));
}

namespace {

// The Windows metafile records the player draws; every other record is passed over.
constexpr WORD kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C, kMoveTo = 0x0214, kLineTo = 0x0213,
               kRectangle = 0x041B, kPolyline = 0x0325, kPolygon = 0x0324, kCreatePen = 0x02FA,
               kCreateBrush = 0x02FC, kSelectObject = 0x012D, kDeleteObject = 0x01F0;

// The records' pens and brushes, in the slots the metafile numbers them by (the lowest free one).
struct PlayObjects {
  std::vector<HGDIOBJ> slots;
  std::vector<HGDIOBJ> retired;  // deleted by the metafile, freed once the DC lets go of them
  void add(HGDIOBJ object) {
    for (HGDIOBJ& slot : slots)
      if (!slot) {
        slot = object;
        return;
      }
    slots.push_back(object);
  }
  HGDIOBJ at(size_t i) const { return i < slots.size() ? slots[i] : nullptr; }
};

}  // namespace

BOOL PlayMetaFile(HDC hdc, HMETAFILE mf) {
  std::vector<uint8_t> b;
  {
    OV_GDI_LOCK;
    auto found = find(mf, OBJ_METAFILE);
    if (!found) return FALSE;
    b = found->bytes;
  }
  // The bytes were checked whole when the handle was made: each record lies inside them.
  const int saved = SaveDC(hdc);
  if (!saved) return FALSE;
  PlayObjects objects;
  auto s16 = [&](size_t at) { return int(int16_t(read_u16(b, at))); };
  for (size_t at = sizeof(METAHEADER); at + 6 <= b.size();) {
    const size_t size = size_t(read_u32(b, at)) * 2;
    const WORD function = read_u16(b, at + 4);
    const size_t p = at + 6, words = (size - 6) / 2;  // parameters
    auto has = [&](size_t n) { return words >= n; };
    if (function == 0) break;
    switch (function) {
      case kSetWindowOrg: if (has(2)) SetWindowOrgEx(hdc, s16(p + 2), s16(p), nullptr); break;
      case kSetWindowExt: if (has(2)) SetWindowExtEx(hdc, s16(p + 2), s16(p), nullptr); break;
      case kMoveTo: if (has(2)) MoveToEx(hdc, s16(p + 2), s16(p), nullptr); break;
      case kLineTo: if (has(2)) LineTo(hdc, s16(p + 2), s16(p)); break;
      case kRectangle: if (has(4)) Rectangle(hdc, s16(p + 6), s16(p + 4), s16(p + 2), s16(p)); break;
      case kPolyline:
      case kPolygon: {
        if (!has(1)) break;
        const size_t n = size_t(read_u16(b, p));
        if (!has(1 + 2 * n)) break;
        std::vector<POINT> points(n);
        for (size_t i = 0; i < n; ++i) points[i] = {s16(p + 2 + 4 * i), s16(p + 4 + 4 * i)};
        if (function == kPolyline) Polyline(hdc, points.data(), int(n));
        else Polygon(hdc, points.data(), int(n));
        break;
      }
      case kCreatePen:
        if (has(5)) objects.add(CreatePen(int(read_u16(b, p)), s16(p + 2), read_u32(b, p + 6) & 0xFFFFFF));
        break;
      case kCreateBrush: {
        if (!has(3)) break;
        LOGBRUSH brush{read_u16(b, p), read_u32(b, p + 2) & 0xFFFFFF, 0};
        objects.add(brush.lbStyle == BS_NULL ? GetStockObject(NULL_BRUSH) : CreateSolidBrush(brush.lbColor));
        break;
      }
      case kSelectObject:
        if (has(1) && objects.at(read_u16(b, p))) SelectObject(hdc, objects.at(read_u16(b, p)));
        break;
      case kDeleteObject:
        if (has(1) && objects.at(read_u16(b, p))) {
          // Freed once the DC no longer holds it: the restore below puts the DC's own back.
          objects.retired.push_back(objects.slots[read_u16(b, p)]);
          objects.slots[read_u16(b, p)] = nullptr;
        }
        break;
      default: break;
    }
    at += size;
  }
  RestoreDC(hdc, saved);
  for (HGDIOBJ object : objects.slots)
    if (object) DeleteObject(object);
  for (HGDIOBJ object : objects.retired) DeleteObject(object);
  return TRUE;
}
