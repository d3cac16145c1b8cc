// The enhanced-metafile DC: every recorded drawing call appends its record in the file's own layout
// (little-endian dwords), so the bytes handed out by CloseEnhMetaFile are the file. The DC also has a
// one-pixel surface, so that the shared drawing code runs on it as on any DC and nothing else needs
// to know that a DC records.
#include "gdi/gdi_objects.h"

#include "win32/errors.h"
#include "win32/files.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace ovw::gdi {

struct EmfRecorder {
  std::vector<uint8_t> records;  // everything after the header and the description
  DWORD count = 0;
  std::u16string file;
  bool has_file = false;
  std::u16string description;  // with its nulls
  bool frame_given = false;
  RECTL frame{};
  bool drawn = false;
  RECTL bounds{};  // device units, inclusive, of everything drawn
  SIZEL device{}, millimeters{};
  // Object slots of the file's handle table; slot 0 is the metafile itself. The objects are held so
  // that a deleted and remade pen cannot take the place of one already written.
  std::vector<std::shared_ptr<GdiObj>> slots{nullptr};
};

namespace {

void put32(std::vector<uint8_t>& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put_rect(std::vector<uint8_t>& b, const RECTL& r) {
  put32(b, DWORD(r.left));
  put32(b, DWORD(r.top));
  put32(b, DWORD(r.right));
  put32(b, DWORD(r.bottom));
}

// Starts a record; returns its offset so that the caller can close it with end_record.
size_t begin_record(EmfRecorder& e, DWORD type) {
  size_t at = e.records.size();
  put32(e.records, type);
  put32(e.records, 0);
  return at;
}
void end_record(EmfRecorder& e, size_t at) {
  DWORD size = DWORD(e.records.size() - at);
  for (int i = 0; i < 4; ++i) e.records[at + 4 + size_t(i)] = uint8_t(size >> (8 * i));
  ++e.count;
}

// The device rectangle a figure touches, widened by half the pen's width each way.
RECTL device_box(const DC& dc, const POINT* pts, int n) {
  RECTL r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int i = 0; i < n; ++i) {
    LONG x = to_sx(dc, pts[i].x), y = to_sy(dc, pts[i].y);
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x);
    r.bottom = std::max(r.bottom, y);
  }
  return r;
}

void grow_bounds(DC& dc, RECTL r, bool pen) {
  EmfRecorder& e = *dc.emf;
  if (pen && dc.st.pen && dc.st.pen->style != PS_NULL) {
    const LONG half = std::max(dc.st.pen->width, 1) / 2;
    r = RECTL{r.left - half, r.top - half, r.right + half, r.bottom + half};
  }
  if (!e.drawn) {
    e.bounds = r;
    e.drawn = true;
    return;
  }
  e.bounds.left = std::min(e.bounds.left, r.left);
  e.bounds.top = std::min(e.bounds.top, r.top);
  e.bounds.right = std::max(e.bounds.right, r.right);
  e.bounds.bottom = std::max(e.bounds.bottom, r.bottom);
}

int stock_index(HGDIOBJ handle) {
  for (int i = 0; i <= 20; ++i)
    if (GetStockObject(i) == handle) return i;
  return -1;
}

// The slot already holding the object, or a new slot with the object's creation record written.
DWORD slot_for(EmfRecorder& e, const std::shared_ptr<GdiObj>& obj) {
  for (size_t i = 1; i < e.slots.size(); ++i)
    if (e.slots[i] == obj) return DWORD(i);
  e.slots.push_back(obj);
  const DWORD slot = DWORD(e.slots.size() - 1);
  if (obj->type == OBJ_PEN) {
    const Pen& p = static_cast<const Pen&>(*obj);
    size_t at = begin_record(e, EMR_CREATEPEN);
    put32(e.records, slot);
    put32(e.records, DWORD(p.style));
    put32(e.records, DWORD(p.width));
    put32(e.records, 0);
    put32(e.records, p.color);
    end_record(e, at);
  } else {
    const Brush& b = static_cast<const Brush&>(*obj);
    size_t at = begin_record(e, EMR_CREATEBRUSHINDIRECT);
    put32(e.records, slot);
    put32(e.records, DWORD(b.style));
    put32(e.records, b.color);
    put32(e.records, DWORD(b.hatch));
    end_record(e, at);
  }
  return slot;
}

}  // namespace

