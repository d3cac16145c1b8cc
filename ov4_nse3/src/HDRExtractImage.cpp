// The thumbnail handler of Radiance pictures and luminance images. The cache folder is shared by
// every user of the machine, so a cached file is trusted for nothing: its name only chooses the
// candidate, the picture read decides its size, and a file that is cut, foreign or smaller than the
// request is deleted and the picture rendered again.
#include "HDRExtractImage.h"

#include "BitmapHelpers.h"
#include "ThumbnailCache.h"
#include "ov4_nse3.h"

#include <nkt/bitmap.h>
#include <nkt/diagnostics.h>
#include <nkt/file_utils.h>
#include <nkt/memory_dc.h>

#include <ov3objects/document.h>
#include <ov3objects/utility.h>
#include <ov3objects/view.h>

#include <win32/files.h>
#include <win32/kernel.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// A thumbnail request runs in three calls: Load keeps the path, GetLocation keeps the wanted size,
// and Extract makes the picture from both. Extract asks the cache first; when that gives nothing
// it renders the file through a toolkit view, hands the full rendering to the cache and returns a
// scaled copy. The cache name is built from the path and the file's date, so an edited file leads
// to another name and a new rendering. Bitmaps given out belong to the caller, and helpers that
// replace a bitmap delete the old one only on success.
const IID IID_IHDRExtractImage = {0x3B6C2E5A, 0x47D0, 0x4C6B, {0x8E, 0x21, 0x5F, 0x9A, 0x0D, 0x73, 0x16, 0xB4}};

namespace {

// The file's last-write time in local time; false when the file is not there.
bool file_date_stamp(const WCHAR* path, FILETIME& stamp) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return FileTimeToLocalFileTime(&found.ftLastWriteTime, &stamp) != FALSE;
}

int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The width and height the last ten characters of a cached file's name give ("%03X%03X.tga");
// false for a name of another form.
bool size_from_name(const std::u16string& name, int& width, int& height) {
  // The ten characters are six hexadecimal digits and the extension: "1F4177.tga" gives 0x1F4 =
  // 500 and 0x177 = 375. The extension is not compared here, because the caller's search pattern
  // already asks for it.
  if (name.size() < 10) return false;
  const std::u16string tail = name.substr(name.size() - 10);
  int values[2] = {0, 0};
  for (int i = 0; i < 6; ++i) {
    const int digit = hex_digit(tail[size_t(i)]);
    if (digit < 0) return false;
    values[i / 3] = values[i / 3] * 16 + digit;
  }
  width = values[0], height = values[1];
  return true;
}

// A copy of the picture at the size: through the image-support library when it is loaded, else by
// the thumbnails' own scaler, which also takes a size that keeps one side (the library's own
// scaler wants both to change).
HBITMAP scaled_copy(const CNKTBitmap& picture, int width, int height) {
  // The result is a new bitmap that the caller must delete; it is null when neither scaler could
  // make one.
  HBITMAP copy = picture.GetScaledCopy(width, height, false, true);
  if (!copy) copy = ResizeBitmap(HBITMAP(picture.GetSafeHandle()), width, height);
  return copy;
}

bool ensure_folder(const CNKTString& folder) {
  // CreateDirectoryW makes just the last level, so a missing parent folder ends in false and
  // nothing is written to the cache.
  if (GetFileAttributesW(folder.Wide()) != INVALID_FILE_ATTRIBUTES) return true;
  return CreateDirectoryW(folder.Wide(), nullptr) != FALSE;
}

bool is_hdr_path(const WCHAR* path) {
  const std::u16string text(path);
  const size_t dot = text.rfind(u'.');
  // A dot followed by a backslash belongs to a folder: "C:\scan.hdr\room" has no extension and is
  // not taken for a Radiance file.
  if (dot == std::u16string::npos || text.find(u'\\', dot) != std::u16string::npos) return false;
  return CNKTString(text.substr(dot + 1).c_str()).CompareNoCase(u"hdr") == 0;
}

}  // namespace

CNKTString GetHDRCacheFolder() { return GetCommonCacheFolder(u"HDR Image Cache"); }

