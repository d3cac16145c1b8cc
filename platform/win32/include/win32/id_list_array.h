#pragma once
// A "Shell IDList Array" block (the shell's CIDA: the count, count + 1 offsets, the parent folder's
// absolute list and each item's list relative to it): made as the shell makes it, handed over in a
// data object, and read when another program handed it over, every offset and every list checked
// against the block's size before it is read.
#include "types.h"

#include <vector>

struct ITEMIDLIST;
struct IDataObject;

namespace ovw {
// The byte size (with its terminator) of the item ID list at offset in the block; 0 when the list
// does not end inside the block.
SIZE_T id_list_size_in(const BYTE* block, SIZE_T size, SIZE_T offset);
// The number of items the block names; 0 when it cannot hold its count.
UINT id_list_array_count(const BYTE* block, SIZE_T size);
// A new list (shell memory): the parent folder's absolute list, the block's first; null when the
// block does not hold it.
ITEMIDLIST* id_list_array_parent(const BYTE* block, SIZE_T size);
// A new list (shell memory): the parent's list joined with the item's (index from 0); null when
// the block does not hold them.
ITEMIDLIST* id_list_array_item(const BYTE* block, SIZE_T size, UINT index);

// A new list (shell memory) from a data object's "Shell IDList Array" (another program's block, read
// within its bounds): the parent's absolute list for index -1, else the parent joined with item
// index; null when the object offers no such block or the block does not hold the list.
ITEMIDLIST* id_list_array_of_data(IDataObject* data, int index);

// The block of the parent's absolute list and the items' lists relative to it (a null list is
// written as an empty one).
std::vector<BYTE> id_list_array_block(const ITEMIDLIST* parent, const std::vector<const ITEMIDLIST*>& items);
// A data object (one reference, the caller's) whose one format is the block, as it is, handed out
// as a copy in global memory that the receiver frees.
IDataObject* id_list_array_data(std::vector<BYTE> block);
}  // namespace ovw
