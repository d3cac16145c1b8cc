// Automation values: variants, safe arrays of doubles and the thread's error object.
#include "win32/com_object.h"
#include "win32/ocidl.h"
#include "win32/oleauto.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

// Implements the automation calls that handle variants, one-dimensional safe arrays and the
// per-thread error object. Variant copies and conversions first build the complete result in a
// local variant, then clear the destination and move the result in, so a failure leaves the
// destination as it was. Clearing a variant releases what it owns through the string and array
// functions, and an array locked by SafeArrayAccessData makes that fail until the matching
// unaccess. Error objects are filled through one interface, read through another, and handed over
// once per thread by SetErrorInfo and GetErrorInfo.
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// Interfaces are matched by comparing the whole identifier, so each value must stay exactly as the
// platform defines it.
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IEnumConnectionPoints = {0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IEnumConnections = {0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IPropertyNotifySink = {0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IPerPropertyBrowsing = {0x376BD3AA, 0x3845, 0x101B, {0x84, 0xED, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};

// ---- Variants -----------------------------------------------------------------------------------

void VariantInit(VARIANT* value) {
  if (!value) return;
  value->vt = VT_EMPTY;
  value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
  value->dblVal = 0;
}

// Releases what the variant owns and leaves it VT_EMPTY. When an array is locked, the error
// returns before the reset, so the variant still owns the array and can be cleared again later.
HRESULT VariantClear(VARIANT* value) {
  if (!value) return E_INVALIDARG;
  // Tested first because a by-reference variant may carry the array bit too; its data belongs to
  // someone else and must not be freed.
  if (value->vt & VT_BYREF) {
    VariantInit(value);
    return S_OK;
  }
  if (value->vt & VT_ARRAY) {
    const HRESULT hr = SafeArrayDestroy(value->parray);
    if (FAILED(hr)) return hr;
  } else if (value->vt == VT_BSTR) {
    SysFreeString(value->bstrVal);
  } else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal) {
    value->punkVal->Release();
  }
  VariantInit(value);
  return S_OK;
}

// Deep copy for strings and arrays, one more reference for interfaces. A by-reference variant is
// copied as the bare pointer, so both variants then refer to the same foreign storage.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // A bitwise copy shares the source's pointers; the branches below must replace or count each
  // owned one before `made` may be cleared.
  VARIANT made = *src;
  if (src->vt & VT_BYREF) {
  } else if (src->vt & VT_ARRAY) {
    if (src->parray) {
      const HRESULT hr = SafeArrayCopy(src->parray, &made.parray);
      if (FAILED(hr)) return hr;
    }
  } else if (src->vt == VT_BSTR) {
    if (src->bstrVal) {
      // The stored length is used rather than a search for the terminator, so zeros inside the
      // string survive.
      made.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (!made.bstrVal) return E_OUTOFMEMORY;
    }
  } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
    src->punkVal->AddRef();
  }
  // Cleared only after the copy exists: dest may hold the last other reference to the same object,
  // and releasing it first could destroy what is being copied.
  const HRESULT cleared = VariantClear(dest);
  if (FAILED(cleared)) {
    // dest holds a locked array and stays unchanged; the copy made above is given back.
    VariantClear(&made);
    return cleared;
  }
  *dest = made;
  return S_OK;
}

namespace {

// The value as a double, for the numeric kinds (empty reads 0).
bool number_of(const VARIANT& v, double& out) {
  switch (v.vt) {
    case VT_EMPTY: out = 0; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_I4: out = v.lVal; return true;
    case VT_R8: out = v.dblVal; return true;
    // VARIANT_TRUE is -1, so a true boolean converts to the number -1, not 1.
    case VT_BOOL: out = v.boolVal; return true;
    default: return false;
  }
}

// Narrows to ASCII for strtod. The answer "?" is no number, so number_from_text reports a type
// mismatch for the whole text.
std::string narrow(BSTR text) {
  std::string s;
  for (UINT i = 0, n = SysStringLen(text); i < n; ++i) {
    if (text[i] > 0x7F) return "?";  // no number has such a character
    s += char(text[i]);
  }
  return s;
}

// Parses the entire text apart from surrounding spaces and tabs: " 12 " gives 12, while "12x",
// blank text or a null string is a type mismatch.
HRESULT number_from_text(BSTR text, double& out) {
  std::string s = narrow(text);
  const size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
  if (first == std::string::npos) return DISP_E_TYPEMISMATCH;
  s = s.substr(first, last - first + 1);
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(s.c_str(), &end);
  // Comparing with the full size also rejects a zero inside the text, since strtod stops there,
  // short of the end.
  if (end != s.c_str() + s.size() || std::isnan(d)) return DISP_E_TYPEMISMATCH;
  // ERANGE is set for underflow as well; only an infinite result is an overflow, and a value too
  // small to represent is taken as strtod returns it.
  if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
  out = d;
  return S_OK;
}

// Doubles get 15 significant digits, which hides binary rounding: 0.1 + 0.2 is written "0.3". The
// integer kinds are written without a fraction.
BSTR text_of_number(double d, VARTYPE from) {
  char buf[64];
  if (from == VT_R8) std::snprintf(buf, sizeof buf, "%.15g", d);
  else std::snprintf(buf, sizeof buf, "%.0f", d);
  std::u16string s(buf, buf + std::strlen(buf));
  return SysAllocString(s.c_str());
}

// Rounds as automation does, half to even.
double round_even(double d) { return std::nearbyint(d); }

}  // namespace

// Converts by way of a double, except to text, where booleans become "True" or "False" and an
// empty value becomes an empty string. By-reference, array and interface sources are type
// mismatches unless the type asked for is the one they already have, which is a plain copy.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (src->vt == vt) return VariantCopy(dest, src);
  VARIANT made;
  VariantInit(&made);
  made.vt = vt;
  double d = 0;
  if (vt == VT_BSTR) {
    if (src->vt == VT_BOOL) {
      made.bstrVal = SysAllocString(src->boolVal ? u"True" : u"False");
    } else {
      if (!number_of(*src, d)) return DISP_E_TYPEMISMATCH;
      made.bstrVal = src->vt == VT_EMPTY ? SysAllocString(u"") : text_of_number(d, src->vt);
    }
    if (!made.bstrVal) return E_OUTOFMEMORY;
  } else {
    if (src->vt == VT_BSTR) {
      const HRESULT hr = number_from_text(src->bstrVal, d);
      if (FAILED(hr)) return hr;
    } else if (!number_of(*src, d)) {
      return DISP_E_TYPEMISMATCH;
    }
    switch (vt) {
      case VT_EMPTY: break;
      case VT_R8: made.dblVal = d; break;
      case VT_BOOL: made.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
      case VT_I2:
        d = round_even(d);
        // Checked after rounding, so 32767.4 becomes 32767 and fits, while 32767.5 rounds to 32768
        // and overflows. The negated form also turns away NaN, for which both comparisons are
        // false.
        if (!(d >= -32768.0 && d <= 32767.0)) return DISP_E_OVERFLOW;
        made.iVal = SHORT(d);
        break;
      case VT_I4:
        d = round_even(d);
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) return DISP_E_OVERFLOW;
        made.lVal = LONG(d);
        break;
      default: return DISP_E_TYPEMISMATCH;
    }
  }
  const HRESULT cleared = VariantClear(dest);  // src may be dest: its value is in `made` now
  if (FAILED(cleared)) {
    VariantClear(&made);
    return cleared;
  }
  *dest = made;
  return S_OK;
}

