// The drawing's automation layer: the document lock of one automation call, points as variants,
// the standard members of objects and entities, the automation object of a database object, and
// the Properties palette's defaults from a property map.
#include <acdocman.h>
#include <axdb.h>
#include <axlock.h>
#include <axpnt3d.h>
#include <axtempl.h>
#include <opmext.h>

#include <win32/objbase.h>
#include <win32/errors.h>
#include <win32/registry.h>
#include <win32/resources.h>
#include <win32/shell.h>

#include <string>
#include <vector>

// Lets COM callers read and change drawing objects by id. Each standard member goes through
// with_object, which locks the object's document, opens the object, runs a small lambda and closes
// it again, turning failures into HRESULTs. AcAxGetIUnknownOfObject finds a class for a database
// object, creates the COM object and binds it to the id. The AcOpm functions are separate: they
// look a DISPID up in a static property map and answer E_NOTIMPL where the map has nothing to say.
const IID IID_IAcadObject = {0x9C8E6A31, 0x52B7, 0x4D0E, {0x8E, 0x21, 0x3A, 0x77, 0x10, 0x4C, 0x2B, 0x01}};
const IID IID_IAcadEntity = {0x9C8E6A32, 0x52B7, 0x4D0E, {0x8E, 0x21, 0x3A, 0x77, 0x10, 0x4C, 0x2B, 0x01}};
const IID IID_IAcadBaseObject = {0x9C8E6A33, 0x52B7, 0x4D0E, {0x8E, 0x21, 0x3A, 0x77, 0x10, 0x4C, 0x2B, 0x01}};
const IID IID_IRetrieveApplication = {0x9C8E6A34, 0x52B7, 0x4D0E, {0x8E, 0x21, 0x3A, 0x77, 0x10, 0x4C, 0x2B, 0x01}};
const IID IID_IAcadObjectEvents = {0x9C8E6A35, 0x52B7, 0x4D0E, {0x8E, 0x21, 0x3A, 0x77, 0x10, 0x4C, 0x2B, 0x01}};
const IID IID_ICategorizeProperties = {0x4D07FC10, 0xF931, 0x11CE, {0xB0, 0x01, 0x00, 0xAA, 0x00, 0x68, 0x84, 0xE5}};
const IID IID_IOPMPropertyExtension = {0x9C8E6A37, 0x52B7, 0x4D0E, {0x8E, 0x21, 0x3A, 0x77, 0x10, 0x4C, 0x2B, 0x01}};
const IID IID_IOPMPropertyExpander = {0x9C8E6A38, 0x52B7, 0x4D0E, {0x8E, 0x21, 0x3A, 0x77, 0x10, 0x4C, 0x2B, 0x01}};
const GUID LIBID_AXDBLib = {0x11A32D00, 0x9E89, 0x4C16, {0x82, 0xCB, 0x62, 0x9D, 0xEB, 0xA5, 0x6A, 0xE2}};

// ---- The document lock --------------------------------------------------------------------------

AcAxDocLock::AcAxDocLock(const AcDbObjectId& objectId, DocLockType) {
  // Checked first so that a null id reports eNullObjectId rather than the eNoDocument that lock()
  // gives for a database without a document.
  if (objectId.isNull()) {
    m_status = Acad::eNullObjectId;
    return;
  }
  lock(objectId.database());
}

AcAxDocLock::AcAxDocLock(AcDbDatabase* db, DocLockType) { lock(db); }

// Callers must read lockStatus(), because the constructors report failure only there. The lock is
// a kWrite one whatever DocLockType the constructor was given.
void AcAxDocLock::lock(AcDbDatabase* db) {
  AcApDocument* doc = db ? acDocManagerPtr()->document(db) : nullptr;
  if (!doc) {
    m_status = Acad::eNoDocument;
    return;
  }
  m_status = acDocManagerPtr()->lockDocument(doc, AcApDocument::kWrite);
  // m_doc is set only once the lock is held, so the destructor unlocks exactly what was locked
  // here.
  if (m_status == Acad::eOk) m_doc = doc;
}

