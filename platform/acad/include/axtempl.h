#pragma once
// The framework of an object library's automation classes: what a class that wraps a custom
// entity derives from.
//  - IAcadObjectDispatchImpl / IAcadEntityDispatchImpl: the dual interface, its late binding
//    answering the standard members (axdb.h) first and then the class's own table, and the
//    standard members carried out on the bound object.
//  - IAcadBaseObjectImpl: the binding to the object id (once; a null id makes a new object
//    through the class's CreateNewObject), the class id, and the modified notification: while
//    bound, a modification of the object in its database tells the class's IAcadObjectEvents sinks
//    (Modified with the object) and then its IPropertyNotifySink sinks (DISPID_UNKNOWN).
//  - IRetrieveApplicationImpl: keeps the application object it is handed.
//  - IOPMPropertyExtensionImpl: the palette's interfaces answered from the class's property map
//    (opmext.h) where the class does not answer itself.
//  - CProxy_AcadObjectEvents: tells the object-event sinks.
#include "axdb.h"
#include "opmext.h"

#include <atlcom.h>

template <class T>
class CProxy_AcadObjectEvents {
 public:
  HRESULT Fire_Modified(IAcadObject* object) {
    ovatl::ConnectionPoint* point = static_cast<T*>(this)->PointOf(IID_IAcadObjectEvents);
    if (!point) return S_OK;
    for (IUnknown* sink : point->Sinks()) {
      VARIANT arg;
      VariantInit(&arg);
      arg.vt = VT_DISPATCH;
      arg.pdispVal = object;  // lent for the call
      DISPPARAMS params = {&arg, nullptr, 1, 0};
      static_cast<IAcadObjectEvents*>(sink)->Invoke(DISPID_ACAD_MODIFIED, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                                    nullptr, nullptr);
      sink->Release();
    }
    return S_OK;
  }
};

namespace ovacad::ax {
// Watches one object of one database for modifications; the database may go first.
class ModifiedWatch final : public AcDbDatabaseReactor {
 public:
  using Notify = void (*)(void* owner);
  ModifiedWatch(AcDbObjectId id, Notify notify, void* owner);
  ~ModifiedWatch() override;
  void objectModified(const AcDbDatabase* db, const AcDbObject* object) override;
  void goodbye(const AcDbDatabase* db) override;

 private:
  AcDbObjectId m_id;
  const AcDbDatabase* m_db = nullptr;
  Notify m_notify;
  void* m_owner;
};
}  // namespace ovacad::ax

template <class T, const CLSID* pclsid>
class IAcadBaseObjectImpl : public IAcadBaseObject {
 public:
  ~IAcadBaseObjectImpl() { delete m_watch; }
  HRESULT SetObjectId(AcDbObjectId& objectId, AcDbObjectId ownerId = AcDbObjectId(), ACHAR* keyName = nullptr) override {
    if (!m_objId.isNull()) return E_FAIL;  // bound for life
    if (objectId.isNull()) {
      const HRESULT hr = static_cast<T*>(this)->CreateNewObject(objectId, ownerId, keyName);
      if (FAILED(hr)) return hr;
      if (objectId.isNull()) return E_FAIL;
    }
    m_objId = objectId;
    m_watch = new ovacad::ax::ModifiedWatch(m_objId, &IAcadBaseObjectImpl::Notify, this);
    return S_OK;
  }
  HRESULT GetObjectId(AcDbObjectId* objectId) override {
    if (!objectId) return E_POINTER;
    *objectId = m_objId;
    return S_OK;
  }
  HRESULT Clone(AcDbObjectId, LPUNKNOWN*) override { return E_NOTIMPL; }
  HRESULT GetClassID(CLSID& clsid) override {
    clsid = *pclsid;
    return S_OK;
  }
  HRESULT NullObjectId() override {
    delete m_watch;
    m_watch = nullptr;
    m_objId = AcDbObjectId();
    return S_OK;
  }
  HRESULT OnModified() override {
    T* self = static_cast<T*>(this);
    IAcadObject* object = nullptr;
    self->_InternalQueryInterface(IID_IAcadObject, reinterpret_cast<void**>(&object));
    self->Fire_Modified(object);
    if (object) object->Release();
    return self->Fire_OnChanged(DISPID_UNKNOWN);
  }
  // Makes the new object in the owner (a block table record or dictionary) and gives its id.
  virtual HRESULT CreateNewObject(AcDbObjectId& objectId, AcDbObjectId& ownerId, ACHAR* keyName) = 0;

 protected:
  AcDbObjectId m_objId;

 private:
  static void Notify(void* owner) { static_cast<IAcadBaseObjectImpl*>(owner)->OnModified(); }
  ovacad::ax::ModifiedWatch* m_watch = nullptr;
};

template <class T, const CLSID* pclsid, class Interface, const IID* piid, const GUID* plibid = &LIBID_AXDBLib>
class IAcadObjectDispatchImpl : public IDispatchImpl<Interface, T> {
 public:
  HRESULT get_Handle(BSTR* out) override { return ovacad::ax::object_handle(Bound(), out); }
  HRESULT get_ObjectName(BSTR* out) override { return ovacad::ax::object_name(Bound(), out); }
  HRESULT Erase() override { return ovacad::ax::erase_object(Bound()); }

 protected:
  AcDbObjectId Bound() {
    AcDbObjectId id;
    static_cast<T*>(this)->GetObjectId(&id);
    return id;
  }
};

