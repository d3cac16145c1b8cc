#include "resbuf_util.h"

#include "acdbads.h"

#include <utility>

namespace ov4 {

resbuf* ac_rb_assoc(resbuf* chain, int code) {
  for (resbuf* r = chain; r; r = r->rbnext)
    if (r->restype == code) return r;
  return nullptr;
}

int ac_rb_replace(resbuf* chain, resbuf* item) {
  if (!item) return 0;
  resbuf* old = ac_rb_assoc(chain, item->restype);
  if (!old) return 0;
  // The value moves, not the item: the old item may be the chain's head, whose address the
  // caller holds, so the chain keeps its items and item leaves with the old value.
  std::swap(old->resval, item->resval);
  item->rbnext = nullptr;
  acutRelRb(item);
  return 1;
}

}  // namespace ov4
