// The virtual printer: a memory DC that knows a sheet and a resolution, whose pages are written as
// PNG files when they end, so what a program prints can be looked at by a person or a tool.
#include "gdi/gdi_objects.h"
#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/registry.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ovw::gdi {

namespace {

// State of one printer DC. A job runs from StartDocW to EndDoc or AbortDoc, and within it pages
// open and close one at a time.
struct Printer {
  int dpiX = 300, dpiY = 300;
  int paperW = 850, paperH = 1100;  // hundredths of an inch, in the job's orientation
  std::u16string folder = u"C:\\Printer Output";
  bool inDoc = false;
  int job = 0;
  int page = 0;
  // Non-null exactly while a page is open; StartPage and EndPage test it for that.
  HBITMAP pageBitmap = nullptr;
  // What the DC held before the page was selected. It has to go back in before the page bitmap is
  // deleted, because GDI does not delete a bitmap that is still selected.
  HGDIOBJ previous = nullptr;
  // Files saved so far in the current job, kept so that AbortDoc can delete them.
  std::vector<std::string> written;
  std::string output;  // the document's own output name (host path), empty: the output folder
};

// Guards both g_printers and g_jobs.
std::mutex g_mu;
std::map<HDC, Printer> g_printers;
int g_jobs = 0;

// A missing value, a wrong type or a number outside [low, high] gives the fallback rather than the
// nearest limit: a LogPixelsX of 5000 yields 300, not 4800.
DWORD read_dword(HKEY key, const WCHAR* name, DWORD fallback, DWORD low, DWORD high) {
  DWORD v = 0, size = sizeof v, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS || type != REG_DWORD)
    return fallback;
  return v >= low && v <= high ? v : fallback;
}

// Builds a printer from the defaults and whatever the registry overrides. It runs once per DC, so
// later registry changes do not affect a DC that already exists.
Printer read_settings(int orientation) {
  Printer p;
  HKEY key = nullptr;
  int stored = DMORIENT_PORTRAIT;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, OV_VIRTUAL_PRINTER_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    p.dpiX = int(read_dword(key, u"LogPixelsX", 300, 1, 4800));
    p.dpiY = int(read_dword(key, u"LogPixelsY", 300, 1, 4800));
    p.paperW = int(read_dword(key, u"PaperWidth", 850, 100, 10000));
    p.paperH = int(read_dword(key, u"PaperHeight", 1100, 100, 10000));
    stored = int(read_dword(key, u"Orientation", DMORIENT_PORTRAIT, DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE));
    WCHAR folder[260] = {};
    // One character less than the buffer is offered, so the zero-filled last element still ends
    // the string if the stored value has no terminator.
    DWORD size = sizeof folder - sizeof(WCHAR), type = 0;
    if (RegQueryValueExW(key, u"OutputFolder", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) == ERROR_SUCCESS &&
        type == REG_SZ && folder[0])
      p.folder = folder;
    RegCloseKey(key);
  }
  // A valid orientation from the caller wins; any other value selects the stored one.
  if (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE) orientation = stored;
  // Paper sizes are stored for portrait, so landscape turns 850 x 1100 into 1100 x 850.
  if (orientation == DMORIENT_LANDSCAPE) std::swap(p.paperW, p.paperH);
  return p;
}

// Rounds down to whole pixels: 850 hundredths of an inch at 300 dpi are 2550.
int pixels(int hundredths, int dpi) { return int(int64_t(hundredths) * dpi / 100); }

// Needs g_mu held. Does nothing when no page is open, so EndDoc and AbortDoc can call it
// unconditionally.
void end_page_bitmap(HDC hdc, Printer& p) {
  if (!p.pageBitmap) return;
  SelectObject(hdc, p.previous);
  DeleteObject(p.pageBitmap);
  p.pageBitmap = nullptr;
  p.previous = nullptr;
}

}  // namespace

// Returns false, with value untouched, both for a DC that is not a printer and for an index not
// listed here.
bool printer_caps(HDC hdc, int index, int& value) {
  std::lock_guard<std::mutex> g(g_mu);
  auto it = g_printers.find(hdc);
  if (it == g_printers.end()) return false;
  const Printer& p = it->second;
  switch (index) {
    case TECHNOLOGY: value = DT_RASPRINTER; return true;
    case LOGPIXELSX: value = p.dpiX; return true;
    case LOGPIXELSY: value = p.dpiY; return true;
    // Printable and physical sizes are equal and the offsets are 0, so a program can draw right up
    // to the paper's edge.
    case HORZRES: case PHYSICALWIDTH: value = pixels(p.paperW, p.dpiX); return true;
    case VERTRES: case PHYSICALHEIGHT: value = pixels(p.paperH, p.dpiY); return true;
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: value = 0; return true;
    // Hundredths of an inch to whole millimetres, rounded down: 850 * 254 / 1000 = 215.
    case HORZSIZE: value = int(p.paperW * 254 / 1000); return true;
    case VERTSIZE: value = int(p.paperH * 254 / 1000); return true;
    case BITSPIXEL: value = 24; return true;
    case PLANES: value = 1; return true;
    case NUMCOLORS: value = -1; return true;
    case RASTERCAPS: value = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB; return true;
  }
  return false;
}

