// Zone membership of entities read from their extended data.
#include <browser2/OV4ZoneHelper.h>

#include <acdbads.h>
#include <win32/text.h>

#include <map>
#include <string>
#include <utility>

namespace {

const WCHAR* const kZoneApps[] = {u"OV4_LIGHTZONE", u"OV4_PLANTZONE", u"OV4_RPCZONE", u"OV4_CLIPPINGPLANEZONE",
                                  u"OV4_CAMERAZONE"};

struct ZoneState {
  BOOL on;
  double value;
};
// Keys are upper-cased: zone names and application names compare without regard to case.
std::map<std::pair<std::u16string, std::u16string>, ZoneState>& states() {
  static std::map<std::pair<std::u16string, std::u16string>, ZoneState> s;
  return s;
}

std::u16string upper(const WCHAR* text) {
  std::u16string s = text ? text : u"";
  if (!s.empty()) CharUpperW(s.data());
  return s;
}

// The entity's zone: the application name of the first zone kind it carries (only the given kind
// when one is given) and the zone name.
bool zone_of(resbuf* data, std::u16string& app, std::u16string& zone, const WCHAR* onlyKind = nullptr) {
  for (resbuf* rb = data; rb; rb = rb->rbnext) {
    if (rb->restype != 1001 || !rb->resval.rstring) continue;
    for (const WCHAR* kind : kZoneApps) {
      if (lstrcmpiW(rb->resval.rstring, kind) != 0 || (onlyKind && lstrcmpiW(kind, onlyKind) != 0)) continue;
      resbuf* name = rb->rbnext;
      if (!name || name->restype != 1000 || !name->resval.rstring) return false;
      app = upper(kind);
      zone = upper(name->resval.rstring);
      return true;
    }
  }
  return false;
}

}  // namespace

void COV4ZoneHelper::SetZoneState(const WCHAR* appName, const WCHAR* zone, BOOL on, double value) {
  states()[{upper(appName), upper(zone)}] = {on, value};
}

void COV4ZoneHelper::ClearZoneStates() { states().clear(); }

AcDbObjectId COV4ZoneHelper::GetEntityId(resbuf* data) {
  AcDbObjectId id;
  for (resbuf* rb = data; rb; rb = rb->rbnext)
    if (rb->restype == -1) {
      acdbGetObjectId(id, rb->resval.rlname);
      break;
    }
  return id;
}

BOOL COV4ZoneHelper::IsEntityZoneOn(resbuf* data) {
  std::u16string app, zone;
  if (!zone_of(data, app, zone)) return TRUE;
  const auto it = states().find({app, zone});
  return it == states().end() || it->second.on;
}

BOOL COV4ZoneHelper::GetLightingZoneValue(resbuf* data, double& value) {
  std::u16string app, zone;
  if (!zone_of(data, app, zone, u"OV4_LIGHTZONE")) return TRUE;
  const auto it = states().find({app, zone});
  if (it == states().end()) {
    value = 0.0;
    return FALSE;
  }
  value = it->second.on ? it->second.value : 0.0;
  return TRUE;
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
