// The EPix image file writer: rows of depth, material and colour interleaved in one record per
// row, the material table linked backwards from its last record, and three TIFF directories whose
// strips point into the row records.
#include <browser2/epixfile.h>

#include <nkt/wide_string.h>
#include <win32/files.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The field types and, apart from the private block, the tags carry the numbers that the TIFF
// format gives them, so they must not be renumbered.
enum : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };
enum : uint16_t {
  kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258, kCompression = 259, kPhotometric = 262,
  kStripOffsets = 273, kSamplesPerPixel = 277, kRowsPerStrip = 278, kStripByteCounts = 279,
  kXResolution = 282, kYResolution = 283, kResolutionUnit = 296, kSoftware = 305, kPrivateBlock = 34953
};
// The first word of each private block names the directory's kind.
enum : uint32_t { kColourKind = 0, kDepthKind = 1, kMaterialKind = 2 };

}  // namespace

// The system's text is copied because strerror may reuse its buffer; what() then returns a pointer
// that lasts as long as the exception object.
EPixFile::Error::Error(int number) : std::runtime_error(""), m_number(number), m_text(std::strerror(number)) {}

const char* EPixFile::Error::what() const noexcept { return m_text.c_str(); }

EPixFile::EPixFile(const char* path, int width, int height, const char* software, const EPixViewInfo& view)
    : m_software(software ? software : ""), m_view(view) {
  // The size fields are 16 bits and a depth row's byte count must fit in one: a larger image is
  // refused before the file exists rather than written with sizes cut short.
  if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) throw Error(EINVAL);
  // The range check above comes first, so these narrowing casts lose nothing.
  m_width = uint16_t(width);
  m_height = uint16_t(height);
  // The buffers start at zero. The caller fills them for one row and then calls putScan. They are
  // raw arrays, so both failure paths below must delete them: the destructor does not run for an
  // object whose constructor throws.
  rgbBuffer = new uint8_t[size_t(width) * 3]();
  zBuffer = new uint32_t[size_t(width)]();
  matBuffer = new uint16_t[size_t(width)]();
  m_rgbBytes = uint16_t(width * 3);
  // Four bytes a pixel make this the tightest of the 16-bit counts: 16383 pixels give 65532, while
  // 16384 would give 65536 and no longer fit.
  m_zBytes = uint16_t(width * 4);
  m_matBytes = uint16_t(width * 2);
  // A row holds depth, then material, then colour, padded to a multiple of four. At width 5 depth
  // starts at 0, material at 20 and colour at 30; colour ends at 45, so the stride is 48.
  m_zOffset = 0;
  m_matOffset = uint32_t(width) * 4;
  m_rgbOffset = uint32_t(width) * 6;
  const uint32_t rgbEnd = m_rgbOffset + m_rgbBytes;
  m_stride = rgbEnd + 3 - (rgbEnd + 3) % 4;
  // Cleared so that an old error number is not reported for this open. A null path, or a failure
  // that sets no number, is reported as ENOENT.
  errno = 0;
  m_file = path ? _wfopen(CNKTString(path), u"wb") : nullptr;
  if (!m_file) {
    const int e = errno ? errno : ENOENT;
    delete[] rgbBuffer;
    delete[] zBuffer;
    delete[] matBuffer;
    throw Error(e);
  }
  try {
    // The TIFF header: the two letters announce little-endian order and 42 marks the format. With
    // the offset field it takes eight bytes, so the row data start at 8.
    putByte('I');
    putByte('I');
    putShort(42);
    putLong(0);  // the colour directory's offset, set when the file is closed
    m_dataStart = tell();
  } catch (...) {
    std::fclose(m_file);
    m_file = nullptr;
    delete[] rgbBuffer;
    delete[] zBuffer;
    delete[] matBuffer;
    throw;
  }
}

// An exception must not leave a destructor, so a failure of the late close is swallowed here.
// After an explicit close this one returns at once.
EPixFile::~EPixFile() {
  try {
    close();
  } catch (const Error&) {
    // The caller that wanted to know has closed the file itself.
  }
  delete[] rgbBuffer;
  delete[] zBuffer;
  delete[] matBuffer;
}

