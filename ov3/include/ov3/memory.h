#pragma once
// The core's allocator and its memory lists. Every block of the core, and every core record that a
// host makes or releases, goes through ov_malloc / ov_calloc / ov_realloc / ov_free so that both
// sides share one heap. Scene records come from memory lists: bump-pointer pools of fixed-size
// blocks that are freed only as a whole.
#include "ov3/api.h"

// One block of a memory list: the nodes are linked in the order the blocks were added.
struct _OV3_MEMORY_BLOCK {
  _OV3_MEMORY_BLOCK* next;
  _OV3_MEMORY_BLOCK* prev;
  char* data;  // block_size bytes
};

struct _OV3_MEMORY_LIST {
  int count;        // objects handed out since the list was made or last emptied
  int alloc;        // bytes of all its blocks
  int block_size;   // a power of two, fixed at creation
  int block_shift;  // log2(block_size)
  _OV3_MEMORY_BLOCK* first;
  _OV3_MEMORY_BLOCK* last;
  char* next_free;  // next unused byte of the last block
};

// Heap.
OV3_API void* ov_malloc(int bytes);
OV3_API void* ov_calloc(int count, int size);
OV3_API void* ov_realloc(void* block, int bytes);
OV3_API void ov_free(void* block);
OV3_API int ov_heap_generate_exceptions(int on);
OV3_API int ov_set_memory_threshold(double fraction);
OV3_API double ov_get_memory_threshold();

// Memory lists.
OV3_API int ov_init_memory_list(_OV3_MEMORY_LIST** list, int block_size);
OV3_API void* ov_new_object(_OV3_MEMORY_LIST* list, unsigned size);
OV3_API void* ov_new_initialized_object(_OV3_MEMORY_LIST* list, unsigned size);
OV3_API void ov_free_memory_list(_OV3_MEMORY_LIST** list);
// Moves every block of `from` (a list of the same block size) into `into`, which frees them with its
// own; `from` is left empty. For builds that cut records on several threads, one list each. Inside
// the core only.
void ov_memory_list_adopt(_OV3_MEMORY_LIST* into, _OV3_MEMORY_LIST* from);
OV3_API int ov_mem_get_alloc(_OV3_MEMORY_LIST* list);
OV3_API int ov_memory_list_offset(_OV3_MEMORY_LIST* list, const void* address);
OV3_API void* ov_memory_list_address(_OV3_MEMORY_LIST* list, int offset);
