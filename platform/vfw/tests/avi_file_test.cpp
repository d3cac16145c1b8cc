// The AVI files, editable streams, saving and compressors of the Video for Windows stand-in.
#include <gtest/gtest.h>
#include <vfw.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ov_test_files.h"

namespace {

using ov_test::sandbox;
using ov_test::load;
using ov_test::save;

using Bytes = std::vector<BYTE>;

// Drives the AVI and compressor calls through their public interface, on files made in the test
// sandbox. write_file() lays down uncompressed frames whose bytes picture() can compute again from
// the frame number, and Opened reads them back for comparison. Because the pattern changes with
// the number, a lost, repeated or misplaced frame shows as a mismatch. On this rest the round
// trip, the damaged files, the pasted streams and the saves through a compressor and back.
const DWORD kMotionJpeg = mmioFOURCC('M', 'J', 'P', 'G');

// biCompression stays 0, which is BI_RGB. A width of 33 gives rows of 99 bytes padded to 100, so 7
// rows take 700.
BITMAPINFOHEADER dib(int width, int height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biSizeImage = DWORD(((width * 3 + 3) & ~3) * height);
  return h;
}

// Fills the row padding as well, so comparisons cover it. Byte 4 of picture 2 is 1 * 2 + 2 * 5 + 1
// * 30 = 42; larger sums wrap at 256.
Bytes picture(const BITMAPINFOHEADER& h, int n) {
  Bytes bits(h.biSizeImage);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE((i / 3 % 97) * 2 + n * 5 + (i % 3) * 30);
  return bits;
}

// A file of frames 0..count-1 written straight through the stream calls, key frames as given.
void write_file(const std::string& path, const BITMAPINFOHEADER& format, int count, int offset = 0,
                Bytes (*make)(const BITMAPINFOHEADER&, int) = picture) {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own checks.
  ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr));
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.fccHandler = comptypeDIB;
  info.dwScale = 1;
  info.dwRate = 25;
  info.rcFrame = RECT{0, 0, format.biWidth, format.biHeight};
  ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &stream, &info));
  BITMAPINFOHEADER f = format;
  ASSERT_EQ(AVIERR_OK, AVIStreamSetFormat(stream, 0, &f, sizeof f));
  for (int n = 0; n < count; ++n) {
    // offset shifts the picture, not the position: with offset 50, sample 1 holds picture 51.
    Bytes bits = make(format, n + offset);
    // Even samples are marked as key frames and odd ones not, though all are full frames, so that
    // a reader can be checked for keeping the flags.
    ASSERT_EQ(AVIERR_OK, AVIStreamWrite(stream, n, 1, bits.data(), LONG(bits.size()), n % 2 ? 0 : AVIIF_KEYFRAME,
                                        nullptr, nullptr));
  }
  // Samples go in order: another position is refused.
  Bytes bits = picture(format, 0);
  EXPECT_EQ(AVIERR_UNSUPPORTED, AVIStreamWrite(stream, count + 3, 1, bits.data(), LONG(bits.size()), 0, nullptr, nullptr));
  // The file is completed when its last holder lets go, so both releases must come before anyone
  // opens it to read.
  AVIStreamRelease(stream);
  AVIFileRelease(file);
}

// Holds a file and its first video stream for one scope. A constructor cannot use ASSERT, so the
// first failure is kept in result, which tests check before using stream.
struct Opened {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  HRESULT result = AVIERR_ERROR;
  explicit Opened(const std::string& path) {
    result = AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr);
    if (result == AVIERR_OK) result = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
  }
  ~Opened() {
    AVIStreamRelease(stream);
    AVIFileRelease(file);
  }
  // Asks for the size first, then the bytes. A failed size query gives an empty vector, which
  // matches no picture.
  Bytes sample(LONG n) {
    LONG size = 0;
    if (AVIStreamRead(stream, n, 1, nullptr, 0, &size, nullptr) != AVIERR_OK) return {};
    Bytes out(size_t(size), 0);
    AVIStreamRead(stream, n, 1, out.data(), size, nullptr, nullptr);
    return out;
  }
};

}  // namespace

