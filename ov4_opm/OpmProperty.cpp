// The palette's rows: values through the UI plug-in's property interface, the enabled and
// read-only rules, attaching to the palette's property managers, and the module's list of rows.
#include "OpmProperty.h"
#include "OpmModule.h"

#include <acdbads.h>
#include <acdocman.h>
#include <aced.h>

#include <win32/kernel.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Implements the palette rows, reference-counted COM objects that each stand for one property id,
// and the list that holds them. OV3OpmPropertyList::Add looks up the id's definition, fills in the
// row, attaches it to a property manager and keeps it until RemoveAll. The palette then calls the
// row: reads go from getDataSource through a result buffer to a variant, writes go the opposite
// way through SetData, and the sink given to Connect hears of changes. Ids below 2000 address the
// drawing and others an object, except id 0, whose value lives in g_moduleWideValue.
constexpr char kOpmSource[] = "ov4_opm\\OpmProperty.cpp";
LONG g_moduleWideValue = 0;  // property 0: kept for the session, stored in no drawing

// The receiver gets a string of its own to free, and the row's field stays valid. Null stays null.
BSTR copy(BSTR s) { return s ? SysAllocString(s) : nullptr; }
void set(BSTR& field, const std::u16string& text) {
  SysFreeString(field);
  field = SysAllocString(text.c_str());
}
AcDbObjectId object_of(LONG_PTR objectId) { return acOpmObjectId(objectId); }
resbuf* none() { return acutNewRb(RTNONE); }

}  // namespace

LONG CBaseProperty::ModuleWideValue() { return g_moduleWideValue; }

CBaseProperty::CBaseProperty() = default;
CBaseProperty::~CBaseProperty() {
  if (m_sink) m_sink->Release();
  for (BSTR s : {m_displayName, m_description, m_categoryName, m_className, m_metaType}) SysFreeString(s);
}

ULONG CBaseProperty::AddRef() { return ++m_refs; }
ULONG CBaseProperty::Release() {
  // The count is kept in a local because the member is gone once the object has deleted itself.
  const ULONG left = --m_refs;
  if (!left) delete this;
  return left;
}

HRESULT CProperty::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown and IDynamicProperty share one pointer: COM compares IUnknown pointers to tell
  // objects apart, and a class with several interface bases has more than one to choose from.
  if (iid == IID_IUnknown || iid == IID_IDynamicProperty) *out = static_cast<IDynamicProperty*>(this);
  else if (iid == IID_ICategorizeProperties) *out = static_cast<ICategorizeProperties*>(this);
  else if (iid == IID_IDynamicEnumProperty) *out = static_cast<IDynamicEnumProperty*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT CDialogProperty::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Answers for IDynamicDialogProperty where CProperty answers for IDynamicEnumProperty, so a
  // caller can tell a dialog row from a list row by asking.
  if (iid == IID_IUnknown || iid == IID_IDynamicProperty) *out = static_cast<IDynamicProperty*>(this);
  else if (iid == IID_ICategorizeProperties) *out = static_cast<ICategorizeProperties*>(this);
  else if (iid == IID_IDynamicDialogProperty) *out = static_cast<IDynamicDialogProperty*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// ---- Set-up -------------------------------------------------------------------------------------

HRESULT CBaseProperty::Initialize(int category, int nameId, int valueType, int id, bool readOnly) {
  OPM_TRACE("CBaseProperty::Initialize");
  // Guards the index into kOpmCategories. A refused category leaves the names unset and skips
  // CommonInitialize.
  if (category < 0 || category > 12) return E_INVALIDARG;
  set(m_categoryName, OpmUiText(kOpmCategories[category].textId));
  set(m_className, kOpmCategories[category].className);
  return CommonInitialize(nameId, valueType, id, readOnly);
}

// The description's text id is the name's plus 200: a row named by text 120 is described by text
// 320, so the plug-in's texts have to keep that distance.
HRESULT CBaseProperty::CommonInitialize(int nameId, int valueType, int id, bool readOnly) {
  OPM_TRACE("CBaseProperty::CommonInitialize");
  set(m_displayName, OpmUiText(nameId));
  set(m_description, OpmUiText(nameId + 200));
  m_readOnly = readOnly;
  return SetDataSource(valueType, id);
}

