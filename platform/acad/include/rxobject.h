#pragma once
// Run-time classes: every database class has an AcRxClass record (name, parent, constructor, the
// names it files under and the application that defines it), kept in the one class dictionary.
#include "acadstrc.h"
#include <win32/types.h>

#include <string>
#include <vector>

class AcRxClass;
class AcRxObject {
 public:
  virtual ~AcRxObject() = default;
  static AcRxClass* desc();
  virtual AcRxClass* isA() const;
  bool isKindOf(const AcRxClass* cls) const;
  static AcRxObject* cast(const AcRxObject* o) { return const_cast<AcRxObject*>(o); }
  // A copy of the object (none when its class cannot copy itself).
  virtual AcRxObject* clone() const { return nullptr; }
};

using AcRxPseudoConstructor = AcRxObject* (*)();

namespace AcDbProxyEntity_ {}
class AcRxClass : public AcRxObject {
 public:
  AcRxClass(const ACHAR* name, AcRxClass* parent, int dwgVer, int maintVer, int proxyFlags,
            AcRxPseudoConstructor ctor, const ACHAR* dxfName, const ACHAR* appName);
  static AcRxClass* desc();
  AcRxClass* isA() const override;
  const ACHAR* name() const { return m_name.c_str(); }
  const ACHAR* dxfName() const { return m_dxfName.c_str(); }
  const ACHAR* appName() const { return m_appName.c_str(); }
  AcRxClass* myParent() const { return m_parent; }
  bool isDerivedFrom(const AcRxClass* other) const;
  AcRxObject* create() const { return m_ctor ? m_ctor() : nullptr; }
  int proxyFlags() const { return m_proxyFlags; }
  int dwgVersion() const { return m_dwgVer; }
  int maintenanceVersion() const { return m_maintVer; }

  std::u16string m_name, m_dxfName, m_appName, m_parentName;
  AcRxClass* m_parent;
  int m_dwgVer, m_maintVer, m_proxyFlags;
  AcRxPseudoConstructor m_ctor;
};

// The system registry's entries by name ("ClassDictionary", "ACAD_REGISTERED_COMMANDS",
// "AcEditor"), and the class dictionary behind it.
class AcRxDictionary : public AcRxObject {
 public:
  virtual AcRxObject* at(const ACHAR* key) const = 0;
  virtual AcRxObject* atPut(const ACHAR* key, AcRxObject* value) = 0;
  virtual AcRxObject* remove(const ACHAR* key) = 0;
  virtual UINT numEntries() const = 0;
};
AcRxDictionary* acrxSysRegistry();
AcRxDictionary* acrxClassDictionary();
// "ServiceDictionary" of the system registry: a name a module registers while it is loaded, so
// that others can see it is (acrxServiceIsRegistered). The registering module removes its entry
// and deletes the service object when it unloads.
class AcRxService : public AcRxObject {};
AcRxObject* acrxRegisterService(const ACHAR* serviceName);
bool acrxServiceIsRegistered(const ACHAR* serviceName);

// Registers a class whose parent is named; the class is linked to its parent (and the call fails
// with a message and a null result when a class of that name with another parent or definition
// exists, as the platform refuses a class mismatch).
AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int proxyFlags = 0,
                        AcRxPseudoConstructor pseudoConstructor = nullptr, const ACHAR* dxfName = nullptr,
                        const ACHAR* appName = nullptr);
AcRxClass* newAcRxClass(const ACHAR* className, const ACHAR* parentClassName, int dwgVer, int maintVer,
                        int proxyFlags, AcRxPseudoConstructor pseudoConstructor, const ACHAR* dxfName,
                        const ACHAR* appName);
// Links every registered class to its named parent; false when a parent is missing.
bool acrxBuildClassHierarchy();
// Removes a class registered by a module that unloads.
void deleteAcRxClass(AcRxClass* cls);
// Looks a class up by its name or (second form) by the name it files under in DXF.
AcRxClass* acrxFindClass(const ACHAR* name);
AcRxClass* acrxFindClassByDxfName(const ACHAR* dxfName);

// A module's fatal stop: the platform ends the host; here it throws AcRxAbort so that a test can
// see the message and the host reports it.
struct AcRxAbort {
  std::u16string message;
};
[[noreturn]] void acrx_abort(const ACHAR* format, ...);

#define ACRX_DECLARE_MEMBERS(CLASS_NAME)                           \
 public:                                                          \
  static AcRxClass* desc();                                       \
  static AcRxClass*& gpDesc();                                    \
  AcRxClass* isA() const override;                                \
  static CLASS_NAME* cast(const AcRxObject* inPtr) {              \
    return (inPtr && inPtr->isKindOf(CLASS_NAME::desc()))         \
               ? const_cast<CLASS_NAME*>(static_cast<const CLASS_NAME*>(inPtr)) \
               : nullptr;                                         \
  }                                                               \
  static void rxInit()

// Defines desc()/isA() and rxInit(), which registers the class with its parent, drawing version,
// maintenance version, proxy flags, DXF name and application.
#define ACRX_DXF_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS, DWG_VERSION, MAINTENANCE_VERSION, PROXY_FLAGS, DXF_NAME, APP) \
  AcRxClass*& CLASS_NAME::gpDesc() { static AcRxClass* p = nullptr; return p; }                      \
  AcRxClass* CLASS_NAME::desc() { return gpDesc(); }                                                 \
  AcRxClass* CLASS_NAME::isA() const { return gpDesc(); }                                            \
  static AcRxObject* make##CLASS_NAME() { return new CLASS_NAME(); }                                 \
  void CLASS_NAME::rxInit() {                                                                        \
    gpDesc() = newAcRxClass(u## #CLASS_NAME, u## #PARENT_CLASS, DWG_VERSION, MAINTENANCE_VERSION,    \
                            PROXY_FLAGS, &make##CLASS_NAME, u## #DXF_NAME, u## #APP);                \
  }
#define ACRX_DEFINE_MEMBERS(CLASS_NAME, PARENT_CLASS)                                                \
  AcRxClass*& CLASS_NAME::gpDesc() { static AcRxClass* p = nullptr; return p; }                      \
  AcRxClass* CLASS_NAME::desc() { return gpDesc(); }                                                 \
  AcRxClass* CLASS_NAME::isA() const { return gpDesc(); }                                            \
  void CLASS_NAME::rxInit() { gpDesc() = newAcRxClass(u## #CLASS_NAME, u## #PARENT_CLASS, 0, nullptr); }
