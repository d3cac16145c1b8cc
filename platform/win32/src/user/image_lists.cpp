// Image lists: images of one size, each kept as its own pixels (and which of them the mask leaves
// out), drawn pixel by pixel so a masked image shows what lies beneath it. The drag state is one
// per process, as the platform's is.
#include "controls_internal.h"

#include "win32/gdi.h"
#include "win32/nonclient.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct Image {
  std::vector<COLORREF> pixels;  // cx * cy, top row first
  std::vector<bool> hidden;      // pixels the mask leaves out
};

struct ImageListObj {
  int cx = 16, cy = 16;
  UINT flags = 0;
  std::vector<Image> images;
};

struct Registry {
  std::mutex mu;
  std::set<ImageListObj*> live;
  // The drag: the list, the image, the hotspot, the window the image is locked to and where it is.
  ImageListObj* drag = nullptr;
  POINT hotspot{0, 0};
  POINT at{0, 0};
  HWND lock = nullptr;
  bool shown = false;
};
Registry& reg() {
  static Registry r;
  return r;
}

ImageListObj* live_list(HIMAGELIST h) {
  auto* p = reinterpret_cast<ImageListObj*>(h);
  return reg().live.count(p) ? p : nullptr;
}

// The bitmap's pixels as 32-bit colours, top row first; empty when it is no bitmap.
std::vector<COLORREF> bitmap_pixels(HBITMAP bm, int& w, int& h) {
  BITMAP info{};
  if (!bm || GetObjectW(bm, sizeof info, &info) != int(sizeof info)) return {};
  w = info.bmWidth;
  h = info.bmHeight;
  if (w <= 0 || h <= 0) return {};
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> raw(size_t(w) * size_t(h));
  HDC dc = CreateCompatibleDC(nullptr);
  int got = GetDIBits(dc, bm, 0, UINT(h), raw.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (got != h) return {};
  std::vector<COLORREF> out(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) out[i] = RGB((raw[i] >> 16) & 0xFF, (raw[i] >> 8) & 0xFF, raw[i] & 0xFF);
  return out;
}

// Cuts a strip of images out of the pixels; the index of the first, or -1.
int add_strip(ImageListObj& l, const std::vector<COLORREF>& px, int w, int h, const std::vector<COLORREF>* mask,
              bool keyed, COLORREF key) {
  // A taller bitmap gives its top rows, as the platform takes them.
  if (px.empty() || h < l.cy || w < l.cx || l.cx <= 0) return -1;
  int first = int(l.images.size());
  for (int n = 0; n < w / l.cx; ++n) {
    Image im;
    im.pixels.resize(size_t(l.cx) * size_t(l.cy));
    im.hidden.assign(im.pixels.size(), false);
    for (int y = 0; y < l.cy; ++y)
      for (int x = 0; x < l.cx; ++x) {
        size_t src = size_t(y) * size_t(w) + size_t(n * l.cx + x);
        size_t dst = size_t(y) * size_t(l.cx) + size_t(x);
        im.pixels[dst] = px[src];
        if (l.flags & ILC_MASK) {
          if (keyed) im.hidden[dst] = px[src] == key;
          else if (mask) im.hidden[dst] = ((*mask)[src] & 0xFFFFFF) != 0;  // white in the mask: not drawn
        }
      }
    l.images.push_back(std::move(im));
  }
  return first;
}

int add_images(HIMAGELIST h, HBITMAP image, HBITMAP maskBm, bool keyed, COLORREF key) {
  int w = 0, hh = 0, mw = 0, mh = 0;
  std::vector<COLORREF> px = bitmap_pixels(image, w, hh);
  std::vector<COLORREF> mask;
  if (maskBm) {
    mask = bitmap_pixels(maskBm, mw, mh);
    if (mw != w || mh != hh) mask.clear();
  }
  std::lock_guard<std::mutex> g(reg().mu);
  ImageListObj* l = live_list(h);
  if (!l) return -1;
  return add_strip(*l, px, w, hh, mask.empty() ? nullptr : &mask, keyed, key);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  auto* l = new ImageListObj;
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  std::lock_guard<std::mutex> g(reg().mu);
  reg().live.insert(l);
  return reinterpret_cast<HIMAGELIST>(l);
}

BOOL ImageList_Destroy(HIMAGELIST h) {
  std::lock_guard<std::mutex> g(reg().mu);
  ImageListObj* l = live_list(h);
  if (!l) return FALSE;
  reg().live.erase(l);
  delete l;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) {
  std::lock_guard<std::mutex> g(reg().mu);
  ImageListObj* l = live_list(h);
  return l ? int(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  std::lock_guard<std::mutex> g(reg().mu);
  ImageListObj* l = live_list(h);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) { return add_images(list, image, mask, false, 0); }
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  return add_images(list, image, nullptr, true, mask & 0xFFFFFF);
}

int ImageList_ReplaceIcon(HIMAGELIST h, int index, HICON icon) {
  int cx = 0, cy = 0;
  if (!icon || !ImageList_GetIconSize(h, &cx, &cy)) return -1;
  if (index != -1 && (index < 0 || index >= ImageList_GetImageCount(h))) return -1;
  // The icon drawn over black with its own alpha, as the list keeps pictures; drawn over white as
  // well, the pixels it leaves black in one and white in the other are those it does not cover,
  // which the mask (white) leaves out of a masked list.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateBitmap(cx, cy, 1, 32, nullptr);
  HBITMAP overWhite = CreateBitmap(cx, cy, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, overWhite);
  RECT all{0, 0, cx, cy};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
  SelectObject(dc, picture);
  DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
  SelectObject(dc, old);
  DeleteDC(dc);
  int w = 0, hh = 0;
  const std::vector<COLORREF> black = bitmap_pixels(picture, w, hh), white = bitmap_pixels(overWhite, w, hh);
  std::vector<uint32_t> holes(black.size());
  for (size_t i = 0; i < holes.size() && i < white.size(); ++i)
    holes[i] = black[i] == RGB(0, 0, 0) && white[i] == RGB(255, 255, 255) ? 0xFFFFFFu : 0u;
  HBITMAP mask = CreateBitmap(cx, cy, 1, 32, holes.data());
  int added = ImageList_Add(h, picture, mask);
  DeleteObject(mask);
  DeleteObject(overWhite);
  DeleteObject(picture);
  if (added < 0 || index == -1) return added;
  // Replacing: the new picture takes the old one's place.
  std::lock_guard<std::mutex> g(reg().mu);
  ImageListObj* l = live_list(h);
  if (!l) return -1;
  std::swap(l->images[size_t(index)], l->images.back());
  l->images.pop_back();
  return index;
}

BOOL ImageList_Replace(HIMAGELIST h, int index, HBITMAP image, HBITMAP mask) {
  if (index < 0 || index >= ImageList_GetImageCount(h)) return FALSE;
  const int added = ImageList_Add(h, image, mask);
  if (added < 0) return FALSE;
  std::lock_guard<std::mutex> g(reg().mu);
  ImageListObj* l = live_list(h);
  if (!l || index >= int(l->images.size()) || added >= int(l->images.size())) return FALSE;
  // Only the first picture of the strip counts; any more it held go again.
  std::swap(l->images[size_t(index)], l->images[size_t(added)]);
  l->images.resize(size_t(added));
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST h, int index) {
  std::lock_guard<std::mutex> g(reg().mu);
  ImageListObj* l = live_list(h);
  if (!l) return FALSE;
  if (index == -1) {
    l->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= int(l->images.size())) return FALSE;
  l->images.erase(l->images.begin() + index);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC dc, int x, int y, UINT style) {
  Image im;
  int cx = 0, cy = 0;
  {
    std::lock_guard<std::mutex> g(reg().mu);
    ImageListObj* l = live_list(h);
    if (!l || index < 0 || index >= int(l->images.size())) return FALSE;
    im = l->images[size_t(index)];
    cx = l->cx;
    cy = l->cy;
  }
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      size_t k = size_t(j) * size_t(cx) + size_t(i);
      if (im.hidden[k]) continue;
      COLORREF c = im.pixels[k];
      if (style & (ILD_BLEND50 | ILD_BLEND25)) {
        // The selection shows as half the highlight colour over the image, the focus as a quarter of it.
        const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
        const int part = (style & ILD_BLEND50) ? 2 : 1;
        auto mix = [part](int a, int b) { return BYTE((a * (4 - part) + b * part) / 4); };
        c = RGB(mix(GetRValue(c), GetRValue(hl)), mix(GetGValue(c), GetGValue(hl)), mix(GetBValue(c), GetBValue(hl)));
      }
      SetPixel(dc, x + i, y + j, c);
    }
  return TRUE;
}

