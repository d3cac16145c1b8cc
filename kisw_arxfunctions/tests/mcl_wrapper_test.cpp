/*
 * Drives the conversion of numbered bitmap frames into a video, from the encoder's defaults and
 * the registry values to a finished file read back by ffprobe. WriteFrames supplies the pictures,
 * after which a test builds a CMCLWrapper, loads its options and converts. The encoder and the
 * frame list are reached through static calls, so a test reads them after setting up the wrapper
 * it means. Status and Frame record the converter's callbacks in globals, which have to be cleared
 * before each counted run.
 */
#include "MCLWrapper.h"

#include "ov_test_programs.h"

#include <nkt/registry.h>
#include <vfw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Four characters packed with the first in the lowest byte: 0x63, 0x76, 0x69, 0x64 are "cvid".
constexpr DWORD kCvid = 0x64697663;

// Ten 64 x 48 BMP frames C:\seq\f0001.bmp to f0010.bmp.
void WriteFrames() {
  CreateDirectoryW(u"C:\\seq", nullptr);
  for (int n = 1; n <= 10; ++n) {
    WCHAR name[64];
    u16snprintf(name, 64, u"C:\\seq\\f%04d.bmp", n);
    // This constructor makes a picture of the given size itself, and GetInput gives its path. The
    // copy is taken while the wrapper still lives.
    CMCLWrapper test(u"C:\\seq\\unused.avi", 25, SIZE{64, 48});  // a picture to copy
    // FALSE lets the copy overwrite, since several tests write the same ten names.
    ASSERT_TRUE(CopyFileW(test.GetInput(), name, FALSE));
  }
}

std::vector<std::u16string> g_status;
int Status(LPCWSTR text, int) {
  g_status.emplace_back(text);
  return 0;
}
int g_frames = 0;
// Fatal assertions need a void function, so a null image is recorded as a failure and the frame is
// still counted.
int Frame(MCLIMG image, int) {
  EXPECT_NE(image, nullptr);
  return ++g_frames;
}

// The marker stays in the result when the registry has no such value, which tells "never stored"
// from a stored 0.
DWORD Stored(const WCHAR* name, DWORD missing = 0xDEADBEEF) {
  CNKTRegistry registry;
  DWORD value = missing;
  registry.ReadDWORD(HKEY_CURRENT_USER, AVI_COMPRESSION_OPTIONS_KEY, name, value);
  return value;
}

}  // namespace

TEST(MCLWrapper, FreshUserGetsTheDefaultsAndUnknownKindsShowNoDialog) {
  WriteFrames();
  {
    // The block ends this wrapper before the MPEG one is set up, as both are examined through the
    // same static GetEncoder.
    CMCLWrapper avi(u"C:\\seq\\f0001.bmp", u"C:\\seq\\out.avi", 25, 1, 10);
    ASSERT_EQ(avi.LoadOptions(), 1);
    MCLHANDLE h = CMCLWrapper::GetEncoder();
    int rate = 0;
    MclVideoGetBitRate(h, &rate, nullptr, nullptr);
    EXPECT_EQ(MclVideoGetCodec(h), kCvid);
    EXPECT_EQ(MclVideoGetQuality(h), 75);
    EXPECT_EQ(MclVideoGetKeyFrameRate(h), 0);
    EXPECT_EQ(rate, 1700);
  }
  {
    CMCLWrapper mpeg(u"C:\\seq\\f0001.bmp", u"C:\\seq\\out.mpeg", 25, 1, 10);
    ASSERT_EQ(mpeg.LoadOptions(), 1);
    EXPECT_EQ(MclVideoGetCodec(CMCLWrapper::GetEncoder()), 0u);
    EXPECT_EQ(MclVideoGetQuality(CMCLWrapper::GetEncoder()), 100);
  }
  // The count may already include dialogs from other tests, so only a change in it matters.
  const int shown = ovw::compressor_choices_shown();
  CMCLWrapper unknown(u"C:\\seq\\f0001.bmp", u"C:\\seq\\out.mov", 25, 1, 10);
  EXPECT_EQ(unknown.LoadAndShowOptions(), 0);
  EXPECT_EQ(ovw::compressor_choices_shown(), shown);
  // Loading defaults in the two blocks above must not have written them to the registry either.
  EXPECT_EQ(Stored(u"AVICodec"), 0xDEADBEEFu);
}