TEST(AviFile, WrittenFileReadsBackWithItsIndex) {
  // An odd width, so that each row carries a padding byte.
  const BITMAPINFOHEADER format = dib(33, 7);
  const std::string path = sandbox("plain.avi");
  write_file(path, format, 5);
  Opened in(path);
  ASSERT_EQ(AVIERR_OK, in.result);
  EXPECT_EQ(5, AVIStreamLength(in.stream));
  AVISTREAMINFOA info{};
  ASSERT_EQ(AVIERR_OK, AVIStreamInfoA(in.stream, &info, sizeof info));
  EXPECT_EQ(DWORD(streamtypeVIDEO), info.fccType);
  EXPECT_EQ(25u, info.dwRate);
  EXPECT_EQ(33, info.rcFrame.right);
  BITMAPINFOHEADER back{};
  LONG size = sizeof back;
  ASSERT_EQ(AVIERR_OK, AVIStreamReadFormat(in.stream, 0, &back, &size));
  EXPECT_EQ(0, std::memcmp(&back, &format, sizeof back));
  for (LONG n = 0; n < 5; ++n) {
    EXPECT_EQ(picture(format, n), in.sample(n)) << n;
    EXPECT_EQ(n % 2 == 0, AVIStreamIsKeyFrame(in.stream, n) != FALSE) << n;
  }
  Bytes small(10);
  // The sample needs 700 bytes; a buffer of 10 is refused rather than filled in part.
  EXPECT_EQ(AVIERR_BUFFERTOOSMALL, AVIStreamRead(in.stream, 0, 1, small.data(), 10, nullptr, nullptr));
}

// Each case damages a copy of one good file in one place and states what opening it gives and how
// many frames remain.
TEST(AviFile, DamagedFilesAreReadAsFarAsTheyHold) {
  const BITMAPINFOHEADER format = dib(16, 4);
  const std::string good = sandbox("good.avi"), damaged = sandbox("damaged.avi");
  write_file(good, format, 4);
  const Bytes file = load(good);
  const Bytes frame_size = {BYTE(format.biSizeImage), BYTE(format.biSizeImage >> 8), 0, 0};
  // Where the index and the first sample chunk are.
  const std::string text(file.begin(), file.end());
  // The index follows the samples, so it is searched for from the end; the first "00db" is the
  // head of sample 0.
  const size_t idx1 = text.rfind("idx1"), first = text.find("00db");
  ASSERT_NE(std::string::npos, idx1);
  ASSERT_NE(std::string::npos, first);

  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT result;
    LONG frames;
  };
  // A frame is 48 * 4 = 192 bytes, 200 with its chunk head. The cut keeps two whole chunks, the
  // third's head and 10 bytes of its data, so two frames remain.
  Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(first + 8 + 2 * (8 + format.biSizeImage) + 10));
  Bytes no_index(file.begin(), file.begin() + std::ptrdiff_t(idx1));
  Bytes wild_index = file;
  // Past the 8-byte chunk head and one 16-byte entry, the offset follows 4 bytes of id and 4 of
  // flags. The two bytes set are its lowest and highest.
  wild_index[idx1 + 8 + 16 + 8] = 0xFF;  // the second entry's offset far past the file's end
  wild_index[idx1 + 8 + 16 + 11] = 0x7F;
  Bytes not_avi = file;
  // Byte 8 starts the form type, after "RIFF" and the size.
  not_avi[8] = 'W';
  Bytes huge_format = file;
  const size_t strf = text.find("strf");
  // The top byte of the block's little-endian size, which becomes at least 0x40000000, about a
  // gigabyte.
  huge_format[strf + 7] = 0x40;  // a format block larger than its list
  const Case cases[] = {
      {"cut in the third sample", cut, AVIERR_OK, 2},
      {"without an index", no_index, AVIERR_OK, 4},
      {"an index entry outside the file", wild_index, AVIERR_OK, 3},
      {"not an AVI file", not_avi, AVIERR_BADFORMAT, 0},
      {"a format block larger than its list", huge_format, AVIERR_BADFORMAT, 0},
      {"nothing", Bytes{}, AVIERR_BADFORMAT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save(damaged, c.bytes);
    // Closed at the end of each turn, before the next case writes the same path again.
    Opened in(damaged);
    ASSERT_EQ(c.result, in.result);
    if (c.result != AVIERR_OK) continue;
    EXPECT_EQ(c.frames, AVIStreamLength(in.stream));
    EXPECT_EQ(picture(format, 0), in.sample(0));
  }
  Opened absent(sandbox("absent.avi"));
  // A missing file has its own error, distinct from the one for a file that cannot be understood.
  EXPECT_EQ(AVIERR_FILEOPEN, absent.result);
}

