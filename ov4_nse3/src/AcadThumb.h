#pragma once
// The preview picture a drawing file carries: a DIB and a Windows metafile in its image-data
// section, found through the offset in the file's header, for the luminaire models' thumbnails.
#include <windows.h>

#include <string>

class CAcadThumb {
 public:
  CAcadThumb();
  explicit CAcadThumb(COLORREF background);
  ~CAcadThumb();
  CAcadThumb(const CAcadThumb&) = delete;
  CAcadThumb& operator=(const CAcadThumb&) = delete;

  // Reads the preview of the file (every read bounded by the file, a DIB by its entry's size); a
  // file without the image-data signature at its offset, or cut short, leaves no preview. 0.
  int Load(const WCHAR* fileName);
  // Whether the 16 bytes are the image-data signature.
  static BOOL TestSenitel(const BYTE* bytes);
  SIZE GetSize() const;
  void SetBackColor(COLORREF colour);
  // Draws the metafile (mapped onto the rectangle) or else the DIB (stretched into it, or at its
  // top-left at its own size); nothing without either.
  void Draw(HDC dc, const RECT& rect, BOOL stretch);

  const std::string& GetVersion() const { return m_version; }
  const std::string& GetHeaderData() const { return m_headerData; }
  HMETAFILE GetMetaFile() const { return m_metaFile; }
  bool HasDIB() const { return m_dib != nullptr; }

 private:
  void Reset();

  std::string m_version;
  std::string m_headerData;
  HGLOBAL m_dib = nullptr;
  SIZE m_size{0, 0};
  HMETAFILE m_metaFile = nullptr;
  COLORREF m_background = 0;
};
