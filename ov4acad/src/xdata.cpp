#include "ov4acad/xdata.h"

#include "acdbads.h"
#include "ov3/memory.h"
#include "ov3/sys.h"
#include "resbuf_util.h"

#include <win32/text.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr short kAppGroup = -3;
constexpr short kAppName = 1001;
constexpr short kControl = 1002;
constexpr short kChunk = 1004;
constexpr short kKey = 1070;
constexpr int kChunkText = 126;  // text bytes of a full chunk; its 127th byte is filler
const char16_t kApp[] = u"Orvista3";

const ac_rb_ops kDefaultOps = {acutBuildList, acutNewRb, acutRelRb, acad_malloc};

bool is_close(const resbuf* r) {
  return r->restype == kControl && r->resval.rstring && r->resval.rstring[0] == u'}' && !r->resval.rstring[1];
}

resbuf* last_of(resbuf* r) {
  while (r->rbnext) r = r->rbnext;
  return r;
}

resbuf* find_app_group(resbuf* chain) {
  for (resbuf* r = chain; r; r = r->rbnext)
    if (r->restype == kAppGroup) return r;
  return nullptr;
}

// A chain may carry several applications' data, each section starting at its 1001 item: the
// operations work in the first section (the application the chain was fetched for) and never read
// or write past the next application's name.
bool in_section(const resbuf* r) { return r && r->restype != kAppName; }

// The last item of the first application's section (the -3 item given): the item before the next
// application's name, or the chain's last item.
resbuf* section_last(resbuf* start) {
  resbuf* r = start;
  if (r->rbnext && r->rbnext->restype == kAppName) r = r->rbnext;
  while (in_section(r->rbnext)) r = r->rbnext;
  return r;
}

// The "}" that closes the group whose content starts at r, or null when the section ends first.
resbuf* group_end(resbuf* r) {
  for (int depth = 1; in_section(r); r = r->rbnext) {
    if (r->restype != kControl) continue;
    if (!is_close(r)) ++depth;
    else if (--depth == 0) return r;
  }
  return nullptr;
}

// Walks the entries after the application name. Returns the position before the matching entry
// (its key item for a single value, its "{" for a group), or null when the key is absent.
resbuf* walk(int key, resbuf* chain, bool group) {
  const resbuf* start = find_app_group(chain);
  if (!start) return nullptr;
  const short k = short(key);
  for (resbuf* p = start->rbnext; p && in_section(p->rbnext) && in_section(p->rbnext->rbnext);) {
    resbuf* entry = p->rbnext;
    if (entry->restype == kControl) {
      if (group && entry->rbnext->resval.rint == k) return p;
      p = group_end(entry->rbnext->rbnext);
    } else {
      if (!group && entry->resval.rint == k) return p;
      p = entry->rbnext;
    }
  }
  return nullptr;
}

// A chain without extended data gets the render host's application group at its end.
void ensure_app(resbuf* chain) {
  if (!find_app_group(chain)) ac_rb_append(chain, kDefaultOps.build_list(kAppGroup, kAppName, kApp, RTNONE));
}

// Links items in at the end of the first application's section (the chain has its -3 item).
void append_to_section(resbuf* chain, resbuf* items) {
  resbuf* last = section_last(find_app_group(chain));
  resbuf* rest = last->rbnext;
  last->rbnext = items;
  last_of(items)->rbnext = rest;
}

}  // namespace

const ac_rb_ops* ov4::default_rb_ops() { return &kDefaultOps; }

resbuf* RegappRb(void) {
  // Static storage, not the CAD program's heap: nothing is left behind when the module is unloaded.
  static char16_t name[] = u"Orvista3";
  static resbuf filter = [] {
    resbuf r{};
    r.restype = RTSTR;
    r.resval.rstring = name;
    return r;
  }();
  return &filter;
}

int ac_rb_append(resbuf* chain, resbuf* more) {
  if (!chain) return 0;
  last_of(chain)->rbnext = more;
  return 1;
}

resbuf* ac_xd_find_value(int key, resbuf* chain) {
  resbuf* p = walk(key, chain, false);
  return p ? p->rbnext->rbnext : nullptr;
}

resbuf* ac_xd_find_item(int key, resbuf* chain) {
  return key < 1000 ? ov4::ac_rb_assoc(chain, key) : ac_xd_find_value(key, chain);
}

resbuf* ac_xd_find_group(int key, resbuf* chain) { return walk(key, chain, true); }

