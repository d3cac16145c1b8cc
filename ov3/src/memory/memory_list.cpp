// Memory lists: scene records are cut one after another from large blocks and go all at once.
#include "ov3/memory.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "memory/populate.h"

namespace {

constexpr unsigned kObjectAlignment = 8;

int block_shift_of(int block_size) {
  int shift = 0;
  while (shift < 30 && (1 << (shift + 1)) <= block_size) ++shift;
  return block_size > 0 ? shift : 0;
}

bool add_block(_OV3_MEMORY_LIST* list) {
  auto* node = static_cast<_OV3_MEMORY_BLOCK*>(ov_malloc(sizeof(_OV3_MEMORY_BLOCK)));
  if (node == nullptr) return false;
  node->data = static_cast<char*>(ov_malloc(list->block_size));
  if (node->data == nullptr) {
    ov_free(node);
    return false;
  }
  // A block is filled from its start soon after it is made.
  ov_populate_pages(node->data, static_cast<size_t>(list->block_size));
  node->next = nullptr;
  node->prev = list->last;
  if (list->last != nullptr) list->last->next = node;
  else list->first = node;
  list->last = node;
  // The byte total stops at the largest int rather than wrap: a plant grown without an allocation
  // limit can take more than 2 GB of blocks.
  list->alloc = list->alloc > INT_MAX - list->block_size ? INT_MAX : list->alloc + list->block_size;
  list->next_free = node->data;
  return true;
}

}  // namespace

OV3_API int ov_init_memory_list(_OV3_MEMORY_LIST** list, int block_size) {
  auto* made = static_cast<_OV3_MEMORY_LIST*>(ov_calloc(1, sizeof(_OV3_MEMORY_LIST)));
  *list = made;
  if (made == nullptr) return 0;
  made->block_size = block_size;
  made->block_shift = block_shift_of(block_size);
  return 1;
}

OV3_API void* ov_new_object(_OV3_MEMORY_LIST* list, unsigned size) {
  if (list == nullptr || list->block_size <= 0) return nullptr;
  // Rounded in 64 bits so that a size near the top of the range cannot wrap to a small one.
  const uint64_t rounded = (static_cast<uint64_t>(size) + kObjectAlignment - 1) & ~uint64_t{kObjectAlignment - 1};
  const uint64_t block_size = static_cast<uint64_t>(list->block_size);
  if (rounded > block_size) return nullptr;  // an object never spans two blocks
  if (list->last == nullptr ||
      static_cast<uint64_t>(list->next_free - list->last->data) + rounded > block_size) {
    if (!add_block(list)) return nullptr;
  }
  void* object = list->next_free;
  list->next_free += rounded;
  if (list->count < INT_MAX) ++list->count;
  return object;
}

OV3_API void* ov_new_initialized_object(_OV3_MEMORY_LIST* list, unsigned size) {
  void* object = ov_new_object(list, size);
  if (object != nullptr) std::memset(object, 0, size);
  return object;
}

OV3_API void ov_free_memory_list(_OV3_MEMORY_LIST** list) {
  if (list == nullptr || *list == nullptr) return;
  _OV3_MEMORY_LIST* pool = *list;
  for (_OV3_MEMORY_BLOCK* node = pool->first; node != nullptr;) {
    _OV3_MEMORY_BLOCK* next = node->next;
    ov_free(node->data);
    ov_free(node);
    node = next;
  }
  pool->count = 0;
  pool->alloc = 0;
  pool->first = nullptr;
  pool->last = nullptr;
  pool->next_free = nullptr;
}

OV3_API int ov_mem_get_alloc(_OV3_MEMORY_LIST* list) { return list != nullptr ? list->alloc : 0; }

OV3_API int ov_memory_list_offset(_OV3_MEMORY_LIST* list, const void* address) {
  if (list == nullptr) return 0;
  // Compared as integers: the address may belong to no block at all.
  const auto where = reinterpret_cast<uintptr_t>(address);
  int index = 0;
  for (const _OV3_MEMORY_BLOCK* node = list->first; node != nullptr; node = node->next, ++index) {
    const auto start = reinterpret_cast<uintptr_t>(node->data);
    if (where >= start && where - start < static_cast<uintptr_t>(list->block_size))
      return (index << list->block_shift) + static_cast<int>(where - start);
  }
  return 0;
}

OV3_API void* ov_memory_list_address(_OV3_MEMORY_LIST* list, int offset) {
  if (list == nullptr || list->block_size <= 0 || offset < 0) return nullptr;
  const _OV3_MEMORY_BLOCK* node = list->first;
  for (int skip = offset / list->block_size; skip > 0 && node != nullptr; --skip) node = node->next;
  // An offset past the last block names nothing; without this the walk would run off the list.
  if (node == nullptr) return nullptr;
  return node->data + offset % list->block_size;
}

void ov_memory_list_adopt(_OV3_MEMORY_LIST* into, _OV3_MEMORY_LIST* from) {
  if (!from->first) return;
  // The adopted blocks go first, so the list's next object still comes from its own last block.
  if (into->first) {
    from->last->next = into->first;
    into->first->prev = from->last;
  } else {
    into->last = from->last;
    into->next_free = from->next_free;
  }
  into->first = from->first;
  into->count = into->count > INT_MAX - from->count ? INT_MAX : into->count + from->count;
  into->alloc = into->alloc > INT_MAX - from->alloc ? INT_MAX : into->alloc + from->alloc;
  from->first = from->last = nullptr;
  from->next_free = nullptr;
  from->count = from->alloc = 0;
}
