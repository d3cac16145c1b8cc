/*
 * Walks, reads and builds the brace-delimited sub-groups that hold one record each in an entity's
 * extended data chain. keyed_group_content finds where a keyed group's content starts,
 * next_sub_group cuts that content into item ranges, and a SubGroupReader moves through one range
 * without changing or freeing the chain. ItemList works the other way, growing a chain at its tail
 * until take hands it over. The two place functions stand apart and transform coordinates in
 * place.
 */
#include "xdata_groups.h"

#include "acdbads.h"
#include "ov4acad/xdata.h"
#include "resbuf_util.h"

#include <algorithm>
#include <cmath>

namespace ov4 {
namespace {

// The brace must be the whole string: a 1002 item whose string is null, empty or longer than one
// character does not match.
bool is_control(const resbuf* r, char16_t c) {
  return r->restype == 1002 && r->resval.rstring && r->resval.rstring[0] == c && !r->resval.rstring[1];
}
// Where the render host's data stops: the chain's end or another application's data.
bool outside(const resbuf* r) { return !r || r->restype == 1001; }

}  // namespace

bool SubGroupReader::at_end() const { return m_item == m_end || outside(m_item); }

const resbuf* SubGroupReader::take() {
  if (at_end()) return nullptr;
  const resbuf* r = m_item;
  m_item = m_item->rbnext;
  return r;
}

bool SubGroupReader::text(WCHAR* buf, int size) {
  if (at_end()) return false;
  const resbuf* first = m_item;
  if (first->restype != 1004) {
    // An item of another kind in the text's place: stepped over, the text stays as it was.
    m_item = m_item->rbnext;
    return true;
  }
  while (!at_end() && m_item->restype == 1004) m_item = m_item->rbnext;
  read_chunk_text(first, buf, size);
  return true;
}

bool SubGroupReader::integer(int32_t* out) {
  const resbuf* r = take();
  if (!r) return false;
  // Starts from the caller's value, so whatever item_int leaves alone goes back unchanged.
  int v = *out;
  item_int(r, &v);
  *out = v;
  return true;
}

bool SubGroupReader::real(double* out) {
  const resbuf* r = take();
  if (!r) return false;
  double v = 0;
  if (item_number(r, &v)) *out = v;
  return true;
}

bool SubGroupReader::real(float* out) {
  // Float to double and back is exact, so a default survives a read that finds no number.
  double v = *out;
  const bool more = real(&v);
  *out = float(v);
  return more;
}

bool SubGroupReader::point(double* out) {
  const resbuf* r = take();
  if (!r) return false;
  if (acdbGroupCodeToType(r->restype) == RT3DPOINT) std::copy(r->resval.rpoint, r->resval.rpoint + 3, out);
  return true;
}

bool SubGroupReader::point(float* out) {
  double v[3] = {out[0], out[1], out[2]};
  const bool more = point(v);
  for (int i = 0; i < 3; ++i) out[i] = float(v[i]);
  return more;
}

bool keyed_group_content(resbuf* data, int key, const resbuf** first) {
  const resbuf* p = ac_xd_find_group(key, data);
  if (!p) return false;
  *first = p->rbnext->rbnext->rbnext;
  return true;
}

bool next_sub_group(const resbuf** item, const resbuf** first, const resbuf** end) {
  const resbuf* r = *item;
  // Items between sub-groups are not records: stepped over.
  while (!outside(r) && !is_control(r, u'{')) {
    // A closing brace met before an opening one belongs to the keyed group itself, so the list
    // ends here.
    if (is_control(r, u'}')) return false;
    r = r->rbnext;
  }
  if (outside(r)) return false;
  *first = r->rbnext;
  // Counts nesting: for "{ a { b } c }" the depth runs 1, 2, 1, 0, so the end is the last brace
  // and the inner group stays in the record.
  int depth = 1;
  for (r = r->rbnext; !outside(r); r = r->rbnext) {
    if (r->restype != 1002) continue;
    if (is_control(r, u'}')) {
      if (--depth == 0) break;
    } else {
      ++depth;
    }
  }
  *end = outside(r) ? nullptr : r;
  *item = *end ? (*end)->rbnext : nullptr;
  return true;
}

void ItemList::add(resbuf* items) {
  // A null list is harmless: the tail's link is null already and the tail stays put.
  m_tail->rbnext = items;
  while (m_tail->rbnext) m_tail = m_tail->rbnext;
}
void ItemList::add_control(const WCHAR* c) { add(acutBuildList(1002, c, RTNONE)); }
void ItemList::text(const WCHAR* text) { add(ac_xd_make_chunks(default_rb_ops(), text)); }
void ItemList::integer(int value) { add(acutBuildList(1070, short(value), RTNONE)); }
void ItemList::real(double value) { add(acutBuildList(1040, value, RTNONE)); }
void ItemList::point(int code, const double* p) { add(acutBuildList(code, p, RTNONE)); }
void ItemList::point(int code, const float* p) {
  const double d[3] = {p[0], p[1], p[2]};
  point(code, d);
}
resbuf* ItemList::take() {
  resbuf* r = m_head.rbnext;
  // Head and tail are reset together, so the ItemList can start a new list and no longer reaches
  // the items handed over.
  m_head.rbnext = nullptr;
  m_tail = &m_head;
  return r;
}

void place_point(const double (*m)[4], double* p) {
  // Each row needs all three old coordinates, so p is overwritten after the last row.
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
  std::copy(out, out + 3, p);
}

void place_direction(const double (*m)[4], double* d) {
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2];
  const double len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int i = 0; i < 3; ++i) d[i] = len != 0 ? out[i] / len : out[i];
}

}  // namespace ov4
