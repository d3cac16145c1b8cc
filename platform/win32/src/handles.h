#pragma once
// The one handle table of the stand-in. Every handle the layer gives out (kernel objects, files,
// modules, registry keys, windows, device contexts, GDI objects, menus ...) is an opaque value that
// names a slot and its generation; a closed or stale handle no longer resolves, so it is detected and
// never dereferenced.
#include <memory>
#include <cstdint>

namespace ovw {

enum class ObjKind : uint8_t {
  Event, Mutex, Semaphore, Thread, Process, File, FindFile, FileMapping, Heap, Module, RegKey,
  Window, DC, GdiObject, Menu, Cursor, Icon, Accel, Hook, Other
};

struct Object {
  explicit Object(ObjKind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  const ObjKind kind;
};

// Registers an object and returns its handle value (a nonzero multiple of 4, never -1).
uintptr_t handle_insert(std::shared_ptr<Object> obj);
// The object behind a handle, or null when the handle is stale, closed or never existed.
std::shared_ptr<Object> handle_lookup(uintptr_t h);
// Forgets the handle; returns false when it did not resolve. The object lives on while others hold it.
bool handle_remove(uintptr_t h);

template <class T>
std::shared_ptr<T> handle_get(const void* h, ObjKind kind) {
  auto o = handle_lookup(reinterpret_cast<uintptr_t>(h));
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}

template <class H>
H handle_of(uintptr_t v) { return reinterpret_cast<H>(v); }

}  // namespace ovw
