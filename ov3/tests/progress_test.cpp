// The progress bar's painting and the progress window on its own thread.
#include "dialog_test_support.h"
#include "dialogs/resource_ids.h"
#include "ov3/dialogs.h"
#include "win32/user_script.h"

#include <cstring>
#include <thread>

namespace {

// A bar control and a 24-bit surface of its size to draw it into.
struct BarCanvas {
  HWND control = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  _OV3_PROGRESS_BAR bar{};

  BarCanvas(int width, int height) {
    control = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    bar.window = control;
    ov_init_progress_bar(&bar);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~BarCanvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DestroyWindow(control);
  }
  bool any_pixel(int x0, int x1, int y0, int y1, COLORREF color) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (GetPixel(dc, x, y) == color) return true;
    return false;
  }
};

// The dialog's thread routine as a worker starts it, reporting the dialog's result.
struct DialogThread {
  _OV3_PROGRESS* progress;
  INT_PTR result = -2;
  static unsigned run(void* self) {
    auto* t = static_cast<DialogThread*>(self);
    t->result = ov_progress_thread(t->progress);
    return 0;
  }
};

HWND wait_for_dialog(_OV3_PROGRESS* progress) {
  HWND dialog;
  while (!(dialog = __atomic_load_n(&progress->dialog, __ATOMIC_ACQUIRE))) std::this_thread::yield();
  return dialog;
}

}  // namespace

TEST(ProgressBar, ColoursFollowTheFraction) {
  const COLORREF done = GetSysColor(COLOR_ACTIVECAPTION);
  const COLORREF rest = RGB(192, 192, 192);
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  ASSERT_NE(done, rest);
  struct Case {
    double fraction;
    COLORREF left, right;  // inside the bar, clear of the text
    // whether the text shows white left of the middle and black right of it
    bool white_text, black_text;
  };
  const Case cases[] = {
      {0.0, rest, rest, false, true},
      {0.5, done, rest, true, true},
      {1.0, done, done, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    BarCanvas canvas(200, 24);
    canvas.bar.fraction = c.fraction;
    lstrcpynW(canvas.bar.text, u"Progress 50%", 64);
    // A null bar is found in the control's user data.
    ASSERT_EQ(1, ov_set_progress_bar(canvas.control, nullptr, canvas.dc));
    EXPECT_EQ(c.left, GetPixel(canvas.dc, 4, 12));
    EXPECT_EQ(c.right, GetPixel(canvas.dc, 194, 12));
    // The text spans the middle of the bar: white on the done part, black on the rest.
    EXPECT_EQ(c.white_text, canvas.any_pixel(75, 98, 3, 21, white));
    EXPECT_EQ(c.black_text, canvas.any_pixel(101, 125, 3, 21, black));
  }
}

TEST(ProgressBar, RefusesWithoutControlOrRecord) {
  EXPECT_EQ(0, ov_set_progress_bar(nullptr, nullptr, nullptr));
  HWND bare = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0, ov_set_progress_bar(bare, nullptr, nullptr));
  DestroyWindow(bare);
}

TEST(ProgressWindow, RunsOnItsOwnThreadAndShowsTheRecord) {
  use_core_resources();
  static _OV3_PROGRESS progress;
  std::memset(&progress, 0, sizeof progress);
  lstrcpynW(progress.caption, u"Building", 256);
  lstrcpynW(progress.line1, u"Voxel grid", 256);
  progress.bar.fraction = 0.25;
  ASSERT_EQ(1, ov_progress_window(&progress));

  HWND dialog = progress.dialog;
  ASSERT_TRUE(IsWindow(dialog));
  EXPECT_NE(GetCurrentThreadId(), GetWindowThreadProcessId(dialog, nullptr));
  EXPECT_EQ(OV3_PROGRESS_SHOWN, __atomic_load_n(&progress.state, __ATOMIC_ACQUIRE));
  EXPECT_EQ(u"Building", window_text(dialog));
  EXPECT_EQ(u"Voxel grid", window_text(GetDlgItem(dialog, IDC_OV_PROGRESS_LINE1)));
  EXPECT_EQ(u"OK", window_text(GetDlgItem(dialog, IDOK)));
  EXPECT_EQ(GetDlgItem(dialog, IDC_OV_PROGRESS_BAR), progress.bar.window);

  // A worker's update with state 1 only refreshes the texts.
  lstrcpynW(progress.caption, u"Building the grid", 256);
  lstrcpynW(progress.line3, u"Half way", 256);
  EXPECT_EQ(1, ov_set_progress_window(&progress));
  EXPECT_EQ(u"Building the grid", window_text(dialog));
  EXPECT_EQ(u"Half way", window_text(GetDlgItem(dialog, IDC_OV_PROGRESS_LINE3)));
  EXPECT_TRUE(IsWindow(dialog));

  // Done: the dialog closes as with OK and its thread goes.
  __atomic_store_n(&progress.state, OV3_PROGRESS_DONE, __ATOMIC_RELEASE);
  ov_set_progress_window(&progress);
  while (IsWindow(dialog)) std::this_thread::yield();
  EXPECT_EQ(OV3_PROGRESS_DONE, progress.state);
}

TEST(ProgressWindow, ClosesWithOneWhenTheWorkIsDoneAndWithZeroOnCancel) {
  use_core_resources();
  struct Case {
    const char* what;
    bool user_cancels;
    INT_PTR result;
    LONG state;
  };
  const Case cases[] = {{"worker done", false, 1, OV3_PROGRESS_DONE}, {"user cancels", true, 0, OV3_PROGRESS_CANCELLED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ovw::script_clear();
    // Nobody watches the window unless the script says so: then the user cancels.
    if (c.user_cancels) ovw::script_click(IDCANCEL);
    _OV3_PROGRESS progress{};
    DialogThread run{&progress};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, DialogThread::run, &run, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    wait_for_dialog(&progress);
    if (!c.user_cancels) {
      __atomic_store_n(&progress.state, OV3_PROGRESS_DONE, __ATOMIC_RELEASE);
      ov_set_progress_window(&progress);
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(c.result, run.result);
    EXPECT_EQ(c.state, progress.state);
  }
}
