// Playing an enhanced metafile: every record is checked to hold what its type needs before any is
// drawn, so a damaged picture draws nothing rather than half of itself. The records are then drawn
// through the target DC's own calls, in its logical units, so the target's mapping applies to them.
#include "gdi/gdi_objects.h"

#include "win32/errors.h"

#include <cmath>
#include <cstring>

namespace ovw::gdi {
namespace {

constexpr DWORD kStockFlag = 0x80000000u;

DWORD u32(const std::vector<uint8_t>& b, size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}
LONG s32(const std::vector<uint8_t>& b, size_t at) { return LONG(u32(b, at)); }

// The least size of the records played here, and whether the record's own contents fit in it.
bool record_fits(const std::vector<uint8_t>& b, size_t at, DWORD type, DWORD size, DWORD handles) {
  auto slot_ok = [&](DWORD index, bool stockAllowed) {
    if (index & kStockFlag) return stockAllowed;
    return index != 0 && index < handles;
  };
  switch (type) {
    case EMR_POLYGON:
    case EMR_POLYLINE:
      return size >= 28 && u32(b, at + 24) <= (size - 28) / 8;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_MOVETOEX:
    case EMR_LINETO:
      return size >= 16;
    case EMR_SETMAPMODE:
    case EMR_SETPOLYFILLMODE:
      return size >= 12;
    case EMR_SELECTOBJECT:
      return size >= 12 && slot_ok(u32(b, at + 8), true);
    case EMR_DELETEOBJECT:
      return size >= 12 && slot_ok(u32(b, at + 8), false);
    case EMR_CREATEPEN:
      return size >= 28 && slot_ok(u32(b, at + 8), false);
    case EMR_CREATEBRUSHINDIRECT:
      return size >= 24 && slot_ok(u32(b, at + 8), false);
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
      return size >= 24;
    default:
      return true;  // not drawn here, so nothing of it is read
  }
}

// The picture's own mapping (what its mapping records set up), from its logical units to the pixels
// of the device it was recorded on.
struct PictureMapping {
  int mode = 1;  // MM_TEXT
  double wox = 0, woy = 0, vox = 0, voy = 0, wex = 1, wey = 1, vex = 1, vey = 1;
  double pxPerMmX = 1, pxPerMmY = 1;

  // Pixels per logical unit along x and y (y negative where the mode's y axis points up).
  void scale(double& sx, double& sy) const {
    double unitsPerMm = 0;
    switch (mode) {
      case 2: unitsPerMm = 10; break;            // MM_LOMETRIC
      case 3: unitsPerMm = 100; break;           // MM_HIMETRIC
      case 4: unitsPerMm = 100 / 25.4; break;    // MM_LOENGLISH
      case 5: unitsPerMm = 1000 / 25.4; break;   // MM_HIENGLISH
      case 6: unitsPerMm = 1440 / 25.4; break;   // MM_TWIPS
      case 7:                                    // MM_ISOTROPIC
      case 8:                                    // MM_ANISOTROPIC
        sx = wex != 0 ? vex / wex : 1;
        sy = wey != 0 ? vey / wey : 1;
        return;
      default: sx = sy = 1; return;
    }
    sx = pxPerMmX / unitsPerMm;
    sy = -pxPerMmY / unitsPerMm;
  }
  void to_device(double x, double y, double& dx, double& dy) const {
    double sx = 1, sy = 1;
    scale(sx, sy);
    dx = (x - wox) * sx + vox;
    dy = (y - woy) * sy + voy;
  }
};

struct Player {
  HDC hdc;
  PictureMapping pic;
  double frameLeft = 0, frameTop = 0, toRectX = 1, toRectY = 1;
  RECT rect{};
  std::vector<HGDIOBJ> objects;

  POINT point(LONG x, LONG y) const {
    double dx = 0, dy = 0;
    pic.to_device(x, y, dx, dy);
    // Far-off points are pulled in where the drawing code clamps them anyway.
    auto clamp = [](double v) { return LONG(std::lround(std::fmax(-1e9, std::fmin(1e9, v)))); };
    return POINT{clamp(rect.left + (dx - frameLeft) * toRectX), clamp(rect.top + (dy - frameTop) * toRectY)};
  }
  int pen_width(LONG w) const {
    double sx = 1, sy = 1;
    pic.scale(sx, sy);
    // A pen wider than the picture's rectangle covers it already.
    const double widest = std::fmax(std::fabs(double(rect.right) - rect.left), std::fabs(double(rect.bottom) - rect.top)) + 2;
    return int(std::lround(std::fmin(widest, std::fabs(double(w) * sx * toRectX))));
  }

