#pragma once
// The ATL stand-in's object classes: what a COM class of an in-process server is built from.
//  - CComObjectRootEx<ThreadModel>: the reference count and QueryInterface over the class's COM
//    map (BEGIN_COM_MAP / COM_INTERFACE_ENTRY... / END_COM_MAP, answered in the map's order; the
//    first entry also answers IUnknown).
//  - CComObject<T>: the made object: AddRef, Release and QueryInterface of every interface, and a
//    lock on the server's module while it lives (DllCanUnloadNow says S_FALSE).
//  - CComCoClass<T, &CLSID>: the class's creator for the class table (OBJECT_ENTRY) and Error,
//    which sets the thread's error object.
//  - IDispatchImpl<Interface, T>: late binding from one table of members (OV_DISPATCH_... entries
//    between BEGIN_DISPATCH_TABLE and END_DISPATCH_TABLE): each member's name, DISPID, automation
//    type and help string, and the get_/put_ operations or the method behind it. Invoke converts
//    a put value to the member's type (VariantChangeType); a failed operation is reported as
//    DISP_E_EXCEPTION with its code and the thread's error text in the EXCEPINFO. The type
//    library's text form (ovatl::type_library_text) lists the same table.
//  - IConnectionPointContainerImpl<T>: the connection points of the class's map
//    (BEGIN_CONNECTION_POINT_MAP / CONNECTION_POINT_ENTRY / END_CONNECTION_POINT_MAP), each holding
//    its advised sinks; the proxy CProxy_PropertyNotifySink<T> tells them a property changed.
#include "atlbase.h"

#include <win32/ocidl.h>
#include <win32/oleauto.h>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

// ---- Threading models ---------------------------------------------------------------------------
// The single-threaded model: objects are called on one thread only, so counts need no lock.
struct CComSingleThreadModel {
  static ULONG Increment(LONG* p) { return ULONG(++*p); }
  static ULONG Decrement(LONG* p) { return ULONG(--*p); }
};
struct CComMultiThreadModel {
  static ULONG Increment(LONG* p) { return ULONG(__atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST)); }
  static ULONG Decrement(LONG* p) { return ULONG(__atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST)); }
};

// ---- The COM map --------------------------------------------------------------------------------
struct _ATL_INTMAP_ENTRY {
  const IID* piid;  // null ends the map
  ptrdiff_t offset;  // from the object to the interface
};
#define OV_OFFSET_OF_CLASS(base, derived) \
  (reinterpret_cast<ptrdiff_t>(static_cast<base*>(reinterpret_cast<derived*>(8))) - 8)
#define BEGIN_COM_MAP(x)                                          \
 public:                                                          \
  using _ComMapClass = x;                                         \
  IUnknown* GetUnknown() {                                        \
    return reinterpret_cast<IUnknown*>(reinterpret_cast<char*>(this) + _GetEntries()->offset); \
  }                                                               \
  HRESULT _InternalQueryInterface(REFIID iid, void** object) {    \
    return InternalQueryInterface(this, _GetEntries(), iid, object); \
  }                                                               \
  static const _ATL_INTMAP_ENTRY* _GetEntries() {                 \
    static const _ATL_INTMAP_ENTRY entries[] = {
#define COM_INTERFACE_ENTRY(I) {&IID_##I, OV_OFFSET_OF_CLASS(I, _ComMapClass)},
#define COM_INTERFACE_ENTRY_IID(iid, I) {&iid, OV_OFFSET_OF_CLASS(I, _ComMapClass)},
// An interface reached through one of the class's bases that derive from it more than once.
#define COM_INTERFACE_ENTRY2(I, via) \
  {&IID_##I, reinterpret_cast<ptrdiff_t>(static_cast<I*>(static_cast<via*>(reinterpret_cast<_ComMapClass*>(8)))) - 8},
#define END_COM_MAP() \
  {nullptr, 0}        \
  }                   \
  ;                   \
  return entries;     \
  }

template <class ThreadModel>
class CComObjectRootEx {
 public:
  ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
  ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}
  static HRESULT InternalQueryInterface(void* self, const _ATL_INTMAP_ENTRY* entries, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const _ATL_INTMAP_ENTRY* e = entries; e->piid; ++e) {
      if (*e->piid == iid || (e == entries && iid == IID_IUnknown)) {
        auto* found = reinterpret_cast<IUnknown*>(static_cast<char*>(self) + e->offset);
        found->AddRef();
        *object = found;
        return S_OK;
      }
    }
    return E_NOINTERFACE;
  }

 protected:
  LONG m_dwRef = 0;
};