AcAxDocLock::~AcAxDocLock() {
  if (m_doc) acDocManagerPtr()->unlockDocument(m_doc);
}

// ---- Points -------------------------------------------------------------------------------------

AcAxPoint3d::AcAxPoint3d(const VARIANT& value) { *this = value; }

// Accepts only a one-dimensional array of exactly three doubles and raises E_INVALIDARG as a COM
// error for anything else, leaving the point unchanged. The lower bound is free: bounds 1 to 3
// give 3 - 1 + 1 = 3 elements. The sum is done in long long because extreme bounds would overflow
// a LONG.
AcAxPoint3d& AcAxPoint3d::operator=(const VARIANT& value) {
  SAFEARRAY* array = value.vt == (VT_ARRAY | VT_R8) ? value.parray : nullptr;
  LONG lo = 0, hi = -1;
  if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lo)) ||
      FAILED(SafeArrayGetUBound(array, 1, &hi)) || (long long)hi - lo + 1 != 3)
    _com_issue_error(E_INVALIDARG);
  double xyz[3] = {0, 0, 0};
  for (LONG i = 0; i < 3; ++i) {
    // Indexes count from the array's own lower bound, so with bounds 1 to 3 x is read at 1 and z
    // at 3.
    LONG at = lo + i;
    SafeArrayGetElement(array, &at, &xyz[i]);
  }
  x = xyz[0], y = xyz[1], z = xyz[2];
  return *this;
}

// The value must be an initialised VARIANT, since its old content is cleared. The array is created
// first, so running out of memory leaves the old content in place. Afterwards the variant owns the
// array.
HRESULT AcAxPoint3d::setVariant(VARIANT& value) const {
  SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 3);
  if (!array) return E_OUTOFMEMORY;
  const double xyz[3] = {x, y, z};
  for (LONG i = 0; i < 3; ++i) SafeArrayPutElement(array, &i, const_cast<double*>(&xyz[i]));
  VariantClear(&value);
  value.vt = VT_ARRAY | VT_R8;
  value.parray = array;
  return S_OK;
}

// The caller owns the result and must both VariantClear it and delete it. If the array can't be
// made, the variant stays VT_EMPTY.
VARIANT* AcAxPoint3d::asVariantPtr() const {
  auto* v = new VARIANT;
  // Needed before setVariant, whose VariantClear would otherwise act on an uninitialised type.
  VariantInit(v);
  setVariant(*v);
  return v;
}

// ---- Standard members ---------------------------------------------------------------------------

