#pragma once
// Lists of records kept in one keyed group of an entity's extended data, one sub-group per record
// ("{", items, "}"): walking the sub-groups, reading a sub-group's items in order, and building
// the items of a list. Drawings written elsewhere may end a sub-group early, nest groups in it or
// leave it unclosed: nothing is read past the sub-group's own "}", the chain's end or another
// application's data, and the walk needs no recursion.
#include "adscodes.h"

#include <cstdint>

namespace ov4 {

// The items of one sub-group in order. A read at the sub-group's end leaves the value as it was
// (the record's default); a number of another number kind is taken across kinds, any other kind
// leaves the default and is stepped over.
class SubGroupReader {
 public:
  SubGroupReader(const resbuf* first, const resbuf* end) : m_item(first), m_end(end) {}
  bool at_end() const;
  // The run of 1004 chunks as text (cut to size - 1 characters); false when the sub-group ended.
  bool text(WCHAR* buf, int size);
  bool integer(int32_t* out);
  bool real(double* out);
  bool real(float* out);
  bool point(double* out);
  bool point(float* out);

 private:
  const resbuf* take();
  const resbuf* m_item;
  const resbuf* m_end;
};

// Calls read(reader) for each sub-group of the keyed group key, in order.
template <class F>
void for_each_sub_group(resbuf* data, int key, F read);
// The first item of the keyed group's content and the item ending it; false without the group.
bool keyed_group_content(resbuf* data, int key, const resbuf** first);
// The next sub-group at or after *item: its first item and its end (its "}", or null when the
// chain ends first); *item moves past it. False at the group's end.
bool next_sub_group(const resbuf** item, const resbuf** first, const resbuf** end);

template <class F>
void for_each_sub_group(resbuf* data, int key, F read) {
  const resbuf* item = nullptr;
  if (!keyed_group_content(data, key, &item)) return;
  const resbuf *first = nullptr, *end = nullptr;
  while (next_sub_group(&item, &first, &end)) {
    SubGroupReader r(first, end);
    read(r);
  }
}

// Appends items to a list under construction.
class ItemList {
 public:
  void add(resbuf* items);
  void open() { add_control(u"{"); }
  void close() { add_control(u"}"); }
  void text(const WCHAR* text);
  void integer(int value);
  void real(double value);
  void point(int code, const double* p);
  void point(int code, const float* p);
  // The list built (null when empty); the caller takes it.
  resbuf* take();

 private:
  void add_control(const WCHAR* c);
  resbuf m_head{};
  resbuf* m_tail = &m_head;
};

// The records' positions placed by a transform (three rows of four doubles): a point becomes
// M p + t, a direction M d made unit (unless its length is 0).
void place_point(const double (*m)[4], double* p);
void place_direction(const double (*m)[4], double* d);

}  // namespace ov4
