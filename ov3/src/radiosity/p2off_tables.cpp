// The pointer/position tables of the solution file. Writing maps memory records to the file
// positions they were written at, reading maps positions back to the records made from them. They
// are the process's; one thread owns them from create to release, so that a save on one thread and
// a load (or a toolkit section) on another never mix their entries.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "ov3/memory.h"
#include "ov3/radiosity_file.h"
#include "radiosity/radfile_internal.h"

namespace {

constexpr int kTables = 5;
constexpr int kMeshTables = 3;  // edges, vertices, elements: shared only within one mesh

struct Tables {
  std::mutex lock;
  std::condition_variable released;
  std::thread::id owner;
  int depth = 0;
  _OV3_P2OFF_TABLE* tables[kTables] = {};
  _OV3_MEMORY_LIST* mesh_list = nullptr;  // 256 KB blocks, emptied before every mesh
  _OV3_MEMORY_LIST* file_list = nullptr;  // 8 KB blocks, for the whole file
};

Tables& state() {
  static Tables t;
  return t;
}

void free_all(Tables& t) {
  for (auto*& table : t.tables) {
    ov_free(table);
    table = nullptr;
  }
  ov_free_memory_list(&t.mesh_list);
  ov_free_memory_list(&t.file_list);
}

bool make(Tables& t) {
  for (auto*& table : t.tables) {
    if (!table) table = static_cast<_OV3_P2OFF_TABLE*>(ov_calloc(1, sizeof(_OV3_P2OFF_TABLE)));
    else std::memset(table, 0, sizeof(_OV3_P2OFF_TABLE));
    if (!table) return false;
  }
  ov_free_memory_list(&t.mesh_list);
  ov_free_memory_list(&t.file_list);
  return ov_init_memory_list(&t.mesh_list, 0x40000) && ov_init_memory_list(&t.file_list, 0x2000);
}

int table_index(_OV3_P2OFF_TABLE* table) {
  Tables& t = state();
  for (int i = 0; i < kTables; ++i)
    if (t.tables[i] == table) return i;
  return -1;
}

int add(intptr_t key, intptr_t value, unsigned chain, _OV3_MEMORY_LIST* list, _OV3_P2OFF_TABLE* table) {
  if (!table) return 0;
  if (!list) {
    const int n = table_index(table);
    list = n >= 0 && n < kMeshTables ? state().mesh_list : state().file_list;
  }
  auto* e = static_cast<_OV3_P2OFF_ENTRY*>(ov_new_object(list, sizeof(_OV3_P2OFF_ENTRY)));
  if (!e) return 0;
  e->key = key;
  e->value = value;
  // Appended, so that the first entry of a key keeps answering.
  e->next = nullptr;
  _OV3_P2OFF_ENTRY** at = &(*table)[chain];
  while (*at) at = &(*at)->next;
  *at = e;
  return 1;
}

const _OV3_P2OFF_ENTRY* find(intptr_t key, unsigned chain, _OV3_P2OFF_TABLE* table) {
  if (!table) return nullptr;
  for (const _OV3_P2OFF_ENTRY* e = (*table)[chain]; e; e = e->next)
    if (e->key == key) return e;
  return nullptr;
}

unsigned pointer_chain(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 3) & 0x1FFF; }
unsigned position_chain(int position) { return (static_cast<unsigned>(position) >> 2) & 0x1FFF; }

}  // namespace

OV3_API int ov_radfile_create_p2off_tables(void) {
  Tables& t = state();
  std::unique_lock<std::mutex> hold(t.lock);
  const auto me = std::this_thread::get_id();
  t.released.wait(hold, [&] { return t.depth == 0 || t.owner == me; });
  if (t.depth > 0) {
    // A transfer inside a transfer of the same thread (a mesh written into a container) starts its
    // own positions but keeps the outer one's lights, which its records refer to.
    for (int i = 0; i < OV3_P2OFF_LIGHTS; ++i)
      if (t.tables[i]) std::memset(t.tables[i], 0, sizeof(_OV3_P2OFF_TABLE));
    ov_free_memory_list(&t.mesh_list);
    if (!ov_init_memory_list(&t.mesh_list, 0x40000)) return 0;
    ++t.depth;
    return 1;
  }
  t.owner = me;
  ++t.depth;
  if (!make(t)) {
    free_all(t);
    if (--t.depth == 0) t.released.notify_all();
    return 0;
  }
  return 1;
}

OV3_API int ov_clear_mesh_p2off_tables(void) {
  Tables& t = state();
  for (int i = 0; i < kMeshTables; ++i)
    if (t.tables[i]) std::memset(t.tables[i], 0, sizeof(_OV3_P2OFF_TABLE));
  ov_free_memory_list(&t.mesh_list);
  ov_init_memory_list(&t.mesh_list, 0x40000);
  return 1;
}

OV3_API int ov_radfile_release_p2off_tables(void) {
  Tables& t = state();
  std::lock_guard<std::mutex> hold(t.lock);
  if (t.depth > 0 && t.owner == std::this_thread::get_id() && --t.depth == 0) {
    free_all(t);
    t.owner = {};
    t.released.notify_all();
  }
  return 1;
}

void ov_radfile_term(void) {
  Tables& t = state();
  std::lock_guard<std::mutex> hold(t.lock);
  free_all(t);
}

OV3_API _OV3_P2OFF_TABLE* ov_radfile_p2off_table(int n) { return n >= 0 && n < kTables ? state().tables[n] : nullptr; }

OV3_API int ov_radfile_p2off_add_ptr(void* pointer, int position, _OV3_MEMORY_LIST* list, _OV3_P2OFF_TABLE* table) {
  return add(reinterpret_cast<intptr_t>(pointer), position, pointer_chain(pointer), list, table);
}

OV3_API int ov_radfile_p2off_add_offset(int position, void* pointer, _OV3_MEMORY_LIST* list, _OV3_P2OFF_TABLE* table) {
  return add(position, reinterpret_cast<intptr_t>(pointer), position_chain(position), list, table);
}

OV3_API int ov_radfile_ptr2offset(void* pointer, _OV3_P2OFF_TABLE* table) {
  const _OV3_P2OFF_ENTRY* e = find(reinterpret_cast<intptr_t>(pointer), pointer_chain(pointer), table);
  return e ? static_cast<int>(e->value) : 0;
}

OV3_API void* ov_radfile_offset2ptr(int position, _OV3_P2OFF_TABLE* table) {
  const _OV3_P2OFF_ENTRY* e = find(position, position_chain(position), table);
  return e ? reinterpret_cast<void*>(e->value) : nullptr;
}
