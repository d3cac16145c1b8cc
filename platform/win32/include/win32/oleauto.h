#pragma once
// Automation strings: a BSTR points at UTF-16 text that is preceded by its length in bytes (32-bit)
// and followed by a terminator, so it may hold zero characters inside.
#include "types.h"

using BSTR = WCHAR*;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

BSTR SysAllocString(LPCOLESTR text);                 // null for a null text
BSTR SysAllocStringLen(LPCOLESTR text, UINT length); // a null text leaves the characters unset
// Replaces *bstr by a new string of the given text; false (and *bstr unchanged) when it fails.
BOOL SysReAllocStringLen(BSTR* bstr, LPCOLESTR text, UINT length);
void SysFreeString(BSTR bstr);                       // a null string is accepted
UINT SysStringLen(BSTR bstr);                        // characters; 0 for null
UINT SysStringByteLen(BSTR bstr);

// ---- Automation objects -------------------------------------------------------------------------
#include "shlobj.h"  // IUnknown, IID

using VARIANT_BOOL = short;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)

struct IDispatch;

// A safe array: here one dimension of 8-byte doubles (VT_R8), the kind point values travel in, or of
// bytes (VT_UI1), the kind a binary value travels in.
struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// A typed value of automation. The variant owns a string or array it holds (VariantClear frees it)
// and holds a reference on an interface.
using VARTYPE = unsigned short;
#define VT_EMPTY 0
#define VT_NULL 1
#define VT_I2 2
#define VT_I4 3
#define VT_R8 5
#define VT_BSTR 8
#define VT_DISPATCH 9
#define VT_ERROR 10
#define VT_BOOL 11
#define VT_VARIANT 12
#define VT_UNKNOWN 13
#define VT_UI1 17
#define VT_ARRAY 0x2000
#define VT_BYREF 0x4000
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    VARIANT* pvarVal;  // VT_BYREF | VT_VARIANT
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
void VariantInit(VARIANT* value);      // VT_EMPTY
HRESULT VariantClear(VARIANT* value);  // frees what it owns (releases an interface), then VT_EMPTY
// A deep copy: a new string or array, another reference. The target is cleared first.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts between VT_EMPTY, VT_I2, VT_I4, VT_R8, VT_BOOL and VT_BSTR (numbers as decimal text,
// text as a number): DISP_E_TYPEMISMATCH for other kinds or text that is no number,
// DISP_E_OVERFLOW for a number the target cannot hold. dest may be src.
#define VARIANT_NOVALUEPROP 0x1
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// Safe arrays of doubles or bytes. Elements are addressed by index from the lower bound.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);  // VT_R8 or VT_UI1, one dimension only
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
HRESULT SafeArrayDestroy(SAFEARRAY* array);  // DISP_E_ARRAYISLOCKED while locked
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);  // DISP_E_BADINDEX for a dim not 1
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);  // DISP_E_BADINDEX out of bounds
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);  // locks it until SafeArrayUnaccessData
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

// ---- Late binding -------------------------------------------------------------------------------
using DISPID = LONG;
using MEMBERID = DISPID;
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
// The arguments of Invoke, last argument first; a property put names its value DISPID_PROPERTYPUT.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  HRESULT scode;
};

extern const IID IID_IDispatch;
extern const IID IID_NULL;
using LPUNKNOWN = IUnknown*;
using LPDISPATCH = IDispatch*;
// An object reached by automation: members by name (GetIDsOfNames) and by number (Invoke). An
// object that offers no late binding keeps the defaults: it knows no names and no members, and
// has no type information.
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  // Each name's DISPID (the first is the member, the rest its arguments); DISP_E_UNKNOWNNAME with
  // DISPID_UNKNOWN for each name not known.
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
    (void)iid, (void)names, (void)locale;
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argError) {
    (void)member, (void)iid, (void)locale, (void)flags, (void)params, (void)result, (void)exception, (void)argError;
    return DISP_E_MEMBERNOTFOUND;
  }

 protected:
  ~IDispatch() = default;
};

// ---- Error information --------------------------------------------------------------------------
// The thread's error object: set by a failing call of an object that supports error information
// (ISupportErrorInfo answers S_OK for the interface), taken by the caller with GetErrorInfo.
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_ISupportErrorInfo;
struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};
struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(const GUID& guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};
struct ISupportErrorInfo : IUnknown {
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Replaces the thread's error object (null clears it); the thread holds a reference.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands the thread's error object over and clears it: S_FALSE (and null) when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

// The failure of an automation call, as the compiler's interface wrappers raise it: the result
// code and the system's text for it.
class _com_error {
 public:
  explicit _com_error(HRESULT hr) : m_hr(hr) {}
  HRESULT Error() const { return m_hr; }
  // The system's message for the code without its trailing line break; else "IDispatch error #n"
  // (n = code - 0x80040200) for codes from 0x80040200 to 0x8004FFFF, else "Unknown error 0x...".
  std::u16string ErrorMessage() const;

 private:
  HRESULT m_hr;
};
// Raises _com_error for a failed result.
inline void _com_issue_error(HRESULT hr) { throw _com_error(hr); }
