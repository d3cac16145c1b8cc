// The video side of the media conversion library: sequences encoded as AVI and MPEG files that an
// outside reader takes, the callbacks on the way, frame lists and the codec choice.
#include "mcl/mcl_video.h"
#include "mcl_image.h"
#include "ov_test_programs.h"

#include <vfw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Paths of the frames to convert, filled by WriteFrames and handed out by source().
std::vector<std::string> g_frames;
// Progress codes in order of arrival. The callbacks report through globals, so a test must clear
// them before each conversion.
std::vector<int> g_codes;
int g_seen = 0;

// Called with a frame index counted from zero. The first index past the list ends the sequence:
// with ten files, indexes 0 to 9 name a file and 10 finishes.
int source(MCLSOURCE s, int index) {
  if (index < int(g_frames.size()))
    MclSourceSetFile(s, g_frames[size_t(index)].c_str());
  else
    MclSourceFinished(s);
  return 0;
}
int frame(void*, MCLIMG, int) { return ++g_seen; }
int progress(MCLHANDLE, int code, int, int) {
  g_codes.push_back(code);
  return 0;
}

// Ten 64 x 48 BMP frames of a square moving across.
void WriteFrames() {
  // The result is not looked at, since the call fails when an earlier test has already made the
  // directory.
  CreateDirectoryW(u"C:\\seq", nullptr);
  g_frames.clear();
  for (int n = 0; n < 10; ++n) {
    MclImage p;
    mcl_size_picture(p, 64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* px = &p.rgba[(size_t(y) * 64 + size_t(x)) * 4];
        // A 16 by 16 square that moves four pixels a frame. In the last frame it covers columns 36
        // to 51, so it never leaves the 64-pixel width.
        const bool in = x >= n * 4 && x < n * 4 + 16 && y >= 16 && y < 32;
        px[0] = in ? 250 : 20, px[1] = uint8_t(y * 5), px[2] = in ? 30 : 200;
      }
    char name[64];
    std::snprintf(name, sizeof name, "C:\\seq\\f%04d.bmp", n + 1);
    // ASSERT_EQ returns from the enclosing function without a value, which is why this helper
    // returns void.
    ASSERT_EQ(MclSimpleWriteImage(&p, name, MCL_FMT_FROM_NAME, 100), MCL_OK);
    g_frames.push_back(name);
  }
}

// Has ffprobe decode the whole first video stream and count the frames it really gets, rather than
// trust the header. The answer is key=value lines. Names are widened character by character, which
// suits the ASCII paths used here.
std::string Probe(const std::string& windowsName, const std::string& entries) {
  return ov_test_exec({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                       entries, "-of", "default=noprint_wrappers=1",
                       ovw_host_path(std::u16string(windowsName.begin(), windowsName.end()))});
}

}  // namespace

TEST(MclVideo, FileFormatsByName) {
  EXPECT_EQ(MclGetFileFmt("C:\\a\\movie.avi"), MCL_FMT_AVI);
  EXPECT_EQ(MclGetFileFmt("C:\\a\\movie.MPG"), MCL_FMT_MPEG);
  EXPECT_EQ(MclGetFileFmt("movie.mpeg"), MCL_FMT_MPEG);
  // For an unknown extension the answer is the same value that asks a writer to go by the name.
  EXPECT_EQ(MclGetFileFmt("movie.mov"), MCL_FMT_FROM_NAME);
  EXPECT_EQ(MclGetFileFmt("C:\\a.mpg\\movie"), MCL_FMT_FROM_NAME);
}

TEST(MclVideo, TenFramesBecomeACinepakAviAndAnMpeg1File) {
  WriteFrames();
  struct Case {
    const char* name;
    DWORD codec;
    const char* codecName;
  };
  // The container follows from the file name. The codec is given for the AVI only; the MPEG case
  // passes 0.
  for (const Case& c : {Case{"C:\\seq\\out.avi", mmioFOURCC('c', 'v', 'i', 'd'), "cinepak"},
                        Case{"C:\\seq\\out.mpg", 0, "mpeg1video"}}) {
    g_codes.clear();
    g_seen = 0;
    MCLHANDLE h = MclCreate();
    MclAssignVideoSource(h, source);
    MclAssignVideoFunc(h, frame);
    MclAssignProgress(h, progress);
    MclVideoSetFileName(h, c.name);
    MclVideoSetFrameRate(h, 25);
    MclVideoSetFormat(h, 64, 48, 24);
    MclVideoSetCodec(h, c.codec);
    MclVideoSetQuality(h, 75);
    EXPECT_EQ(MclConvert(h), 0);
    // The error is asked for without a handle, so it is read before any other conversion can
    // replace it.
    EXPECT_EQ(MclGetError(), MCL_OK) << c.name;
    MclFree(h);
    EXPECT_EQ(g_seen, 10);
    // Ten frames give twelve codes: 1 at the start, 0 at the end and ten between them, the first
    // of which is 3.
    ASSERT_EQ(g_codes.size(), 12u);
    EXPECT_EQ(g_codes.front(), 1);
    EXPECT_EQ(g_codes[1], 3);
    EXPECT_EQ(g_codes.back(), 0);
    const std::string probe = Probe(c.name, "stream=codec_name,nb_read_frames,r_frame_rate,width,height");
    EXPECT_NE(probe.find(std::string("codec_name=") + c.codecName), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=10"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=25/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=64"), std::string::npos) << probe;
  }
}

