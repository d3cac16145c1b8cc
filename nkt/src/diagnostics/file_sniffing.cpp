// Recognising Radiance pictures and JPEG files whose second segment needs a full decoder.
#include "nkt/diagnostics.h"

#include <cstdio>
#include <cstring>

bool NKTIsRadianceFile(const CNKTString& path) {
  // The path goes through its ANSI form, so names the code page cannot hold are not found.
  const CNKTString ansiPath(path.Ansi());
  FILE* file = _wfopen(ansiPath, u"r");
  if (!file) return false;
  char head[51] = {};
  const size_t got = std::fread(head, 1, 50, file);
  std::fclose(file);
  static const char kMark[] = "#?RADIANCE";
  const size_t markLen = sizeof kMark - 1;
  for (size_t i = 0; i + markLen <= got; ++i)
    if (std::memcmp(head + i, kMark, markLen) == 0) return true;
  return false;
}

bool NKTJpegHasExtraSegment(const WCHAR* path, bool& adobe) {
  adobe = false;
  if (!path) return false;
  FILE* file = _wfopen(path, u"rb");
  if (!file) return false;
  unsigned char head[6];
  bool result = false;
  if (std::fread(head, 1, 6, file) == 6 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF &&
      head[3] == 0xE0) {
    const long length = (long(head[4]) << 8) | head[5];
    unsigned char marker[2];
    if (std::fseek(file, length + 4, SEEK_SET) == 0 && std::fread(marker, 1, 2, file) == 2) {
      if (marker[0] == 0xFF && marker[1] == 0xEE) {
        adobe = true;
        result = true;
      } else {
        result = !(marker[0] == 0xFF && marker[1] == 0xDB);
      }
    }
  }
  std::fclose(file);
  return result;
}