HRESULT CBaseProperty::SetDataSource(int valueType, int id) {
  OPM_TRACE("CBaseProperty::SetDataSource");
  m_id = id;
  m_component = 0;
  if (id == 0) {
    m_valueType = 0;  // the module-wide value is no value of a drawing
  } else if (valueType >= 1050 && valueType <= 1063) {
    // A type from 1050 to 1063 becomes 1070 with a single bit in m_component: 1053 gives 1 << 3,
    // which is 8.
    m_valueType = 1070;
    m_component = 1 << (valueType - 1050);
  } else if (valueType == 1010 || valueType == 1020 || valueType == 1030) {
    // Read and written as a plain real from here on; m_component keeps the type that was asked
    // for.
    m_valueType = 1040;
    m_component = valueType;
  } else {
    m_valueType = valueType;
  }
  return S_OK;
}

HRESULT CBaseProperty::SetEnums(const int (*pairs)[2], int count) {
  // The table is kept by pointer and not copied, so it must outlive the row. A null table forces
  // the count to 0, which keeps the index checks below from letting a read through.
  m_list = pairs;
  m_listCount = pairs ? count : 0;
  return S_OK;
}

HRESULT CBaseProperty::SetMetaType(int metaType) {
  static const char16_t* const kNames[] = {u"ACAD_NOUNITS", u"ACAD_DISTANCE", u"ACAD_ANGLE"};
  if (metaType < 0 || metaType > 2) return E_INVALIDARG;
  set(m_metaType, kNames[metaType]);
  return S_OK;
}

// ---- Names, categories, choices -----------------------------------------------------------------

HRESULT CBaseProperty::GetGUID(GUID* guid) {
  if (!guid) return E_POINTER;
  *guid = m_guid;
  return S_OK;
}
HRESULT CBaseProperty::GetDisplayName(BSTR* name) {
  OPM_TRACE("CBaseProperty::GetDisplayName");
  if (!name) return E_POINTER;
  *name = copy(m_displayName);
  return S_OK;
}
HRESULT CBaseProperty::GetDescription(BSTR* description) {
  if (!description) return E_POINTER;
  *description = copy(m_description);
  return S_OK;
}
HRESULT CBaseProperty::MapPropertyToCategory(DISPID, PROPCAT* category) {
  // A row knows one category, its own, and numbers it 0; GetCategoryName refuses other numbers.
  if (!category) return E_POINTER;
  *category = 0;
  return S_OK;
}
HRESULT CBaseProperty::GetCategoryName(PROPCAT category, LCID, BSTR* name) {
  if (!name) return E_POINTER;
  if (category != 0) return E_INVALIDARG;
  *name = copy(m_categoryName);
  return S_OK;
}
HRESULT CBaseProperty::GetNumPropertyValues(LONG* count) {
  if (!count) return E_POINTER;
  *count = m_listCount;
  return S_OK;
}
HRESULT CBaseProperty::GetPropValueName(LONG index, BSTR* name) {
  if (!name) return E_POINTER;
  if (index < 0 || index >= m_listCount) return E_INVALIDARG;
  *name = SysAllocString(OpmUiText(m_list[index][0]).c_str());
  return S_OK;
}
HRESULT CBaseProperty::GetPropValueData(LONG index, VARIANT* value) {
  if (!value) return E_POINTER;
  if (index < 0 || index >= m_listCount) return E_INVALIDARG;
  VariantInit(value);
  value->vt = VT_I4;
  // The first column of a pair is the text id shown for a choice, the second the value that is
  // stored.
  value->lVal = m_list[index][1];
  return S_OK;
}
HRESULT CBaseProperty::GetCurrentValueName(BSTR* name) {
  if (!name) return E_POINTER;
  // Only a row without choices offers its meta type here, such as ACAD_ANGLE, or null when none
  // was set.
  if (m_listCount) return E_NOTIMPL;
  *name = copy(m_metaType);
  return S_OK;
}
HRESULT CBaseProperty::GetCurrentValueType(VARTYPE* type) {
  OPM_TRACE("CBaseProperty::GetCurrentValueType");
  if (!type) return E_POINTER;
  // Has to come before the switch: a row with choices or a meta type also has a plain value type,
  // which would be reported instead.
  if (m_metaType || m_listCount) {
    *type = VT_USERDEFINED;
    return S_OK;
  }
  switch (m_valueType) {
    case 1000: *type = VT_BSTR; break;
    case 1040: case 1010: case 1020: case 1030: *type = VT_R8; break;
    case 1070: *type = VT_I4; break;
    default: break;
  }
  return S_OK;
}
HRESULT CBaseProperty::GetCustomDialogProc(OPMDIALOGPROC* proc) {
  if (!proc) return E_POINTER;
  *proc = OpmDialogCallback(m_dialogRef);
  return S_OK;
}
HRESULT CBaseProperty::GetMacroName(BSTR*) { return E_NOTIMPL; }