namespace ovatl {
// The module object of the server this code is linked into (set by CComModule::Init); objects
// lock it while they live.
__attribute__((visibility("hidden"))) CComModule* module_of_server();
}  // namespace ovatl

template <class Base>
class CComObject final : public Base {
 public:
  CComObject() {
    if (CComModule* m = ovatl::module_of_server()) m->Lock();
  }
  ~CComObject() {
    this->m_dwRef = -(LONG(1) << 24);  // a stray AddRef in FinalRelease cannot delete twice
    this->FinalRelease();
    if (CComModule* m = ovatl::module_of_server()) m->Unlock();
  }
  HRESULT QueryInterface(REFIID iid, void** object) override { return this->_InternalQueryInterface(iid, object); }
  ULONG AddRef() override { return this->InternalAddRef(); }
  ULONG Release() override {
    const ULONG left = this->InternalRelease();
    if (left == 0) delete this;
    return left;
  }
  // A new object with no reference yet; its FinalConstruct has run.
  static HRESULT CreateInstance(CComObject** made) {
    if (!made) return E_POINTER;
    *made = nullptr;
    auto* object = new CComObject;
    object->InternalAddRef();  // FinalConstruct may hand itself out and back
    const HRESULT hr = object->FinalConstruct();
    object->InternalRelease();
    if (FAILED(hr)) {
      delete object;
      return hr;
    }
    *made = object;
    return S_OK;
  }
};

// The creator a class-table entry names for a CComObject class.
template <class T>
struct CComObjectCreator {
  static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    CComObject<T>* made = nullptr;
    HRESULT hr = CComObject<T>::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    made->AddRef();
    hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }
};

template <class T, const CLSID* pclsid>
class CComCoClass {
 public:
  using _CreatorClass = CComObjectCreator<T>;
  static const CLSID& GetObjectCLSID() { return *pclsid; }
  // Sets the thread's error object (the text, the interface as its GUID, the class's ProgID-less
  // source) and returns hr.
  static HRESULT Error(LPCOLESTR text, REFIID iid = IID_NULL, HRESULT hr = E_FAIL) {
    ICreateErrorInfo* made = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&made))) {
      made->SetGUID(iid);
      made->SetDescription(const_cast<LPOLESTR>(text));
      IErrorInfo* info = nullptr;
      if (SUCCEEDED(made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
      }
      made->Release();
    }
    return hr;
  }
};
#define OBJECT_ENTRY(clsid, registryId, class) {&clsid, registryId, &class ::_CreatorClass::CreateInstance}

// ---- Late binding from a table ------------------------------------------------------------------
namespace ovatl {

// One member of a dispatch table. A property has get and/or put; a method has call.
template <class T>
struct DispatchMember {
  const OLECHAR* name;  // null ends the table
  DISPID id;
  VARTYPE type;         // the property's type (VT_VARIANT: any), or a method's result type
  const OLECHAR* help;  // the type library's help string
  HRESULT (*get)(T* self, VARIANT* out);
  HRESULT (*put)(T* self, VARIANT& value);  // value already of `type`
  HRESULT (*call)(T* self, DISPPARAMS* params, VARIANT* result);
};

// Moving a C++ value of an operation into and out of a variant.
template <class V>
struct VariantOf;
template <>
struct VariantOf<SHORT> {
  static constexpr VARTYPE vt = VT_I2;
  static void store(VARIANT* out, SHORT v) { out->vt = VT_I2, out->iVal = v; }
  static SHORT load(VARIANT& in) { return in.iVal; }
};
template <>
struct VariantOf<LONG> {
  static constexpr VARTYPE vt = VT_I4;
  static void store(VARIANT* out, LONG v) { out->vt = VT_I4, out->lVal = v; }
  static LONG load(VARIANT& in) { return in.lVal; }
};
template <>
struct VariantOf<double> {
  static constexpr VARTYPE vt = VT_R8;
  static void store(VARIANT* out, double v) { out->vt = VT_R8, out->dblVal = v; }
  static double load(VARIANT& in) { return in.dblVal; }
};
template <>
struct VariantOf<BSTR> {  // the string moves into the variant; a put lends the variant's
  static constexpr VARTYPE vt = VT_BSTR;
  static void store(VARIANT* out, BSTR v) { out->vt = VT_BSTR, out->bstrVal = v; }
  static BSTR load(VARIANT& in) { return in.bstrVal; }
};
template <>
struct VariantOf<VARIANT> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static void store(VARIANT* out, const VARIANT& v) { *out = v; }
  static VARIANT load(VARIANT& in) { return in; }
};

