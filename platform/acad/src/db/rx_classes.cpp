// Run-time classes and the system registry.
#include "db_internal.h"
#include "acdbads.h"

#include <win32/text.h>

#include <cstdarg>
#include <map>
#include <mutex>

namespace {

// Orders keys by their upper-cased code units, so "AcDbLine" and "ACDBLINE" are one key. When one
// name is a prefix of the other, the shorter sorts first.
struct FoldLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const WCHAR x = u16toupper(a[i]), y = u16toupper(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

// Maps names to objects it does not own: removing or replacing an entry hands the old pointer back
// and deletes nothing. A null key is treated as the empty string.
class Dict : public AcRxDictionary {
 public:
  AcRxObject* at(const ACHAR* key) const override {
    auto it = m_map.find(key ? key : u"");
    return it == m_map.end() ? nullptr : it->second;
  }
  AcRxObject* atPut(const ACHAR* key, AcRxObject* value) override {
    // Indexing creates a null slot for a new key, so the caller gets null back when nothing was
    // displaced.
    AcRxObject*& slot = m_map[key ? key : u""];
    AcRxObject* old = slot;
    slot = value;
    return old;
  }
  AcRxObject* remove(const ACHAR* key) override {
    auto it = m_map.find(key ? key : u"");
    if (it == m_map.end()) return nullptr;
    AcRxObject* old = it->second;
    m_map.erase(it);
    return old;
  }
  UINT numEntries() const override { return UINT(m_map.size()); }
  std::map<std::u16string, AcRxObject*, FoldLess> m_map;
};

// Every class record ever made: records outlive their registration (objects keep pointing at
// their class after a module unloads it).
std::vector<AcRxClass*>& allClasses() {
  static auto* v = new std::vector<AcRxClass*>;
  return *v;
}

Dict& classDict() {
  static Dict* d = new Dict;  // lives as long as the process: classes outlive every module
  return *d;
}

AcRxClass*& rxObjectClass() {
  // This root record is not entered in the class dictionary here, which is why newAcRxClass tests
  // for its name separately.
  static AcRxClass* c = new AcRxClass(u"AcRxObject", nullptr, 0, 0, 0, nullptr, u"", u"");
  return c;
}
AcRxClass*& rxClassClass() {
  static AcRxClass* c = new AcRxClass(u"AcRxClass", rxObjectClass(), 0, 0, 0, nullptr, u"", u"");
  return c;
}

}  // namespace

AcRxClass* AcRxObject::desc() { return rxObjectClass(); }
AcRxClass* AcRxObject::isA() const { return rxObjectClass(); }
bool AcRxObject::isKindOf(const AcRxClass* cls) const {
  const AcRxClass* mine = isA();
  return mine && cls && mine->isDerivedFrom(cls);
}

AcRxClass::AcRxClass(const ACHAR* name, AcRxClass* parent, int dwgVer, int maintVer, int proxyFlags,
                     AcRxPseudoConstructor ctor, const ACHAR* dxfName, const ACHAR* appName)
    : m_name(name ? name : u""),
      m_dxfName(dxfName ? dxfName : u""),
      m_appName(appName ? appName : u""),
      m_parentName(parent ? parent->name() : u""),
      m_parent(parent),
      m_dwgVer(dwgVer),
      m_maintVer(maintVer),
      m_proxyFlags(proxyFlags),
      m_ctor(ctor) {}
AcRxClass* AcRxClass::desc() { return rxClassClass(); }
AcRxClass* AcRxClass::isA() const { return rxClassClass(); }
// Walks up the parent links comparing addresses, starting with the class itself, so a class counts
// as derived from itself. A parent not yet linked by acrxBuildClassHierarchy ends the walk early.
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
  for (const AcRxClass* c = this; c; c = c->m_parent)
    if (c == other) return true;
  return false;
}

AcRxDictionary* acrxClassDictionary() { return &classDict(); }

AcRxDictionary* acrxSysRegistry() {
  static Dict* reg = [] {
    Dict* d = new Dict;
    // The entry points at the live class dictionary, so classes registered later show up through
    // the registry too.
    d->atPut(u"ClassDictionary", &classDict());
    d->atPut(u"ServiceDictionary", new Dict);
    return d;
  }();
  return reg;
}

