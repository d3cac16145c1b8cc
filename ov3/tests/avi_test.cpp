// AVI sequences: files of full frames and of compressed frames judged by ffprobe and ffmpeg, the
// key frames a compressor's default rate marks, joined files, and the user's answers when a
// compressor is missing or refuses the frames.
#include <gtest/gtest.h>
#include <vfw.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ov3/avi.h"
#include "ov3/strings.h"
#include "ov_test_files.h"
#include "win32/paths.h"
#include "outside_tools.h"

namespace {

using ov_test::sandbox;

using Bytes = std::vector<BYTE>;

// The codes are picked for how the tests see them behave: 'DIB ' stores raw frames, 'cvid' takes
// 160 x 120 but refuses a width of 641, and 'iv32' has no compressor installed, so it plays the
// missing one.
const DWORD kFullFrames = mmioFOURCC('D', 'I', 'B', ' ');
const DWORD kMotionJpeg = mmioFOURCC('M', 'J', 'P', 'G');
const DWORD kCinepak = mmioFOURCC('c', 'v', 'i', 'd');
const DWORD kIndeo = mmioFOURCC('i', 'v', '3', '2');

std::u16string win(const std::string& host) { return ovw_windows_path(host); }

// What ffprobe says of the file's video stream, as "key=value" lines.
std::string probe(const std::string& path, const std::string& entries) {
  // With -count_frames ffprobe decodes the stream, so nb_read_frames is a real count and not a
  // header value. The fields come out in ffprobe's own order, which the expected strings must
  // follow. The path is in single quotes and so must not contain one.
  return ov_test_run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" + entries +
             " -of default=noprint_wrappers=1 '" + path + "'");
}

// Frame n of a sequence: 24-bit rows bottom first, each padded to 4 bytes; every frame and row differ.
Bytes frame(int width, int height, int n) {
  // Rounds the row up to a multiple of 4: 641 pixels take 1923 bytes, and (1923 + 3) & ~3 = 1924.
  const int row = (width * 3 + 3) & ~3;
  Bytes bits(size_t(row) * size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &bits[size_t(y) * size_t(row) + size_t(x) * 3];
      // The bytes wrap at 256, so green repeats after 256 rows (256 * 3 = 768). Red then differs
      // by 16 * 40 = 640, which is 128 after wrapping, so those rows still differ.
      p[0] = BYTE(x + n * 7), p[1] = BYTE(y * 3 + n), p[2] = BYTE((x / 16 + y / 16) * 40 + n * 20);
    }
  return bits;
}

// A smooth picture for the lossy compressors, moving a little each frame.
Bytes smooth_frame(int width, int height, int n) {
  const int row = (width * 3 + 3) & ~3;
  Bytes bits(size_t(row) * size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &bits[size_t(y) * size_t(row) + size_t(x) * 3];
      // At the sizes and frame counts used here no value wraps, which would put a hard edge in the
      // picture: the largest blue is (640 + 3 * 4) / 3 = 217 and the largest green 479 / 2 = 239.
      p[0] = BYTE((x + n * 4) / 3), p[1] = BYTE(y / 2), p[2] = BYTE(128);
    }
  return bits;
}

// Writes a sequence through the core; the handler and quality as opened.
template <class Frame>
int write_sequence(const std::string& path, int width, int height, int frames, DWORD& handler, int& quality,
                   Frame make) {
  BITMAPINFOHEADER format{};
  // Handler and quality go in by address because a choice made in the compressor dialog replaces
  // them, and the callers check the new values. On any result but 1 no file is open, so there is
  // nothing to close.
  const int opened = ov_init_avi(win(path).c_str(), SIZE{width, height}, frames, &format, nullptr, &handler, 10, &quality);
  if (opened != 1) return opened;
  Bytes previous;
  for (int n = 0; n < frames; ++n) {
    Bytes bits = make(width, height, n);
    // The first frame has no predecessor and passes null. Later ones pass the uncompressed bits of
    // the frame before, which is why a copy is kept until the next write.
    EXPECT_EQ(1, ov_write_avi_frame(n, &format, bits.data(), previous.empty() ? nullptr : previous.data(), quality));
    previous = bits;
  }
  return ov_close_avi();
}

