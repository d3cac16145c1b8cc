// The render host's readers of the materials a drawing keeps: the colour records of "OV3_COLORS"
// and a layer's keyed values, as a drawing written elsewhere may hold them. The input is decoded
// into items (control strings, binary chunks, integers) that become the records' chains.
#include "acdbads.h"
#include "dbmain.h"
#include "fuzz_input.h"
#include "ov3/memory.h"
#include "ov4acad/materials.h"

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
};

// Items up to a 0xFF byte or the end; codes are those of xrecords or of extended data.
resbuf* decode(Cursor& c, bool xdata) {
  resbuf head{};
  resbuf* tail = &head;
  while (c.more()) {
    const uint8_t kind = c.byte();
    if (kind == 0xFF) break;
    resbuf* r = nullptr;
    switch (kind % 5) {
      case 0: r = acutBuildList(xdata ? 1070 : 70, short(c.byte() | c.byte() << 8), RTNONE); break;
      case 1: r = acutBuildList(xdata ? 1002 : 102, u"{", RTNONE); break;
      case 2: r = acutBuildList(xdata ? 1002 : 102, u"}", RTNONE); break;
      case 3: r = acutBuildList(xdata ? 1070 : 70, short(kind / 5 % 2 ? 10000 : 10001), RTNONE); break;
      default: {
        char buf[127] = {};
        const int len = c.byte() % 128;
        for (int i = 0; i < len; ++i) buf[i] = char(c.byte());
        ads_binary b{short(len), buf};
        r = acutBuildList(xdata ? 1004 : 310, &b, RTNONE);
      }
    }
    if (r) tail = tail->rbnext = r;
  }
  return head.rbnext;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AcDbDatabase db(true);
  acdbHostApplicationServices()->setWorkingDatabase(&db);
  acdbRegApp(u"Orvista3");
  Cursor c{data, size};

  // The layer's keyed values.
  resbuf* layer = acutBuildList(RTDXF0, u"LAYER", 2, u"Wall", 70, 0, 62, 3, 6, u"Continuous", -3, 1001, u"Orvista3", RTNONE);
  resbuf* tail = layer;
  while (tail->rbnext) tail = tail->rbnext;
  tail->rbnext = decode(c, true);
  acdbEntMake(layer);
  acutRelRb(layer);

  // The colour records.
  AcDbDictionary* nod = nullptr;
  db.getNamedObjectsDictionary(nod, AcDb::kForWrite);
  auto* colours = new AcDbDictionary;
  AcDbObjectId id;
  nod->setAt(u"OV3_COLORS", colours, id);
  for (int colour = 1; colour <= 255 && c.more(); ++colour) {
    auto* x = new AcDbXrecord;
    if (resbuf* chain = decode(c, false)) {
      x->setFromRbChain(*chain);
      acutRelRb(chain);
    }
    const char16_t key[4] = {char16_t(u'0' + colour / 100), char16_t(u'0' + colour / 10 % 10),
                             char16_t(u'0' + colour % 10), 0};
    colours->setAt(key, x, id);
    x->close();
  }
  colours->close();
  nod->close();

  ac_material_assignment table[256] = {};
  host_get_color_table(table);
  for (ac_material_assignment& a : table) {
    ov_free(a.material_name);
    ov_free(a.library);
  }
  WCHAR name[1023], library[255];
  host_get_layer_material("Wall", name, library);
  ac_for_each_layer(ac_collect_layer_for_settings);
  ac_free_settings_layers();
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return 0;
}
