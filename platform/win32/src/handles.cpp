#include "handles.h"

#include <mutex>
#include <vector>

namespace ovw {
namespace {

struct Slot {
  std::shared_ptr<Object> obj;
  uint32_t generation = 1;
};

// Value layout: bits 2..23 slot index + 1, bits 24..55 generation. Slots are reused only with a new
// generation, so an old value of a reused slot still fails to resolve.
constexpr unsigned kIndexBits = 22;
constexpr uintptr_t kIndexMask = (uintptr_t(1) << kIndexBits) - 1;

struct Table {
  std::mutex mu;
  std::vector<Slot> slots;
  std::vector<uint32_t> free;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may be closed from static destructors
  return *t;
}

uintptr_t encode(uint32_t index, uint32_t gen) {
  return ((uintptr_t(gen) << kIndexBits) | (uintptr_t(index) + 1)) << 2;
}

bool decode(uintptr_t h, uint32_t& index, uint32_t& gen) {
  if (h == 0 || (h & 3) != 0 || h == uintptr_t(-1)) return false;
  uintptr_t v = h >> 2;
  uintptr_t idx = v & kIndexMask;
  if (idx == 0) return false;
  index = uint32_t(idx - 1);
  gen = uint32_t(v >> kIndexBits);
  return true;
}

}  // namespace

uintptr_t handle_insert(std::shared_ptr<Object> obj) {
  if (!obj) return 0;
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() >= kIndexMask - 1) return 0;
    index = uint32_t(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& s = t.slots[index];
  s.obj = std::move(obj);
  return encode(index, s.generation);
}

std::shared_ptr<Object> handle_lookup(uintptr_t h) {
  uint32_t index, gen;
  if (!decode(h, index, gen)) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  if (index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[index];
  if (s.generation != gen || !s.obj) return nullptr;
  return s.obj;
}

bool handle_remove(uintptr_t h) {
  uint32_t index, gen;
  if (!decode(h, index, gen)) return false;
  std::shared_ptr<Object> dying;  // released outside the lock: destructors may touch the table
  {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mu);
    if (index >= t.slots.size()) return false;
    Slot& s = t.slots[index];
    if (s.generation != gen || !s.obj) return false;
    dying = std::move(s.obj);
    s.obj.reset();
    s.generation = (s.generation + 1) & 0x3fffffff;
    if (s.generation == 0) s.generation = 1;
    t.free.push_back(index);
  }
  return true;
}

}  // namespace ovw