// ---- Safe arrays --------------------------------------------------------------------------------

namespace {
constexpr USHORT kFeatureDoubles = 0x0001;  // our own marks: elements are VT_R8 or VT_UI1
constexpr USHORT kFeatureBytes = 0x0002;
constexpr ULONG kMostElements = 1u << 24;

// Address of an element; the index must have passed in_bounds, which also keeps the subtraction
// within range. With lower bound 1 and doubles, index 3 lies (3 - 1) * 8 = 16 bytes in.
void* element(SAFEARRAY* a, LONG index) {
  return static_cast<BYTE*>(a->pvData) + size_t(index - a->rgsabound[0].lLbound) * a->cbElements;
}

bool in_bounds(SAFEARRAY* a, LONG index) {
  // Widened to 64 bits because the distance between two LONG values may not fit in one.
  const long long at = (long long)index - a->rgsabound[0].lLbound;
  return at >= 0 && at < (long long)a->rgsabound[0].cElements;
}
}  // namespace

// Zero-filled array of doubles or bytes; null for another type, more than 16777216 elements, or no
// memory. The caller frees it with SafeArrayDestroy.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  if ((vt != VT_R8 && vt != VT_UI1) || elements > kMostElements) return nullptr;
  auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!a) return nullptr;
  a->cDims = 1;
  a->fFeatures = vt == VT_R8 ? kFeatureDoubles : kFeatureBytes;
  a->cbElements = vt == VT_R8 ? sizeof(double) : 1;
  a->rgsabound[0] = {elements, lowerBound};
  // At least one element is allocated, since calloc may return null for zero elements and that
  // would look like a failure.
  a->pvData = std::calloc(elements ? elements : 1, a->cbElements);
  if (!a->pvData) {
    std::free(a);
    return nullptr;
  }
  return a;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (dims != 1 || !bounds) return nullptr;
  return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  // A pointer given out by SafeArrayAccessData may still be in use, so the data stays until each
  // access has been matched by an unaccess.
  if (array->cLocks) return DISP_E_ARRAYISLOCKED;
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = (array->fFeatures & kFeatureBytes) ? VT_UI1 : VT_R8;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

