// Fixed-size record pools of the database.
#include "compact_storage.h"
#include "db_internal.h"

#include <cassert>
#include <new>

#include <sys/mman.h>

namespace ovacad {

namespace {
constexpr size_t kSlabBytes = 2 * 1024 * 1024;  // one large page
}

LargeBlock::LargeBlock(size_t size) {
  if (!size) return;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
#ifdef MADV_HUGEPAGE
  madvise(p, size, MADV_HUGEPAGE);  // a hint: without large pages the block works all the same
#endif
  m_data = static_cast<char*>(p);
  m_size = size;
}
LargeBlock::~LargeBlock() {
  if (m_data) munmap(m_data, m_size);
}
LargeBlock& LargeBlock::operator=(LargeBlock&& o) noexcept {
  if (this != &o) {
    if (m_data) munmap(m_data, m_size);
    m_data = o.m_data, m_size = o.m_size;
    o.m_data = nullptr, o.m_size = 0;
  }
  return *this;
}

void* FixedPool::allocate() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_free) {
    void* p = m_free;
    m_free = *static_cast<void**>(p);
    return p;
  }
  const size_t perSlab = kSlabBytes / m_size;
  if (m_slabs.empty() || m_used == perSlab) {
    LargeBlock slab(perSlab * m_size);
    if (!slab.data()) throw std::bad_alloc();
    m_slabs.push_back(std::move(slab));
    m_used = 0;
  }
  return m_slabs.back().data() + m_size * m_used++;
}

void FixedPool::release(void* p) {
  if (!p) return;
  std::lock_guard<std::mutex> lock(m_lock);
  *static_cast<void**>(p) = m_free;
  m_free = p;
}

}  // namespace ovacad

// Under the address sanitizer the records come from the heap, whose every use it checks.
#if defined(__SANITIZE_ADDRESS__)
#define OVACAD_POOLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVACAD_POOLED 0
#endif
#endif
#ifndef OVACAD_POOLED
#define OVACAD_POOLED 1
#endif

#if OVACAD_POOLED
namespace ovacad {
namespace {
// Made once and never destroyed: objects may be deleted by other objects' destructors at exit.
template <class T>
FixedPool& pool_of() {
  static FixedPool* pool = new FixedPool(sizeof(T), alignof(T));
  return *pool;
}

// Objects of up to this many bytes come from pools, one for each multiple of 8 bytes.
constexpr size_t kPooledObjectBytes = 32;
FixedPool& object_pool(size_t size) {
  static FixedPool* pools[kPooledObjectBytes / 8] = {};
  static std::once_flag made[kPooledObjectBytes / 8];
  const size_t i = (size + 7) / 8 - 1;
  std::call_once(made[i], [i] { pools[i] = new FixedPool((i + 1) * 8, 8); });
  return *pools[i];
}
}  // namespace

void* Stub::operator new(size_t) { return pool_of<Stub>().allocate(); }
void Stub::operator delete(void* p) { pool_of<Stub>().release(p); }
void* ObjData::operator new(size_t) { return pool_of<ObjData>().allocate(); }
void ObjData::operator delete(void* p) { pool_of<ObjData>().release(p); }
}  // namespace ovacad

// The size is the object's own: a virtual destructor hands its class's size to delete.
void* AcDbObject::operator new(size_t size) {
  return size && size <= ovacad::kPooledObjectBytes ? ovacad::object_pool(size).allocate() : ::operator new(size);
}
void AcDbObject::operator delete(void* p, size_t size) {
  if (size && size <= ovacad::kPooledObjectBytes) ovacad::object_pool(size).release(p);
  else ::operator delete(p);
}
#else
namespace ovacad {
void* Stub::operator new(size_t size) { return ::operator new(size); }
void Stub::operator delete(void* p) { ::operator delete(p); }
void* ObjData::operator new(size_t size) { return ::operator new(size); }
void ObjData::operator delete(void* p) { ::operator delete(p); }
}  // namespace ovacad
void* AcDbObject::operator new(size_t size) { return ::operator new(size); }
void AcDbObject::operator delete(void* p, size_t) { ::operator delete(p); }
#endif

namespace ovacad {

size_t HandleIndex::slotOf(uint64_t h) const {
  // Handles count up from 1: multiplying spreads neighbours over the table.
  return size_t((h * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
}

Stub* HandleIndex::find(uint64_t h) const {
  if (m_slots.empty()) return nullptr;
  for (size_t i = slotOf(h);; i = (i + 1) & (m_slots.size() - 1)) {
    Stub* s = m_slots[i];
    if (!s || s->handle == h) return s;
  }
}

void HandleIndex::put(uint64_t h, Stub* s) {
  if (!s) return erase(h);
  // The stub is found by the handle it holds.
  assert(s->handle == h);
  // Kept at most three quarters full so that runs stay short.
  if ((m_size + 1) * 4 > m_slots.size() * 3) {
    std::vector<Stub*> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, nullptr);
    m_size = 0;
    for (Stub* e : old)
      if (e) put(e->handle, e);
  }
  for (size_t i = slotOf(h);; i = (i + 1) & (m_slots.size() - 1)) {
    Stub*& e = m_slots[i];
    if (!e) {
      e = s;
      ++m_size;
      return;
    }
    if (e->handle == h) {
      e = s;
      return;
    }
  }
}

void HandleIndex::erase(uint64_t h) {
  if (m_slots.empty()) return;
  const size_t mask = m_slots.size() - 1;
  size_t i = slotOf(h);
  while (m_slots[i] && m_slots[i]->handle != h) i = (i + 1) & mask;
  if (!m_slots[i]) return;
  // Later entries of the run move back into the gap when their home slot lies at or before it,
  // so that every entry stays reachable from its home without markers for the erased.
  for (size_t j = (i + 1) & mask; m_slots[j]; j = (j + 1) & mask) {
    const size_t home = slotOf(m_slots[j]->handle);
    if (((j - home) & mask) >= ((j - i) & mask)) {
      m_slots[i] = m_slots[j];
      i = j;
    }
  }
  m_slots[i] = nullptr;
  --m_size;
}

}  // namespace ovacad