// The operations are members of T or of one of its bases.
template <class T, class V, auto Get>
HRESULT get_thunk(T* self, VARIANT* out) {
  V v{};
  if constexpr (std::is_same_v<V, VARIANT>) VariantInit(&v);
  const HRESULT hr = (self->*Get)(&v);
  if (SUCCEEDED(hr)) VariantOf<V>::store(out, v);
  return hr;
}
template <class T, class V, auto Put>
HRESULT put_thunk(T* self, VARIANT& value) {
  return (self->*Put)(VariantOf<V>::load(value));
}
template <class T, auto Call>
HRESULT call_thunk(T* self, DISPPARAMS* params, VARIANT*) {
  if (params && params->cArgs) return DISP_E_BADPARAMCOUNT;
  return (self->*Call)();
}

// Invoke over a table (the members' DISPIDs are unique).
template <class T>
const DispatchMember<T>* find_member(const DispatchMember<T>* table, DISPID id) {
  for (const DispatchMember<T>* m = table; m && m->name; ++m)
    if (m->id == id) return m;
  return nullptr;
}
bool same_name(const OLECHAR* a, const OLECHAR* b);  // without regard to case, as automation names
HRESULT fill_exception(HRESULT failure, EXCEPINFO* exception);

template <class T>
HRESULT invoke_member(T* self, const DispatchMember<T>& m, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argError) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  HRESULT hr = DISP_E_MEMBERNOTFOUND;
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && m.put) {
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTOPTIONAL;
    VARIANT value;
    VariantInit(&value);
    if (m.type == VT_VARIANT) {
      value = params->rgvarg[0];  // lent, not copied
      hr = m.put(self, value);
    } else {
      hr = VariantChangeType(&value, &params->rgvarg[0], 0, m.type);
      if (FAILED(hr)) {
        if (argError) *argError = 0;
        return hr;
      }
      hr = m.put(self, value);
      VariantClear(&value);
    }
  } else if ((flags & DISPATCH_PROPERTYGET) && m.get) {
    if (params->cArgs) return DISP_E_BADPARAMCOUNT;
    VARIANT got;
    VariantInit(&got);
    hr = m.get(self, &got);
    if (SUCCEEDED(hr) && result) {
      VariantClear(result);
      *result = got;
    } else {
      VariantClear(&got);
    }
  } else if ((flags & DISPATCH_METHOD) && m.call) {
    hr = m.call(self, params, result);
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }
  return FAILED(hr) ? fill_exception(hr, exception) : hr;
}

template <class T>
HRESULT ids_of_names(const DispatchMember<T>* table, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!ids || (count && !names)) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (i == 0)
      for (const DispatchMember<T>* m = table; m && m->name; ++m)
        if (same_name(m->name, names[0])) ids[0] = m->id;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;  // members here take no named arguments
  }
  return hr;
}

// The type library's text form: the library id, version and name on the first three lines (what
// the registration reads), then its help string, then one line per member of each table:
// "<DISPID>\t<name>\t<help string>".
template <class T>
void append_members(std::u16string& text, const DispatchMember<T>* table) {
  for (const DispatchMember<T>* m = table; m && m->name; ++m) {
    const std::string id = std::to_string(m->id);
    text += std::u16string(id.begin(), id.end()) + u"\t" + m->name + u"\t" + (m->help ? m->help : u"") + u"\r\n";
  }
}

}  // namespace ovatl

