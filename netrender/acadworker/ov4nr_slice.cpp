/*
 * Builds the command texts sent to the drawing and cuts a slice's rows out of the saved image.
 * Both commands that take a path go through one helper, so a path is escaped or refused in a
 * single place. The crop works on bitmaps in memory and rewrites the file last. Nothing is kept
 * between calls.
 */
#include "ov4nr_slice.h"

#include <nkt/bitmap.h>
#include <nkt/image_io.h>
#include <nkt/wide_string.h>
#include <win32/files.h>
#include <win32/gdi.h>

bool OV4NRLispString(const std::string& text, std::string& literal) {
  if (text.find('"') != std::string::npos) return false;
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\x1b': out += "\\e"; break;
      default: out += c;
    }
  }
  literal = out + "\"";
  return true;
}

std::string OV4NRRenderSliceCommand(int firstRow, int lastRow) {
  return "(internal_ov4_renderslice " + std::to_string(firstRow) + " " + std::to_string(lastRow) + ") ";
}

static bool call_with_path(const char* function, const std::string& path, std::string& command) {
  std::string literal;
  // On refusal the caller's command keeps its old value, so the result must be checked before
  // sending it.
  if (!OV4NRLispString(path, literal)) return false;
  command = std::string("(") + function + " " + literal + ") ";
  return true;
}

bool OV4NRSaveImageCommand(const std::string& imagePath, std::string& command) {
  return call_with_path("c:ov4_save_rt", imagePath, command);
}

bool OV4NRLoadRadiosityCommand(const std::string& solutionPath, std::string& command) {
  return call_with_path("internal_ov4_loadradiosity", solutionPath, command);
}

// With 480 rows and lastRow 99, 380 rows lie below the slice, and 380 % 16 leaves 12. lastRow must
// stay below wholeHeight, or the remainder can turn negative.
int OV4NRCropOffset(int wholeHeight, int lastRow) { return (wholeHeight - lastRow - 1) % 16; }

bool OV4NRCropImage(const char* path, int firstRow, int lastRow, int wholeHeight) {
  if (!path || lastRow < firstRow) return false;
  HBITMAP source = CNKT_BMPImageReader(CNKTString(path)).Read();
  if (!source) return false;
  BITMAP bm{};
  GetObjectW(source, sizeof bm, &bm);
  const int width = bm.bmWidth, sourceHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  const int height = lastRow - firstRow + 1;
  const int offset = OV4NRCropOffset(wholeHeight, lastRow);

  BITMAPINFO bmi{};
  bmi.bmiHeader = NKTCreateBitmapInfo24(width, height);
  void* bits = nullptr;
  HBITMAP slice = width > 0 ? CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool ok = false;
  if (slice && bits) {
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, slice);
    PatBlt(to, 0, 0, width, height, WHITENESS);
    // For rows 100..194 of 600 in a 116-row image, the copy starts at 116 - 95 - 5 = 16. A shorter
    // image makes the start negative, and the white laid down before shows there.
    BitBlt(to, 0, 0, width, height, from, 0, sourceHeight - height - offset, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so the old ones go back
    // first.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    const CNKTString file(path);
    DeleteFileW(file);
    ok = CNKT_BMPImageWriter(slice, nullptr).Write(file, 24);
  }
  if (slice) DeleteObject(slice);
  DeleteObject(source);
  return ok;
}