int ac_xd_set(int key, resbuf* chain, resbuf* value) {
  if (!chain || !value) return 0;
  ensure_app(chain);
  if (resbuf* p = walk(key, chain, false)) {
    resbuf* keyItem = p->rbnext;
    resbuf* old = keyItem->rbnext;
    keyItem->rbnext = value;
    last_of(value)->rbnext = old->rbnext;
    old->rbnext = nullptr;
    kDefaultOps.release(old);
    return 1;
  }
  resbuf* keyItem = kDefaultOps.new_rb(kKey);
  keyItem->resval.rint = short(key);
  keyItem->rbnext = value;
  append_to_section(chain, keyItem);
  return 1;
}

int ac_xd_set_group(int key, resbuf* chain, resbuf* items) {
  if (!chain) return 0;
  ensure_app(chain);
  if (resbuf* p = walk(key, chain, true)) {
    resbuf* keyItem = p->rbnext->rbnext;
    resbuf* close = group_end(keyItem->rbnext);
    resbuf* stop = close;
    if (!close) {
      // An unclosed group runs to the end of its section: it gets its "}" back there, and the next
      // application's data stays.
      stop = keyItem;
      while (in_section(stop)) stop = stop->rbnext;
      close = kDefaultOps.build_list(kControl, u"}", RTNONE);
      close->rbnext = stop;
    }
    for (resbuf* r = keyItem->rbnext; r && r != stop;) {
      resbuf* next = r->rbnext;
      r->rbnext = nullptr;
      kDefaultOps.release(r);
      r = next;
    }
    keyItem->rbnext = items ? items : close;
    if (items) last_of(items)->rbnext = close;
    return 1;
  }
  resbuf* head = kDefaultOps.build_list(kControl, u"{", kKey, key, RTNONE);
  resbuf* tail = last_of(head);
  tail->rbnext = items;
  last_of(tail)->rbnext = kDefaultOps.build_list(kControl, u"}", RTNONE);
  append_to_section(chain, head);
  return 1;
}

int ac_xd_set_string(int key, resbuf* chain, const WCHAR* text) {
  if (!chain) return 0;
  return ac_xd_set_group(key, chain, ac_xd_make_chunks(&kDefaultOps, text));
}

resbuf* ac_xd_make_chunks(const ac_rb_ops* ops, const WCHAR* text) {
  const int units = text ? int(u16len(text)) : 0;
  const char* bytes = reinterpret_cast<const char*>(text);
  int n = 2 * units;
  // The list builder copies the bytes into a buffer of its own allocator, the one its chain's
  // release frees.
  char buf[kChunkText + 1] = {};
  resbuf head{};
  resbuf* tail = &head;
  for (; n > kChunkText; n -= kChunkText, bytes += kChunkText) {
    std::memcpy(buf, bytes, kChunkText);
    ads_binary b{kChunkText + 1, buf};
    tail = tail->rbnext = ops->build_list(kChunk, &b, RTNONE);
  }
  std::memcpy(buf, bytes, size_t(n));
  ads_binary b{short(n), buf};
  tail->rbnext = ops->build_list(kChunk, &b, RTNONE);
  return head.rbnext;
}

namespace {
int chunk_units(const resbuf* r) { return std::clamp<int>(r->resval.rbinary.clen, 0, kChunkText) / 2; }
}  // namespace

WCHAR* ac_xd_join_chunks(const resbuf* first) {
  int units = 0;
  for (const resbuf* r = first; r && r->restype == kChunk; r = r->rbnext) units += chunk_units(r);
  auto* out = static_cast<WCHAR*>(ov_calloc(units + 1, sizeof(WCHAR)));
  if (!out) return nullptr;
  WCHAR* w = out;
  for (const resbuf* r = first; r && r->restype == kChunk; r = r->rbnext) {
    const int m = chunk_units(r);
    std::memcpy(w, r->resval.rbinary.buf, size_t(m) * 2);
    w += m;
  }
  return out;
}

bool ov4::item_number(const resbuf* r, double* v) {
  if (!r) return false;
  switch (acdbGroupCodeToType(r->restype)) {
    case RTSHORT: *v = r->resval.rint; return true;
    case RTLONG: *v = r->resval.rlong; return true;
    case RTREAL: *v = r->resval.rreal; return true;
    default: return false;
  }
}

bool ov4::real_to_int(double v, int* out) {
  // Both bounds are exact as doubles; everything strictly between them truncates into the range.
  if (!(v > double(INT32_MIN) - 1.0 && v < double(INT32_MAX) + 1.0)) return false;
  *out = int(v);
  return true;
}

int ov4::int_within_range(double v) {
  int i = 0;
  if (!real_to_int(v, &i) && !std::isnan(v)) i = v < 0 ? INT32_MIN : INT32_MAX;
  return i;
}

bool ov4::item_int(const resbuf* r, int* out) {
  double v = 0;
  if (!item_number(r, &v)) return false;
  if (!std::isnan(v)) *out = int_within_range(v);
  return true;
}

