// The document's list of blocks that are released when the document closes.
#include "ov3/doc_free_list.h"

#include "ov3/memory.h"

OV3_API int ov_add_doc_free_list(_OV3_DOC_FREE_NODE** head, void* block) {
  auto* node = static_cast<_OV3_DOC_FREE_NODE*>(ov_malloc(sizeof(_OV3_DOC_FREE_NODE)));
  // Out of memory: the block stays the caller's (it is still in use), and the caller learns of it.
  if (node == nullptr) return 0;
  node->block = block;
  node->next = *head;
  *head = node;
  return 1;
}

OV3_API int ov_remove_doc_free_list(_OV3_DOC_FREE_NODE** head, void* block, void* replacement) {
  for (_OV3_DOC_FREE_NODE** link = head; *link != nullptr; link = &(*link)->next) {
    _OV3_DOC_FREE_NODE* node = *link;
    if (node->block != block) continue;
    ov_free(block);
    if (replacement != nullptr) {
      node->block = replacement;
    } else {
      *link = node->next;
      ov_free(node);
    }
    return 1;
  }
  return 0;
}

OV3_API int ov_replace_doc_free_list(_OV3_DOC_FREE_NODE** head, void* old_block, void* new_block) {
  if (ov_remove_doc_free_list(head, old_block, new_block)) return 1;
  ov_add_doc_free_list(head, new_block);
  return 2;
}

OV3_API int ov_free_doc_free_list(_OV3_DOC_FREE_NODE** head) {
  for (_OV3_DOC_FREE_NODE* node = *head; node != nullptr;) {
    _OV3_DOC_FREE_NODE* next = node->next;
    ov_free(node->block);
    ov_free(node);
    node = next;
  }
  *head = nullptr;
  return 1;
}
