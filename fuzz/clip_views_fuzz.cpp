// The render host's readers of clipping planes and named views, as a drawing written elsewhere may
// hold them: the input is decoded into inserts tagged as clipping planes (any point, any
// extrusion, any "Orvista3" items after the tag) and a named view (any points, lens, twist and
// mode), which are read, collected into a render view and fitted to the drawing's extents.
#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "dbmain.h"
#include "fuzz_input.h"
#include "ov3/document.h"
#include "ov4acad/clip_planes.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/views.h"

#include <cstring>
#include <string>

namespace {

struct Cursor {
  const uint8_t* p;
  size_t n;
  bool more() const { return n > 0; }
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Mostly small numbers; one in eight any bit pattern (infinities, not-a-numbers among them).
  double real() {
    const uint8_t k = byte();
    if (k % 8 == 7) {
      double v = 0;
      uint8_t b[8];
      for (uint8_t& x : b) x = byte();
      std::memcpy(&v, b, sizeof v);
      return v;
    }
    return (int8_t(byte()) + k / 256.0) * (k % 3 == 0 ? 1000 : 1);
  }
  void point(double* p) {
    for (int i = 0; i < 3; ++i) p[i] = real();
  }
};

// Items after the tag, up to a 0xFF byte or the end: keyed values and groups of any kind.
resbuf* items(Cursor& c) {
  resbuf head{};
  resbuf* tail = &head;
  for (int n = 0; n < 40 && c.more(); ++n) {
    const uint8_t kind = c.byte();
    if (kind == 0xFF) break;
    resbuf* r = nullptr;
    switch (kind % 7) {
      case 0: r = acutBuildList(1002, kind & 8 ? u"{" : u"}", RTNONE); break;
      case 1: r = acutBuildList(1070, short(3250 + c.byte() % 3), RTNONE); break;
      case 2: r = acutBuildList(1070, short(c.byte() | c.byte() << 8), RTNONE); break;
      case 3: r = acutBuildList(1040, c.real(), RTNONE); break;
      case 4: r = acutBuildList(1071, int(c.byte() | c.byte() << 8 | c.byte() << 16), RTNONE); break;
      case 5: {
        char16_t text[300] = {};
        const int len = c.byte();
        for (int i = 0; i < len && i < 299; ++i) text[i] = char16_t(c.byte() | c.byte() << 8 | 1);
        r = acutBuildList(1000, text, RTNONE);
        break;
      }
      default: {
        // A chunk of a wide text: any bytes, 0-127 of them (an empty one without a buffer).
        char bytes[128] = {};
        ads_binary chunk{short(c.byte() % 128), nullptr};
        for (int i = 0; i < chunk.clen; ++i) bytes[i] = char(c.byte());
        if (chunk.clen) chunk.buf = bytes;
        r = acutBuildList(1004, &chunk, RTNONE);
      }
    }
    if (r) tail = tail->rbnext = r;
  }
  return head.rbnext;
}

_OV3_DOCUMENT* g_doc = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  g_doc = ov_open_document();
  g_doc->scale = g_doc->inverse_scale = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (acDocManagerPtr()->appContextNewDocument(nullptr) != Acad::eOk) return 0;
  acad_set_ac_main_doc(g_doc);
  for (const ACHAR* app : {u"Orvista3", u"OV3_CLIP"}) acdbRegApp(app);
  const double origin[3] = {0, 0, 0};
  for (resbuf* part : {acutBuildList(RTDXF0, u"BLOCK", 2, u"p", 70, 0, 10, origin, RTNONE),
                       acutBuildList(RTDXF0, u"ENDBLK", RTNONE)}) {
    acdbEntMake(part);
    acutRelRb(part);
  }
  Cursor c{data, size};
  for (int k = 0; k < 8 && c.more(); ++k) {
    double at[3], normal[3];
    c.point(at);
    c.point(normal);
    resbuf* list = acutBuildList(RTDXF0, u"INSERT", 2, u"p", 10, at, 210, normal, -3, 1001, u"OV3_CLIP", 1070,
                                 short(3250), 1070, short(1), 1001, u"Orvista3", RTNONE);
    resbuf* last = list;
    while (last->rbnext) last = last->rbnext;
    last->rbnext = items(c);
    acdbEntMake(list);
    acutRelRb(list);
  }
  double centre[3], dir[3], target[3];
  c.point(centre);
  c.point(dir);
  c.point(target);
  const double lens = c.real(), twist = c.real();
  resbuf* view = acutBuildList(RTDXF0, u"VIEW", 2, u"v", 70, short(c.byte() & 1), 10, centre, 11, dir, 12, target, 42,
                               lens, 50, twist, 71, short(c.byte()), RTNONE);
  acdbEntMake(view);
  acutRelRb(view);

  ac_clip_plane* list = nullptr;
  ac_collect_clip_planes(&list);
  for (ac_clip_plane* p = list; p; p = p->next) {
    ac_clip_plane again{};
    std::memcpy(again.ename, p->ename, sizeof again.ename);
    host_get_clip_plane(&again);
  }
  ac_free_clip_plane_list(list);
  ac_get_active_clip_planes(g_doc, &g_doc->views[0]);
  _OV3_RENDER_VIEW read{};
  ac_read_view("v", g_doc, &read);
  ac_view_name* names = nullptr;
  ac_list_views(&names);
  ac_free_view_names(names);
  acad_set_ac_main_doc(nullptr);
  acDocManagerPtr()->closeDocument(curDoc());
  return 0;
}
