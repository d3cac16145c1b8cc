#pragma once
// Result-buffer helpers the render host shares between its parts; not exported.
#include "adscodes.h"

struct ac_rb_ops;

namespace ov4 {

// The module's own item operations: acutBuildList, acutNewRb, acutRelRb, acad_malloc.
const ac_rb_ops* default_rb_ops();

// The first item of the chain with the group code, or null.
resbuf* ac_rb_assoc(resbuf* chain, int code);
// Puts item's value in place of the chain's item of the same group code and releases the old
// value; item is consumed. 0 (item left to the caller) when the chain has no such item.
int ac_rb_replace(resbuf* chain, resbuf* item);

// The value of an item of a number kind (16-bit, 32-bit or real); false for any other kind.
// Drawings written elsewhere may store a value as another number kind than the render host's.
bool item_number(const resbuf* r, double* v);
// As an int: integers keep their value, reals are cut toward zero within the int range (not a
// number leaves *out as it was, yet counts as found); false for any other kind.
bool item_int(const resbuf* r, int* out);
// A real where a drawing's groups mean an integer, cut toward zero: false (out untouched) when it is
// not a number or lies outside the int range, where converting it is undefined. Every such
// conversion of the render host goes through this: a record refuses itself on false, a keyed value
// is held to the range (int_within_range).
bool real_to_int(double v, int* out);
// The same, held to the int range; 0 for what is not a number.
int int_within_range(double v);
// The text of the run of 1004 chunks starting at first into buf (size characters with the
// terminator): 1 complete, -1 cut to size - 1 characters.
int read_chunk_text(const resbuf* first, WCHAR* buf, int size);

}  // namespace ov4
