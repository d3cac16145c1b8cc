// The map library: a picture for each regional map, drawn when the library is first asked for its
// resources: sea, a grey line every 10 degrees of latitude and longitude where it falls on the map,
// and the map's name in the top-left corner.
#include <windows.h>

#include <win32/gdi.h>
#include <win32/resources.h>

#include <cmath>
#include <cstring>

namespace {

struct MapRow {
  UINT id;
  double west, north, east, south;
  const char16_t* name;
};

const MapRow kMaps[] = {
#include "atlas_rows.inc"
};

constexpr int kWidth = 211;
constexpr int kHeight = 164;

ovw::res::Bitmap draw(const MapRow& m) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old_bitmap = SelectObject(dc, picture);
  RECT all{0, 0, kWidth, kHeight};
  HBRUSH sea = CreateSolidBrush(RGB(170, 200, 230));
  FillRect(dc, &all, sea);
  DeleteObject(sea);
  HPEN grid = CreatePen(PS_SOLID, 1, RGB(110, 110, 110));
  HGDIOBJ old_pen = SelectObject(dc, grid);
  // The page maps a point to x = (lon - west) / (east - west) x 211, y = 164 - (lat - south) /
  // (north - south) x 164; the lines fall where it puts them.
  for (double lon = std::ceil(m.west / 10) * 10; lon <= m.east; lon += 10) {
    const int x = static_cast<int>(std::trunc((lon - m.west) / (m.east - m.west) * kWidth + 0.5));
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, kHeight);
  }
  for (double lat = std::ceil(m.south / 10) * 10; lat <= m.north; lat += 10) {
    const int y = kHeight - static_cast<int>(std::trunc((lat - m.south) / (m.north - m.south) * kHeight + 0.5));
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, kWidth, y);
  }
  SelectObject(dc, old_pen);
  DeleteObject(grid);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, 3, 2, reinterpret_cast<const WCHAR*>(m.name), lstrlenW(reinterpret_cast<const WCHAR*>(m.name)));
  GdiFlush();
  ovw::res::Bitmap b{m.id, kWidth, kHeight, std::vector<uint32_t>(size_t(kWidth) * kHeight)};
  const auto* source = static_cast<const uint32_t*>(bits);
  for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = 0xFF000000u | (source[i] & 0xFFFFFFu);
  SelectObject(dc, old_bitmap);
  DeleteObject(picture);
  DeleteDC(dc);
  return b;
}

ovw::res::Module resources() {
  ovw::res::Module m;
  for (const MapRow& row : kMaps) m.bitmaps.push_back(draw(row));
  return m;
}

}  // namespace

OVW_RESOURCE_MODULE(resources)
