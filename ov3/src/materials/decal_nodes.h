#pragma once
// The kind-3 node of an object's decals, for primitives that share an attribute record of their own
// making (plant parts) as well as for those that take it through their add_attr slot.
#include "ov3/decal.h"

struct _OV3_MEMORY_LIST;

// A node with one instance per decal in list order, all from the memory list; null when memory ran
// out or there is no decal.
_OV3_PRIM_ATTR_DECALS* ov_make_decal_node(_OV3_DOCUMENT* document, const _OV3_DECAL* first,
                                          _OV3_MEMORY_LIST* memory);