// ---- Values -------------------------------------------------------------------------------------

HRESULT CBaseProperty::getDataSource(LONG_PTR objectId, resbuf** out) {
  OPM_TRACE("CBaseProperty::getDataSource");
  // The buffer is handed out even when the read fails, then still as RTNONE, so callers must
  // release it on every path.
  resbuf* rb = none();
  *out = rb;
  // For ids below 2000 the object is ignored, which lets IsPropertyReadOnly read with an object id
  // of 0.
  const bool document = m_id < 2000;
  const AcDbObjectId object = object_of(objectId);
  long hr = E_FAIL;
  switch (m_valueType) {
    case 1000: {
      WCHAR* text = nullptr;
      hr = document ? OpmGetDocumentProperty(m_id, text) : OpmGetObjectProperty(object, m_id, text);
      // A text counts only with result 0. With any other result it is freed here and the buffer
      // stays RTNONE.
      if (hr == 0 && text) {
        rb->restype = RTSTR;
        rb->resval.rstring = text;  // the buffer owns it now
      } else {
        std::free(text);
      }
      return HRESULT(hr);
    }
    case 1040: {
      double v = 0;
      hr = document ? OpmGetDocumentProperty(m_id, v) : OpmGetObjectProperty(object, m_id, v);
      // A result of 1 passes too, so the buffer is typed while the caller still sees the 1 and can
      // tell that the property does not apply.
      if (hr >= 0) rb->restype = RTREAL, rb->resval.rreal = v;
      return HRESULT(hr);
    }
    case 1070: {
      int v = 0;
      hr = document ? OpmGetDocumentProperty(m_id, v) : OpmGetObjectProperty(object, m_id, v);
      // A value of more than 16 bits travels whole, as a 32-bit buffer.
      if (hr >= 0 && v >= SHRT_MIN && v <= SHRT_MAX) rb->restype = RTSHORT, rb->resval.rint = short(v);
      else if (hr >= 0) rb->restype = RTLONG, rb->resval.rlong = v;
      return HRESULT(hr);
    }
    default:
      acutPrintf(document ? u"B:Incorrect type for getDataSource\n" : u"a:Incorrect type for getDataSource\n");
      return E_FAIL;
  }
}

int CBaseProperty::SetData(LONG_PTR objectId, const resbuf* value) {
  OPM_TRACE("CBaseProperty::SetData");
  const bool document = m_id < 2000;
  const AcDbObjectId object = object_of(objectId);
  long hr = E_FAIL;
  bool typed = value != nullptr;
  if (typed) {
    switch (m_valueType) {
      case 1000:
        hr = document ? OpmSetDocumentProperty(m_id, value->resval.rstring)
                      : OpmSetObjectProperty(object, m_id, value->resval.rstring);
        break;
      case 1070: {
        // Mirrors the two integer forms made by getResbufFromVariant: 70000 arrives in rlong, 300
        // in rint. Only restype tells which union member is valid.
        const int v = value->restype == RTLONG ? int(value->resval.rlong) : int(value->resval.rint);
        hr = document ? OpmSetDocumentProperty(m_id, v) : OpmSetObjectProperty(object, m_id, v);
        break;
      }
      case 1040:
        hr = document ? OpmSetDocumentProperty(m_id, value->resval.rreal)
                      : OpmSetObjectProperty(object, m_id, value->resval.rreal);
        break;
      default: typed = false; break;
    }
  }
  if (typed && hr >= 0) return 1;
  acutPrintf(document ? u"D:Incorrect type for getDataSource\n" : u"C:Incorrect type for getDataSource\n");
  return 0;
}

