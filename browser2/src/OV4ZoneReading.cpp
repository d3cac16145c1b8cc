// Reading an entity's zone out of its extended data, which any program may have written.
#include <browser2/OV4ZoneHelper.h>

#include <acdbads.h>
#include <win32/text.h>

namespace {

// The application names of the zone kinds, by kind.
constexpr const WCHAR* kZoneApps[] = {u"OV4_CAMERAZONE", u"OV4_CLIPPINGPLANEZONE", u"OV4_LIGHTZONE", u"OV4_PLANTZONE",
                                      u"OV4_RPCZONE"};

int kind_of(const WCHAR* app) {
  for (int k = 0; k < OV4_ZONE_KIND_NONE; ++k)
    if (app && lstrcmpiW(app, kZoneApps[k]) == 0) return k;
  return OV4_ZONE_KIND_NONE;
}

}  // namespace

void COV4ZoneHelper::GetEntityId(resbuf* data, AcDbObjectId& id) {
  id = AcDbObjectId();
  for (resbuf* rb = data; rb; rb = rb->rbnext)
    if (rb->restype == -1) {
      acdbGetObjectId(id, rb->resval.rlname);
      break;
    }
}

BOOL COV4ZoneHelper::GetEntityZone(resbuf* xdata, int& kind, CString& name) {
  for (resbuf* rb = xdata; rb; rb = rb->rbnext) {
    if (rb->restype != 1001) continue;
    const int k = kind_of(rb->resval.rstring);
    resbuf* next = rb->rbnext;
    // A zone group without its name is passed over: a later one may still name the zone.
    if (k == OV4_ZONE_KIND_NONE || !next || next->restype != 1000 || !next->resval.rstring) continue;
    kind = k;
    name = next->resval.rstring;
    return TRUE;
  }
  return FALSE;
}

BOOL OV4ReadZoneName(const resbuf* data, const WCHAR* appName, WCHAR* out) {
  bool inApp = false;
  for (const resbuf* r = data; r; r = r->rbnext) {
    if (r->restype == 1001) {
      inApp = r->resval.rstring && appName && lstrcmpiW(r->resval.rstring, appName) == 0;
    } else if (inApp && r->restype == 1000 && r->resval.rstring) {
      if (out) {
        size_t n = 0;
        for (; r->resval.rstring[n] && n + 1 < OV4_ZONE_NAME_CHARS; ++n) out[n] = r->resval.rstring[n];
        out[n] = 0;
      }
      return TRUE;
    }
  }
  return FALSE;
}
