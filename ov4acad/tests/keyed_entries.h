#pragma once
// What the drawing-data tests compare: the keyed values of an entity's "Orvista3" data as
// "key=value" lines, in the form the ezdxf scripts beside them print (data/keyed_values.py), and
// the count of a hidden block's inserts.
#include "acdbads.h"
#include "aced.h"
#include "ov3/memory.h"
#include "ov4acad/xdata.h"

#include <win32/text.h>

#include <cstdio>
#include <string>

namespace ov4test {

inline std::string g9(double v) {
  char b[40];
  snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// Numbers with nine significant digits, points as three numbers, wide strings joined from their
// chunks; the chain's other applications are passed over.
inline std::string stored_entries(const resbuf* chain) {
  const resbuf* r = chain;
  while (r && !(r->restype == 1001 && std::u16string(r->resval.rstring) == u"Orvista3")) r = r->rbnext;
  std::string out;
  for (r = r ? r->rbnext : nullptr; r && r->restype != 1001 && r->rbnext;) {
    if (r->restype == 1002) {
      const int key = r->rbnext->resval.rint;
      WCHAR* text = ac_xd_join_chunks(r->rbnext->rbnext);
      out += std::to_string(key) + "=" + utf16_to_utf8(text) + "\n";
      ov_free(text);
      r = r->rbnext->rbnext;
      while (r && r->restype == 1004) r = r->rbnext;
      r = r ? r->rbnext : nullptr;  // "}"
      continue;
    }
    const resbuf* v = r->rbnext;
    out += std::to_string(r->resval.rint) + "=";
    if (v->restype == 1070 || v->restype == 1071) out += std::to_string(v->restype == 1070 ? v->resval.rint : v->resval.rlong);
    else if (v->restype == 1040 || v->restype == 1041 || v->restype == 1042) out += g9(v->resval.rreal);
    else out += g9(v->resval.rpoint[0]) + " " + g9(v->resval.rpoint[1]) + " " + g9(v->resval.rpoint[2]);
    out += "\n";
    r = v->rbnext;
  }
  return out;
}

// The inserts of the named block in the current drawing.
inline int count_inserts(const ACHAR* block) {
  resbuf* filter = acutBuildList(RTDXF0, u"INSERT", 2, block, RTNONE);
  ads_name ss;
  int32_t n = 0;
  if (acedSSGet(u"_X", nullptr, nullptr, filter, ss) == RTNORM) {
    acedSSLength(ss, &n);
    acedSSFree(ss);
  }
  acutRelRb(filter);
  return n;
}

}  // namespace ov4test
