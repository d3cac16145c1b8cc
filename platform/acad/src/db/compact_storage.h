#pragma once
// Storage for what a drawing holds once for each of its objects, which a big drawing holds hundreds
// of thousands of times: a list or text that costs one pointer while it is empty (most objects have
// no extended data, reactors, children or dictionary entries), and pools of fixed-size records that
// spare the heap's bookkeeping for each.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ovacad {

// A vector that costs one pointer while empty and reads like the vector it holds. Iterating an
// empty one walks a shared empty vector, never making one.
template <class T>
class SparseVector {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;
  using reverse_iterator = typename std::vector<T>::reverse_iterator;
  using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

  SparseVector() = default;
  SparseVector(const SparseVector& o) { *this = o; }
  SparseVector(SparseVector&&) noexcept = default;
  SparseVector& operator=(const SparseVector& o) {
    if (this != &o) m_v = o.empty() ? nullptr : std::make_unique<std::vector<T>>(*o.m_v);
    return *this;
  }
  SparseVector& operator=(SparseVector&&) noexcept = default;
  SparseVector& operator=(std::vector<T> v) {
    m_v = v.empty() ? nullptr : std::make_unique<std::vector<T>>(std::move(v));
    return *this;
  }
  operator const std::vector<T>&() const { return m_v ? *m_v : none(); }

  bool empty() const { return !m_v || m_v->empty(); }
  size_t size() const { return m_v ? m_v->size() : 0; }
  const_iterator begin() const { return m_v ? m_v->cbegin() : none().cbegin(); }
  const_iterator end() const { return m_v ? m_v->cend() : none().cend(); }
  iterator begin() { return m_v ? m_v->begin() : spare().begin(); }
  iterator end() { return m_v ? m_v->end() : spare().end(); }
  const_reverse_iterator rbegin() const { return m_v ? m_v->crbegin() : none().crbegin(); }
  const_reverse_iterator rend() const { return m_v ? m_v->crend() : none().crend(); }
  reverse_iterator rbegin() { return m_v ? m_v->rbegin() : spare().rbegin(); }
  reverse_iterator rend() { return m_v ? m_v->rend() : spare().rend(); }
  const T& operator[](size_t i) const { return (*m_v)[i]; }
  T& operator[](size_t i) { return (*m_v)[i]; }
  const T& front() const { return m_v->front(); }
  T& front() { return m_v->front(); }
  const T& back() const { return m_v->back(); }
  T& back() { return m_v->back(); }

  void push_back(const T& v) { made().push_back(v); }
  void push_back(T&& v) { made().push_back(std::move(v)); }
  template <class... A>
  T& emplace_back(A&&... a) {
    return made().emplace_back(std::forward<A>(a)...);
  }
  iterator insert(const_iterator at, const T& v) {
    if (!m_v) return made().insert(m_v->end(), v);  // an empty vector's only place is its end
    return m_v->insert(at, v);
  }
  iterator erase(const_iterator at) { return m_v ? m_v->erase(at) : spare().end(); }
  iterator erase(const_iterator first, const_iterator last) { return m_v ? m_v->erase(first, last) : spare().end(); }
  void resize(size_t n) {
    if (n == 0) m_v.reset();
    else made().resize(n);
  }
  void clear() { m_v.reset(); }

 private:
  static const std::vector<T>& none() {
    static const std::vector<T> empty;
    return empty;
  }
  // The empty vector that mutable iterators of an empty SparseVector point into; nothing is ever
  // put in it (every insertion makes the vector first).
  static std::vector<T>& spare() {
    static std::vector<T> empty;
    return empty;
  }
  std::vector<T>& made() {
    if (!m_v) m_v = std::make_unique<std::vector<T>>();
    return *m_v;
  }
  std::unique_ptr<std::vector<T>> m_v;
};

// Text that costs one pointer while empty and reads as a std::string.
class SparseText {
 public:
  SparseText() = default;
  SparseText(const SparseText& o) { *this = o; }
  SparseText(SparseText&&) noexcept = default;
  SparseText& operator=(const SparseText& o) {
    if (this != &o) *this = std::string_view(o);
    return *this;
  }
  SparseText& operator=(SparseText&&) noexcept = default;
  SparseText& operator=(std::string_view v) {
    m_s = v.empty() ? nullptr : std::make_unique<std::string>(v);
    return *this;
  }
  SparseText& operator=(const std::string& v) { return *this = std::string_view(v); }
  SparseText& operator=(const char* v) { return *this = std::string_view(v ? v : ""); }
  operator const std::string&() const { return m_s ? *m_s : none(); }
  operator std::string_view() const { return m_s ? std::string_view(*m_s) : std::string_view(); }
  bool empty() const { return !m_s || m_s->empty(); }
  bool operator==(std::string_view v) const { return std::string_view(*this) == v; }

 private:
  static const std::string& none() {
    static const std::string empty;
    return empty;
  }
  std::unique_ptr<std::string> m_s;
};

// Memory for what is large and touched whole (a drawing's file read in, a pool's slab): mapped from
// the system in one piece and, where the system offers them, backed by large pages, so that it is
// not made ready a small page at a time (which costs more than reading a big drawing itself).
class LargeBlock {
 public:
  LargeBlock() = default;
  explicit LargeBlock(size_t size);  // empty when the system has no memory for it
  ~LargeBlock();
  LargeBlock(LargeBlock&& o) noexcept : m_data(o.m_data), m_size(o.m_size) { o.m_data = nullptr, o.m_size = 0; }
  LargeBlock& operator=(LargeBlock&& o) noexcept;
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;
  char* data() const { return m_data; }
  size_t size() const { return m_size; }

 private:
  char* m_data = nullptr;
  size_t m_size = 0;
};

// Records of one size handed out from slabs: no heap bookkeeping per record. Freed records are
// kept for the next one (a drawing's records come and go in their thousands); the slabs live as
// long as the process. Safe from any thread.
class FixedPool {
 public:
  // Records lie size apart, rounded up to their alignment (at least a pointer's, which a freed
  // record holds).
  FixedPool(size_t size, size_t align) : m_size(round_up(std::max(size, sizeof(void*)), std::max(align, alignof(void*)))) {}
  FixedPool(const FixedPool&) = delete;
  FixedPool& operator=(const FixedPool&) = delete;
  void* allocate();
  void release(void* p);

 private:
  static size_t round_up(size_t n, size_t align) { return (n + align - 1) / align * align; }
  const size_t m_size;
  std::mutex m_lock;
  void* m_free = nullptr;  // freed records, each holding the next
  std::vector<LargeBlock> m_slabs;
  size_t m_used = 0;  // of the last slab
};

}  // namespace ovacad
