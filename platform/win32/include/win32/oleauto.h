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
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)

// A typed value of automation: empty, a 32-bit integer or an automation string (owned by the
// variant; VariantClear frees it).
using VARTYPE = unsigned short;
#define VT_EMPTY 0
#define VT_I4 3
#define VT_BSTR 8
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    BSTR bstrVal;
  };
};
void VariantInit(VARIANT* value);      // VT_EMPTY
HRESULT VariantClear(VARIANT* value);  // frees what it owns, then VT_EMPTY

extern const IID IID_IDispatch;
// An object reached by automation. Its interfaces are called through their own methods here;
// an object offers no type information for late binding (GetTypeInfoCount answers 0).
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;

 protected:
  ~IDispatch() = default;
};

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