void* CHDRExtractImage::interface_of(REFIID iid) {
  // Every interface is a separate base with its own table, so the pointer has to be cast to the
  // matching base; a plain this would call the wrong methods.
  if (iid == IID_IExtractImage || iid == IID_IExtractImage2) return static_cast<IExtractImage2*>(this);
  if (iid == IID_IPersistFile || iid == IID_IPersist) return static_cast<IPersistFile*>(this);
  if (iid == IID_IRunnableTask) return static_cast<IRunnableTask*>(this);
  if (iid == IID_IHDRExtractImage || iid == IID_IDispatch) return static_cast<IHDRExtractImage*>(this);
  return nullptr;
}

HRESULT CHDRExtractImage::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT CHDRExtractImage::GetClassID(CLSID*) { return E_NOTIMPL; }
HRESULT CHDRExtractImage::IsDirty() { return E_NOTIMPL; }
HRESULT CHDRExtractImage::Save(LPCOLESTR, BOOL) { return E_NOTIMPL; }
HRESULT CHDRExtractImage::SaveCompleted(LPCOLESTR) { return E_NOTIMPL; }
HRESULT CHDRExtractImage::GetCurFile(LPOLESTR*) { return E_NOTIMPL; }
HRESULT CHDRExtractImage::Run() { return E_NOTIMPL; }
HRESULT CHDRExtractImage::Kill(BOOL) { return E_NOTIMPL; }
HRESULT CHDRExtractImage::Suspend() { return E_NOTIMPL; }
HRESULT CHDRExtractImage::Resume() { return E_NOTIMPL; }
ULONG CHDRExtractImage::IsRunning() { return ULONG(E_NOTIMPL); }

HRESULT CHDRExtractImage::Load(LPCOLESTR fileName, DWORD) {
  // At most MAX_PATH characters are copied and the array has one element more, so the terminator
  // fits. A null name leaves an empty path, which GetCacheImagePath refuses.
  size_t n = 0;
  if (fileName)
    while (fileName[n] && n < MAX_PATH) m_path[n] = fileName[n], ++n;
  m_path[n] = 0;
  return S_OK;
}

HRESULT CHDRExtractImage::GetLocation(LPWSTR path, DWORD size, DWORD* priority, const SIZE* wanted, DWORD, DWORD* flags) {
  if (wanted) m_width = int(wanted->cx), m_height = int(wanted->cy);
  HRESULT result = S_OK;
  // E_PENDING tells the shell that Extract may run in the background. It needs the caller's
  // asynchronous flag and a place for the priority; otherwise the answer is S_OK. The wanted size
  // is stored in both cases.
  if (flags && (*flags & IEIFLAG_ASYNC) && priority) {
    *priority = 1;
    result = E_PENDING;
  }
  if (flags) *flags |= IEIFLAG_CACHE;
  if (path && size > 0) path[0] = 0;
  return result;
}

HRESULT CHDRExtractImage::GetDateStamp(FILETIME* stamp) {
  // Succeeds even without a file and then leaves the caller's stamp as it was. GetCacheImagePath
  // therefore starts from a zeroed stamp.
  FILETIME local{};
  if (stamp && m_path[0] && file_date_stamp(m_path, local)) *stamp = local;
  return S_OK;
}

BOOL CHDRExtractImage::GetCacheImagePath(CNKTString& base) {
  const CNKTString folder = GetHDRCacheFolder();
  if (!m_path[0] || folder.IsEmpty()) return FALSE;
  std::vector<BYTE> bytes;
  // The checksum runs over both bytes of each character, low byte first, so two paths that differ
  // only in the high byte still count as different text.
  for (const WCHAR* c = m_path; *c; ++c) bytes.push_back(BYTE(*c & 0xFF)), bytes.push_back(BYTE(*c >> 8));
  FILETIME stamp{};
  GetDateStamp(&stamp);
  base = folder + u"\\" + NKTFormatPlain(u"HDRFile_%X_%X%X", NKTCrc32(bytes.data(), unsigned(bytes.size())),
                                          stamp.dwHighDateTime, stamp.dwLowDateTime);
  return TRUE;
}