BOOL ImageList_BeginDrag(HIMAGELIST track, int index, int dxHotspot, int dyHotspot) {
  std::lock_guard<std::mutex> g(reg().mu);
  ImageListObj* l = live_list(track);
  if (!l || index < 0 || index >= int(l->images.size()) || reg().drag) return FALSE;
  // The drag keeps its own copy of the image, so the list it came from may go meanwhile.
  auto* copy = new ImageListObj;
  copy->cx = l->cx;
  copy->cy = l->cy;
  copy->flags = l->flags;
  copy->images.push_back(l->images[size_t(index)]);
  reg().live.insert(copy);
  reg().drag = copy;
  reg().hotspot = POINT{dxHotspot, dyHotspot};
  reg().lock = nullptr;
  reg().shown = false;
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  std::lock_guard<std::mutex> g(reg().mu);
  if (!reg().drag) return FALSE;
  reg().lock = lock;
  reg().at = POINT{x, y};
  reg().shown = true;
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  std::lock_guard<std::mutex> g(reg().mu);
  if (!reg().drag) return FALSE;
  reg().at = POINT{x, y};
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  std::lock_guard<std::mutex> g(reg().mu);
  if (!reg().drag) return FALSE;
  reg().shown = show != FALSE;
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  std::lock_guard<std::mutex> g(reg().mu);
  if (!reg().drag) return FALSE;
  reg().shown = false;
  reg().lock = nullptr;
  return TRUE;
}

void ImageList_EndDrag() {
  std::lock_guard<std::mutex> g(reg().mu);
  if (reg().drag) {
    reg().live.erase(reg().drag);
    delete reg().drag;
  }
  reg().drag = nullptr;
  reg().shown = false;
  reg().lock = nullptr;
}

HIMAGELIST ImageList_GetDragImage(POINT* pt, POINT* hotspot) {
  std::lock_guard<std::mutex> g(reg().mu);
  if (!reg().drag) return nullptr;
  if (pt) *pt = reg().at;
  if (hotspot) *hotspot = reg().hotspot;
  return reinterpret_cast<HIMAGELIST>(reg().drag);
}
