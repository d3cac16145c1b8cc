#pragma once
// The EPix image file: a finished rendering with the depth and the material of every pixel beside
// its colour, as a little-endian TIFF file of three directories (colour, 32-bit depth, 16-bit
// material id). The rows are written as they come; the directories follow when the file is closed.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

// The view the depth image was seen from, written into the depth directory's private block.
struct EPixViewInfo {
  int32_t projection = 1;  // 1 perspective, 0 parallel
  double eye[3] = {0, 0, 0};
  double right[3] = {1, 0, 0};
  double up[3] = {0, 0, 1};
  double direction[3] = {0, 1, 0};
  double reserved[3] = {0, 0, 1};
  // Two opposite corners of the image at the far distance, in view coordinates.
  double corner1[3] = {0, 1, 0};
  double corner2[3] = {1, 0, 0};
  double nearDistance = 0;
  double farDistance = 1;
  double scale = 1;
  int32_t units = 0;
};

class EPixFile {
 public:
  // A failed write, seek, open or close (or a size the file cannot hold), with the run-time
  // library's error number at that moment.
  class Error : public std::runtime_error {
   public:
    explicit Error(int number);
    const char* what() const noexcept override;
    int number() const { return m_number; }

   private:
    int m_number;
    std::string m_text;
  };

  // The largest image the file's 16-bit size fields hold (a depth row of width x 4 bytes included).
  static constexpr int kMaxWidth = 16383;
  static constexpr int kMaxHeight = 65535;

  // Opens the file (a narrow path) and writes the header. A size beyond the limits is refused
  // before anything is made.
  EPixFile(const char* path, int width, int height, const char* software, const EPixViewInfo& view);
  virtual ~EPixFile();
  EPixFile(const EPixFile&) = delete;
  EPixFile& operator=(const EPixFile&) = delete;

  // Writes the current row from the three row buffers; the rows are put before any material.
  virtual void putScan();
  // Appends one record of the material table.
  virtual void putMaterial(uint16_t id, uint8_t red, uint8_t green, uint8_t blue, const char* name);
  // Writes the three directories and closes the file; nothing once closed.
  virtual void close();

  // The caller fills these before each putScan: red, green, blue bytes; depths; material ids.
  uint8_t* rgbBuffer = nullptr;
  uint32_t* zBuffer = nullptr;
  uint16_t* matBuffer = nullptr;

 private:
  void putByte(uint8_t v);
  void putShort(uint16_t v);
  void putShort(const uint16_t* v, size_t count);
  void putLong(uint32_t v);
  void putLong(const uint32_t* v, size_t count);
  void putDouble(double v);
  void putVector(const double v[3]);
  void putAscii(const char* text);
  void putBytes(const void* data, size_t size);
  uint32_t tell();
  void seek(uint32_t offset);

  // Directory entries: a single value in the entry, or count values at an offset (held in the
  // entry itself when they fit, as TIFF readers expect).
  void taggedAscii(uint16_t tag, uint32_t count, uint32_t offset);
  void taggedShort(uint16_t tag, uint16_t value);
  void taggedShort(uint16_t tag, uint32_t count, uint32_t offset);
  void taggedLong(uint16_t tag, uint32_t value);
  void taggedLong(uint16_t tag, uint32_t count, uint32_t offset);
  void taggedRational(uint16_t tag, uint32_t count, uint32_t offset);
  void putEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value);

  // The strip tables of one directory, whose strips start at this offset within each row.
  struct StripTables {
    uint32_t offsets, counts;
  };
  StripTables putStripTables(uint32_t offsetInRow, uint16_t bytesPerRow);
  uint32_t putSingleSampleIfd(uint16_t bits, const StripTables& strips, uint32_t block, uint32_t next);
  uint32_t putMatIfd();
  uint32_t putZIfd(uint32_t next);
  uint32_t putRgbIfd(uint32_t next);

  uint16_t m_width = 0, m_height = 0;
  std::string m_software;
  EPixViewInfo m_view;
  FILE* m_file = nullptr;
  uint32_t m_dataStart = 0;
  uint16_t m_rgbBytes = 0, m_zBytes = 0, m_matBytes = 0;
  uint32_t m_zOffset = 0, m_matOffset = 0, m_rgbOffset = 0;
  uint32_t m_stride = 0;
  uint32_t m_lastMaterial = 0;
  uint32_t m_materialCount = 0;
};
