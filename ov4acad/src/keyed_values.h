#pragma once
// What the drawing-data parts share when they write keyed values and size things by the current
// render document: a value of each kind set under its key, and the document's scale.
#include "ov3/document.h"
#include "ov4acad/lifecycle.h"
#include "ov4acad/xdata.h"

#include "acdbads.h"

namespace ov4 {

inline void set_int(int key, resbuf* chain, int v) { ac_xd_set(key, chain, acutBuildList(1070, short(v), RTNONE)); }
inline void set_real(int key, resbuf* chain, double v, int code = 1040) {
  ac_xd_set(key, chain, acutBuildList(code, v, RTNONE));
}
inline void set_point(int key, resbuf* chain, const double* p, int code) {
  ac_xd_set(key, chain, acutBuildList(code, p, RTNONE));
}

// Metres per drawing unit of the current render document, and its inverse (1 without one).
inline double doc_scale() {
  const _OV3_DOCUMENT* d = host_get_current_doc();
  return d && d->scale > 0 ? d->scale : 1.0;
}
inline double doc_inverse_scale() {
  const _OV3_DOCUMENT* d = host_get_current_doc();
  return d && d->inverse_scale > 0 ? d->inverse_scale : 1.0;
}

}  // namespace ov4
