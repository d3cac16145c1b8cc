// The video encoder: its command line, the sequence scan, and encodings that succeed (judged by an
// outside reader) or fail on an unreadable frame.
#include "movieout_app.h"
#include "movieout_args.h"
#include "movieout_dlg.h"
#include "movieout_resource.h"

#include "ov_test_programs.h"

#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/files.h>
#include <win32/clock.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>
#include <win32/paths.h>
#include <win32/shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Frames C:\r\f0001.bmp .. f<count>.bmp, 64 x 48; `unreadable` (when not 0) holds bytes no image reader takes.
void WriteFrames(int count, int unreadable = 0) {
  CreateDirectoryW(u"C:\\r", nullptr);
  CMCLWrapper picture(u"C:\\r\\unused.avi", 25, SIZE{64, 48});
  for (int n = 1; n <= count; ++n) {
    WCHAR name[64];
    u16snprintf(name, 64, u"C:\\r\\f%04d.bmp", n);
    if (n == unreadable) {
      HANDLE f = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD written = 0;
      WriteFile(f, "BM not a picture", 16, &written, nullptr);
      CloseHandle(f);
    } else {
      ASSERT_TRUE(CopyFileW(picture.GetInput(), name, FALSE));
    }
  }
}

int FramesLeft(int count) {
  int left = 0;
  for (int n = 1; n <= count; ++n) {
    WCHAR name[64];
    u16snprintf(name, 64, u"C:\\r\\f%04d.bmp", n);
    left += GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
  }
  return left;
}

// The person watching the dialog lets its start timer run out instead of leaving at once.
void WaitForTheStart() {
  ovw::clock_set_test_mode(true);
  ovw::script_look([](HWND) { ovw::clock_advance(100); });
}

std::u16string ItemText(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

}  // namespace

TEST(MovieOutArgs, PositionsSwitchesAndDefaults) {
  struct Case {
    std::vector<std::string> args;
    int rate, first, last;
    bool autoStart, del, close;
  } cases[] = {
      {{}, 25, 0, 0, false, false, false},
      {{"in.bmp", "out.avi"}, 25, 0, 0, false, false, false},
      {{"in.bmp", "out.avi", "0"}, 25, 0, 0, false, false, false},     // 0 counts as missing
      {{"in.bmp", "out.avi", "fast"}, 25, 0, 0, false, false, false},  // so does a word
      {{"in.bmp", "out.avi", "30", "5"}, 30, 5, 0, false, false, false},
      {{"in.bmp", "out.avi", "30", "1", "40"}, 30, 1, 40, true, false, false},
      {{"in.bmp", "out.avi", "30", "1", "40", " /D ", "/c"}, 30, 1, 40, true, true, true},
      {{"in.bmp", "out.avi", "30", "1", "40", "/c", "/d"}, 30, 1, 40, true, false, false},  // by position only
      {{"in.bmp", "out.avi", "99999999999", "1", "40"}, 2147483647, 1, 40, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const MovieOutArgs a = MovieOutParseArgs(c.args);
    EXPECT_EQ(a.frameRate, c.rate);
    EXPECT_EQ(a.first, c.first);
    EXPECT_EQ(a.last, c.last);
    EXPECT_EQ(a.autoStart, c.autoStart);
    EXPECT_EQ(a.deleteFrames, c.del);
    EXPECT_EQ(a.closeWhenDone, c.close);
  }
  EXPECT_EQ(MovieOutParseArgs({"a", "b"}).input, "a");
  EXPECT_EQ(MovieOutParseArgs({"a", "b"}).output, "b");
}

TEST(MovieOutDialog, ScanFindsTheWholeSequenceAndAGapDisablesCompress) {
  WriteFrames(10);
  MovieOutArgs args;
  args.input = "C:\\r\\f0005.bmp";
  args.output = "C:\\r\\a.avi";
  CMovieOutDlg dialog(args, nullptr);
  ASSERT_TRUE(dialog.Create(IDD_MOVIEOUT));
  EXPECT_EQ(dialog.First(), 1);
  EXPECT_EQ(dialog.Last(), 10);
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_MO_SEQUENCE), u"Sequence of 10 frames numbered from 1 to 10");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDC_MO_COMPRESS)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDC_MO_OPTIONS)));

  // A frame taken out of the middle of first..last.
  ASSERT_TRUE(DeleteFileW(u"C:\\r\\f0007.bmp"));
  dialog.Validate();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDC_MO_COMPRESS)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDC_MO_OPTIONS)));
  // Rescanning from frame 5 now stops at the gap.
  dialog.ScanSequence();
  EXPECT_EQ(dialog.Last(), 6);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDC_MO_COMPRESS)));
  // A frame rate outside 1 to 50 is refused and the numbers held stay.
  SetDlgItemInt(dialog.m_hWnd, IDC_MO_RATE, 51, TRUE);
  SetDlgItemInt(dialog.m_hWnd, IDC_MO_LAST, 3, TRUE);
  ovw::msgbox_clear();
  dialog.Validate();
  EXPECT_EQ(dialog.Last(), 6);
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
  dialog.DestroyWindow();

  // No such frame: the sequence text is cleared.
  args.input = "C:\\r\\g0001.bmp";
  CMovieOutDlg missing(args, nullptr);
  ASSERT_TRUE(missing.Create(IDD_MOVIEOUT));
  EXPECT_EQ(ItemText(missing.m_hWnd, IDC_MO_SEQUENCE), u"");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(missing.m_hWnd, IDC_MO_COMPRESS)));
  missing.DestroyWindow();
}