void emf_note_select(DC& dc, const std::shared_ptr<GdiObj>& obj, HGDIOBJ handle) {
  if (!dc.emf || (obj->type != OBJ_PEN && obj->type != OBJ_BRUSH)) return;
  EmfRecorder& e = *dc.emf;
  const int stock = obj->stock ? stock_index(handle) : -1;
  const DWORD index = stock >= 0 ? 0x80000000u | DWORD(stock) : slot_for(e, obj);
  size_t at = begin_record(e, EMR_SELECTOBJECT);
  put32(e.records, index);
  end_record(e, at);
}

void emf_note_moveto(DC& dc, int x, int y) { emf_note_pair(dc, EMR_MOVETOEX, x, y); }

void emf_note_lineto(DC& dc, int x, int y) {
  if (!dc.emf) return;
  POINT pts[2] = {dc.st.cur, POINT{x, y}};
  grow_bounds(dc, device_box(dc, pts, 2), true);
  emf_note_pair(dc, EMR_LINETO, x, y);
}

void emf_note_poly(DC& dc, DWORD type, const POINT* pts, int count) {
  if (!dc.emf) return;
  EmfRecorder& e = *dc.emf;
  const RECTL box = device_box(dc, pts, count);
  grow_bounds(dc, box, true);
  size_t at = begin_record(e, type);
  put_rect(e.records, box);
  put32(e.records, DWORD(count));
  for (int i = 0; i < count; ++i) {
    put32(e.records, DWORD(pts[i].x));
    put32(e.records, DWORD(pts[i].y));
  }
  end_record(e, at);
}

void emf_note_box(DC& dc, DWORD type, int l, int t, int r, int b) {
  if (!dc.emf) return;
  EmfRecorder& e = *dc.emf;
  // The figure covers its box less the right and bottom edges, in device pixels.
  POINT corners[2] = {POINT{l, t}, POINT{r, b}};
  RECTL box = device_box(dc, corners, 2);
  box.right = std::max(box.left, box.right - 1);
  box.bottom = std::max(box.top, box.bottom - 1);
  grow_bounds(dc, box, true);
  size_t at = begin_record(e, type);
  put_rect(e.records, RECTL{l, t, r, b});
  end_record(e, at);
}

void emf_note_value(DC& dc, DWORD type, DWORD value) {
  if (!dc.emf) return;
  size_t at = begin_record(*dc.emf, type);
  put32(dc.emf->records, value);
  end_record(*dc.emf, at);
}

void emf_note_pair(DC& dc, DWORD type, LONG x, LONG y) {
  if (!dc.emf) return;
  size_t at = begin_record(*dc.emf, type);
  put32(dc.emf->records, DWORD(x));
  put32(dc.emf->records, DWORD(y));
  end_record(*dc.emf, at);
}

void emf_note_mapping(DC& dc) {
  if (!dc.emf) return;
  // The mapping as it now stands, the isotropic one as the extents it settled on, so that a player
  // needs no device of its own to repeat it.
  const DcState& st = dc.st;
  const bool text = st.mapmode == MM_TEXT;
  emf_note_value(dc, EMR_SETMAPMODE, text ? MM_TEXT : MM_ANISOTROPIC);
  if (!text) {
    emf_note_pair(dc, EMR_SETWINDOWEXTEX, st.wext.cx, st.wext.cy);
    emf_note_pair(dc, EMR_SETVIEWPORTEXTEX, st.vext.cx, st.vext.cy);
  }
  emf_note_pair(dc, EMR_SETWINDOWORGEX, st.win.x, st.win.y);
  emf_note_pair(dc, EMR_SETVIEWPORTORGEX, st.vp.x, st.vp.y);
}

void emf_note_state(DC& dc) {
  if (!dc.emf) return;
  emf_note_mapping(dc);
  emf_note_select(dc, dc.st.pen, dc.st.hpen);
  emf_note_select(dc, dc.st.brush, dc.st.hbrush);
  emf_note_value(dc, EMR_SETPOLYFILLMODE, DWORD(dc.st.fill));
  emf_note_pair(dc, EMR_MOVETOEX, dc.st.cur.x, dc.st.cur.y);
}

}  // namespace ovw::gdi

using namespace ovw::gdi;

HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description) {
  OV_GDI_LOCK;
  if (reference && !get_dc(reference)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto e = std::make_shared<EmfRecorder>();
  if (fileName) {
    e->file = fileName;
    e->has_file = true;
  }
  if (description) {
    // Two texts, each ending in a null, and a final null.
    size_t n = 0;
    for (int parts = 0; parts < 2; ++parts) {
      while (description[n]) ++n;
      ++n;
    }
    e->description.assign(description, n);
    e->description.push_back(0);
  }
  if (frame) {
    e->frame_given = true;
    e->frame = RECTL{frame->left, frame->top, frame->right, frame->bottom};
  }
  // The reference device: the caller's, or the screen.
  e->device = SIZEL{GetDeviceCaps(reference, HORZRES), GetDeviceCaps(reference, VERTRES)};
  e->millimeters = SIZEL{GetDeviceCaps(reference, HORZSIZE), GetDeviceCaps(reference, VERTSIZE)};
  if (e->device.cx <= 0 || e->device.cy <= 0 || e->millimeters.cx <= 0 || e->millimeters.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }

  auto dc = std::make_shared<DC>();
  dc->kind = DcKind::Metafile;
  dc->surface = Surface::make(1, 1, 32);
  dc_reset_state(dc->st);
  dc->emf = std::move(e);
  auto h = reinterpret_cast<HDC>(ovw::handle_insert(dc));
  dc->self = h;
  return h;
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  OV_GDI_LOCK;
  auto dc = get_dc(hdc);
  if (!dc || dc->kind != DcKind::Metafile || !dc->emf) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  EmfRecorder& e = *dc->emf;
  size_t eof = begin_record(e, EMR_EOF);
  put32(e.records, 0);   // no palette entries
  put32(e.records, 16);  // where they would start
  put32(e.records, 20);  // this record's size, read backwards from the file's end
  end_record(e, eof);

  const RECTL bounds = e.drawn ? e.bounds : RECTL{0, 0, -1, -1};
  RECTL frame = e.frame;
  if (!e.frame_given) {
    // Hundredths of a millimetre of the reference device; the bounds' far edges lie inside the picture.
    auto to_frame = [](LONG v, LONG pixels, LONG mm) { return LONG((int64_t(v) * mm * 100) / pixels); };
    frame = e.drawn ? RECTL{to_frame(bounds.left, e.device.cx, e.millimeters.cx),
                            to_frame(bounds.top, e.device.cy, e.millimeters.cy),
                            to_frame(bounds.right + 1, e.device.cx, e.millimeters.cx) - 1,
                            to_frame(bounds.bottom + 1, e.device.cy, e.millimeters.cy) - 1}
                    : RECTL{0, 0, 0, 0};
  }

  std::vector<uint8_t> out;
  // The header record holds the description after its fields.
  const size_t descBytes = e.description.size() * 2, descPadded = (descBytes + 3) & ~size_t(3);
  put32(out, EMR_HEADER);
  put32(out, DWORD(sizeof(ENHMETAHEADER) + descPadded));
  put_rect(out, bounds);
  put_rect(out, frame);
  put32(out, ENHMETA_SIGNATURE);
  put32(out, 0x10000);
  put32(out, DWORD(sizeof(ENHMETAHEADER) + descPadded + e.records.size()));
  put32(out, e.count + 1);
  put32(out, DWORD(std::min<size_t>(e.slots.size(), 0xFFFF)));  // handle count (a word), reserved word
  put32(out, DWORD(e.description.size()));
  put32(out, e.description.empty() ? 0 : DWORD(sizeof(ENHMETAHEADER)));
  put32(out, 0);
  put32(out, DWORD(e.device.cx));
  put32(out, DWORD(e.device.cy));
  put32(out, DWORD(e.millimeters.cx));
  put32(out, DWORD(e.millimeters.cy));
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, DWORD(e.millimeters.cx * 1000));
  put32(out, DWORD(e.millimeters.cy * 1000));
  for (char16_t c : e.description) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.resize(sizeof(ENHMETAHEADER) + descPadded, 0);
  out.insert(out.end(), e.records.begin(), e.records.end());

  // The DC ends here whether or not the file can be written.
  ovw::handle_remove(reinterpret_cast<uintptr_t>(hdc));
  if (e.has_file) {
    HANDLE f = CreateFileW(e.file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return nullptr;
    DWORD wrote = 0;
    const bool ok = WriteFile(f, out.data(), DWORD(out.size()), &wrote, nullptr) && wrote == out.size();
    const DWORD error = GetLastError();
    CloseHandle(f);
    if (!ok) {
      SetLastError(error ? error : ERROR_WRITE_FAULT);
      return nullptr;
    }
  }

  auto mf = std::make_shared<MetaFile>(OBJ_ENHMETAFILE);
  mf->bytes = std::move(out);
  return static_cast<HENHMETAFILE>(insert_obj(std::move(mf)));
}