// Message texts and the full-frames name come from the main string table, so it is loaded before
// each test. Clearing the message boxes keeps answers and log entries of an earlier test out of
// this one.
struct Texts : ::testing::Test {
  void SetUp() override {
    const std::string table = std::string(OV3_INSTALL_TREE) + "/common/support/ov3.uni";
    ov_set_main_string_table(ov_create_string_table(win(table).c_str(), 6000, 1));
    ovw::msgbox_clear();
  }
};

}  // namespace

using AviSequence = Texts;

TEST_F(AviSequence, FullFramesAreRawBgrThatFfmpegDecodesRowForRow) {
  ov_test_require_tool("ffprobe");
  ov_test_require_tool("ffmpeg");
  const std::string path = sandbox("full.avi");
  DWORD handler = kFullFrames;
  int quality = 7500;
  BITMAPINFOHEADER format{};
  // A width of 641 makes the rows need a padding byte, so a mix-up between 1923 and 1924 bytes a
  // row shows.
  ASSERT_EQ(1, ov_init_avi(win(path).c_str(), SIZE{641, 480}, 10, &format, nullptr, &handler, 10, &quality));
  EXPECT_EQ(40u, format.biSize);
  EXPECT_EQ(24, format.biBitCount);
  EXPECT_EQ(1924u * 480u, format.biSizeImage);
  for (int n = 0; n < 10; ++n) {
    Bytes bits = frame(641, 480, n);
    ASSERT_EQ(1, ov_write_avi_frame(n, &format, bits.data(), nullptr, quality));
  }
  // A frame larger than those the file was opened for is refused, not copied past the buffer.
  BITMAPINFOHEADER larger = format;
  // One row more than the opened size. The bits really are that long, so only the size check can
  // refuse them.
  larger.biSizeImage += 1924;
  Bytes big(larger.biSizeImage);
  EXPECT_EQ(0, ov_write_avi_frame(10, &larger, big.data(), nullptr, quality));
  EXPECT_EQ(1, ov_close_avi());
  // The first close ended the sequence, so a second close and a later write both report 0.
  EXPECT_EQ(0, ov_close_avi());
  EXPECT_EQ(0, ov_write_avi_frame(11, &format, big.data(), nullptr, quality));

  EXPECT_EQ("codec_name=rawvideo\nwidth=641\nheight=480\npix_fmt=bgr24\nr_frame_rate=10/1\nnb_read_frames=10\n",
            probe(path, "codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames"));
  // ffmpeg gives frame 3 top row first, 1923 bytes a row; the file holds it bottom first, 1924.
  const std::string raw = sandbox("frame3.raw");
  // The filter text needs a backslash before the comma, since a bare comma would separate two
  // filters; the C++ literal doubles that backslash.
  ov_test_run("ffmpeg -v error -y -i '" + path + "' -vf 'select=eq(n\\,3)' -frames:v 1 -f rawvideo -pix_fmt bgr24 '" + raw + "'");
  std::ifstream in(raw, std::ios::binary);
  const Bytes decoded((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(size_t(1923 * 480), decoded.size());
  const Bytes written = frame(641, 480, 3);
  for (int y = 0; y < 480; ++y)
    ASSERT_TRUE(std::equal(decoded.begin() + std::ptrdiff_t(y) * 1923, decoded.begin() + std::ptrdiff_t(y + 1) * 1923,
                           written.begin() + std::ptrdiff_t(479 - y) * 1924))
        << "row " << y;
}

TEST_F(AviSequence, JoinedFilesFollowOneAnother) {
  ov_test_require_tool("ffprobe");
  const std::string a = sandbox("a.avi"), b = sandbox("b.avi"), joined = sandbox("joined.avi");
  // The offset of 100 gives the second file other pictures than the first, so the order in the
  // joined file can be told from the pixels.
  for (const auto& [path, offset] : {std::pair{a, 0}, std::pair{b, 100}}) {
    DWORD handler = kFullFrames;
    int quality = 0;
    // The lambda copies offset through an initialiser because C++17 does not let a structured
    // binding be captured directly.
    ASSERT_EQ(1, write_sequence(path, 641, 480, 10, handler, quality,
                                [offset = offset](int w, int h, int n) { return frame(w, h, n + offset); }));
  }
  const std::u16string inputs[2] = {win(a), win(b)};
  const WCHAR* names[2] = {inputs[0].c_str(), inputs[1].c_str()};
  ASSERT_EQ(1, avi_merge_files(win(joined).c_str(), names, 2));
  // No 'iv32' compressor is installed here: the joined file keeps full frames.
  EXPECT_EQ("codec_name=rawvideo\npix_fmt=bgr24\nnb_read_frames=20\n", probe(joined, "codec_name,pix_fmt,nb_read_frames"));

  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, ovw_host_path(win(joined)).c_str(), OF_READ, nullptr));
  ASSERT_EQ(AVIERR_OK, AVIFileGetStream(file, &stream, streamtypeVIDEO, 0));
  Bytes tenth(1924 * 480);
  // Samples count from 0: 0 to 9 come from the first file, so sample 10 is the second file's first
  // frame, made as frame number 0 + 100.
  ASSERT_EQ(AVIERR_OK, AVIStreamRead(stream, 10, 1, tenth.data(), LONG(tenth.size()), nullptr, nullptr));
  EXPECT_TRUE(tenth == frame(641, 480, 100));
  // Released in reverse order of opening: the stream, then its file, then the library.
  AVIStreamRelease(stream);
  AVIFileRelease(file);
  AVIFileExit();

  // An input that is missing or not an AVI file, or an output that cannot be made, fails the join.
  const std::u16string missing = win(sandbox("missing.avi"));
  // The first input is good, so this shows that a single bad one fails the whole join.
  const WCHAR* with_missing[2] = {inputs[0].c_str(), missing.c_str()};
  EXPECT_EQ(0, avi_merge_files(win(sandbox("j2.avi")).c_str(), with_missing, 2));
  EXPECT_EQ(0, avi_merge_files(win(sandbox("no/folder/j3.avi")).c_str(), names, 2));
}