void printer_forget(HDC hdc) {
  std::lock_guard<std::mutex> g(g_mu);
  g_printers.erase(hdc);
}

}  // namespace ovw::gdi

using namespace ovw::gdi;

HDC ovw_create_printer_dc(int orientation) {
  HDC hdc = CreateCompatibleDC(nullptr);
  if (!hdc) return nullptr;
  std::lock_guard<std::mutex> g(g_mu);
  // Assignment replaces any record left under the same handle value.
  g_printers[hdc] = read_settings(orientation);
  return hdc;
}

// Fails if a document is already open on this DC. Success returns the job number, which also names
// the page files when there is no output name.
int StartDocW(HDC hdc, const DOCINFOW* info) {
  std::lock_guard<std::mutex> g(g_mu);
  auto it = g_printers.find(hdc);
  if (it == g_printers.end() || it->second.inDoc) return SP_ERROR;
  Printer& p = it->second;
  // Printed to a file: the pages are "<output>-<page>.png" beside where the file would be.
  p.output = info && info->lpszOutput && info->lpszOutput[0] ? ovw_host_path(info->lpszOutput) : std::string();
  std::error_code ec;
  if (p.output.empty())
    std::filesystem::create_directories(ovw_host_path(p.folder), ec);
  else if (std::filesystem::path(p.output).has_parent_path())
    std::filesystem::create_directories(std::filesystem::path(p.output).parent_path(), ec);
  // A folder that already exists is not an error here. On failure inDoc stays false and no job
  // number is used up.
  if (ec) return SP_ERROR;
  p.inDoc = true;
  p.job = ++g_jobs;
  p.page = 0;
  p.written.clear();
  return p.job;
}

// Works in two locked parts: the first checks the state and creates the bitmap, the second records
// it. Selecting and whitening the page happen between them without g_mu.
int StartPage(HDC hdc) {
  HBITMAP page = nullptr;
  {
    std::lock_guard<std::mutex> g(g_mu);
    auto it = g_printers.find(hdc);
    if (it == g_printers.end() || !it->second.inDoc || it->second.pageBitmap) return SP_ERROR;
    const Printer& p = it->second;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = pixels(p.paperW, p.dpiX);
    // A negative height makes the DIB top-down, with its first row at the top of the sheet.
    bi.bmiHeader.biHeight = -pixels(p.paperH, p.dpiY);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    page = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  }
  if (!page) return SP_ERROR;
  HGDIOBJ previous = SelectObject(hdc, page);
  BITMAP bm{};
  GetObjectW(page, sizeof bm, &bm);
  PatBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, WHITENESS);  // paper is white
  std::lock_guard<std::mutex> g(g_mu);
  Printer& p = g_printers[hdc];
  p.pageBitmap = page;
  p.previous = previous;
  ++p.page;
  return 1;
}

int EndPage(HDC hdc) {
  std::lock_guard<std::mutex> g(g_mu);
  auto it = g_printers.find(hdc);
  if (it == g_printers.end() || !it->second.pageBitmap) return SP_ERROR;
  Printer& p = it->second;
  // Page 2 of job 3 becomes "3-2.png" in the folder; with an output path ending in "out.prn" it
  // becomes "out.prn-2.png".
  const std::string path = p.output.empty()
                               ? ovw_host_path(p.folder) + "/" + std::to_string(p.job) + "-" + std::to_string(p.page) + ".png"
                               : p.output + "-" + std::to_string(p.page) + ".png";
  // Must come before end_page_bitmap, which deletes the bitmap. The page is closed even when
  // saving fails, so the document stays open and can start another page.
  const bool saved = ovw::save_png(p.pageBitmap, path);
  end_page_bitmap(hdc, p);
  if (!saved) return SP_ERROR;
  p.written.push_back(path);
  return 1;
}

// A page still open at this point is discarded without being written.
int EndDoc(HDC hdc) {
  std::lock_guard<std::mutex> g(g_mu);
  auto it = g_printers.find(hdc);
  if (it == g_printers.end() || !it->second.inDoc) return SP_ERROR;
  end_page_bitmap(hdc, it->second);
  it->second.inDoc = false;
  return 1;
}

// Drops the open page, then deletes the pages already saved. Folders that StartDocW created stay.
int AbortDoc(HDC hdc) {
  std::lock_guard<std::mutex> g(g_mu);
  auto it = g_printers.find(hdc);
  if (it == g_printers.end() || !it->second.inDoc) return SP_ERROR;
  Printer& p = it->second;
  end_page_bitmap(hdc, p);
  // An aborted job leaves nothing in the output folder.
  for (const std::string& path : p.written) std::filesystem::remove(path);
  p.written.clear();
  p.inDoc = false;
  return 1;
}