TEST(MclVideo, AnUnreadableFrameStopsTheConversionThroughTheErrorCallback) {
  WriteFrames();
  // The fourth frame names a file that WriteFrames does not make, so three good frames come before
  // the failure.
  g_frames[3] = "C:\\seq\\missing.bmp";
  MCLHANDLE h = MclCreate();
  MclAssignVideoSource(h, source);
  // Static, because the lambda must capture nothing to convert to a plain callback pointer.
  static int errors = 0;
  MclAssignError(h, [](void*, int, int* action) {
    ++errors;
    *action = 2;
    return 0;
  });
  MclVideoSetFileName(h, "C:\\seq\\broken.avi");
  MclConvert(h);
  EXPECT_NE(MclGetError(), MCL_OK);
  EXPECT_EQ(errors, 1);
  MclFree(h);

  // All that is wrong here is the extension: .mov has no known format, so the error must be the
  // format one and not that of the unreadable frame.
  MCLHANDLE unknown = MclCreate();
  MclAssignVideoSource(unknown, source);
  MclVideoSetFileName(unknown, "C:\\seq\\out.mov");
  MclConvert(unknown);
  EXPECT_EQ(MclGetError(), MCL_ERR_FORMAT);
  MclFree(unknown);
}

TEST(MclVideo, CodecDialogTakesTheUsersChoiceOrNothing) {
  MCLHANDLE h = MclCreate();
  MclVideoSetFormat(h, 64, 48, 24);
  MclVideoSetCodec(h, mmioFOURCC('c', 'v', 'i', 'd'));
  MclVideoSetQuality(h, 75);
  // Sets the answer of the next compressor dialog in advance, so no user is needed. Cancelling
  // must leave the codec as it was set.
  ovw::script_compressor_cancel();
  EXPECT_EQ(MclVideoShowCodecDlg(h), 0);
  EXPECT_EQ(MclVideoGetCodec(h), mmioFOURCC('c', 'v', 'i', 'd'));
  // The dialog counts quality from 0 to 10000 and the library from 0 to 100, so 5000 is read back
  // as 50.
  ovw::script_compressor_choice(mmioFOURCC('M', 'J', 'P', 'G'), 5000);
  EXPECT_NE(MclVideoShowCodecDlg(h), 0);
  EXPECT_EQ(MclVideoGetCodec(h), mmioFOURCC('M', 'J', 'P', 'G'));
  EXPECT_EQ(MclVideoGetQuality(h), 50);
  MclFree(h);
}

TEST(MclVideo, ListsAndTimeTexts) {
  MCLLIST list = MclListCreate();
  MclListAdd(list, "a0001.tga", 8, 0, 0);
  MclListAdd(list, "a0002.tga", 8, 0, 0);
  char name[MAX_PATH];
  EXPECT_EQ(MclListGetFrameCount(list), 2);
  ASSERT_EQ(MclListGetName(list, 1, name), 1);
  EXPECT_STREQ(name, "a0002.tga");
  // Indexes run from 0 to the count less one; with two entries, 2 is already outside and answers
  // 0, as a negative index does.
  EXPECT_EQ(MclListGetName(list, 2, name), 0);
  EXPECT_EQ(MclListGetName(list, -1, name), 0);
  MclListFree(list);
  char text[16];
  // 3725.4 seconds are 3600 + 2 * 60 + 5.4, and the fraction is dropped. A negative time is shown
  // as zero.
  MclMakeTimeStr(3725.4, text);
  EXPECT_STREQ(text, "1:02:05");
  MclMakeTimeStr(-1, text);
  EXPECT_STREQ(text, "0:00:00");
}
