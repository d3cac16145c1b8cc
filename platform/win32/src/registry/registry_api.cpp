// The Reg* calls over the registry store. An open key is a handle that holds its root, its path and
// the access it was opened with; the path is looked up again on every call, so a key deleted by
// another handle or another process reports ERROR_KEY_DELETED.
#include "win32/registry.h"

#include "handles.h"
#include "registry_store.h"
#include "win32/errors.h"

#include <cstring>

namespace ovw::reg {
namespace {

// Holds no pointer into the key tree: the store may rebuild the tree between two calls, which
// would leave such a pointer dangling.
struct KeyHandle : Object {
  KeyHandle() : Object(ObjKind::RegKey) {}
  Root root = kMachine;
  std::vector<std::u16string> path;
  REGSAM access = 0;
};

// Where a handle points: a predefined root (all access) or an opened key.
struct Target {
  Root root = kMachine;
  std::vector<std::u16string> path;
  // The defaults here describe a predefined root; resolve_handle replaces them when the handle is
  // an opened key.
  REGSAM access = KEY_ALL_ACCESS;
  bool predefined = true;
};

// Compares with the predefined constants first and asks the handle table only for other values.
// The classes root is no tree of its own but the path Software\Classes under the machine root,
// which is why a predefined target can have a path.
LONG resolve_handle(HKEY key, Target& t) {
  auto v = reinterpret_cast<ULONG_PTR>(key);
  if (key == HKEY_LOCAL_MACHINE) {
    t.root = kMachine;
  } else if (key == HKEY_CURRENT_USER) {
    t.root = kUser;
  } else if (key == HKEY_CLASSES_ROOT) {
    t.root = kMachine;
    t.path = {u"Software", u"Classes"};
  } else if (auto h = handle_get<KeyHandle>(reinterpret_cast<void*>(v), ObjKind::RegKey)) {
    t.root = h->root;
    t.path = h->path;
    t.access = h->access;
    t.predefined = false;
  } else {
    return ERROR_INVALID_HANDLE;
  }
  return ERROR_SUCCESS;
}

std::vector<std::u16string> split(LPCWSTR subKey) {
  std::vector<std::u16string> out;
  if (!subKey) return out;
  std::u16string cur;
  for (const WCHAR* p = subKey; *p; ++p) {
    if (*p == u'\\') {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// Walks only the first count names of the path, so a count of one less than its size finds the
// parent. A count of 0 gives the root, and the first missing name gives null.
Key* find(Key (&roots)[kRootCount], Root root, const std::vector<std::u16string>& path, size_t count) {
  Key* k = &roots[root];
  for (size_t i = 0; i < count && k; ++i) k = k->child(path[i]);
  return k;
}

// The key a target names. A predefined root whose key does not exist yet (the classes root) reads
// as an empty key; an opened key that has gone is ERROR_KEY_DELETED.
LONG key_of(Key (&roots)[kRootCount], const Target& t, Key*& k) {
  static Key empty;
  k = find(roots, t.root, t.path, t.path.size());
  if (k) return ERROR_SUCCESS;
  if (t.predefined) {
    empty.children.clear();
    empty.values.clear();
    k = &empty;
    return ERROR_SUCCESS;
  }
  return ERROR_KEY_DELETED;
}

HKEY new_handle(const Target& t, const std::vector<std::u16string>& rest, REGSAM access) {
  auto h = std::make_shared<KeyHandle>();
  h->root = t.root;
  h->path = t.path;
  h->path.insert(h->path.end(), rest.begin(), rest.end());
  h->access = access;
  return handle_of<HKEY>(handle_insert(std::move(h)));
}

// Passing no buffer asks for the size alone. If 10 bytes are stored and the buffer has room for 4,
// *outSize becomes 10, nothing is copied and the result is ERROR_MORE_DATA.
LONG copy_data(const std::string& data, LPBYTE out, LPDWORD outSize) {
  if (out && !outSize) return ERROR_INVALID_PARAMETER;
  if (!outSize) return ERROR_SUCCESS;
  // Saved first, because the needed size replaces it before the two are compared.
  DWORD room = *outSize;
  *outSize = DWORD(data.size());
  if (!out) return ERROR_SUCCESS;
  if (room < data.size()) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(out, data.data(), data.size());
  return ERROR_SUCCESS;
}

// A name into a buffer of *length characters; *length becomes the name's length without the
// terminator, or stays as it was when the name does not fit.
LONG copy_name(const std::u16string& n, LPWSTR out, LPDWORD length) {
  // Equal is too small as well, since the terminator needs a place: a name of 3 characters needs
  // *length to be at least 4 and leaves it at 3.
  if (*length <= n.size()) return ERROR_MORE_DATA;
  std::memcpy(out, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
  *length = DWORD(n.size());
  return ERROR_SUCCESS;
}

// The store keeps no class for a key, so callers get an empty one.
void empty_class(LPWSTR keyClass, LPDWORD classLength) {
  if (keyClass && classLength && *classLength > 0) keyClass[0] = 0;
  if (classLength) *classLength = 0;
}

Store& store() { return Store::instance(); }

}  // namespace
}  // namespace ovw::reg

using namespace ovw::reg;

// Checks that the key exists and then makes a handle from the path; the tree itself is not
// changed. *result is null after any failure past the first check.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  std::vector<std::u16string> rest = split(subKey);
  LONG status = store().read([&](Key(&roots)[kRootCount]) -> LONG {
    // The classes root is the user's registrations over the machine's: a key the user's
    // Software\Classes holds is opened there, any other in the machine's.
    if (key == HKEY_CLASSES_ROOT && !rest.empty()) {
      std::vector<std::u16string> user = t.path;
      user.insert(user.end(), rest.begin(), rest.end());
      if (find(roots, kUser, user, user.size())) t.root = kUser;
    }
    Key* base;
    if (LONG r = key_of(roots, t, base)) return r;
    // A predefined root with no key yet arrives here as the empty key, so a name under it gives
    // ERROR_FILE_NOT_FOUND.
    for (const auto& c : rest)
      if (!(base = base->child(c))) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return status;
  *result = new_handle(t, rest, desired);
  return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM desired, LPSECURITY_ATTRIBUTES,
                        HKEY* result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  std::vector<std::u16string> rest = split(subKey);
  bool created = false;
  LONG status = store().write([&](Key(&roots)[kRootCount], bool& changed) -> LONG {
    Key* base = find(roots, t.root, t.path, t.path.size());
    if (!base && !t.predefined) return ERROR_KEY_DELETED;
    // Opening what exists needs no right; creating needs the right to create under the key.
    Key* k = base;
    // Counts the leading names that already exist. For A\B\C where only A exists the walk stops
    // with i at 1 and k at A, so B and C are still to be made.
    size_t i = 0;
    while (k && i < rest.size() && k->child(rest[i])) k = k->child(rest[i++]);
    // changed stays false here, so opening an existing key does not rewrite the file.
    if (k && i == rest.size()) return ERROR_SUCCESS;
    // The right tested is that of the handle passed in, not the access asked for on the new one.
    // It is tested before the first add_child, so a refusal leaves the tree as it was.
    if (!(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // Starts again from the root because base may be null; add_child returns the keys that exist
    // and makes only the others.
    k = &roots[t.root];
    for (const auto& c : t.path) k = &k->add_child(c);  // the classes root comes into being here
    for (const auto& c : rest) k = &k->add_child(c);
    // changed makes the store save the tree, and created picks the disposition reported to the
    // caller.
    created = changed = true;
    return ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return status;
  *result = new_handle(t, rest, desired);
  if (!*result) return ERROR_NOT_ENOUGH_MEMORY;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
  Target t;
  // Resolving first also checks the kind of the handle, so a handle of another kind is refused
  // instead of being removed.
  if (LONG r = resolve_handle(key, t)) return r;
  if (t.predefined) return ERROR_SUCCESS;
  return ovw::handle_remove(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  // A null name means the same as an empty one: the key's default value.
  std::u16string name = valueName ? valueName : u"";
  return store().read([&](Key(&roots)[kRootCount]) -> LONG {
    Key* k;
    if (LONG r = key_of(roots, t, k)) return r;
    Value* v = k->value(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so a caller whose buffer is too small still learns the type
    // along with the size.
    if (type) *type = v->type;
    return copy_data(v->data, data, dataSize);
  });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (!data && dataSize) return ERROR_INVALID_PARAMETER;
  std::u16string name = valueName ? valueName : u"";
  // Takes the bytes as given, without checking them against the type. Null data with a size of 0
  // stores an empty value.
  std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
  return store().write([&](Key(&roots)[kRootCount], bool& changed) -> LONG {
    Key* k = find(roots, t.root, t.path, t.path.size());
    if (!k) {
      if (!t.predefined) return ERROR_KEY_DELETED;
      // Only a predefined root gets here, and its path is created on the first value set.
      k = &roots[t.root];
      for (const auto& c : t.path) k = &k->add_child(c);
    }
    Value* v = k->value(name);
    if (!v) {
      k->values.push_back(Value{name, type, bytes});
    } else {
      // Replacing in place keeps the value's position in the enumeration and the spelling of its
      // name from when it was first set.
      v->type = type;
      v->data = bytes;
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass,
                      LPDWORD classLength, LPFILETIME lastWriteTime) {
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  if (!(t.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  return store().read([&](Key(&roots)[kRootCount]) -> LONG {
    Key* k;
    if (LONG r = key_of(roots, t, k)) return r;
    if (index >= k->children.size()) return ERROR_NO_MORE_ITEMS;
    auto it = k->children.begin();
    // The index is a position among the keys present now. Deleting the key at index 0 moves the
    // next one to 0, so a caller that deletes while it counts upward skips keys.
    std::advance(it, index);
    // Copied before the other outputs, so a buffer that is too small leaves them untouched. The
    // name is the spelling the key was created with, not the folded one it is filed under.
    if (LONG r = copy_name(it->second->name, name, nameLength)) return r;
    empty_class(keyClass, classLength);
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize) {
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (!valueName || !valueNameLength || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  return store().read([&](Key(&roots)[kRootCount]) -> LONG {
    Key* k;
    if (LONG r = key_of(roots, t, k)) return r;
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k->values[index];
    // On success the length now holds the name's length without the terminator, so a caller must
    // set it back to the buffer's size before the next call, even to retry after the data did not
    // fit.
    if (LONG r = copy_name(v.name, valueName, valueNameLength)) return r;
    if (type) *type = v.type;
    return copy_data(v.data, data, dataSize);
  });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  std::vector<std::u16string> full = t.path;
  for (auto& c : split(subKey)) full.push_back(std::move(c));
  // The first test also covers an opened handle on a root itself, whose path is empty. An opened
  // handle on a deeper key with an empty subKey deletes that key.
  if (full.empty() || (t.predefined && full.size() == t.path.size())) return ERROR_ACCESS_DENIED;  // a root
  return store().write([&](Key(&roots)[kRootCount], bool& changed) -> LONG {
    // Tells a handle whose key has gone apart from a subkey that was not there.
    if (!t.predefined && !find(roots, t.root, t.path, t.path.size())) return ERROR_KEY_DELETED;
    Key* parent = find(roots, t.root, full, full.size() - 1);
    Key* victim = parent ? parent->child(full.back()) : nullptr;
    if (!victim) return ERROR_FILE_NOT_FOUND;
    // Only a key without subkeys can go, so a caller removing a whole branch must start from its
    // leaves.
    if (!victim->children.empty()) return ERROR_ACCESS_DENIED;
    // Children are filed under folded names, so erasing by the name as typed could miss. victim is
    // dangling after this.
    parent->children.erase(fold(full.back()));
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  if (!(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::u16string name = fold(valueName ? valueName : u"");
  return store().write([&](Key(&roots)[kRootCount], bool& changed) -> LONG {
    Key* k;
    if (LONG r = key_of(roots, t, k)) return r;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (fold(it->name) == name) {
        // Erasing invalidates the iterator, hence the return straight after it.
        k->values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                         LPFILETIME lastWriteTime) {
  Target t;
  if (LONG r = resolve_handle(key, t)) return r;
  return store().read([&](Key(&roots)[kRootCount]) -> LONG {
    Key* k;
    if (LONG r = key_of(roots, t, k)) return r;
    // Name lengths are in characters without the terminator, data sizes in bytes. With values
    // named Run and Path maxName is 4, and a buffer for RegEnumValueW needs 5.
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (const auto& [folded, child] : k->children) maxKey = std::max(maxKey, DWORD(child->name.size()));
    for (const auto& v : k->values) {
      maxName = std::max(maxName, DWORD(v.name.size()));
      maxData = std::max(maxData, DWORD(v.data.size()));
    }
    empty_class(keyClass, classLength);
    if (subKeys) *subKeys = DWORD(k->children.size());
    if (maxSubKeyLength) *maxSubKeyLength = maxKey;
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = DWORD(k->values.size());
    if (maxValueNameLength) *maxValueNameLength = maxName;
    if (maxValueLength) *maxValueLength = maxData;
    if (securityDescriptorSize) *securityDescriptorSize = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

// Store::write replaces the file before it reports success, so no change is waiting here and only
// the handle is checked.
LSTATUS RegFlushKey(HKEY key) {
  Target t;
  return resolve_handle(key, t);
}
