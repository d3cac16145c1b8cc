// The preview of a drawing file. The offsets, counts and sizes all come from the file, so each is
// checked against the file's length before it is followed, in 64-bit arithmetic: a cut or damaged
// drawing gives no preview, never a read past its end.
#include "AcadThumb.h"

#include "BitmapHelpers.h"

#include <win32/files.h>
#include <win32/metafile_play.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const BYTE kSentinel[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                            0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
constexpr uint64_t kPlaceableHeader = 22;
// The longest header-data text kept: the text is not used, only shown in traces.
constexpr uint64_t kMaxHeaderText = 65536;

// Reads at absolute offsets of a file of known length; every read asks for bytes inside it.
class BoundedFile {
 public:
  explicit BoundedFile(const WCHAR* name) : m_file(name ? _wfopen(name, u"rb") : nullptr) {
    if (m_file && std::fseek(m_file, 0, SEEK_END) == 0) {
      const long end = std::ftell(m_file);
      m_size = end > 0 ? uint64_t(end) : 0;
    }
  }
  ~BoundedFile() {
    if (m_file) std::fclose(m_file);
  }
  bool open() const { return m_file != nullptr; }
  bool holds(uint64_t at, uint64_t n) const { return at <= m_size && n <= m_size - at; }
  bool read(uint64_t at, void* out, uint64_t n) {
    if (!m_file || at > m_size || n > m_size - at || at > uint64_t(LONG_MAX)) return false;
    if (std::fseek(m_file, long(at), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size_t(n), m_file) == size_t(n);
  }
  bool u32(uint64_t at, DWORD& v) {
    BYTE b[4];
    if (!read(at, b, 4)) return false;
    v = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    return true;
  }

 private:
  FILE* m_file = nullptr;
  uint64_t m_size = 0;
};

}  // namespace

CAcadThumb::CAcadThumb() = default;
CAcadThumb::CAcadThumb(COLORREF background) : m_background(background) {}
CAcadThumb::~CAcadThumb() { Reset(); }

void CAcadThumb::Reset() {
  if (m_dib) GlobalFree(m_dib);
  if (m_metaFile) DeleteMetaFile(m_metaFile);
  m_dib = nullptr;
  m_metaFile = nullptr;
  m_size = {0, 0};
  m_version.clear();
  m_headerData.clear();
}

BOOL CAcadThumb::TestSenitel(const BYTE* bytes) { return bytes && std::memcmp(bytes, kSentinel, 16) == 0; }

SIZE CAcadThumb::GetSize() const { return m_dib ? m_size : SIZE{0, 0}; }

int CAcadThumb::Load(const WCHAR* fileName) {
  Reset();
  BoundedFile file(fileName);
  if (!file.open()) return 0;
  char version[7] = {};
  if (!file.read(0, version, 6)) return 0;
  m_version = version;
  DWORD imageData = 0;
  BYTE sentinel[16];
  if (!file.u32(13, imageData) || !file.read(imageData, sentinel, 16) || !TestSenitel(sentinel)) return 0;
  DWORD overall = 0;
  BYTE count = 0;
  if (!file.u32(uint64_t(imageData) + 16, overall) || !file.read(uint64_t(imageData) + 20, &count, 1)) return 0;
  for (int i = 0; i < count; ++i) {
    const uint64_t at = uint64_t(imageData) + 21 + uint64_t(i) * 9;
    BYTE code = 0;
    DWORD start = 0, size = 0;
    if (!file.read(at, &code, 1) || !file.u32(at + 1, start) || !file.u32(at + 5, size)) return 0;
    if (code == 1) {
      std::string text(size_t(size < kMaxHeaderText ? size : kMaxHeaderText), '\0');
      if (!file.read(start, text.data(), text.size())) return 0;
      m_headerData = text.c_str();
    } else if (code == 2) {
      if (!file.holds(start, size)) return 0;  // the file is cut: nothing after this can be read
      HGLOBAL memory = GlobalAlloc(GHND, size);
      BYTE* dib = memory ? static_cast<BYTE*>(GlobalLock(memory)) : nullptr;
      // A DIB that the file cannot give whole, or whose header claims more than its entry holds,
      // is dropped.
      // Only bottom-up pictures with the 40-byte header are drawn by the preview.
      if (!dib || !file.read(start, dib, size) || !DIBIsWhole(dib, size) ||
          reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biSize != 40 ||
          reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biHeight <= 0) {
        if (memory) {
          GlobalUnlock(memory);
          GlobalFree(memory);
        }
        continue;
      }
      if (m_dib) GlobalFree(m_dib);
      m_dib = memory;
      m_size = {LONG(DIBWidth(dib)), LONG(DIBHeight(dib))};
      const bool repaint = DIBNumColors(dib) > 0 && GetDIBPaletteColor(dib, 0) != m_background;
      GlobalUnlock(memory);
      if (repaint) SetBackColor(m_background);
    } else if (code == 3) {
      if (size <= kPlaceableHeader) continue;
      if (!file.holds(start, size)) return 0;
      std::vector<BYTE> bits(size - kPlaceableHeader);
      if (!file.read(uint64_t(start) + kPlaceableHeader, bits.data(), bits.size())) return 0;
      if (m_metaFile) DeleteMetaFile(m_metaFile);
      m_metaFile = SetMetaFileBitsEx(UINT(bits.size()), bits.data());
    }
  }
  return 0;
}

void CAcadThumb::SetBackColor(COLORREF colour) {
  m_background = colour;
  if (!m_dib) return;
  BYTE* dib = static_cast<BYTE*>(GlobalLock(m_dib));
  if (!dib) return;
  const COLORREF contrast = colour < 0x808080 ? RGB(255, 255, 255) : 0;
  for (int index : {225, 226, 245}) SetDIBPaletteColor(dib, index, contrast);
  SetDIBPaletteColor(dib, 0, colour);
  GlobalUnlock(m_dib);
}

void CAcadThumb::Draw(HDC dc, const RECT& rect, BOOL stretch) {
  if (m_metaFile) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, rect.right - rect.left, rect.bottom - rect.top, nullptr);
    SetViewportOrgEx(dc, rect.left, rect.right, nullptr);
    PlayMetaFile(dc, m_metaFile);
    return;
  }
  if (!m_dib) return;
  BYTE* dib = static_cast<BYTE*>(GlobalLock(m_dib));
  if (!dib) return;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib);
  const BYTE* bits = FindDIBBits(dib);
  const int w = int(m_size.cx), h = int(m_size.cy);
  if (stretch) {
    SetStretchBltMode(dc, m_background == RGB(255, 255, 255) ? BLACKONWHITE : m_background ? COLORONCOLOR : WHITEONBLACK);
    StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, w, h, bits, info,
                  DIB_RGB_COLORS, SRCCOPY);
  } else {
    SetDIBitsToDevice(dc, rect.left, rect.top, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits, info, DIB_RGB_COLORS);
  }
  GlobalUnlock(m_dib);
}