#define BEGIN_DISPATCH_TABLE(T)                                      \
  static const ovatl::DispatchMember<T>* _DispatchTable() {          \
    using _DispatchClass = T;                                        \
    static const ovatl::DispatchMember<T> table[] = {
// A property read and written through get_Name and put_Name with a value of C++ type V.
#define DISPATCH_PROPERTY(Name, dispid, V, help)                                                  \
  {u## #Name, dispid, ovatl::VariantOf<V>::vt, help, &ovatl::get_thunk<_DispatchClass, V, &_DispatchClass::get_##Name>, \
   &ovatl::put_thunk<_DispatchClass, V, &_DispatchClass::put_##Name>, nullptr},
#define DISPATCH_PROPERTY_GET(Name, dispid, V, help) \
  {u## #Name, dispid, ovatl::VariantOf<V>::vt, help, &ovatl::get_thunk<_DispatchClass, V, &_DispatchClass::get_##Name>, nullptr, nullptr},
// A method without arguments or result.
#define DISPATCH_METHOD_NOARGS(Name, dispid, help) \
  {u## #Name, dispid, VT_EMPTY, help, nullptr, nullptr, &ovatl::call_thunk<_DispatchClass, &_DispatchClass::Name>},
#define END_DISPATCH_TABLE()                         \
  {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr} \
  }                                                  \
  ;                                                  \
  return table;                                      \
  }

// IDispatch of Interface answered from T's dispatch table.
template <class Interface, class T>
class IDispatchImpl : public Interface {
 public:
  // No type-information objects here: the type library's text form lists the members.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return ovatl::ids_of_names(T::_DispatchTable(), names, count, ids);
  }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT* argError) override {
    const ovatl::DispatchMember<T>* m = ovatl::find_member(T::_DispatchTable(), member);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    return ovatl::invoke_member(static_cast<T*>(this), *m, flags, params, result, exception, argError);
  }
};

// ---- Connection points --------------------------------------------------------------------------
namespace ovatl {

// One outgoing interface of an object: its sinks by cookie. It lives inside its object and counts
// its references on the object's.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* owner, const IID& iid) : m_owner(owner), m_iid(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ~ConnectionPoint();
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_owner->AddRef(); }
  ULONG Release() override { return m_owner->Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;
  const IID& iid() const { return m_iid; }
  // The sinks now advised, each with a reference the caller releases (so a sink may unadvise
  // while it is told).
  std::vector<IUnknown*> Sinks() const;

 private:
  IConnectionPointContainer* m_owner;
  IID m_iid;
  std::vector<CONNECTDATA> m_sinks;  // each sink as the point's interface, with a reference
  DWORD m_nextCookie = 1;
};

HRESULT enum_connection_points(IConnectionPointContainer* owner, std::vector<ConnectionPoint*> points,
                               IEnumConnectionPoints** out);

}  // namespace ovatl

#define BEGIN_CONNECTION_POINT_MAP(x) \
  static const IID* const* _GetConnMap() { static const IID* const map[] = {
#define CONNECTION_POINT_ENTRY(iid) &iid,
#define END_CONNECTION_POINT_MAP() \
  nullptr                          \
  }                                \
  ;                                \
  return map;                      \
  }

template <class T>
class IConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (!points) return E_POINTER;
    std::vector<ovatl::ConnectionPoint*> all;
    for (auto& p : Points()) all.push_back(p.get());
    return ovatl::enum_connection_points(this, all, points);
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = PointOf(iid);
    if (!*point) return CONNECT_E_NOCONNECTION;
    (*point)->AddRef();
    return S_OK;
  }
  // The point of that interface, or null.
  ovatl::ConnectionPoint* PointOf(REFIID iid) {
    for (auto& p : Points())
      if (p->iid() == iid) return p.get();
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<ovatl::ConnectionPoint>>& Points() {
    if (m_points.empty())
      for (const IID* const* iid = T::_GetConnMap(); *iid; ++iid)
        m_points.push_back(std::make_unique<ovatl::ConnectionPoint>(this, **iid));
    return m_points;
  }
  std::vector<std::unique_ptr<ovatl::ConnectionPoint>> m_points;
};

// Tells the IPropertyNotifySink sinks of T's connection point.
template <class T>
class CProxy_PropertyNotifySink {
 public:
  HRESULT Fire_OnChanged(DISPID member) {
    ovatl::ConnectionPoint* point = static_cast<T*>(this)->PointOf(IID_IPropertyNotifySink);
    if (!point) return S_OK;
    for (IUnknown* sink : point->Sinks()) {
      static_cast<IPropertyNotifySink*>(sink)->OnChanged(member);
      sink->Release();
    }
    return S_OK;
  }
  HRESULT Fire_OnRequestEdit(DISPID member) {
    ovatl::ConnectionPoint* point = static_cast<T*>(this)->PointOf(IID_IPropertyNotifySink);
    HRESULT answer = S_OK;
    if (!point) return answer;
    for (IUnknown* sink : point->Sinks()) {
      if (static_cast<IPropertyNotifySink*>(sink)->OnRequestEdit(member) == S_FALSE) answer = S_FALSE;
      sink->Release();
    }
    return answer;
  }
};