// Output passes through here, so writing after close gives EBADF, and a short write is reported
// with the system's number or, without one, EIO.
void EPixFile::putBytes(const void* data, size_t size) {
  if (!m_file) throw Error(EBADF);
  if (size && std::fwrite(data, 1, size, m_file) != size) throw Error(errno ? errno : EIO);
}

void EPixFile::putByte(uint8_t v) { putBytes(&v, 1); }

// Splitting the value by shifts makes the file little-endian whatever the machine's own order:
// 0x1234 is written as 34 12.
void EPixFile::putShort(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  putBytes(b, 2);
}

void EPixFile::putShort(const uint16_t* v, size_t count) {
  std::vector<uint8_t> b(count * 2);
  for (size_t i = 0; i < count; ++i) {
    b[2 * i] = uint8_t(v[i]);
    b[2 * i + 1] = uint8_t(v[i] >> 8);
  }
  putBytes(b.data(), b.size());
}

void EPixFile::putLong(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  putBytes(b, 4);
}

void EPixFile::putLong(const uint32_t* v, size_t count) {
  std::vector<uint8_t> b(count * 4);
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) b[4 * i + k] = uint8_t(v[i] >> (8 * k));
  putBytes(b.data(), b.size());
}

void EPixFile::putDouble(double v) {
  // memcpy fetches the bit pattern without breaking the aliasing rules; 1.0 is written as six zero
  // bytes, then F0 and 3F.
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  uint8_t b[8];
  for (int k = 0; k < 8; ++k) b[k] = uint8_t(bits >> (8 * k));
  putBytes(b, 8);
}

void EPixFile::putVector(const double v[3]) {
  for (int i = 0; i < 3; ++i) putDouble(v[i]);
}

// Writes the text with its terminating zero, then pads to an even file offset. The test looks at
// the position and not at the length, because the text of a material record starts nine bytes into
// it.
void EPixFile::putAscii(const char* text) {
  putBytes(text, std::strlen(text) + 1);
  if (tell() % 2) putByte(0);
}

uint32_t EPixFile::tell() {
  if (!m_file) throw Error(EBADF);
  const long at = std::ftell(m_file);
  if (at < 0) throw Error(errno ? errno : EIO);
  return uint32_t(at);
}

void EPixFile::seek(uint32_t offset) {
  if (!m_file) throw Error(EBADF);
  if (std::fseek(m_file, long(offset), SEEK_SET) != 0) throw Error(errno ? errno : EIO);
}

// Writes one whole record. The rows must follow one another directly after the header, the full
// height of them, before the first putMaterial, because putStripTables calculates their places and
// does not record them. The buffers are not cleared, so a pixel that is not set again keeps the
// previous row's value.
void EPixFile::putScan() {
  std::vector<uint8_t> row(m_stride, 0);
  for (uint32_t x = 0; x < m_width; ++x) {
    for (int k = 0; k < 4; ++k) row[m_zOffset + 4 * x + k] = uint8_t(zBuffer[x] >> (8 * k));
    row[m_matOffset + 2 * x] = uint8_t(matBuffer[x]);
    row[m_matOffset + 2 * x + 1] = uint8_t(matBuffer[x] >> 8);
  }
  std::memcpy(row.data() + m_rgbOffset, rgbBuffer, m_rgbBytes);
  putBytes(row.data(), row.size());
}

// Each record starts with the offset of the one before it. If one at 1000 is named "ab", it takes
// 12 bytes, so the next stands at 1012 and stores 1000. A reader starts from the last record and
// follows the links back.
void EPixFile::putMaterial(uint16_t id, uint8_t red, uint8_t green, uint8_t blue, const char* name) {
  const uint32_t at = tell();
  putLong(m_lastMaterial);
  putShort(id);
  putByte(red);
  putByte(green);
  putByte(blue);
  putAscii(name ? name : "");
  // Moved on after the whole record is written, so a failed write does not enter the chain.
  m_lastMaterial = at;
  ++m_materialCount;
}

