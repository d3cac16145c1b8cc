#pragma once
// Readers and writers of uncompressed true-colour Targa and BMP files (24 or 32 bits per pixel),
// used when the image-support library is not at hand.
#include <windows.h>

#include <cstdio>

#include "nkt/wide_string.h"

#ifndef OV_NKT_ALPHA_CALLBACK_DECLARED
#define OV_NKT_ALPHA_CALLBACK_DECLARED
// Supplies the alpha of each pixel when a 32-bit file is written: 0.0 transparent to 1.0 opaque,
// rows counted from the bottom.
class INKTBitmapAlphaCallback {
 public:
  virtual ~INKTBitmapAlphaCallback() = default;
  virtual float GetAlpha(int x, int y) = 0;
};
#endif

class CNKTImageReader {
 public:
  explicit CNKTImageReader(const CNKTString& path) : m_path(path) {}
  virtual ~CNKTImageReader() = default;
  // A new DIB section owned by the caller, or null.
  virtual HBITMAP Read() = 0;

 protected:
  CNKTString m_path;
};

// Uncompressed true-colour files only; the origin fields and the descriptor are not looked at, so
// every file is read as rows from the bottom.
class CNKTTargaImageReader : public CNKTImageReader {
 public:
  using CNKTImageReader::CNKTImageReader;
  HBITMAP Read() override;
};

class CNKT_BMPImageReader : public CNKTImageReader {
 public:
  using CNKTImageReader::CNKTImageReader;
  HBITMAP Read() override;
};

class CNKTImageWriter {
 public:
  // Neither the bitmap nor the callback (may be null) is owned.
  CNKTImageWriter(HBITMAP bitmap, INKTBitmapAlphaCallback* alpha) : m_bitmap(bitmap), m_alpha(alpha) {}
  virtual ~CNKTImageWriter() = default;
  CNKTImageWriter(const CNKTImageWriter&) = delete;
  CNKTImageWriter& operator=(const CNKTImageWriter&) = delete;

  // depth: -1 for the bitmap's own depth, 24 or 32. The bitmap must be 24 or 32 bits deep. A write
  // that fails after the file was opened leaves a partial file behind.
  virtual bool Write(const CNKTString& path, int depth) = 0;
  virtual bool WriteHeader(FILE* file) = 0;
  virtual bool WritePixels(FILE* file) = 0;

  // Scan line `row` (0 is the bottom) at the bitmap's own depth; delete[] it. Null when it cannot
  // be fetched.
  BYTE* GetRow(int row);

 protected:
  bool write_file(const CNKTString& path, int depth);
  // The pixel stream both formats share; `padding` zero bytes follow each row.
  bool write_pixel_rows(FILE* file, int padding);
  bool bitmap_info(BITMAP& bm) const;

  HBITMAP m_bitmap;
  INKTBitmapAlphaCallback* m_alpha;
  int m_file_depth = 0;
};

class CNKTTargaImageWriter : public CNKTImageWriter {
 public:
  using CNKTImageWriter::CNKTImageWriter;
  bool Write(const CNKTString& path, int depth) override;
  bool WriteHeader(FILE* file) override;
  bool WritePixels(FILE* file) override;
};

// The pixels start at 58: the information header is followed by four zero bytes.
class CNKT_BMPImageWriter : public CNKTImageWriter {
 public:
  using CNKTImageWriter::CNKTImageWriter;
  bool Write(const CNKTString& path, int depth) override;
  bool WriteHeader(FILE* file) override;
  bool WritePixels(FILE* file) override;
};