AcRxObject* acrxRegisterService(const ACHAR* serviceName) {
  auto* services = static_cast<AcRxDictionary*>(acrxSysRegistry()->at(u"ServiceDictionary"));
  if (!serviceName || !*serviceName) return nullptr;
  // Registering a name twice returns the first service object, not a second one.
  if (AcRxObject* existing = services->at(serviceName)) return existing;
  auto* svc = new AcRxService;
  services->atPut(serviceName, svc);
  return svc;
}

bool acrxServiceIsRegistered(const ACHAR* serviceName) {
  auto* services = static_cast<AcRxDictionary*>(acrxSysRegistry()->at(u"ServiceDictionary"));
  return serviceName && services->at(serviceName) != nullptr;
}

// The cast is unchecked, so whatever is put in the class dictionary must be an AcRxClass.
AcRxClass* acrxFindClass(const ACHAR* name) { return static_cast<AcRxClass*>(classDict().at(name)); }

AcRxClass* acrxFindClassByDxfName(const ACHAR* dxfName) {
  // Classes without a DXF name store an empty one, so an empty request must not reach the
  // comparison.
  if (!dxfName || !*dxfName) return nullptr;
  for (auto& [k, v] : classDict().m_map) {
    auto* c = static_cast<AcRxClass*>(v);
    if (ovacad::iequal(c->m_dxfName, dxfName)) return c;
  }
  return nullptr;
}

AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int dwgVer, int maintVer,
                        int proxyFlags, AcRxPseudoConstructor ctor, const ACHAR* dxfName, const ACHAR* appName) {
  if (!className || !*className) return nullptr;
  AcRxClass* parent = parentClassName ? acrxFindClass(parentClassName) : nullptr;
  if (!parent && parentClassName && *parentClassName && std::u16string_view(parentClassName) != u"AcRxObject")
    parent = nullptr;  // linked later by acrxBuildClassHierarchy
  // A null parent name means the root class. An empty one leaves the class without a parent, and
  // acrxBuildClassHierarchy skips it.
  if (!parent && (!parentClassName || std::u16string_view(parentClassName) == u"AcRxObject")) parent = rxObjectClass();
  if (AcRxClass* old = acrxFindClass(className)) {
    // The same class registered again by the same definition is the same class; anything else is
    // a mismatch the platform stops on.
    if (old->m_parentName == (parentClassName ? parentClassName : u"") && old->m_ctor == ctor) return old;
    acrx_abort(u"Class mismatch");
  }
  auto* cls = new AcRxClass(className, parent, dwgVer, maintVer, proxyFlags, ctor, dxfName, appName);
  allClasses().push_back(cls);
  // Replaces the name the constructor took from the parent record with the one requested. An
  // unresolved parent can then be found later, and a class registered with a null parent keeps ""
  // rather than "AcRxObject", so registering it again passes the comparison above.
  cls->m_parentName = parentClassName ? parentClassName : u"";
  classDict().atPut(className, cls);
  return cls;
}

AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int proxyFlags,
                        AcRxPseudoConstructor ctor, const ACHAR* dxfName, const ACHAR* appName) {
  return newAcRxClass(className, parentClassName, 0, 0, proxyFlags, ctor, dxfName, appName);
}

// Links classes registered before their parents. One missing parent makes the result false but the
// rest are still linked, so it can be called again once more classes are registered.
bool acrxBuildClassHierarchy() {
  bool ok = true;
  for (auto& [k, v] : classDict().m_map) {
    auto* c = static_cast<AcRxClass*>(v);
    if (c->m_parent || c->m_parentName.empty()) continue;
    c->m_parent = acrxFindClass(c->m_parentName.c_str());
    if (!c->m_parent) ok = false;
  }
  return ok;
}

void deleteAcRxClass(AcRxClass* cls) {
  if (!cls) return;
  // The name may by now belong to a newer record, which must stay registered.
  if (classDict().at(cls->name()) == cls) classDict().remove(cls->name());
  // The record stays allocated: objects of the class may still point at it through isA().
}

// Never returns: newAcRxClass relies on the throw to avoid creating a second record under a
// mismatched name.
void acrx_abort(const ACHAR* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = u16vformat(format, args);
  va_end(args);
  throw AcRxAbort{text};
}