// A directory entry is twelve bytes: tag, type, count and a last field that holds either the value
// itself or the file offset of the values. The caller decides which.
void EPixFile::putEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  putShort(tag);
  putShort(type);
  putLong(count);
  putLong(value);
}

void EPixFile::taggedAscii(uint16_t tag, uint32_t count, uint32_t offset) { putEntry(tag, kAscii, count, offset); }
// A single short goes into the field as a 32-bit number; in little-endian order its two bytes come
// first, where TIFF expects them.
void EPixFile::taggedShort(uint16_t tag, uint16_t value) { putEntry(tag, kShort, 1, value); }
void EPixFile::taggedShort(uint16_t tag, uint32_t count, uint32_t offset) { putEntry(tag, kShort, count, offset); }
void EPixFile::taggedLong(uint16_t tag, uint32_t value) { putEntry(tag, kLong, 1, value); }
void EPixFile::taggedLong(uint16_t tag, uint32_t count, uint32_t offset) { putEntry(tag, kLong, count, offset); }
// A rational takes eight bytes and can't fit in the entry, so this one has no form that takes a
// value.
void EPixFile::taggedRational(uint16_t tag, uint32_t count, uint32_t offset) {
  putEntry(tag, kRational, count, offset);
}

namespace {

// The value field of an entry whose values fit in it: the values' bytes, little-endian.
uint32_t inline_value(const std::vector<uint8_t>& bytes) {
  uint32_t v = 0;
  for (size_t k = 0; k < bytes.size() && k < 4; ++k) v |= uint32_t(bytes[k]) << (8 * k);
  return v;
}

}  // namespace

// A TIFF reader takes values that fit in the entry's four bytes from the entry itself, so tables of
// one or two rows go there; longer ones are written before the directory.
EPixFile::StripTables EPixFile::putStripTables(uint32_t offsetInRow, uint16_t bytesPerRow) {
  std::vector<uint32_t> offsets(m_height);
  std::vector<uint16_t> counts(m_height, bytesPerRow);
  // With data from 8, a stride of 48 and colour at 30 in the row, row 2 has its colour strip at 8
  // + 96 + 30 = 134.
  for (uint32_t r = 0; r < m_height; ++r) offsets[r] = m_dataStart + r * m_stride + offsetInRow;
  StripTables t{};
  // Offsets take four bytes a row, so just an image of one row keeps them in the entry. Counts
  // take two, so two rows still fit: two counts of 15 become 0x000F000F.
  if (m_height * 4u <= 4) {
    t.offsets = offsets[0];
  } else {
    t.offsets = tell();
    putLong(offsets.data(), offsets.size());
  }
  if (m_height * 2u <= 4) {
    std::vector<uint8_t> b;
    for (uint16_t c : counts) b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8)});
    t.counts = inline_value(b);
  } else {
    t.counts = tell();
    putShort(counts.data(), counts.size());
  }
  return t;
}

// The material directory ends the chain, so its link to a next one is 0. Its private block holds
// the number of materials and the offset of the last record, from which the table is read
// backwards.
uint32_t EPixFile::putMatIfd() {
  const StripTables strips = putStripTables(m_matOffset, m_matBytes);
  const uint32_t block = tell();
  putLong(kMaterialKind);
  putShort(1);
  putShort(0);
  putLong(m_materialCount);
  putLong(m_lastMaterial);
  return putSingleSampleIfd(16, strips, block, 0);
}

// The depth and material directories: one sample a pixel, nine entries.
uint32_t EPixFile::putSingleSampleIfd(uint16_t bits, const StripTables& strips, uint32_t block, uint32_t next) {
  const uint32_t ifd = tell();
  // This number must match the entries that follow, and TIFF wants them in ascending order of tag;
  // a new entry has to respect both.
  putShort(9);
  taggedShort(kImageWidth, m_width);
  taggedShort(kImageLength, m_height);
  taggedShort(kBitsPerSample, bits);
  taggedShort(kCompression, 1);
  taggedLong(kStripOffsets, m_height, strips.offsets);
  taggedShort(kSamplesPerPixel, 1);
  taggedShort(kRowsPerStrip, 1);
  taggedShort(kStripByteCounts, uint32_t(m_height), strips.counts);
  taggedLong(kPrivateBlock, block);
  putLong(next);
  return ifd;
}