TEST(AviFile, EditableStreamsPasteAndSave) {
  const BITMAPINFOHEADER format = dib(16, 4);
  const std::string a = sandbox("a.avi"), b = sandbox("b.avi"), other = sandbox("other.avi"), out = sandbox("out.avi");
  write_file(a, format, 4);
  // Holds pictures 50 to 52, so its frames cannot be mistaken for those of a.
  write_file(b, format, 3, 50);
  write_file(other, dib(8, 4), 2);
  Opened first(a), second(b), different(other);
  PAVISTREAM edit = nullptr;
  ASSERT_EQ(AVIERR_OK, CreateEditableStream(&edit, first.stream));
  // Frames 1 and 2 of b go between frames 1 and 2 of a: 0 1 | 51 52 | 2 3.
  LONG at = 2, length = 0;
  ASSERT_EQ(AVIERR_OK, EditStreamPaste(edit, &at, &length, second.stream, 1, 2));
  EXPECT_EQ(2, at);
  EXPECT_EQ(2, length);
  EXPECT_EQ(6, AVIStreamLength(edit));
  at = -1;
  // The pasted stream is 8 pixels wide and the edited one 16, so the formats do not match.
  EXPECT_EQ(AVIERR_UNSUPPORTED, EditStreamPaste(edit, &at, &length, different.stream, 0, -1));

  AVICOMPRESSOPTIONS full{};
  full.fccType = streamtypeVIDEO;
  full.fccHandler = comptypeDIB;
  LPAVICOMPRESSOPTIONS options[1] = {&full};
  // The edited stream is uncompressed already, so saving copies its samples and the bytes must
  // come back exactly.
  ASSERT_EQ(AVIERR_OK, AVISaveVA(out.c_str(), nullptr, nullptr, 1, &edit, options));
  AVIStreamRelease(edit);
  Opened saved(out);
  ASSERT_EQ(AVIERR_OK, saved.result);
  const int expected[6] = {0, 1, 51, 52, 2, 3};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(picture(format, expected[n]), saved.sample(n)) << n;
}

