#pragma once
// The Properties palette's questions to an automation object beyond its values:
//  - ICategorizeProperties: the category of a property (the palette's own categories are
//    negative numbers, an object's own from 0) and the names of the object's categories;
//  - IOPMPropertyExtension: a property's display name, whether it is shown and whether editable;
//  - IOPMPropertyExpander: a property shown as several rows (a point as X, Y and Z), each row an
//    element with a cookie;
//  - IPerPropertyBrowsing (win32/ocidl.h): the choices of a property.
// An object lists its properties in a property map (BEGIN_OPMPROP_MAP); the AcOpm* defaults
// answer from that map: a property the map lists gets the map's category, editability and page,
// and is shown; a property it does not list is left to the palette (E_NOTIMPL).
#include <win32/objbase.h>
#include <win32/ocidl.h>
#include <win32/oleauto.h>

#include <string>

using PROPCAT = int;

extern const IID IID_ICategorizeProperties;
extern const IID IID_IOPMPropertyExtension;
extern const IID IID_IOPMPropertyExpander;

struct ICategorizeProperties : IUnknown {
  virtual HRESULT MapPropertyToCategory(DISPID member, PROPCAT* category) = 0;
  virtual HRESULT GetCategoryName(PROPCAT category, LCID locale, BSTR* name) = 0;

 protected:
  ~ICategorizeProperties() = default;
};

struct IOPMPropertyExtension : IUnknown {
  virtual HRESULT GetDisplayName(DISPID member, BSTR* name) = 0;
  virtual HRESULT Editable(DISPID member, BOOL* editable) = 0;
  virtual HRESULT ShowProperty(DISPID member, BOOL* show) = 0;

 protected:
  ~IOPMPropertyExtension() = default;
};

struct IOPMPropertyExpander : IUnknown {
  virtual HRESULT GetElementValue(DISPID member, DWORD cookie, VARIANT* value) = 0;
  virtual HRESULT SetElementValue(DISPID member, DWORD cookie, VARIANT value) = 0;
  virtual HRESULT GetElementStrings(DISPID member, CALPOLESTR* names, CADWORD* cookies) = 0;
  // How many elements share one row (0: each its own) and how many rows there are.
  virtual HRESULT GetElementGrouping(DISPID member, short* grouping) = 0;
  virtual HRESULT GetGroupCount(DISPID member, LONG* count) = 0;

 protected:
  ~IOPMPropertyExpander() = default;
};

// One row of a property map; the map ends with an entry whose dispatch interface is null.
struct ACAD_OPMPROPMAP_ENTRY {
  UINT nDescID;            // text id of the description (0: none)
  DISPID dispid;
  PROPCAT catid;
  UINT nCatNameID;         // text id of the category's name (0: none)
  UINT nElementStrID;      // text id of the element names, separated by ';' (0: none)
  UINT nPredefinedStrID;   // text id of the choices' texts, separated by ';' (0: none)
  const OLECHAR* predefinedValues;  // the choices' values, separated by ';'
  short grouping;
  bool editable;
  const CLSID* pclsidPropPage;  // null: no property page
  const IID* piidDispatch;
};
#define BEGIN_OPMPROP_MAP()                              \
  static const ACAD_OPMPROPMAP_ENTRY* GetOPMPropertyMap() { \
    static const ACAD_OPMPROPMAP_ENTRY map[] = {
#define OPMPROP_ENTRY(descId, dispid, catid, catNameId, elementId, predefinedId, predefinedValues, grouping, editable, \
                      pageClsid, dispatchIid)                                                                         \
  {descId, dispid, catid, catNameId, elementId, predefinedId, predefinedValues, grouping, editable, pageClsid, &dispatchIid},
#define END_OPMPROP_MAP()                                            \
  {0, 0, 0, 0, 0, 0, nullptr, 0, false, nullptr, nullptr} \
  }                                                                  \
  ;                                                                  \
  return map;                                                        \
  }

// The entry of a DISPID in the map, or null.
const ACAD_OPMPROPMAP_ENTRY* AcOpmFindEntry(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member);
HRESULT AcOpmMapPropertyToCategory(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, PROPCAT* category);
HRESULT AcOpmEditable(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, BOOL* editable);
HRESULT AcOpmShowProperty(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, BOOL* show);
HRESULT AcOpmMapPropertyToPage(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, CLSID* page);
// The entry's choices: its texts from the module's string table, cookies 0, 1, ... (E_NOTIMPL
// when it names none).
HRESULT AcOpmGetPredefinedStrings(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, CALPOLESTR* texts, CADWORD* cookies,
                                  HINSTANCE resources);
// The value of the choice with that cookie, as text (E_INVALIDARG past the last).
HRESULT AcOpmGetPredefinedValue(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, DWORD cookie, VARIANT* value);

// Counted arrays for the palette, in task memory, from texts and cookies (false when memory runs
// out; nothing is left allocated then).
bool AcOpmFillCounted(const std::u16string* texts, const DWORD* cookieValues, ULONG count, CALPOLESTR* out,
                      CADWORD* cookies);
// Frees what AcOpmFillCounted made (the palette's part).
void AcOpmFreeCounted(CALPOLESTR* texts, CADWORD* cookies);