HRESULT CBaseProperty::GetCurrentValueData(LONG_PTR objectId, VARIANT* value) {
  OPM_TRACE("CBaseProperty::GetCurrentValueData");
  if (!value) return E_POINTER;
  VariantInit(value);
  // Answered before getDataSource, which has no case for this row's value type 0 and would print
  // an error and fail.
  if (m_id == 0) {
    value->vt = VT_I4;
    value->lVal = g_moduleWideValue;
    return S_OK;
  }
  resbuf* rb = nullptr;
  const HRESULT hr = getDataSource(objectId, &rb);
  VARIANT v;
  VariantInit(&v);
  getVariantFromResbuf(rb, &v);
  // VariantCopy duplicates a string, so the caller's value survives clearing v and releasing the
  // buffer.
  VariantCopy(value, &v);
  VariantClear(&v);
  acutRelRb(rb);
  // A read the plug-in refused is reported, not shown as an empty value.
  return FAILED(hr) ? E_FAIL : S_OK;
}

HRESULT CBaseProperty::SetCurrentValueData(LONG_PTR objectId, const VARIANT value) {
  OPM_TRACE("CBaseProperty::SetCurrentValueData");
  if (m_id == 0) {
    const LONG before = g_moduleWideValue;
    g_moduleWideValue = value.lVal;
    // Here only a real change is announced, while the rows below announce each write.
    if (before != g_moduleWideValue && m_sink) m_sink->OnChanged(static_cast<IDynamicProperty*>(this));
    return S_OK;
  }
  VARIANT v;
  VariantInit(&v);
  VariantCopy(&v, &value);
  resbuf* rb = none();
  // The buffer starts as RTNONE, so the conversion finds no old string to free. m_valueType is the
  // reduced type from SetDataSource, not the one in the definition.
  getResbufFromVariant(rb, &v, m_valueType);
  const int written = SetData(objectId, rb);
  acutRelRb(rb);
  VariantClear(&v);
  // The sink hears of refused writes as well. The row keeps no copy of the value, so a read that
  // follows gives what is really stored.
  if (m_sink) m_sink->OnChanged(static_cast<IDynamicProperty*>(this));
  // A write the plug-in refused is reported; the stored value is unchanged.
  return written ? S_OK : E_FAIL;
}

HRESULT CBaseProperty::Connect(IDynamicPropertyNotify* sink) {
  // Gives back the reference on an earlier sink, so connecting twice does not leak it. A null sink
  // just leaves the row disconnected.
  Disconnect();
  m_sink = sink;
  if (m_sink) m_sink->AddRef();
  return S_OK;
}
HRESULT CBaseProperty::Disconnect() {
  if (m_sink) m_sink->Release();
  m_sink = nullptr;
  return S_OK;
}

HRESULT CBaseProperty::Refresh() {
  OPM_TRACE("CBaseProperty::Refresh");
  // A row that was never connected, or was disconnected since, has nobody to tell.
  if (!m_sink) return E_FAIL;
  return m_sink->OnChanged(static_cast<IDynamicProperty*>(this));
}

// ---- Enabled and read-only ----------------------------------------------------------------------

bool CBaseProperty::IsPropertyDisablable() const {
  // Among ids 3000 to 3199 only those listed here can be disabled by IsPropertyEnabled. The two
  // ranges leave a gap: 3054 and 3056 are in, 3055 is not.
  switch (m_id) {
    case 3008: case 3012: case 3021: case 3028: case 3041: case 5007: return true;
    default: return (m_id >= 3052 && m_id <= 3054) || (m_id >= 3056 && m_id <= 3060);
  }
}