// The command line of a rendering script: 40 frames at 30 per second, the frames deleted, the
// program closed.
TEST(MovieOutProgram, CommandLineEncodesDeletesTheFramesAndCloses) {
  WriteFrames(40);
  WaitForTheStart();
  ASSERT_EQ(MovieOutRun({"C:\\r\\f0001.bmp", "C:\\r\\a.avi", "30", "1", "40", "/d", "/c"}), 0);
  const std::string probe = ov_test_exec({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames,r_frame_rate", "-of",
                                          "default=noprint_wrappers=1", ovw_host_path(u"C:\\r\\a.avi")});
  EXPECT_NE(probe.find("nb_read_frames=40"), std::string::npos) << probe;
  EXPECT_NE(probe.find("r_frame_rate=30/1"), std::string::npos) << probe;
  EXPECT_EQ(FramesLeft(40), 0);
  CNKTRegistry registry;
  DWORD hardDelete = 7;
  EXPECT_TRUE(registry.ReadDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0", u"HardDelete", hardDelete));
  EXPECT_EQ(hardDelete, 0u);
}

// An unreadable frame: the failure is told, every frame stays, "Play" is not offered; the same
// run from the command line ends with a failure code.
TEST(MovieOutProgram, AnUnreadableFrameFailsAndKeepsEveryFrame) {
  WriteFrames(40, 17);
  MovieOutArgs args = MovieOutParseArgs({"C:\\r\\f0001.bmp", "C:\\r\\a.avi", "30", "1", "40", "/d"});
  args.autoStart = false;  // encoded by hand below
  {
    CMovieOutDlg dialog(args, nullptr);
    ASSERT_TRUE(dialog.Create(IDD_MOVIEOUT));
    ovw::msgbox_clear();
    dialog.Encode();
    EXPECT_TRUE(dialog.EncodeFailed());
    EXPECT_FALSE(dialog.Done());
    ASSERT_EQ(ovw::msgbox_log().size(), 1u);
    EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_MO_COMPRESS), u"Compress");
    EXPECT_EQ(ItemText(dialog.m_hWnd, IDCANCEL), u"Cancel");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDC_MO_INPUT)));
    dialog.DeleteFramesIfAsked();
    dialog.DestroyWindow();
  }
  EXPECT_EQ(FramesLeft(40), 40);
  WaitForTheStart();
  EXPECT_EQ(MovieOutRun({"C:\\r\\f0001.bmp", "C:\\r\\a.avi", "30", "1", "40", "/d", "/c"}), 1);
  EXPECT_EQ(FramesLeft(40), 40);
}

// After a good encoding the button plays the video with its program; a hard delete removes the
// frames at once.
TEST(MovieOutProgram, PlayAfterSuccessAndHardDelete) {
  WriteFrames(5);
  CNKTRegistry registry;
  ASSERT_TRUE(registry.WriteDWORD(HKEY_CURRENT_USER, u"Software\\Halvek\\Orvista\\Version 4.0", u"HardDelete", 1));
  MovieOutArgs args = MovieOutParseArgs({"C:\\r\\f0001.bmp", "C:\\r\\b.mpg", "25", "1", "5", "/d"});
  args.autoStart = false;
  CMovieOutDlg dialog(args, nullptr);
  ASSERT_TRUE(dialog.Create(IDD_MOVIEOUT));
  dialog.Encode();
  ASSERT_TRUE(dialog.Done());
  EXPECT_EQ(dialog.PreviewHeight(), 48 * 187 / 64);
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_MO_COMPRESS), u"Play");
  EXPECT_EQ(ItemText(dialog.m_hWnd, IDCANCEL), u"Close");
  EXPECT_NE(SendDlgItemMessageW(dialog.m_hWnd, IDC_MO_PREVIEW, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  ovw::shell_requests_clear();
  SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_MO_COMPRESS, BN_CLICKED),
               LPARAM(GetDlgItem(dialog.m_hWnd, IDC_MO_COMPRESS)));
  const auto requests = ovw::shell_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].operation, u"open");
  EXPECT_EQ(requests[0].file, u"C:\\r\\b.mpg");
  EXPECT_EQ(requests[0].showCommand, SW_SHOWNORMAL);
  EXPECT_EQ(FramesLeft(5), 5);
  SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog.m_hWnd, IDCANCEL)));
  EXPECT_EQ(FramesLeft(5), 0);
  if (IsWindow(dialog.m_hWnd)) dialog.DestroyWindow();
}