  void play(const std::vector<uint8_t>& b, size_t at, DWORD type, DWORD size) {
    switch (type) {
      case EMR_POLYGON:
      case EMR_POLYLINE: {
        const DWORD n = u32(b, at + 24);
        std::vector<POINT> pts(n);
        for (DWORD i = 0; i < n; ++i) pts[i] = point(s32(b, at + 28 + 8 * size_t(i)), s32(b, at + 32 + 8 * size_t(i)));
        if (type == EMR_POLYGON) Polygon(hdc, pts.data(), int(n));
        else Polyline(hdc, pts.data(), int(n));
        break;
      }
      case EMR_MOVETOEX:
      case EMR_LINETO: {
        POINT p = point(s32(b, at + 8), s32(b, at + 12));
        if (type == EMR_MOVETOEX) MoveToEx(hdc, p.x, p.y, nullptr);
        else LineTo(hdc, p.x, p.y);
        break;
      }
      case EMR_RECTANGLE:
      case EMR_ELLIPSE: {
        POINT a = point(s32(b, at + 8), s32(b, at + 12)), c = point(s32(b, at + 16), s32(b, at + 20));
        if (type == EMR_RECTANGLE) Rectangle(hdc, a.x, a.y, c.x, c.y);
        else Ellipse(hdc, a.x, a.y, c.x, c.y);
        break;
      }
      case EMR_SETMAPMODE: pic.mode = int(u32(b, at + 8)); break;
      case EMR_SETWINDOWORGEX: pic.wox = s32(b, at + 8); pic.woy = s32(b, at + 12); break;
      case EMR_SETVIEWPORTORGEX: pic.vox = s32(b, at + 8); pic.voy = s32(b, at + 12); break;
      case EMR_SETWINDOWEXTEX: pic.wex = s32(b, at + 8); pic.wey = s32(b, at + 12); break;
      case EMR_SETVIEWPORTEXTEX: pic.vex = s32(b, at + 8); pic.vey = s32(b, at + 12); break;
      case EMR_SETPOLYFILLMODE: SetPolyFillMode(hdc, int(u32(b, at + 8))); break;
      case EMR_CREATEPEN:
      case EMR_CREATEBRUSHINDIRECT: {
        const DWORD slot = u32(b, at + 8);
        if (objects[slot]) DeleteObject(objects[slot]);
        if (type == EMR_CREATEPEN) {
          objects[slot] = CreatePen(int(u32(b, at + 12)), pen_width(s32(b, at + 16)), u32(b, at + 24));
        } else {
          LOGBRUSH lb{u32(b, at + 12), u32(b, at + 16), u32(b, at + 20)};
          objects[slot] = lb.lbStyle == BS_HATCHED ? CreateHatchBrush(int(lb.lbHatch), lb.lbColor)
                          : lb.lbStyle == BS_NULL  ? GetStockObject(NULL_BRUSH)
                                                   : CreateSolidBrush(lb.lbColor);
        }
        break;
      }
      case EMR_SELECTOBJECT: {
        const DWORD index = u32(b, at + 8);
        HGDIOBJ obj = index & kStockFlag ? GetStockObject(int(index & ~kStockFlag)) : objects[index];
        if (obj) SelectObject(hdc, obj);
        break;
      }
      case EMR_DELETEOBJECT: {
        const DWORD slot = u32(b, at + 8);
        if (objects[slot]) DeleteObject(objects[slot]);
        objects[slot] = nullptr;
        break;
      }
      default: (void)size; break;
    }
  }
};

}  // namespace
}  // namespace ovw::gdi

using namespace ovw::gdi;

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rect) {
  OV_GDI_LOCK;
  auto mf = find_enh_metafile(emf);
  if (!mf || !get_dc(hdc) || !rect) {
    if (mf) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<uint8_t> b = mf->bytes;  // the handle may be deleted by nobody else meanwhile
  const DWORD head = u32(b, 4), handles = u32(b, offsetof(ENHMETAHEADER, nHandles)) & 0xFFFF;
  const LONG devX = s32(b, offsetof(ENHMETAHEADER, szlDevice)), devY = s32(b, offsetof(ENHMETAHEADER, szlDevice) + 4);
  const LONG mmX = s32(b, offsetof(ENHMETAHEADER, szlMillimeters)), mmY = s32(b, offsetof(ENHMETAHEADER, szlMillimeters) + 4);
  auto bad = [] {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  };
  if (devX <= 0 || devY <= 0 || mmX <= 0 || mmY <= 0) return bad();
  for (size_t at = head; at < b.size();) {
    const DWORD size = u32(b, at + 4);
    if (!record_fits(b, at, u32(b, at), size, handles)) return bad();
    at += size;
  }

  Player p{hdc};
  p.rect = *rect;
  p.pic.pxPerMmX = double(devX) / mmX;
  p.pic.pxPerMmY = double(devY) / mmY;
  // The frame in the recording device's pixels: its far edges are inside the picture, so the picture
  // ends one hundredth of a millimetre after them.
  const size_t fr = offsetof(ENHMETAHEADER, rclFrame);
  const double kx = p.pic.pxPerMmX / 100, ky = p.pic.pxPerMmY / 100;
  p.frameLeft = s32(b, fr) * kx;
  p.frameTop = s32(b, fr + 4) * ky;
  const double frameW = (double(s32(b, fr + 8)) + 1) * kx - p.frameLeft;
  const double frameH = (double(s32(b, fr + 12)) + 1) * ky - p.frameTop;
  if (!(std::fabs(frameW) > 1e-9) || !(std::fabs(frameH) > 1e-9)) return TRUE;  // a picture of no size
  p.toRectX = (double(rect->right) - rect->left) / frameW;
  p.toRectY = (double(rect->bottom) - rect->top) / frameH;
  p.objects.assign(handles, nullptr);

  // The picture starts from a fresh DC's objects and modes, and leaves the target's as they were.
  const int saved = SaveDC(hdc);
  SelectObject(hdc, GetStockObject(BLACK_PEN));
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  SetPolyFillMode(hdc, ALTERNATE);
  for (size_t at = head; at < b.size();) {
    const DWORD type = u32(b, at), size = u32(b, at + 4);
    p.play(b, at, type, size);
    at += size;
  }
  RestoreDC(hdc, saved);
  for (HGDIOBJ o : p.objects)
    if (o) DeleteObject(o);
  return TRUE;
}
