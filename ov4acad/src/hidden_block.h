#pragma once
// The hidden, empty blocks whose block table record carries a store of keyed values (application
// "Orvista3"): the render settings, the lighting zones. One insert on layer "0" at the origin keeps
// each block in the drawing; the store is written by defining the block anew with its new data.
#include <windows.h>

#include "adscodes.h"

namespace ov4 {

// Makes the block `name` when the drawing lacks it: its definition carries 1070 creation_key,
// 1070 1 and it holds no entities. 1 when the block is there afterwards; *made (when given) says
// whether this call made it.
int make_hidden_block(const WCHAR* name, int creation_key, bool* made = nullptr);
// The "Orvista3" chain of the block table record `name`, making the block (whose creation data is
// 1070 creation_key, 1070 1) and its insert when the block is missing, or only the insert when that
// is missing. The caller releases it; null when the block cannot be made.
resbuf* hidden_block_chain(const WCHAR* name, int creation_key);
// Defines the block `name` anew: its own block data carrying the extended data of chain, then its
// end. 1 when both were made; chain stays the caller's.
int redefine_hidden_block(const WCHAR* name, resbuf* chain);

}  // namespace ov4
