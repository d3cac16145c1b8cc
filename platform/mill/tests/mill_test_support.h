#pragma once
// What the queue manager's tests share: a mailslot world of the test's own, queued jobs as a
// submitter leaves them, slice bitmaps of one colour, and a small worker that answers offers.
#include "ov_test_env.h"

#include <netrender/messages.h>
#include <nkt/image_io.h>
#include <win32/gdi.h>
#include <win32/mailslots.h>
#include <win32/text.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mill_test {

// Mailslots of this test alone, inherited by every process it starts (and the cluster's jobs).
inline void private_mailslots() {
  const std::string run = ov_test_case_folder() + "/run";
  mkdir(run.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
}

inline std::string make_folder(const std::string& name) {
  const std::string dir = ov_test_case_folder() + "/" + name;
  mkdir(dir.c_str(), 0755);
  return dir;
}

inline bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Waits (really) until the condition holds or the seconds pass; whether it held.
inline bool wait_until(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// The description line a submitter writes for a job of the given height.
inline std::string submitted_line(int height, int minimumSlice = 32) {
  return "<xml><nr_pluginid=\"7BFF6552-D40F-4690-BA16-E385857573CA\" nr_job_name=\"box-on-floor\" "
         "nr_job_owner=\"tester\" nr_job_computername=\"NODE1\" rootdwg = \"C:\\work\\box-on-floor.dwg\" "
         "QueuedAs2000 = \"0\" nr_job_minimumsliceheight = \"" +
         std::to_string(minimumSlice) + "\" nr_job_heightinpixels = \"" + std::to_string(height) + "\" /></xml>";
}

// A scene package holding the drawing, written by libzip.
inline void write_package(const std::string& path) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  static const char drawing[] = "drawing bytes";
  zip_source_t* src = zip_source_buffer(z, drawing, sizeof drawing - 1, 0);
  zip_file_add(z, "box-on-floor.dwg", src, ZIP_FL_OVERWRITE);
  zip_close(z);
}

// Band colours by slice number, far enough apart to tell.
inline COLORREF band_colour(int index) {
  static const COLORREF colours[] = {RGB(220, 30, 30), RGB(30, 200, 40),  RGB(40, 60, 230),  RGB(230, 220, 20),
                                     RGB(200, 40, 210), RGB(20, 210, 220), RGB(250, 140, 0), RGB(120, 120, 120)};
  return colours[index % 8];
}

// A 24-bit bitmap file of one colour, written by the library's writer.
inline bool write_bitmap(const std::string& path, int width, int height, COLORREF colour) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bm) return false;
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  auto* p = static_cast<BYTE*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* px = p + size_t(y) * stride + size_t(x) * 3;
      px[0] = GetBValue(colour);
      px[1] = GetGValue(colour);
      px[2] = GetRValue(colour);
    }
  const bool ok = CNKT_BMPImageWriter(bm, nullptr).Write(CNKTString(utf8_to_utf16(path).c_str()), 24);
  DeleteObject(bm);
  return ok;
}

// The pixels of a bitmap file, rows from the top, as COLORREFs; empty when it does not read.
inline std::vector<std::vector<COLORREF>> read_bitmap(const std::string& path) {
  std::vector<std::vector<COLORREF>> rows;
  HBITMAP bm = CNKT_BMPImageReader(CNKTString(utf8_to_utf16(path).c_str())).Read();
  if (!bm) return rows;
  BITMAP info{};
  GetObjectW(bm, sizeof info, &info);
  const int w = info.bmWidth, h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
  std::vector<BYTE> bits(stride * size_t(h));
  HDC dc = CreateCompatibleDC(nullptr);
  GetDIBits(dc, bm, 0, UINT(h), bits.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(bm);
  for (int y = 0; y < h; ++y) {
    std::vector<COLORREF> row;
    for (int x = 0; x < w; ++x) {
      const BYTE* px = bits.data() + size_t(y) * stride + size_t(x) * 3;
      row.push_back(RGB(px[2], px[1], px[0]));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A worker of the test's own on this machine: it holds the presence slot and, in receive passes like
// a real worker's, takes offers from the offer slot. A claimed slice (lock created exclusively) is
// stored as a band of its colour, or dropped with its lock removed the first time for the slice
// numbers in dropOnce. With claim off it only listens.
class TestWorker {
 public:
  struct Options {
    int width = 320;
    bool claim = true;
    std::set<int> dropOnce;
    int dropAfterMs = 500;  // how long a dropped slice stays claimed
  };

  explicit TestWorker(Options options) : m_options(std::move(options)) {
    m_presence = CreateMailslotW(slot(kNRPresenceSlot).c_str(), 0, 0, nullptr);
    m_thread = std::thread([this] { Run(); });
  }
  ~TestWorker() {
    m_stop = true;
    m_thread.join();
    if (m_presence != INVALID_HANDLE_VALUE) CloseHandle(m_presence);
  }
  bool Present() const { return m_presence != INVALID_HANDLE_VALUE; }

  std::vector<NRSliceOffer> Offers() {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_offers;
  }
  std::vector<NRSliceOffer> Claimed() {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_claimed;
  }

 private:
  static std::u16string slot(const char* name) { return u"\\\\.\\mailslot\\" + utf8_to_utf16(name); }

  void Run() {
    while (!m_stop) {
      HANDLE offers = CreateMailslotW(slot(kNRSliceOfferSlot).c_str(), 0, 200, nullptr);
      if (offers == INVALID_HANDLE_VALUE) return;
      std::vector<char> buffer(65536);
      DWORD got = 0;
      const BOOL read = ReadFile(offers, buffer.data(), DWORD(buffer.size() - 1), &got, nullptr);
      CloseHandle(offers);
      if (!read) continue;
      buffer[got] = 0;
      CNRXMLLine reader;
      NRSliceOffer offer;
      if (!NRReadSliceOffer(reader, buffer.data(), offer)) continue;
      {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_offers.push_back(offer);
      }
      if (m_options.claim) Answer(offer);
    }
  }

  void Answer(const NRSliceOffer& offer) {
    std::string base;
    if (!NRSliceBase(offer.fullSlicePath, base)) return;
    const std::string lock = base + ".lck";
    const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return;  // taken
    const std::string bytes = NRLineFileBytes(NRWriteSliceLock({"TESTNODE", "127.0.0.1", offer.timestamp}));
    const bool locked = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    if (!locked) return;
    {
      std::lock_guard<std::mutex> lk(m_mutex);
      m_claimed.push_back(offer);
    }
    const int index = std::atoi(offer.currentSliceIndex.c_str());
    if (m_options.dropOnce.count(index) && m_dropped.insert(index).second) {
      std::this_thread::sleep_for(std::chrono::milliseconds(m_options.dropAfterMs));
      unlink(lock.c_str());
      return;
    }
    const std::string partial = base + ".part";
    if (write_bitmap(partial, m_options.width, offer.endOfSlice - offer.startOfSlice + 1, band_colour(index)))
      rename(partial.c_str(), (base + ".bmp").c_str());
  }

  Options m_options;
  HANDLE m_presence = INVALID_HANDLE_VALUE;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::vector<NRSliceOffer> m_offers, m_claimed;
  std::set<int> m_dropped;
};

}  // namespace mill_test