// The standard members before the class's own table: names and DISPIDs answered from Standard's
// table (a class of the framework), the rest from T's.
namespace ovacad::ax {
template <class Standard, class T, class Base>
struct StandardDispatch : Base {
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    if (count && names && ids && SUCCEEDED(ovatl::ids_of_names(Standard::_StandardTable(), names, count, ids)))
      return S_OK;
    return Base::GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override {
    if (const auto* m = ovatl::find_member(Standard::_StandardTable(), member))
      return ovatl::invoke_member(static_cast<Standard*>(this), *m, flags, params, result, exception, argError);
    return Base::Invoke(member, iid, locale, flags, params, result, exception, argError);
  }
};
}  // namespace ovacad::ax

template <class T, const CLSID* pclsid, class Interface, const IID* piid, const GUID* plibid = &LIBID_AXDBLib>
class IAcadEntityDispatchImpl
    : public ovacad::ax::StandardDispatch<IAcadEntityDispatchImpl<T, pclsid, Interface, piid, plibid>, T,
                                          IAcadObjectDispatchImpl<T, pclsid, Interface, piid, plibid>> {
 public:
  using Self = IAcadEntityDispatchImpl;
  HRESULT get_Layer(BSTR* out) override { return ovacad::ax::entity_layer(this->Bound(), out); }
  HRESULT put_Layer(BSTR layer) override { return ovacad::ax::set_entity_layer(this->Bound(), layer); }
  HRESULT get_Visible(VARIANT_BOOL* out) override { return ovacad::ax::entity_visible(this->Bound(), out); }
  HRESULT put_Visible(VARIANT_BOOL visible) override { return ovacad::ax::set_entity_visible(this->Bound(), visible); }

  static const ovatl::DispatchMember<Self>* _StandardTable() {
    static const ovatl::DispatchMember<Self> table[] = {
        {u"Handle", DISPID_ACAD_HANDLE, VT_BSTR, u"Handle of the object", &ovatl::get_thunk<Self, BSTR, &Self::get_Handle>, nullptr, nullptr},
        {u"ObjectName", DISPID_ACAD_OBJECTNAME, VT_BSTR, u"Class name of the object",
         &ovatl::get_thunk<Self, BSTR, &Self::get_ObjectName>, nullptr, nullptr},
        {u"Erase", DISPID_ACAD_ERASE, VT_EMPTY, u"Erases the object", nullptr, nullptr, &ovatl::call_thunk<Self, &Self::Erase>},
        {u"Layer", DISPID_ACAD_LAYER, VT_BSTR, u"Layer of the entity", &ovatl::get_thunk<Self, BSTR, &Self::get_Layer>,
         &ovatl::put_thunk<Self, BSTR, &Self::put_Layer>, nullptr},
        {u"Visible", DISPID_ACAD_VISIBLE, VT_BOOL, u"Visibility of the entity",
         [](Self* self, VARIANT* out) -> HRESULT {
           VARIANT_BOOL visible = VARIANT_FALSE;
           const HRESULT hr = self->get_Visible(&visible);
           if (SUCCEEDED(hr)) out->vt = VT_BOOL, out->boolVal = visible;
           return hr;
         },
         [](Self* self, VARIANT& value) { return self->put_Visible(value.boolVal); }, nullptr},
        {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    return table;
  }
};

template <class T>
class IRetrieveApplicationImpl : public IRetrieveApplication {
 public:
  ~IRetrieveApplicationImpl() {
    if (m_app) m_app->Release();
  }
  HRESULT SetApplicationObject(IDispatch* application) override {
    if (application) application->AddRef();
    if (m_app) m_app->Release();
    m_app = application;
    return S_OK;
  }
  // The object handed over (with a reference), null when none was.
  HRESULT GetApplicationObject(IDispatch** application) override {
    if (!application) return E_POINTER;
    *application = m_app;
    if (m_app) m_app->AddRef();
    return S_OK;
  }

 private:
  IDispatch* m_app = nullptr;
};

template <class T>
class IOPMPropertyExtensionImpl : public ICategorizeProperties, public IPerPropertyBrowsing, public IOPMPropertyExtension {
 public:
  HRESULT MapPropertyToCategory(DISPID member, PROPCAT* category) override {
    return AcOpmMapPropertyToCategory(T::GetOPMPropertyMap(), member, category);
  }
  HRESULT GetCategoryName(PROPCAT, LCID, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDisplayString(DISPID, BSTR*) override { return E_NOTIMPL; }
  HRESULT MapPropertyToPage(DISPID member, CLSID* page) override {
    return AcOpmMapPropertyToPage(T::GetOPMPropertyMap(), member, page);
  }
  HRESULT GetPredefinedStrings(DISPID member, CALPOLESTR* texts, CADWORD* cookies) override {
    CComModule* m = ovatl::module_of_server();
    return AcOpmGetPredefinedStrings(T::GetOPMPropertyMap(), member, texts, cookies, m ? m->GetModuleInstance() : nullptr);
  }
  HRESULT GetPredefinedValue(DISPID member, DWORD cookie, VARIANT* value) override {
    return AcOpmGetPredefinedValue(T::GetOPMPropertyMap(), member, cookie, value);
  }
  HRESULT GetDisplayName(DISPID, BSTR*) override { return E_NOTIMPL; }
  HRESULT Editable(DISPID member, BOOL* editable) override {
    return AcOpmEditable(T::GetOPMPropertyMap(), member, editable);
  }
  HRESULT ShowProperty(DISPID member, BOOL* show) override {
    return AcOpmShowProperty(T::GetOPMPropertyMap(), member, show);
  }
};
