// A worker plug-in for checking the worker and the queue: it "renders" a slice by painting its rows
// in the slice's colour and stores them as a BMP.
#include <netrender/NRPlugIn.h>
#include <netrender/messages.h>
#include <netrender/test_slice_plugin.h>

#include <nkt/image_io.h>
#include <win32/files.h>
#include <win32/gdi.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<int> g_objects{0};

class CTestSlicePlugIn : public CNRPlugIn {
 public:
  // Numbers start at 1 and go up with each object made, so trace lines of several objects can be
  // told apart.
  CTestSlicePlugIn() : m_number(++g_objects) {}
  // Within a destructor the call goes to this class's own CloseDown, and the members it touches
  // are still alive.
  ~CTestSlicePlugIn() override { CloseDown(); }

  int GetPlugInName(char* buffer, int size) override {
    if (!buffer || size <= 0) return 0;
    std::strncpy(buffer, "Test slices", size_t(size - 1));
    // strncpy adds no terminator when the name fills the space. With size 5 it copies "Test" and
    // this line ends it.
    buffer[size - 1] = 0;
    return 1;
  }

  int GetPlugInID(UUID* id) override {
    const char* env = std::getenv("SRX_TEST_PLUGIN_ID");
    // A variable that is set but empty counts as unset and the built-in id is used. A null id
    // returns 0 before anything is parsed.
    return id && NRParseGuid(env && *env ? env : kNRTestPlugInId, *id) ? 1 : 0;
  }

  int OpenScene(const char* packagePath) override {
    Trace(std::string("opened ") + (packagePath ? packagePath : ""));
    if (Setting("nrtest_open", "SRX_TEST_OPEN") == "fail") return 0;
    // Existence is the whole test: the package is not opened, so a file with any content will do.
    if (!packagePath || GetFileAttributesW(CNKTString(packagePath)) == INVALID_FILE_ATTRIBUTES) return 0;
    m_package = packagePath;
    return 1;
  }

  int RenderSlice(int firstRow, int lastRow) override {
    Trace("rendering rows " + std::to_string(firstRow) + " to " + std::to_string(lastRow));
    // Dropped before the first return, so a failed or cancelled render leaves SaveSlice refusing
    // instead of storing the rows of an earlier slice.
    m_rendered = false;
    if (lastRow < firstRow || m_package.empty()) return 0;
    int failRow = 0;
    // Compared with the first row alone: a setting of 32 fails the slice 32 to 63, but not a slice
    // 0 to 63 that merely contains the row.
    if (NRParseInt(Setting("nrtest_fail_row", "SRX_TEST_FAIL_ROW"), failRow) && failRow == firstRow) return 0;
    // Any text makes the render wait. "never" ignores the cancel and stays in the loop, "ok" goes
    // on to render after the cancel, and other text ends the render as failed.
    const std::string wait = Setting("nrtest_wait_cancel", "SRX_TEST_WAIT_CANCEL");
    if (!wait.empty()) {
      UpdateProgress("Waiting to be cancelled", 0.5);
      // Real time, not the platform's clock: a waiting plug-in must not move a test's clock on.
      while (!m_cancelled.load() || wait == "never") std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Cleared once used, so the next waiting render needs a cancel of its own. It is not cleared
      // on entry, so a cancel that came before the wait ends it at once.
      m_cancelled = false;
      Trace("cancelled");
      if (wait != "ok") return 0;
    }
    int width = 64;
    NRParseInt(Setting("nrtest_width", "SRX_TEST_WIDTH"), width);
    // The bounds keep the bitmap at 16384 by 16384 pixels at most. At three bytes a pixel that is
    // 805,306,368 bytes, which still fits a 32-bit int.
    if (width <= 0 || width > 16384 || lastRow - firstRow >= 16384) return 0;
    m_width = width;
    m_first = firstRow;
    m_last = lastRow;
    m_rendered = true;
    UpdateProgress("Rendered", 1.0);
    return 1;
  }

  int SaveSlice(const char* slicePath) override {
    // Relies on the size and rows that a successful RenderSlice left behind.
    if (!m_rendered || !slicePath) return 0;
    int onceRow = 0;
    const std::string marker = std::string(slicePath) + ".failed-once";
    // The marker file beside the slice remembers the failure: the first attempt creates it and
    // returns 0, the next finds it and stores. Being on disk, it also works when another process
    // makes the second attempt.
    if (NRParseInt(Setting("nrtest_fail_once_row", "SRX_TEST_FAIL_ONCE_ROW"), onceRow) && onceRow == m_first &&
        GetFileAttributesW(CNKTString(marker.c_str())) == INVALID_FILE_ATTRIBUTES) {
      HANDLE h = CreateFileW(CNKTString(marker.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      Trace("failing to store once");
      return 0;
    }
    // Both rows belong to the slice, so rows 0 to 31 make a height of 32.
    const int height = m_last - m_first + 1;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = m_width;
    // A positive height means the bottom row comes first in memory. The order has no effect here,
    // since the rows share one colour.
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return 0;
    const NRTestColour c = NRTestSliceColour(m_first);
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
    // while 64 takes exactly 192.
    const int stride = (m_width * 3 + 3) & ~3;
    auto* row = static_cast<uint8_t*>(bits);
    for (int y = 0; y < height; ++y, row += stride)
      for (int x = 0; x < m_width; ++x) {
        // A 24-bit DIB stores blue first, then green, then red.
        row[x * 3] = c.b;
        row[x * 3 + 1] = c.g;
        row[x * 3 + 2] = c.r;
      }
    CNKT_BMPImageWriter writer(bitmap, nullptr);
    const bool ok = writer.Write(CNKTString(slicePath), 24);
    DeleteObject(bitmap);
    Trace(std::string(ok ? "stored " : "could not store ") + slicePath);
    return ok ? 1 : 0;
  }

  int CanShowRendering() override { return 1; }
  void ShowRendering(int show) override {
    m_shown = show != 0;
    Trace(m_shown ? "showing" : "hiding");
  }
  int IsRenderingShown() override { return m_shown ? 1 : 0; }
  // Just raises an atomic flag, so it can be called from another thread while RenderSlice sleeps;
  // the loop there looks at the flag about every 20 ms.
  void CancelRendering() override { m_cancelled = true; }
  void CloseDown() override {
    // An object with no open package says nothing, so closing twice, or once more from the
    // destructor, leaves a single trace line.
    if (!m_package.empty()) Trace("closed down");
    m_package.clear();
    m_rendered = false;
  }

 private:
  // The description's attribute, else the environment's value.
  std::string Setting(const char* tag, const char* variable) {
    char value[512] = {};
    // The call is told of one byte less than there is, so the last byte stays zero and the text is
    // ended even when it fills the space.
    if (GetSceneInfoTagValue(tag, value, sizeof value - 1)) return value;
    const char* env = std::getenv(variable);
    return env ? env : "";
  }

  void Trace(const std::string& what) {
    OutputToTraceWindow(("Test plug-in object " + std::to_string(m_number) + ": " + what).c_str());
  }

  const int m_number;
  std::string m_package;
  std::atomic<bool> m_cancelled{false};
  bool m_shown = false;
  bool m_rendered = false;
  int m_width = 0, m_first = 0, m_last = 0;
};

// Constructing a CNRPlugIn registers it with the program, so this global is what makes the plug-in
// known when the library is loaded.
CTestSlicePlugIn g_plugIn;

}  // namespace