TEST(AviFile, SavingRecompressesAndDecodes) {
  const BITMAPINFOHEADER format = dib(64, 48);
  const std::string source = sandbox("source.avi"), coded = sandbox("coded.avi"), decoded = sandbox("decoded.avi");
  // A still picture but for a small square that moves: frames between key frames code the change.
  write_file(source, format, 20, 0, [](const BITMAPINFOHEADER& h, int n) {
    Bytes bits = picture(h, 0);
    // Rows are 64 * 3 = 192 bytes and need no padding. The square covers columns n to n + 7, at
    // most 26 for frame 19, and only the first byte of each pixel is set.
    for (int y = 8; y < 16; ++y)
      for (int x = n; x < n + 8; ++x) bits[size_t(y * 64 * 3 + x * 3)] = 255;
    return bits;
  });
  Opened in(source);
  AVICOMPRESSOPTIONS jpeg{};
  jpeg.fccType = streamtypeVIDEO;
  // The handler asked for is "cvid", whatever the variable is called.
  jpeg.fccHandler = mmioFOURCC('c', 'v', 'i', 'd');
  jpeg.dwKeyFrameEvery = 8;
  jpeg.dwQuality = 9000;
  // Without this flag the save would ignore dwKeyFrameEvery and take the compressor's default
  // rate.
  jpeg.dwFlags = AVICOMPRESSF_KEYFRAMES;
  LPAVICOMPRESSOPTIONS options[1] = {&jpeg};
  int calls = 0;
  // The callback is a plain function pointer, so the lambda may capture nothing; a static pointer
  // lets it reach the count.
  static int* counter;
  counter = &calls;
  ASSERT_EQ(AVIERR_OK, AVISaveVA(coded.c_str(), nullptr, [](int) -> BOOL { ++*counter; return FALSE; }, 1, &in.stream,
                                 options));
  EXPECT_EQ(20, calls);
  {
    Opened c(coded);
    ASSERT_EQ(AVIERR_OK, c.result);
    // Frames 0, 8 and 16 are key frames, as the rate of 8 asks.
    for (LONG n = 0; n < 20; ++n) EXPECT_EQ(n % 8 == 0, AVIStreamIsKeyFrame(c.stream, n) != FALSE) << n;
    // Back to full frames: decoded, close to what was coded.
    AVICOMPRESSOPTIONS full{};
    // The source is now compressed, so this save takes the decoding route.
    full.fccHandler = comptypeDIB;
    LPAVICOMPRESSOPTIONS to_full[1] = {&full};
    ASSERT_EQ(AVIERR_OK, AVISaveVA(decoded.c_str(), nullptr, nullptr, 1, &c.stream, to_full));
  }
  Opened d(decoded);
  ASSERT_EQ(AVIERR_OK, d.result);
  BITMAPINFOHEADER back{};
  LONG size = sizeof back;
  AVIStreamReadFormat(d.stream, 0, &back, &size);
  EXPECT_EQ(DWORD(BI_RGB), back.biCompression);
  const Bytes original = picture(format, 0), frame = d.sample(0);
  ASSERT_EQ(original.size(), frame.size());
  double error = 0;
  for (size_t i = 0; i < frame.size(); ++i) error += std::abs(int(frame[i]) - int(original[i]));
  // Coding loses detail, so only the mean difference per byte is bounded. original lacks the
  // square, but its 64 bytes add at most 64 * 255 / 9216, under 2.
  EXPECT_LT(error / double(frame.size()), 40.0);

  // A save the callback stops reports it.
  ASSERT_EQ(AVIERR_USERABORT, AVISaveVA(sandbox("stopped.avi").c_str(), nullptr, [](int) -> BOOL { return TRUE; }, 1,
                                        &in.stream, options));
}

TEST(AviFile, CompressorHandlesAndInfo) {
  // A handler no compressor answers to gives null, not a handle that fails later.
  EXPECT_EQ(nullptr, ICOpen(ICTYPE_VIDEO, mmioFOURCC('i', 'v', '3', '2'), ICMODE_COMPRESS));
  // Opened in lower case, yet ICGetInfo below reports the upper-case code: case does not matter
  // when matching.
  HIC hic = ICOpen(ICTYPE_VIDEO, mmioFOURCC('m', 'j', 'p', 'g'), ICMODE_COMPRESS);
  ASSERT_NE(nullptr, hic);
  ICINFO info{};
  EXPECT_EQ(LRESULT(sizeof info), ICGetInfo(hic, &info, sizeof info));
  EXPECT_EQ(kMotionJpeg, info.fccHandler);
  EXPECT_EQ(std::u16string(u"Motion JPEG"), info.szDescription);
  // A rate of 1 makes each frame a key frame.
  EXPECT_EQ(1u, ICGetDefaultKeyFrameRate(hic));
  BITMAPINFOHEADER in = dib(641, 480), out{};
  EXPECT_EQ(ICERR_OK, ICCompressGetFormat(hic, &in, &out));
  EXPECT_EQ(kMotionJpeg, out.biCompression);
  in.biBitCount = 32;
  // The same header was accepted at 24 bits, so the depth alone causes the refusal.
  EXPECT_EQ(ICERR_BADFORMAT, ICCompressGetFormat(hic, &in, &out));
  EXPECT_EQ(ICERR_OK, ICClose(hic));
  // A closed handle is refused, never followed.
  EXPECT_EQ(ICERR_BADHANDLE, ICClose(hic));
  EXPECT_EQ(0, ICGetInfo(hic, &info, sizeof info));
  // This call returns a rate and has no error code to give, so a closed handle yields 0.
  EXPECT_EQ(0u, ICGetDefaultKeyFrameRate(hic));
  ICINFO listed{};
  // A small number in place of a handler picks an entry of the compressor list by position. Entry
  // 1 is the last, and asking for 2 ends the listing.
  ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, 1, &listed));
  EXPECT_EQ(DWORD(mmioFOURCC('c', 'v', 'i', 'd')), listed.fccHandler);
  EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, 2, &listed));
}
