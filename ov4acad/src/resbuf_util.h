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

}  // namespace ov4