HRESULT CBaseProperty::IsPropertyEnabled(LONG_PTR objectId, BOOL* enabled) {
  OPM_TRACE("CBaseProperty::IsPropertyEnabled");
  if (!enabled) return E_POINTER;
  // Comes before any read, so a row of the drawing being rendered is disabled without asking the
  // plug-in for its value.
  if (OpmCurrentDocumentRendering()) {
    *enabled = FALSE;
    return S_OK;
  }
  *enabled = TRUE;
  // These cases stay enabled without a read: id 3055 returns here, while 3056 with m_check set and
  // a value type goes on to the test below.
  if ((m_id >= 3000 && m_id <= 3199 && !IsPropertyDisablable()) || !m_check || m_valueType == 0) return S_OK;
  resbuf* rb = nullptr;
  const HRESULT hr = getDataSource(objectId, &rb);
  acutRelRb(rb);
  // Compared with S_OK instead of tested with FAILED, because 1, the answer for a property that
  // does not apply, must disable the row too.
  if (hr != S_OK) *enabled = FALSE;
  return S_OK;
}

HRESULT CBaseProperty::IsPropertyReadOnly(BOOL* readOnly) {
  OPM_TRACE("CBaseProperty::IsPropertyReadOnly");
  if (!readOnly) return E_POINTER;
  if (OpmCurrentDocumentRendering()) {
    *readOnly = TRUE;
    return S_OK;
  }
  // Id 0 is left out because getDataSource fails for it, which would make the module-wide row
  // read-only for good. Ids from 2000 up are left out because this method is given no object to
  // read from.
  if (m_id >= 1 && m_id <= 1999) {
    resbuf* rb = nullptr;
    const HRESULT hr = getDataSource(0, &rb);
    acutRelRb(rb);
    if (hr != S_OK) {
      *readOnly = TRUE;
      return S_OK;
    }
  }
  *readOnly = m_readOnly ? TRUE : FALSE;
  return S_OK;
}

// ---- Attaching ------------------------------------------------------------------------------------

IPropertyManager* CBaseProperty::Manager(const char16_t* failure) {
  OPMPropertyExtensionFactory* factory = GET_OPMEXTENSION_CREATE_PROTOCOL();
  IPropertyManager* manager = nullptr;
  // This name is not looked up as a class; it marks the rows of the drawing itself, whose protocol
  // is created with a null class.
  if (m_className && std::u16string(m_className) == u"Ov4DocumentProperty") {
    OPMPropertyExtension* protocol = factory ? factory->CreateOPMObjectProtocol(nullptr, 2) : nullptr;
    manager = protocol ? protocol->GetPropertyManager() : nullptr;
    if (!manager) acutPrintf(u"Failed to get Document Property Manager Object\n");
  } else {
    auto* dictionary = static_cast<AcRxDictionary*>(acrxSysRegistry()->at(u"ClassDictionary"));
    // Object rows attach to the runtime class registered under their class name, so that class has
    // to be in the dictionary before the row is attached.
    AcRxClass* cls = dictionary && m_className ? static_cast<AcRxClass*>(dictionary->at(m_className)) : nullptr;
    if (!cls) {
      acutPrintf(u"Failed to get Class Object\n");
    } else {
      OPMPropertyExtension* protocol = factory ? factory->CreateOPMObjectProtocol(cls, 0) : nullptr;
      manager = protocol ? protocol->GetPropertyManager() : nullptr;
      if (!manager) acutPrintf(u"Failed to get Property Manager Object\n");
    }
  }
  // Follows the more specific message, so the command line shows the cause and then the step that
  // failed. The text is used as a format string and must hold no percent sign.
  if (!manager) acutPrintf(failure);
  return manager;
}