TEST(MCLWrapper, CancelStoresNothingAndOkStoresTheFourValuesOfTheKind) {
  WriteFrames();
  CMCLWrapper avi(u"C:\\seq\\f0001.bmp", u"C:\\seq\\out.avi", 25, 1, 10);
  // The answer is queued before the call that shows the dialog, because the call returns only
  // after it has been answered.
  ovw::script_compressor_cancel();
  EXPECT_EQ(avi.LoadAndShowOptions(), 0);
  for (const WCHAR* name : {u"AVICodec", u"AVIQuality", u"AVIKeyframeRate", u"AVIBitRate", u"MPEGCodec"})
    EXPECT_EQ(Stored(name), 0xDEADBEEFu);

  // The dialog's quality runs to 10000 and the stored one to 100, so 6000 is expected back as 60.
  ovw::script_compressor_choice(mmioFOURCC('M', 'J', 'P', 'G'), 6000);
  EXPECT_NE(avi.LoadAndShowOptions(), 0);
  EXPECT_EQ(Stored(u"AVICodec"), DWORD(mmioFOURCC('M', 'J', 'P', 'G')));
  EXPECT_EQ(Stored(u"AVIQuality"), 60u);
  EXPECT_EQ(Stored(u"AVIKeyframeRate"), 0u);
  EXPECT_EQ(Stored(u"AVIBitRate"), 1696u);  // 8 x the whole bytes of 1700 bits
  // The output is an .avi, so the MPEG values stay unwritten even after OK.
  EXPECT_EQ(Stored(u"MPEGCodec"), 0xDEADBEEFu);

  // The stored values come back in the next wrapper.
  CMCLWrapper again(u"C:\\seq\\f0001.bmp", u"C:\\seq\\again.avi", 25, 1, 10);
  ASSERT_EQ(again.LoadOptions(), 1);
  EXPECT_EQ(MclVideoGetCodec(CMCLWrapper::GetEncoder()), DWORD(mmioFOURCC('M', 'J', 'P', 'G')));
  EXPECT_EQ(MclVideoGetQuality(CMCLWrapper::GetEncoder()), 60);
}

TEST(MCLWrapper, ListsEveryFrameNameWhetherOrNotItExists) {
  // No picture is needed for the list: the names come from the first name's pattern and the range
  // 1 to 10.
  CMCLWrapper w(u"C:\\shots\\shot0001.tga", u"C:\\shots\\out.avi", 25, 1, 10);
  EXPECT_EQ(w.GetWidth(), 0);  // the first frame is not there
  MCLLIST list = CMCLWrapper::GetFrameList();
  ASSERT_EQ(MclListGetFrameCount(list), 10);
  char name[MAX_PATH];
  MclListGetName(list, 0, name);
  EXPECT_STREQ(name, "C:\\shots\\shot0001.tga");
  // The index counts from 0, so index 9 is frame 1 + 9 = 10, padded to the four digits of the
  // first name.
  MclListGetName(list, 9, name);
  EXPECT_STREQ(name, "C:\\shots\\shot0010.tga");
  EXPECT_EQ(w.Convert(Status, Frame), 0);  // nothing to size the video by
}

TEST(MCLWrapper, ConvertsTenFramesIntoAVideoThatAnOutsideReaderTakes) {
  WriteFrames();
  struct Case {
    const WCHAR* output;
    const char* codec;
  };
  for (const Case& c : {Case{u"C:\\seq\\movie.avi", "cinepak"}, Case{u"C:\\seq\\movie.mpg", "mpeg1video"}}) {
    g_status.clear();
    g_frames = 0;
    CMCLWrapper w(u"C:\\seq\\f0001.bmp", c.output, 25, 1, 10);
    EXPECT_EQ(w.GetWidth(), 64);
    EXPECT_EQ(w.GetHeight(), 48);
    ASSERT_EQ(w.LoadOptions(), 1);
    ASSERT_EQ(w.Convert(Status, Frame), 1);
    EXPECT_EQ(g_frames, 10);
    // One opening text, one for each of the ten frames and one closing time make 12.
    ASSERT_EQ(g_status.size(), 12u);
    EXPECT_EQ(g_status.front(), u"Preparing conversion...");
    // Searching backwards from position 0 can match only at the start, so this compares the prefix
    // and leaves out the time, which varies.
    EXPECT_EQ(g_status[1].rfind(u"Frame: 1, Sample: 0, Time Left: ", 0), 0u);
    EXPECT_EQ(g_status.back().rfind(u"Processing time: ", 0), 0u);
    // With -count_frames ffprobe decodes the stream, so nb_read_frames is what can really be read
    // and not a figure from the file's header.
    const std::string probe = ov_test_exec(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,nb_read_frames,r_frame_rate", "-of", "default=noprint_wrappers=1", ovw_host_path(c.output)});
    EXPECT_NE(probe.find(std::string("codec_name=") + c.codec), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=10"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=25/1"), std::string::npos) << probe;
  }
}

TEST(MCLWrapper, TestImageIsAWhiteFrameWithItsDiagonals) {
  CMCLWrapper w(u"C:\\seq\\t.avi", 25, SIZE{40, 30});
  EXPECT_EQ(w.GetInput().Right(13), CString(u"nkttemp00.bmp"));
  // The folder and the file name must be joined by a single backslash.
  EXPECT_EQ(w.GetInput().Find(u"\\\\"), -1);
  SIZE size{};
  ASSERT_EQ(CMCLWrapper::GetImageSize(w.GetInput(), size), 1);
  EXPECT_EQ(size.cx, 40);
  EXPECT_EQ(size.cy, 30);
  EXPECT_EQ(w.GetWidth(), 40);
  EXPECT_EQ(CMCLWrapper::GetImageSize(u"C:\\nothing.bmp", size), 0);
  // Corners on the diagonals are black, the middle of an edge's inside white.
  const std::string pixels = ov_test_exec({"convert", ovw_host_path(w.GetInput().GetString()), "-format",
                                           "%[pixel:p{1,1}] %[pixel:p{20,5}]", "info:"});
  // In a 40 x 30 picture both diagonals pass near y = 15 at x = 20, so (20,5) lies clear of them,
  // while (1,1) lies on one.
  EXPECT_EQ(pixels, "srgb(0,0,0) srgb(255,255,255)") << pixels;
}