namespace ovacad::ax {

// Registers with the whole database of the id; objectModified then filters for the one object. An
// id without a database registers nothing, so notify is never called. The owner is handed back as
// a bare pointer and must stay valid as long as the watch can fire.
ModifiedWatch::ModifiedWatch(AcDbObjectId id, Notify notify, void* owner)
    : m_id(id), m_db(id.database()), m_notify(notify), m_owner(owner) {
  if (m_db) m_db->addReactor(this);
}

ModifiedWatch::~ModifiedWatch() {
  if (m_db) m_db->removeReactor(this);
}

void ModifiedWatch::objectModified(const AcDbDatabase*, const AcDbObject* object) {
  if (object && object->objectId() == m_id) m_notify(m_owner);
}

// Forgets a database that is going away, so that the destructor does not call removeReactor on it.
void ModifiedWatch::goodbye(const AcDbDatabase* db) {
  if (db == m_db) m_db = nullptr;
}

namespace {

// Runs f on the object opened in that mode under its document's lock.
template <class Object, class F>
HRESULT with_object(const AcDbObjectId& id, AcDb::OpenMode mode, F f) {
  // Declared before the object is opened, so the lock is released last, after close().
  AcAxDocLock lock(id);
  if (lock.lockStatus() != Acad::eOk) return E_ACCESSDENIED;
  Object* object = nullptr;
  // An object that is not of the requested class fails here too, for example a non-entity opened
  // as AcDbEntity, and gives the same E_ACCESSDENIED as a refused lock.
  if (acdbOpenObject(object, id, mode) != Acad::eOk) return E_ACCESSDENIED;
  const HRESULT hr = f(object);
  object->close();
  return hr;
}

// Returns a new BSTR that the caller frees. Null text is replaced before the call because
// SysAllocString returns null for null, which would then be reported as E_OUTOFMEMORY.
HRESULT give(const ACHAR* text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text ? text : u"");
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT object_handle(const AcDbObjectId& id, BSTR* out) {
  return with_object<AcDbObject>(id, AcDb::kForRead, [&](AcDbObject* o) {
    // Room for the 16 hexadecimal digits of a 64-bit handle and the terminator.
    ACHAR h[17] = {};
    o->handle().getIntoAsciiBuffer(h);
    return give(h, out);
  });
}

HRESULT object_name(const AcDbObjectId& id, BSTR* out) {
  return with_object<AcDbObject>(id, AcDb::kForRead, [&](AcDbObject* o) { return give(o->isA()->name(), out); });
}

// E_FAIL means the object was opened but refused to be erased; E_ACCESSDENIED means it could not
// be locked or opened.
HRESULT erase_object(const AcDbObjectId& id) {
  return with_object<AcDbObject>(id, AcDb::kForWrite, [&](AcDbObject* o) {
    return o->erase() == Acad::eOk ? S_OK : E_FAIL;
  });
}

HRESULT entity_layer(const AcDbObjectId& id, BSTR* out) {
  return with_object<AcDbEntity>(id, AcDb::kForRead, [&](AcDbEntity* e) { return give(e->layer(), out); });
}

HRESULT set_entity_layer(const AcDbObjectId& id, BSTR layer) {
  return with_object<AcDbEntity>(id, AcDb::kForWrite, [&](AcDbEntity* e) {
    // A null BSTR is a valid way to pass a string without characters in COM, so it is replaced
    // rather than handed to setLayer.
    return e->setLayer(layer ? layer : u"") == Acad::eOk ? S_OK : E_INVALIDARG;
  });
}

HRESULT entity_visible(const AcDbObjectId& id, VARIANT_BOOL* out) {
  // Checked before anything is locked, because the lambda writes through the pointer
  // unconditionally.
  if (!out) return E_POINTER;
  return with_object<AcDbEntity>(id, AcDb::kForRead, [&](AcDbEntity* e) {
    *out = e->visibility() == AcDb::kVisible ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT set_entity_visible(const AcDbObjectId& id, VARIANT_BOOL visible) {
  return with_object<AcDbEntity>(id, AcDb::kForWrite, [&](AcDbEntity* e) {
    // Any nonzero value shows the entity, so 1 works as well as VARIANT_TRUE, which is -1.
    e->setVisibility(visible ? AcDb::kVisible : AcDb::kInvisible);
    return S_OK;
  });
}

}  // namespace ovacad::ax

// ---- The automation object of a database object -------------------------------------------------

namespace {

// The class registered for the object's class name, if any.
bool registered_class(const ACHAR* className, CLSID& clsid) {
  const std::u16string key = std::u16string(u"SOFTWARE\\Autodesk\\ObjectDBX\\ActiveXCLSID\\") + className;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  WCHAR text[64] = {};
  // The size offered is 63 of the 64 characters, 126 bytes, so the last one stays zero. Registry
  // strings may be stored without a terminator, and CLSIDFromString needs one. A longer value
  // makes the query fail and counts as not registered.
  DWORD size = sizeof(text) - sizeof(WCHAR), type = 0;
  const LSTATUS status = RegQueryValueExW(k, u"CLSID", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(k);
  return status == ERROR_SUCCESS && type == REG_SZ && SUCCEEDED(CLSIDFromString(text, &clsid));
}

}  // namespace

// On success the caller receives one reference and must release it; on failure the output is null.
HRESULT AcAxGetIUnknownOfObject(LPUNKNOWN* object, AcDbObjectId& objectId, LPDISPATCH application) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (objectId.isNull()) return E_INVALIDARG;
  CLSID clsid{};
  {
    AcDbObject* o = nullptr;
    if (acdbOpenAcDbObject(o, objectId, AcDb::kForRead) != Acad::eOk) return E_ACCESSDENIED;
    // The registry entry wins; the object's own class id is asked for only when there is no usable
    // entry.
    const bool named = registered_class(o->isA()->name(), clsid) || o->subGetClassID(&clsid) == Acad::eOk;
    // Closed before the COM object is created, so this function does not hold the object open
    // while the server's code runs.
    o->close();
    if (!named) return E_NOINTERFACE;
  }
  IAcadBaseObject* base = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAcadBaseObject, reinterpret_cast<void**>(&base));
  if (FAILED(hr)) return hr;
  hr = base->SetObjectId(objectId);
  if (SUCCEEDED(hr) && application) {
    IRetrieveApplication* retrieve = nullptr;
    // Taking the application is optional: an object without this interface is still returned.
    if (SUCCEEDED(base->QueryInterface(IID_IRetrieveApplication, reinterpret_cast<void**>(&retrieve)))) {
      retrieve->SetApplicationObject(application);
      retrieve->Release();
    }
  }
  // This takes the caller's own reference, so releasing base below leaves the object alive. When
  // SetObjectId failed, that release drops the only reference held here.
  if (SUCCEEDED(hr)) hr = base->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(object));
  base->Release();
  return hr;
}

// ---- The palette's defaults ---------------------------------------------------------------------

const ACAD_OPMPROPMAP_ENTRY* AcOpmFindEntry(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member) {
  for (const ACAD_OPMPROPMAP_ENTRY* e = map; e && e->piidDispatch; ++e)
    if (e->dispid == member) return e;
  return nullptr;
}

HRESULT AcOpmMapPropertyToCategory(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, PROPCAT* category) {
  if (!category) return E_POINTER;
  const ACAD_OPMPROPMAP_ENTRY* e = AcOpmFindEntry(map, member);
  if (!e) return E_NOTIMPL;
  *category = e->catid;
  return S_OK;
}

HRESULT AcOpmEditable(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, BOOL* editable) {
  if (!editable) return E_POINTER;
  const ACAD_OPMPROPMAP_ENTRY* e = AcOpmFindEntry(map, member);
  if (!e) return E_NOTIMPL;
  *editable = e->editable ? TRUE : FALSE;
  return S_OK;
}

HRESULT AcOpmShowProperty(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, BOOL* show) {
  if (!show) return E_POINTER;
  // An unlisted property gets E_NOTIMPL rather than FALSE, which keeps "no answer" apart from
  // "hide it".
  if (!AcOpmFindEntry(map, member)) return E_NOTIMPL;
  *show = TRUE;
  return S_OK;
}

HRESULT AcOpmMapPropertyToPage(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, CLSID* page) {
  if (!page) return E_POINTER;
  const ACAD_OPMPROPMAP_ENTRY* e = AcOpmFindEntry(map, member);
  // A listed property may have no page of its own, which is answered like an unlisted one.
  if (!e || !e->pclsidPropPage) return E_NOTIMPL;
  *page = *e->pclsidPropPage;
  return S_OK;
}

namespace {
std::vector<std::u16string> split(const std::u16string& text) {
  // Starts with one part, so the result is never empty. A separator always opens another part:
  // "a;b;" gives three, the last without characters. There is no escape for a semicolon.
  std::vector<std::u16string> parts(1);
  for (char16_t c : text) {
    if (c == u';') parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}
}  // namespace

// Builds two parallel arrays that AcOpmFreeCounted releases. Both outputs are overwritten without
// being freed, so they must not still own arrays. On failure they stay empty and nothing is left
// for the caller to free.
bool AcOpmFillCounted(const std::u16string* texts, const DWORD* cookieValues, ULONG count, CALPOLESTR* out,
                      CADWORD* cookies) {
  if (!out || !cookies) return false;
  out->cElems = cookies->cElems = 0;
  out->pElems = nullptr;
  cookies->pElems = nullptr;
  // One slot is allocated even for a count of 0, so a null result means only that memory ran out.
  auto* strings = static_cast<LPOLESTR*>(CoTaskMemAlloc(sizeof(LPOLESTR) * (count ? count : 1)));
  auto* values = static_cast<DWORD*>(CoTaskMemAlloc(sizeof(DWORD) * (count ? count : 1)));
  bool ok = strings && values;
  ULONG made = 0;
  for (; ok && made < count; ++made) {
    strings[made] = SysAllocStringLen(texts[made].c_str(), UINT(texts[made].size()));
    values[made] = cookieValues[made];
    ok = strings[made] != nullptr;
  }
  if (!ok) {
    // The loop increments made even after a failed string, so the range includes that null entry,
    // which SysFreeString ignores.
    for (ULONG i = 0; strings && i < made; ++i) SysFreeString(strings[i]);
    CoTaskMemFree(strings);
    CoTaskMemFree(values);
    return false;
  }
  out->cElems = cookies->cElems = count;
  out->pElems = strings;
  cookies->pElems = values;
  return true;
}

// The strings are BSTRs and the arrays come from CoTaskMemAlloc, so each needs its own release
// call. Either argument may be null, and the reset makes a second call harmless.
void AcOpmFreeCounted(CALPOLESTR* texts, CADWORD* cookies) {
  if (texts) {
    for (ULONG i = 0; i < texts->cElems; ++i) SysFreeString(texts->pElems[i]);
    CoTaskMemFree(texts->pElems);
    texts->pElems = nullptr, texts->cElems = 0;
  }
  if (cookies) {
    CoTaskMemFree(cookies->pElems);
    cookies->pElems = nullptr, cookies->cElems = 0;
  }
}

HRESULT AcOpmGetPredefinedStrings(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, CALPOLESTR* texts, CADWORD* cookies,
                                  HINSTANCE resources) {
  if (!texts || !cookies) return E_POINTER;
  const ACAD_OPMPROPMAP_ENTRY* e = AcOpmFindEntry(map, member);
  if (!e || !e->nPredefinedStrID) return E_NOTIMPL;
  const WCHAR* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer into the resource itself. That text is
  // read-only and need not be terminated, so the returned length has to bound the copy.
  const int length = LoadStringW(resources, e->nPredefinedStrID, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0) return E_NOTIMPL;
  const std::vector<std::u16string> parts = split(std::u16string(text, size_t(length)));
  std::vector<DWORD> values(parts.size());
  // Each cookie is the position of its string: "Red;Green;Blue" gets 0, 1 and 2.
  // AcOpmGetPredefinedValue uses it as an index into predefinedValues, so both lists must keep the
  // same order.
  for (size_t i = 0; i < values.size(); ++i) values[i] = DWORD(i);
  return AcOpmFillCounted(parts.data(), values.data(), ULONG(parts.size()), texts, cookies) ? S_OK : E_OUTOFMEMORY;
}

HRESULT AcOpmGetPredefinedValue(const ACAD_OPMPROPMAP_ENTRY* map, DISPID member, DWORD cookie, VARIANT* value) {
  if (!value) return E_POINTER;
  const ACAD_OPMPROPMAP_ENTRY* e = AcOpmFindEntry(map, member);
  if (!e || !e->predefinedValues || !*e->predefinedValues) return E_NOTIMPL;
  const std::vector<std::u16string> parts = split(e->predefinedValues);
  // With the values "10;20;30", cookie 1 gives "20" and cookie 3 is refused before the caller's
  // variant is touched.
  if (cookie >= parts.size()) return E_INVALIDARG;
  VariantClear(value);
  // The value is handed over as text even when it reads as a number.
  value->vt = VT_BSTR;
  value->bstrVal = SysAllocString(parts[cookie].c_str());
  return value->bstrVal ? S_OK : E_OUTOFMEMORY;
}