SIZE CHDRExtractImage::FitIntoSquare(int width, int height, int side) {
  if (width <= 0 || height <= 0) return SIZE{0, 0};
  // The longer side takes the full length and the other follows, cut to a whole number: 1000 x 800
  // into 500 has ratio 0.8 and gives 500 x 400, while 300 x 600 has ratio 2 and gives 250 x 500.
  const double ratio = double(height) / double(width);
  if (ratio > 1) return SIZE{LONG(side / ratio), LONG(side)};
  return SIZE{LONG(side), LONG(ratio * side)};
}

void CHDRExtractImage::CleanUpCache() { PruneCacheFolder(GetHDRCacheFolder(), {u"*.tga"}, 2); }

BOOL CHDRExtractImage::SaveImageToCache(HBITMAP bitmap) {
  CleanUpCache();
  CNKTString root;
  if (GetNseRootFolder(root)) CNKTBitmap::LoadImageSupportLibrary(root + u"\\NKTImageSupport_mcl4.dll");
  CNKTString base;
  if (!bitmap || !GetCacheImagePath(base)) return FALSE;
  CNKTBitmap picture;
  // The bitmap is attached just to read its size and scale it. It is detached on every way out,
  // since it stays the caller's: Extract still resizes the same section afterwards.
  picture.Attach(bitmap);
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (w > kMaxCachedSide || h > kMaxCachedSide) {
    const SIZE fitted = FitIntoSquare(w, h, kMaxCachedSide);
    HBITMAP copy = scaled_copy(picture, int(fitted.cx), int(fitted.cy));
    picture.Detach();
    if (!copy) return FALSE;
    // The second call gets a picture whose sides are at most 500, so it goes straight to the
    // writing and does not recurse again.
    const BOOL saved = SaveImageToCache(copy);
    DeleteObject(copy);
    return saved;
  }
  picture.Detach();
  if (w <= 0 || h <= 0) return FALSE;
  if (!ensure_folder(GetHDRCacheFolder())) return FALSE;
  // Three hexadecimal digits hold up to 4095, enough for a side of 500, and size_from_name counts
  // on exactly this form.
  return CNKTBitmap::WriteToFile(bitmap, base + NKTFormatPlain(u"_%03X%03X.tga", w, h), FALSE, -1, nullptr);
}