// The upper bound is inclusive, so an empty array reports one less than its lower bound: lower
// bound 1 with no elements gives 0.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = LONG((long long)array->rgsabound[0].lLbound + array->rgsabound[0].cElements - 1);
  return S_OK;
}

// Copies one raw element, 8 bytes for a double or 1 for a byte; value must have room for that, as
// no type is checked here.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (!array || !indices || !value) return E_INVALIDARG;
  if (!in_bounds(array, indices[0])) return DISP_E_BADINDEX;
  std::memcpy(value, element(array, indices[0]), array->cbElements);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (!array || !indices || !value) return E_INVALIDARG;
  if (!in_bounds(array, indices[0])) return DISP_E_BADINDEX;
  std::memcpy(element(array, indices[0]), value, array->cbElements);
  return S_OK;
}

// Each success adds a lock that SafeArrayUnaccessData must take away, or the array can be neither
// destroyed nor cleared with its variant.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (!array->cLocks) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// The copy starts with no locks, whatever the source holds. A null array copies to null with
// success.
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!array) return S_OK;
  VARTYPE vt = VT_R8;
  SafeArrayGetVartype(array, &vt);
  SAFEARRAY* made = SafeArrayCreateVector(vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
  if (!made) return E_OUTOFMEMORY;
  std::memcpy(made->pvData, array->pvData, size_t(array->rgsabound[0].cElements) * array->cbElements);
  *copy = made;
  return S_OK;
}

// ---- Error information --------------------------------------------------------------------------

namespace {

// One object behind two interfaces: the setters fill it, the getters hand out fresh strings the
// caller must free. A null string is stored as an empty one.
class ErrorObject final : public ovw::ComObject<IErrorInfo, ICreateErrorInfo> {
 public:
  ErrorObject() = default;
  HRESULT GetGUID(GUID* guid) override { return guid ? (*guid = m_guid, S_OK) : E_INVALIDARG; }
  HRESULT GetSource(BSTR* s) override { return give(m_source, s); }
  HRESULT GetDescription(BSTR* s) override { return give(m_description, s); }
  HRESULT GetHelpFile(BSTR* s) override { return give(m_helpFile, s); }
  HRESULT GetHelpContext(DWORD* c) override { return c ? (*c = m_helpContext, S_OK) : E_INVALIDARG; }
  HRESULT SetGUID(const GUID& guid) override { return m_guid = guid, S_OK; }
  HRESULT SetSource(LPOLESTR s) override { return m_source = s ? s : u"", S_OK; }
  HRESULT SetDescription(LPOLESTR s) override { return m_description = s ? s : u"", S_OK; }
  HRESULT SetHelpFile(LPOLESTR s) override { return m_helpFile = s ? s : u"", S_OK; }
  HRESULT SetHelpContext(DWORD c) override { return m_helpContext = c, S_OK; }

 private:
  void* interface_of(REFIID iid) override {
    // Each interface is its own base subobject, so the cast must name it to give a pointer with
    // the matching method table.
    if (iid == IID_IErrorInfo) return static_cast<IErrorInfo*>(this);
    if (iid == IID_ICreateErrorInfo) return static_cast<ICreateErrorInfo*>(this);
    return nullptr;
  }
  static HRESULT give(const std::u16string& text, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = SysAllocStringLen(text.c_str(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  GUID m_guid = IID_NULL;
  std::u16string m_source, m_description, m_helpFile;
  DWORD m_helpContext = 0;
};

// The thread's error object; released when the thread ends.
struct ThreadError {
  IErrorInfo* info = nullptr;
  ~ThreadError() {
    if (info) info->Release();
  }
};
thread_local ThreadError t_error;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = static_cast<ICreateErrorInfo*>(new ErrorObject);
  return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
  // Counted before the old one is released, so setting the object that is already there cannot
  // destroy it. A null info just clears the slot.
  if (info) info->AddRef();
  if (t_error.info) t_error.info->Release();
  t_error.info = info;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = t_error.info;
  // The thread's reference passes to the caller, so a second call without a new SetErrorInfo
  // returns S_FALSE and null.
  t_error.info = nullptr;
  return *info ? S_OK : S_FALSE;
}