// Besides the strips, the depth directory carries the view in its private block. The fields are
// written one by one and have no tags, so a reader knows them by position alone and their order
// must not change.
uint32_t EPixFile::putZIfd(uint32_t next) {
  const StripTables strips = putStripTables(m_zOffset, m_zBytes);
  const uint32_t block = tell();
  putLong(kDepthKind);
  putShort(1);
  putShort(0);
  putLong(0);
  putLong(uint32_t(m_view.projection));
  putVector(m_view.eye);
  putVector(m_view.right);
  putVector(m_view.up);
  putVector(m_view.direction);
  putVector(m_view.reserved);
  putVector(m_view.corner1);
  putVector(m_view.corner2);
  putDouble(m_view.nearDistance);
  putDouble(m_view.farDistance);
  putDouble(m_view.scale);
  putLong(uint32_t(m_view.units));
  return putSingleSampleIfd(32, strips, block, next);
}

// The values too long for an entry are written first and their offsets kept, so that the fourteen
// entries can then be written in one run.
uint32_t EPixFile::putRgbIfd(uint32_t next) {
  const uint32_t bits = tell();
  const uint16_t eight[3] = {8, 8, 8};
  putShort(eight, 3);
  const StripTables strips = putStripTables(m_rgbOffset, m_rgbBytes);
  const uint32_t xres = tell();
  // A rational is a numerator and a denominator: 100 over 1, in the inches that resolution unit 2
  // stands for.
  putLong(100);
  putLong(1);
  const uint32_t yres = tell();
  putLong(100);
  putLong(1);
  // The count leaves the terminating zero out, although the zero is written.
  const uint32_t softwareCount = uint32_t(m_software.size());
  uint32_t software;
  // A name of up to four characters goes into the entry itself; "abcd" fills it, with no
  // terminating zero.
  if (softwareCount <= 4) {
    software = inline_value(std::vector<uint8_t>(m_software.begin(), m_software.end()));
  } else {
    software = tell();
    putAscii(m_software.c_str());
  }
  const uint32_t block = tell();
  putLong(kColourKind);
  putShort(1);
  putShort(0);
  const uint32_t ifd = tell();
  putShort(14);
  taggedShort(kImageWidth, m_width);
  taggedShort(kImageLength, m_height);
  taggedShort(kBitsPerSample, 3u, bits);
  taggedShort(kCompression, 1);
  taggedShort(kPhotometric, 2);
  taggedLong(kStripOffsets, m_height, strips.offsets);
  taggedShort(kSamplesPerPixel, 3);
  taggedShort(kRowsPerStrip, 1);
  taggedShort(kStripByteCounts, uint32_t(m_height), strips.counts);
  taggedRational(kXResolution, 1, xres);
  taggedRational(kYResolution, 1, yres);
  taggedShort(kResolutionUnit, 2);
  taggedAscii(kSoftware, softwareCount, software);
  taggedLong(kPrivateBlock, block);
  putLong(next);
  return ifd;
}

// Appends the directories after the rows and materials. Each one stores the offset of the next, so
// they are written from the last to the first: material, depth, colour. A second call finds no
// file and does nothing.
void EPixFile::close() {
  if (!m_file) return;
  FILE* file = m_file;
  try {
    const uint32_t mat = putMatIfd();
    const uint32_t z = putZIfd(mat);
    const uint32_t rgb = putRgbIfd(z);
    // Byte 4 is the header field left at 0 by the constructor. It is filled in last, so it does
    // not point to a directory until all three are written.
    seek(4);
    putLong(rgb);
  } catch (...) {
    // The stream goes either way; the file counts as closed, and the error reaches the caller.
    m_file = nullptr;
    std::fclose(file);
    throw;
  }
  // Cleared before fclose, because the stream is gone even if that call fails, and the destructor
  // must not close it again. Buffered data may reach the disk just here, so the result is checked.
  m_file = nullptr;
  errno = 0;
  if (std::fclose(file) != 0) throw Error(errno ? errno : EIO);
}
