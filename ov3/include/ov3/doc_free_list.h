#pragma once
// Blocks that a document keeps until it closes: a singly linked list of nodes whose head lives in the
// document. Nodes and blocks come from the core heap.
#include "ov3/api.h"

struct _OV3_DOC_FREE_NODE {
  _OV3_DOC_FREE_NODE* next;
  void* block;
};

OV3_API int ov_add_doc_free_list(_OV3_DOC_FREE_NODE** head, void* block);
// 0 when the block is not on the list. Otherwise the block is freed and its node either takes the
// replacement or, without one, leaves the list; 1.
OV3_API int ov_remove_doc_free_list(_OV3_DOC_FREE_NODE** head, void* block, void* replacement);
// 1 when the old block was found, freed and replaced; 2 when it was not there and the new block was added.
OV3_API int ov_replace_doc_free_list(_OV3_DOC_FREE_NODE** head, void* old_block, void* new_block);
OV3_API int ov_free_doc_free_list(_OV3_DOC_FREE_NODE** head);
