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