HRESULT CBaseProperty::AttachToOPM() {
  OPM_TRACE("CBaseProperty::AttachToOPM");
  IPropertyManager* manager = Manager(u"Add: Error\n");
  if (!manager) return E_FAIL;
  // The null test is needed because building a u16string from a null pointer is undefined.
  const std::u16string line = u"Attaching property: " + std::u16string(m_displayName ? m_displayName : u"") + u"\n";
  OutputDebugStringW(line.c_str());
  if (FAILED(manager->AddProperty(static_cast<IDynamicProperty*>(this)))) {
    acutPrintf(u"Adding Failure\n");
    return E_FAIL;
  }
  m_attached = true;
  return S_OK;
}

HRESULT CBaseProperty::DetachFromOPM() {
  OPM_TRACE("CBaseProperty::DetachFromOPM");
  // The row stores no manager, so the lookup made when attaching has to succeed again here.
  IPropertyManager* manager = Manager(u"Detach: Error\n");
  if (!manager) return E_FAIL;
  // The same base pointer as in AddProperty, so the manager can recognise the row.
  if (FAILED(manager->RemoveProperty(static_cast<IDynamicProperty*>(this)))) {
    acutPrintf(u"Removal Failure\n");
    return E_FAIL;
  }
  m_attached = false;
  return S_OK;
}

// ---- The list -------------------------------------------------------------------------------------

OV3OpmPropertyList& OpmPropertyList() {
  // Built on the first call, so it is ready even if another file's static set-up asks for it.
  static OV3OpmPropertyList list;
  return list;
}

HRESULT OV3OpmPropertyList::Add(CBaseProperty* property, int id, bool dialog, std::vector<CBaseProperty*>& to) {
  // This reference is the list's own. It is taken before anything can fail, so each failure path
  // gives it back with one Release and the row never enters the list.
  property->AddRef();
  const OpmPropertyDef* def = OpmFindProperty(id);
  if (!def) {
    acutPrintf(dialog ? u"Error:  Unknowm OPM Dialog Property Type\n" : u"Error:  Unknowm OPM Property Type\n");
    property->Release();
    return E_FAIL;
  }
  // The result is not checked: a refused category leaves the class name null, so Manager finds no
  // class and the attach below fails instead.
  property->Initialize(OpmCategoryOfText(def->categoryText), def->nameId, def->valueType, def->id, def->readOnly);
  if (def->list) property->SetEnums(def->list->pairs, def->list->count);
  // A negative metaType or dialogRef in the definition means the row has none. Both are set before
  // the attach, as the manager may query the row once it has it.
  if (def->metaType >= 0) property->SetMetaType(def->metaType);
  if (def->dialogRef >= 0) property->SetDialogRef(def->dialogRef);
  if (FAILED(property->AttachToOPM())) {
    property->Release();
    return E_FAIL;
  }
  to.push_back(property);
  return S_OK;
}

HRESULT OV3OpmPropertyList::AddProperty(int id) {
  OPM_TRACE("OV3OpmPropertyList::AddProperty");
  return Add(new CProperty, id, false, m_plain);
}

HRESULT OV3OpmPropertyList::AddDialogProperty(int id) {
  OPM_TRACE("OV3OpmPropertyList::AddDialogProperty");
  return Add(new CDialogProperty, id, true, m_dialog);
}

void OV3OpmPropertyList::RemoveAll() {
  OPM_TRACE("OV3OpmPropertyList::RemoveAll");
  for (auto* list : {&m_plain, &m_dialog}) {
    // The reference is dropped only after a successful detach; a row its manager would not remove
    // stays alive, so the manager is not left with a dangling pointer. The list forgets the row
    // either way.
    for (CBaseProperty* p : *list)
      if (SUCCEEDED(p->DetachFromOPM())) p->Release();
    list->clear();
  }
}

HRESULT OV3OpmPropertyList::RefreshProperty(int id) {
  OPM_TRACE("OV3OpmPropertyList::RefreshProperty");
  // Plain rows are searched before dialog rows and the first match ends the search, so only one
  // row is refreshed even if an id was added twice.
  for (auto* list : {&m_plain, &m_dialog})
    for (CBaseProperty* p : *list)
      if (p->Id() == id) return p->Refresh();
  return E_FAIL;
}