TEST_F(AviSequence, ScriptedMotionJpegChoiceWhenTheHandlerIsMissing) {
  ov_test_require_tool("ffprobe");
  const std::string path = sandbox("mjpeg.avi");
  DWORD handler = kIndeo;
  int quality = 5000;
  // The counter runs on across tests, so only its increase is compared.
  const int choices = ovw::compressor_choices_shown();
  // The answer has to be queued before the sequence is opened, because the dialog comes up inside
  // ov_init_avi.
  ovw::script_compressor_choice(kMotionJpeg, 8000);
  ASSERT_EQ(1, write_sequence(path, 641, 480, 4, handler, quality, smooth_frame));
  EXPECT_EQ(kMotionJpeg, handler);
  EXPECT_EQ(8000, quality);
  EXPECT_EQ(choices + 1, ovw::compressor_choices_shown());
  EXPECT_EQ("codec_name=mjpeg\nwidth=641\nheight=480\nnb_read_frames=4\n",
            probe(path, "codec_name,width,height,nb_read_frames"));
}

TEST_F(AviSequence, DefaultKeyFrameRateMarksTheIndex) {
  ov_test_require_tool("ffprobe");
  const std::string path = sandbox("cinepak.avi");
  DWORD handler = kCinepak;
  int quality = 7500;
  const int choices = ovw::compressor_choices_shown();
  // 31 frames reach just far enough for a third key frame: with one every 15 frames the keys are
  // 0, 15 and 30.
  ASSERT_EQ(1, write_sequence(path, 160, 120, 31, handler, quality, smooth_frame));
  EXPECT_EQ(choices, ovw::compressor_choices_shown());
  const std::string packets = ov_test_run("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" + path + "'");
  std::istringstream lines(packets);
  std::vector<int> keys;
  int n = 0;
  // ffprobe prints one line of flags per packet, starting with K for a key frame. n counts every
  // line, so it is both the frame number and, at the end, the total.
  for (std::string line; std::getline(lines, line); ++n)
    if (!line.empty() && line[0] == 'K') keys.push_back(n);
  EXPECT_EQ(31, n);
  EXPECT_EQ((std::vector<int>{0, 15, 30}), keys);
  EXPECT_EQ("codec_name=cinepak\nnb_read_frames=31\n", probe(path, "codec_name,nb_read_frames"));
}

