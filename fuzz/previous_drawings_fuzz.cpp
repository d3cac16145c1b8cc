// A drawing of the previous generation as another program may have left it: the bytes become the
// "RT_QZT" data of the settings holder, of light symbols, of a line, of a plant-like insert and of
// entities inside nested blocks (keys the conversion reads, values of any kind, groups opened and
// closed at will). Every step of the conversion then walks the drawing.
#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "fuzz_input.h"
#include "keyed_items.h"
#include "lisp_functions.h"
#include "ov3/document.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/previous_drawings.h"

namespace {

const int kKeys[] = {99,  100, 101, 102, 110, 120, 130, 131, 132, 140, 150, 200, 201, 202, 203, 500, 501, 520, 521,
                     525, 526, 550, 551, 553, 554, 558, 580, 581, 585, 900, 903, 910, 940, 941, 942, 944,
                     10000, 12000, 20000};

// Old data from the bytes up to a 0xFE byte: mostly the keys the conversion reads, each followed by
// whatever item the bytes make; braces balanced, one application only.
resbuf* old_data(ovfuzz::Bytes& in) {
  resbuf* chain = acutBuildList(-3, 1001, u"RT_QZT", RTNONE);
  resbuf* tail = chain->rbnext;
  int depth = 0;
  uint8_t op = 0;
  for (int i = 0; i < 512 && in.take(&op, 1) && op != 0xFE; ++i) {
    resbuf* item = nullptr;
    if (op % 3 == 0) {
      item = acutBuildList(1070, kKeys[op / 3 % (sizeof kKeys / sizeof kKeys[0])], RTNONE);
    } else if (!(item = ovfuzz::next_item(in))) {
      break;
    }
    if (item->restype == 1001) item->restype = 1000;
    if (item->restype == 1002) {
      if (item->resval.rstring[0] == u'{') ++depth;
      else if (depth > 0) --depth;
      else item->resval.rstring[0] = u'{', ++depth;
    }
    tail = tail->rbnext = item;
  }
  for (; depth > 0; --depth) tail = tail->rbnext = acutBuildList(1002, u"}", RTNONE);
  return chain;
}

void make(resbuf* list) {
  acdbEntMake(list);
  acutRelRb(list);
}

void with_data(resbuf* entity, ovfuzz::Bytes& in) {
  resbuf* tail = entity;
  while (tail->rbnext) tail = tail->rbnext;
  tail->rbnext = old_data(in);
  if (acdbEntMake(entity) != RTNORM) {
    // Data the drawing refuses: the entity without it.
    acutRelRb(tail->rbnext);
    tail->rbnext = nullptr;
    acdbEntMake(entity);
  }
  acutRelRb(entity);
}

void block(const ACHAR* name, ovfuzz::Bytes& in, const ACHAR* inner = nullptr) {
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  make(acutBuildList(RTDXF0, u"BLOCK", 2, name, 70, 0, 10, o, RTNONE));
  with_data(acutBuildList(RTDXF0, u"LINE", 8, u"0", 10, o, 11, x, RTNONE), in);
  if (inner) with_data(acutBuildList(RTDXF0, u"INSERT", 8, u"0", 2, inner, 10, o, 41, 2.0, 42, -3.0, RTNONE), in);
  make(acutBuildList(RTDXF0, u"ENDBLK", RTNONE));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  acDocManagerPtr()->appContextNewDocument(nullptr);
  acdbRegApp(u"RT_QZT");
  acdbRegApp(u"Orvista3");
  make(acutBuildList(RTDXF0, u"LAYER", 2, u"WALLS", 70, 0, 62, 1, 6, u"Continuous", RTNONE));
  _OV3_DOCUMENT* doc = ov4::add_render_document(true);
  ovfuzz::Bytes in{data, size};
  for (const ACHAR* name : {u"RT_DEFS$$", u"LT_POINT", u"LT_SPOT", u"LT_TSPOT", u"LT_LINE", u"LT_RECT", u"LT_DIR"})
    block(name, in);
  block(u"INNER", in);
  block(u"OUTER", in, u"INNER");
  block(u"X$0$OUTER", in, u"OUTER");
  const double at[3] = {1, 2, 3}, z[3] = {0.6, 0, 0.8};
  for (const ACHAR* name : {u"RT_DEFS$$", u"LT_POINT", u"LT_SPOT", u"LT_TSPOT", u"LT_LINE", u"LT_RECT", u"LT_DIR",
                            u"OUTER", u"X$0$OUTER", u"INNER"})
    with_data(acutBuildList(RTDXF0, u"INSERT", 8, u"WALLS", 2, name, 10, at, 41, -4.0, 42, 0.5, 210, z, RTNONE), in);
  with_data(acutBuildList(RTDXF0, u"LINE", 8, u"WALLS", 10, at, 11, z, RTNONE), in);
  ov4::conversion_preset() = 0x1F;
  ac_convert_previous_drawing(nullptr);
  ac_free_missing_libraries();
  (void)doc;
  ov4::clear_documents();
  while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  return 0;
}
