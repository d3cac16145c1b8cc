#pragma once
// Connectable objects and property browsing: an object's outgoing interfaces (connection points,
// each holding the sinks advised to it by cookie), the property-change sink, and the counted
// arrays of texts and cookies a property browser offers as choices.
#include "objbase.h"
#include "oleauto.h"

#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202)

extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_IEnumConnections;
extern const IID IID_IEnumConnectionPoints;
extern const IID IID_IPropertyNotifySink;
extern const IID IID_IPerPropertyBrowsing;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  // Up to count connections (each sink with a reference the caller releases); S_FALSE when fewer
  // were left.
  virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;

 protected:
  ~IEnumConnections() = default;
};

struct IConnectionPointContainer;
struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // Keeps the sink (queried for the point's interface; CONNECT_E_CANNOTCONNECT when it has none)
  // and hands out its cookie, never 0.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;  // CONNECT_E_NOCONNECTION for an unknown cookie
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IEnumConnectionPoints : IUnknown {
  virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

 protected:
  ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // The point of that outgoing interface; CONNECT_E_NOCONNECTION when the object has none.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

// Told by an object that a property changed (DISPID_UNKNOWN: any of them) or is about to.
struct IPropertyNotifySink : IUnknown {
  virtual HRESULT OnChanged(DISPID member) = 0;
  virtual HRESULT OnRequestEdit(DISPID member) = 0;

 protected:
  ~IPropertyNotifySink() = default;
};

// Counted arrays in task memory (CoTaskMemAlloc): the receiver frees the elements and the array.
struct CALPOLESTR {
  ULONG cElems;
  LPOLESTR* pElems;
};
struct CADWORD {
  ULONG cElems;
  DWORD* pElems;
};

// What a property browser asks an object of a property beyond its value.
struct IPerPropertyBrowsing : IUnknown {
  virtual HRESULT GetDisplayString(DISPID member, BSTR* text) = 0;
  virtual HRESULT MapPropertyToPage(DISPID member, CLSID* page) = 0;
  // The choices of a property: their texts and a cookie each.
  virtual HRESULT GetPredefinedStrings(DISPID member, CALPOLESTR* texts, CADWORD* cookies) = 0;
  // The value of the choice with that cookie.
  virtual HRESULT GetPredefinedValue(DISPID member, DWORD cookie, VARIANT* value) = 0;

 protected:
  ~IPerPropertyBrowsing() = default;
};
