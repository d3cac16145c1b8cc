// The plug-in's zone reading on an entity's extended data as another program may have left it:
// zone application names and zone names in any order and number among other items, read for the
// entity's zone (which decides its part in a load and a light's dimming), and for the zone name the
// object managers show (cut to its buffer, whatever the name's length).
#include "fuzz_input.h"
#include "keyed_items.h"

#include <browser2/OV4ZoneHelper.h>

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ovfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char16_t* const kApps[] = {u"OV4_LIGHTZONE", u"ov4_plantzone", u"OV4_RPCZONE", u"OV4_CLIPPINGPLANEZONE",
                                          u"OV4_CAMERAZONE", u"OTHERAPP"};
  static const char16_t* const kZones[] = {u"A", u"b", u"C", u""};
  ovfuzz::Bytes in{data, size};
  resbuf* chain = acutBuildList(-3, RTNONE);
  resbuf* tail = chain;
  for (int i = 0; i < 4096 && in.n; ++i) {
    uint8_t op = 0;
    in.take(&op, 1);
    resbuf* item = nullptr;
    switch (op % 4) {
      case 0: item = acutBuildList(1001, kApps[op / 4 % 6], RTNONE); break;
      case 1:
        if (op / 4 % 5 == 4) {
          // A name of any length up to a few hundred characters.
          uint8_t n = 0;
          in.take(&n, 1);
          const std::u16string name(size_t(n) * 2 + 1, u'z');
          item = acutBuildList(1000, name.c_str(), RTNONE);
        } else {
          item = acutBuildList(1000, kZones[op / 4 % 5 % 4], RTNONE);
        }
        break;
      default: item = ovfuzz::next_item(in); break;
    }
    if (!item) break;
    tail = tail->rbnext = item;
  }
  COV4ZoneHelper zones;
  int kind = -1;
  CString zone;
  // A zone found is one of the five kinds and always has its name group's text.
  if (zones.GetEntityZone(chain, kind, zone) && (kind < 0 || kind >= OV4_ZONE_KIND_NONE)) __builtin_trap();
  AcDbObjectId id;
  zones.GetEntityId(chain, id);
  for (const char16_t* app : kApps) {
    char16_t name[OV4_ZONE_NAME_CHARS + 1];
    name[OV4_ZONE_NAME_CHARS] = u'#';
    if (OV4ReadZoneName(chain, app, name)) {
      size_t n = 0;
      while (n < OV4_ZONE_NAME_CHARS && name[n]) ++n;
      if (n == OV4_ZONE_NAME_CHARS || name[OV4_ZONE_NAME_CHARS] != u'#') __builtin_trap();
    }
  }
  acutRelRb(chain);
  return 0;
}