BOOL CHDRExtractImage::ExtractBitmapFromCache(HBITMAP* out) {
  CNKTString base;
  if (!out || m_width <= 0 || m_height <= 0 || !GetCacheImagePath(base)) return FALSE;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((base + u"_*.tga").Wide(), &found);
  if (search == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(search);
  const CNKTString path = GetHDRCacheFolder() + u"\\" + found.cFileName;
  int named[2] = {0, 0};
  // Both sides must reach the request: a cached 500 x 375 serves 256 x 256 but not 400 x 400.
  // Deleting the smaller file makes room for the one Extract saves after rendering.
  if (!size_from_name(found.cFileName, named[0], named[1]) || named[0] < m_width || named[1] < m_height) {
    DeleteFileW(path.Wide());
    return FALSE;
  }
  CNKTBitmap picture;
  // The picture read is what counts: a name that promises more than its file holds is not served.
  if (!picture.ReadFromFile(path, FALSE) || picture.GetWidth() < m_width || picture.GetHeight() < m_height) {
    DeleteFileW(path.Wide());
    return FALSE;
  }
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (w == m_width && h == m_height) {
    *out = HBITMAP(picture.Detach());
    return TRUE;
  }
  // Both ratios are height by width, e of the request and f of the cached picture. When they
  // agree, plain scaling fills the request and no frame is needed.
  const double e = double(m_height) / double(m_width);
  const double f = double(h) / double(w);
  if (std::fabs(e - f) < 1e-10) {
    HBITMAP scaled = scaled_copy(picture, m_width, m_height);
    if (!scaled) return FALSE;
    *out = scaled;
    return TRUE;
  }
  int cw = m_width, ch = m_height;
  // A request taller in shape than the picture keeps its width: 500 x 375 asked at 256 x 256 has e
  // / f = 1.33, so the copy is 256 x 192 and the frame adds 32 white rows above and below.
  if (e / f > 1) ch = int(f * m_width);
  else cw = int(m_height / f);
  HBITMAP scaled = cw > 0 && ch > 0 ? scaled_copy(picture, cw, ch) : nullptr;
  if (!scaled) return FALSE;
  if (!PlaceBitmapInFrame(scaled, m_width, m_height, cw, ch, RGB(255, 255, 255))) {
    DeleteObject(scaled);
    return FALSE;
  }
  *out = scaled;
  return TRUE;
}

BOOL CHDRExtractImage::PlaceBitmapInFrame(HBITMAP& bitmap, int frameWidth, int frameHeight, int width, int height,
                                          COLORREF colour) {
  if (frameWidth <= 0 || frameHeight <= 0) return FALSE;
  CNKTBitmapDC frame(SIZE{frameWidth, frameHeight}, nullptr, colour);
  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(source, bitmap);
  BitBlt(frame.GetSafeHdc(), int((frameWidth - width) * 0.5), int((frameHeight - height) * 0.5), width, height, source,
         0, 0, SRCCOPY);
  // The bitmap has to leave the device context first, because GDI does not delete a bitmap that is
  // still selected.
  SelectObject(source, previous);
  DeleteDC(source);
  std::unique_ptr<CNKTBitmap> framed(frame.DetachBitmap());
  // On failure the caller's bitmap is untouched and still the caller's to delete; the old one goes
  // only once the frame exists.
  if (!framed || !framed->GetSafeHandle()) return FALSE;
  DeleteObject(bitmap);
  bitmap = HBITMAP(framed->Detach());
  return TRUE;
}

HRESULT CHDRExtractImage::Extract(HBITMAP* bitmap) {
  if (!bitmap) return E_FAIL;
  *bitmap = nullptr;
  try {
    HBITMAP cached = nullptr;
    if (ExtractBitmapFromCache(&cached)) {
      *bitmap = cached;
      return S_OK;
    }
    const bool hdr = is_hdr_path(m_path);
    // A file named as Radiance has its format checked before the toolkit reads it; other names go
    // straight to the reader.
    if (hdr && !NKTIsRadianceFile(CNKTString(m_path))) return E_FAIL;
    COv3Doc doc;
    // The view gets the document's address, so it is declared second and destroyed first.
    COv3View view(&doc, u"HDRView");
    if (view.ReadLumFile(m_path, hdr ? 2 : 1, 0, nullptr, nullptr) <= 0) return E_FAIL;
    if (hdr) view.SetBrightness(1);
    int w = 0, h = 0;
    if (view.Resolution(w, h) <= 0 || w <= 0 || h <= 0) return E_FAIL;
    const double x = double(w) / double(h);
    int tw = 0, th = 0;
    // A wide picture fills the width, the rest fill the height: 1000 x 500 asked at 256 x 256 has
    // x = 2 and becomes 256 x 128.
    if (x > 1) tw = m_width, th = int(m_width / x);
    else th = m_height, tw = int(x * m_height);
    COv3DibSection section(w, h, -1);
    if (!section.hDibSection() || view.DisplayRaytracingInDibSection(&section, 1) <= 0) return E_FAIL;
    // A picture the cache cannot take is still shown.
    SaveImageToCache(section.hDibSection());
    // A side that would stay the same is made one pixel smaller. A 256 x 128 picture asked at 256
    // x 256 is drawn at 255 x 127, and the frame below brings it back to the requested size.
    if (tw == w) --tw;
    if (th == h) --th;
    HBITMAP out = ResizeBitmap(section.hDibSection(), tw, th);
    if (!out) return E_FAIL;
    if ((tw != m_width || th != m_height) && !PlaceBitmapInFrame(out, m_width, m_height, tw, th, RGB(255, 255, 255))) {
      DeleteObject(out);
      return E_FAIL;
    }
    *bitmap = out;
    return S_OK;
  } catch (...) {
    // No C++ exception may cross the COM call, so whatever the rendering throws is reported as a
    // failure.
    return E_FAIL;
  }
}
