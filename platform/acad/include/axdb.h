#pragma once
// The drawing's automation interfaces: every database object as IAcadObject, every entity as
// IAcadEntity (both dual), the binding of an automation object to its database object
// (IAcadBaseObject), the hand-over of the host's application object (IRetrieveApplication), and
// the events of an object (IAcadObjectEvents, a dispatch interface whose member 1 is Modified with
// the object as its argument).
//
// The standard members and their DISPIDs:
//   IAcadObject  Handle 0x400 (text), ObjectName 0x401 (the class name), Erase 0x402 (method)
//   IAcadEntity  Layer 0x500 (text), Visible 0x501 (VARIANT_BOOL: the entity's own visibility)
#include "dbmain.h"

#include <win32/objbase.h>
#include <win32/oleauto.h>

extern const IID IID_IAcadObject;
extern const IID IID_IAcadEntity;
extern const IID IID_IAcadBaseObject;
extern const IID IID_IRetrieveApplication;
extern const IID IID_IAcadObjectEvents;
// The drawing automation type library that object libraries build on.
extern const GUID LIBID_AXDBLib;

#define DISPID_ACAD_HANDLE 0x400
#define DISPID_ACAD_OBJECTNAME 0x401
#define DISPID_ACAD_ERASE 0x402
#define DISPID_ACAD_LAYER 0x500
#define DISPID_ACAD_VISIBLE 0x501
#define DISPID_ACAD_MODIFIED 1  // of IAcadObjectEvents

struct IAcadObject : IDispatch {
  virtual HRESULT get_Handle(BSTR* handle) = 0;
  virtual HRESULT get_ObjectName(BSTR* name) = 0;
  virtual HRESULT Erase() = 0;

 protected:
  ~IAcadObject() = default;
};

struct IAcadEntity : IAcadObject {
  virtual HRESULT get_Layer(BSTR* layer) = 0;
  virtual HRESULT put_Layer(BSTR layer) = 0;
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;

 protected:
  ~IAcadEntity() = default;
};

struct IAcadObjectEvents : IDispatch {
 protected:
  ~IAcadObjectEvents() = default;
};

struct IAcadBaseObject : IUnknown {
  // Binds the automation object to its database object, once: a null id first makes a new object
  // in the owner (keyName: its key there, where the owner is a dictionary).
  virtual HRESULT SetObjectId(AcDbObjectId& objectId, AcDbObjectId ownerId = AcDbObjectId(), ACHAR* keyName = nullptr) = 0;
  virtual HRESULT GetObjectId(AcDbObjectId* objectId) = 0;
  virtual HRESULT Clone(AcDbObjectId ownerId, LPUNKNOWN* clone) = 0;
  virtual HRESULT GetClassID(CLSID& clsid) = 0;
  virtual HRESULT NullObjectId() = 0;
  // The host's report that the bound object was modified.
  virtual HRESULT OnModified() = 0;

 protected:
  ~IAcadBaseObject() = default;
};

struct IRetrieveApplication : IUnknown {
  virtual HRESULT SetApplicationObject(IDispatch* application) = 0;
  virtual HRESULT GetApplicationObject(IDispatch** application) = 0;

 protected:
  ~IRetrieveApplication() = default;
};

// The automation object of a database object, as the host's object model hands it out: the class
// named for the object's class under HKEY_LOCAL_MACHINE
// "SOFTWARE\Autodesk\ObjectDBX\ActiveXCLSID\<class name>" (value "CLSID"), else the class the
// object reports (subGetClassID), made by COM and bound to the object; the application object is
// handed to it when it takes one. E_INVALIDARG for a null id, E_NOINTERFACE when the object names
// no automation class, else what COM and the binding answer.
HRESULT AcAxGetIUnknownOfObject(LPUNKNOWN* object, AcDbObjectId& objectId, LPDISPATCH application);

// The standard members, carried out on the bound object (each opens and closes it under a lock of
// its document): E_ACCESSDENIED when the document cannot be locked or the object not opened.
namespace ovacad::ax {
HRESULT object_handle(const AcDbObjectId& id, BSTR* out);
HRESULT object_name(const AcDbObjectId& id, BSTR* out);
HRESULT erase_object(const AcDbObjectId& id);
HRESULT entity_layer(const AcDbObjectId& id, BSTR* out);
HRESULT set_entity_layer(const AcDbObjectId& id, BSTR layer);  // E_INVALIDARG: no such layer
HRESULT entity_visible(const AcDbObjectId& id, VARIANT_BOOL* out);
HRESULT set_entity_visible(const AcDbObjectId& id, VARIANT_BOOL visible);
}  // namespace ovacad::ax