TEST_F(AviSequence, RefusalsAndCancelsAreTheUsers) {
  const std::string path = sandbox("refused.avi");
  BITMAPINFOHEADER format{};
  // A refused size first asks in a message box, and only IDYES leads on to the compressor dialog.
  // A missing compressor goes to that dialog directly, so its case expects no box. Where the
  // result is 0 the caller's handler must be unchanged.
  struct Case {
    const char* name;
    DWORD handler;
    std::vector<int> boxes;  // queued message-box answers
    std::vector<DWORD> choices;  // queued compressor choices (0: cancel)
    int result;
    DWORD handler_after;
    size_t boxes_shown;
  };
  // Frames of 641 pixels are not a size the 'cvid' compressor codes.
  const Case cases[] = {
      {"refused, the user gives up", kCinepak, {IDNO}, {}, 0, kCinepak, 1},
      {"refused, the user takes full frames", kCinepak, {IDYES}, {kFullFrames}, 1, kFullFrames, 1},
      {"refused, then another choice", kCinepak, {IDYES}, {kMotionJpeg}, 1, kMotionJpeg, 1},
      {"refused, the choice cancelled", kCinepak, {IDYES}, {0}, 0, kCinepak, 1},
      {"missing, the choice cancelled", kIndeo, {}, {}, 0, kIndeo, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ovw::msgbox_clear();
    for (int answer : c.boxes) ovw::msgbox_push_answer(answer);
    // An empty list queues nothing, and an unanswered dialog counts as cancelled, as the last case
    // relies on.
    for (DWORD choice : c.choices) choice ? ovw::script_compressor_choice(choice, 6000) : ovw::script_compressor_cancel();
    // A fresh copy for each case, since ov_init_avi may overwrite it.
    DWORD handler = c.handler;
    int quality = 7500;
    EXPECT_EQ(c.result, ov_init_avi(win(path).c_str(), SIZE{641, 480}, 3, &format, nullptr, &handler, 10, &quality));
    EXPECT_EQ(c.handler_after, handler);
    const auto boxes = ovw::msgbox_log();
    ASSERT_EQ(c.boxes_shown, boxes.size());
    if (!boxes.empty()) {
      EXPECT_EQ(u"Video Compression", boxes[0].caption);
      EXPECT_EQ(u"The selected compressor cannot compress frames of this size and colour depth.\n"
                u"Do you want to choose another compressor?",
                boxes[0].text);
      EXPECT_EQ(UINT(MB_YESNO), boxes[0].type & MB_TYPEMASK);
    }
    // Giving up leaves no file open; an opened one closes.
    EXPECT_EQ(c.result, ov_close_avi());
  }
}

TEST_F(AviSequence, CompressorChoice) {
  struct Case {
    const char* name;
    bool cancel;
    DWORD answer;
    DWORD result;
    int quality_after;
  };
  // Only compressors that take 24-bit frames of 641 x 480 are offered: 'cvid' is not.
  const Case cases[] = {
      {"a compressor and its quality", false, kMotionJpeg, kMotionJpeg, 6500},
      {"full frames keep the quality", false, kFullFrames, kFullFrames, 3000},
      {"a compressor not offered", false, kCinepak, 0, 3000},
      {"cancelled", true, 0, 0, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every answer carries quality 6500, so a quality still at 3000 shows that it was not taken
    // over. That holds for full frames, for a code not offered and for a cancel.
    c.cancel ? ovw::script_compressor_cancel() : ovw::script_compressor_choice(c.answer, 6500);
    int quality = 3000;
    EXPECT_EQ(c.result, ov_avi_choose_compressor(nullptr, SIZE{641, 480}, &quality, kFullFrames));
    EXPECT_EQ(c.quality_after, quality);
  }
  // Nobody answers a non-interactive run: the choice is cancelled.
  int quality = 3000;
  EXPECT_EQ(0u, ov_avi_choose_compressor(nullptr, SIZE{640, 480}, &quality, kCinepak));
}

TEST_F(AviSequence, HandlerNames) {
  WCHAR name[128];
  ASSERT_EQ(1, ov_get_avi_handler_name(kFullFrames, name));
  // The first check ties the name to message 5504 of the table loaded in SetUp. The literal below
  // it catches a wrong or empty table, which could satisfy the first check alone.
  EXPECT_EQ(std::u16string(ov_get_message(nullptr, 5504)), name);
  EXPECT_EQ(std::u16string(u"Full Frames (Uncompressed)"), name);
  ASSERT_EQ(1, ov_get_avi_handler_name(kMotionJpeg, name));
  EXPECT_EQ(std::u16string(u"Motion JPEG"), name);
  EXPECT_EQ(0, ov_get_avi_handler_name(kIndeo, name));
}
