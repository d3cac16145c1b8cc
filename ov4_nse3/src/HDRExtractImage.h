#pragma once
// The thumbnail handler of Radiance pictures and luminance images: it renders the file through a
// toolkit view of its own on the calling thread and keeps the picture, at most 500 x 500, in a
// cache of its own for later requests of any size.
#include <nkt/wide_string.h>

#include <win32/com_object.h>
#include <win32/oleauto.h>
#include <win32/shell_extract.h>
#include <win32/shobjidl.h>
#include <windows.h>

extern const IID IID_IHDRExtractImage;

// The handler's own dispatch interface; it adds no members.
struct IHDRExtractImage : IDispatch {
 protected:
  ~IHDRExtractImage() = default;
};

// <common application data folder>\Orvista\HDR Image Cache; empty when the folder cannot be read.
CNKTString GetHDRCacheFolder();

class CHDRExtractImage final : public ovw::ComObject<IExtractImage2, IPersistFile, IRunnableTask, IHDRExtractImage> {
 public:
  // The largest side of a cached picture.
  static constexpr int kMaxCachedSide = 500;

  CHDRExtractImage() = default;

  // IHDRExtractImage
  HRESULT GetTypeInfoCount(UINT* count) override;
  // IPersistFile: only Load, which keeps the path.
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override;
  HRESULT Load(LPCOLESTR fileName, DWORD mode) override;
  HRESULT Save(LPCOLESTR fileName, BOOL remember) override;
  HRESULT SaveCompleted(LPCOLESTR fileName) override;
  HRESULT GetCurFile(LPOLESTR* fileName) override;
  // IExtractImage2
  HRESULT GetLocation(LPWSTR path, DWORD size, DWORD* priority, const SIZE* wanted, DWORD depth, DWORD* flags) override;
  HRESULT Extract(HBITMAP* bitmap) override;
  HRESULT GetDateStamp(FILETIME* stamp) override;
  // IRunnableTask: nothing to run.
  HRESULT Run() override;
  HRESULT Kill(BOOL wait) override;
  HRESULT Suspend() override;
  HRESULT Resume() override;
  ULONG IsRunning() override;

  // The cache's base name of the file: folder, "\HDRFile_" and the CRC of the path and the two
  // halves of its date stamp. FALSE without a path or a cache folder.
  BOOL GetCacheImagePath(CNKTString& base);
  // Writes the picture (fitted into 500 x 500 first when larger) as base + "_%03X%03X.tga".
  BOOL SaveImageToCache(HBITMAP bitmap);
  // A picture of the requested size from the cached one: scaled, or scaled keeping its shape and
  // centred in a white frame. FALSE (and the file deleted) when the cached picture is smaller than
  // the request or cannot be read.
  BOOL ExtractBitmapFromCache(HBITMAP* out);
  // Replaces the bitmap by a frame of frameWidth x frameHeight filled with the colour and the
  // bitmap (width x height) copied to its centre.
  static BOOL PlaceBitmapInFrame(HBITMAP& bitmap, int frameWidth, int frameHeight, int width, int height, COLORREF colour);
  // The size a width x height picture takes fitted into a square of `side`, keeping its shape.
  static SIZE FitIntoSquare(int width, int height, int side);
  // On average one call in 200: the oldest cached pictures go until the folder is within
  // "MaxThumbnailCacheMB" (2 when unset).
  static void CleanUpCache();

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

 private:
  ~CHDRExtractImage() override = default;
  void* interface_of(REFIID iid) override;

  WCHAR m_path[MAX_PATH + 1] = {};
  int m_width = 0;
  int m_height = 0;
};