namespace {
int get_int_item(const resbuf* r, int* out, int dflt) {
  *out = dflt;
  return ov4::item_int(r, out) ? 1 : 0;
}

// A point item (1010-1013 and the entity's own points); any other kind is not a point.
const resbuf* point_item(const resbuf* r) {
  return r && acdbGroupCodeToType(r->restype) == RT3DPOINT ? r : nullptr;
}
}  // namespace

int ac_xd_get_int(int key, resbuf* chain, int* out, int dflt) {
  return get_int_item(ac_xd_find_item(key, chain), out, dflt);
}

int ac_xd_get_key_int(int key, resbuf* chain, int* out, int dflt) {
  return get_int_item(ac_xd_find_value(key, chain), out, dflt);
}

int ac_xd_get_long(int key, resbuf* chain, int* out, int dflt) {
  return get_int_item(ac_xd_find_item(key, chain), out, dflt);
}

int ac_xd_get_real(int key, resbuf* chain, double* out, double dflt) {
  double v = 0;
  const bool found = ov4::item_number(ac_xd_find_item(key, chain), &v);
  *out = found ? v : dflt;
  return found;
}

int ac_xd_get_float(int key, resbuf* chain, float* out, double dflt) {
  double v = 0;
  const bool found = ov4::item_number(ac_xd_find_item(key, chain), &v);
  *out = float(found ? v : dflt);
  return found;
}

int ac_xd_get_point(int key, resbuf* chain, double* out, const double* dflt) {
  const resbuf* r = point_item(ac_xd_find_item(key, chain));
  const double* from = r ? r->resval.rpoint : dflt;
  if (from) std::copy(from, from + 3, out);
  return r != nullptr;
}

int ac_xd_get_vec3f(int key, resbuf* chain, float* out, const double* dflt) {
  const resbuf* r = point_item(ac_xd_find_item(key, chain));
  const double* from = r ? r->resval.rpoint : dflt;
  for (int i = 0; i < 3; ++i) out[i] = float(from[i]);
  return r != nullptr;
}

int ac_xd_get_string(int key, resbuf* chain, WCHAR* buf, int size) {
  if (size > 0) buf[0] = 0;
  const resbuf* p = ac_xd_find_group(key, chain);
  if (!p) return 0;
  return ov4::read_chunk_text(p->rbnext->rbnext->rbnext, buf, size);
}

int ov4::read_chunk_text(const resbuf* first, WCHAR* buf, int size) {
  if (size <= 0) return -1;
  buf[0] = 0;
  int have = 0;
  for (const resbuf* r = first; r && r->restype == kChunk; r = r->rbnext) {
    const int m = chunk_units(r);
    const bool cut = have + m >= size;
    const int take = cut ? size - 1 - have : m;
    std::memcpy(buf + have, r->resval.rbinary.buf, size_t(take) * 2);
    have += take;
    buf[have] = 0;
    if (cut) return -1;
  }
  return 1;
}

int ac_xd_get_wstring(int key, resbuf* chain, WCHAR* buf, const WCHAR* dflt, int size) {
  if (ac_xd_get_string(key, chain, buf, size) != 0) return 1;
  if (dflt && size > 0) {
    const int n = std::min<int>(int(u16len(dflt)), size - 1);
    std::memcpy(buf, dflt, size_t(n) * 2);
    buf[n] = 0;
  }
  return 0;
}

int ac_xd_get_cstring(int key, resbuf* chain, char* buf, const char* dflt, int size) {
  if (size <= 0) return 0;
  const resbuf* r = ac_xd_find_item(key, chain);
  if (r && acdbGroupCodeToType(r->restype) != RTSTR) r = nullptr;  // a number is not text
  if (r) {
    if (!r->resval.rstring || !ov_wcstombs(r->resval.rstring, buf, size)) buf[0] = 0;
    buf[size - 1] = 0;
    return 1;
  }
  if (dflt) {
    std::strncpy(buf, dflt, size_t(size));
    buf[size - 1] = 0;
  }
  return 0;
}

int ac_xd_remove_app(resbuf* chain, const WCHAR* app) {
  for (resbuf* r = chain; r; r = r->rbnext) {
    if (r->restype != kAppName || !r->resval.rstring || !app || u16icmp(r->resval.rstring, app) != 0) continue;
    resbuf* first = r->rbnext;
    resbuf* last = nullptr;
    for (resbuf* q = first; q && q->restype != kAppName; q = q->rbnext) last = q;
    if (last) {
      r->rbnext = last->rbnext;
      last->rbnext = nullptr;
      kDefaultOps.release(first);
    }
    return 1;
  }
  return 0;
}
