#pragma once
// Registry accessors behind every setting of the library's users. Each call opens and closes its own
// key, so a temporary accessor on the stack serves any root and key; only the enumeration keeps a key
// open between calls. Strings are stored as REG_SZ without a terminating null (an empty text stores
// zero bytes); readers zero-fill their buffer, so values stored with or without a terminator read
// alike. An empty or null value name addresses the key's unnamed value.
//
// CNKTRegistry fills CNKTString outputs; it differs from CNKTStringRegistry only in taking wide C
// strings.
#include "nkt/wide_string.h"

#include <windows.h>

class CNKTRegistry {
 public:
  CNKTRegistry();
  ~CNKTRegistry();
  CNKTRegistry(const CNKTRegistry&) = delete;
  CNKTRegistry& operator=(const CNKTRegistry&) = delete;

  bool WriteString(HKEY root, const WCHAR* subKey, const WCHAR* name, const WCHAR* text);  // null text: ""
  bool ReadString(HKEY root, const WCHAR* subKey, const WCHAR* name, CNKTString& text);
  bool ReadOrCreateString(HKEY root, const WCHAR* subKey, const WCHAR* name, CNKTString& text,
                          const WCHAR* defaultText);
  bool ReadDWORD(HKEY root, const WCHAR* subKey, const WCHAR* name, DWORD& value);
  bool ReadOrCreateDWORD(HKEY root, const WCHAR* subKey, const WCHAR* name, DWORD& value, DWORD defaultValue);
  bool WriteDWORD(HKEY root, const WCHAR* subKey, const WCHAR* name, DWORD value);
  bool WriteBinary(HKEY root, const WCHAR* subKey, const WCHAR* name, const BYTE* bytes, DWORD count);
  // The block comes from malloc; the caller frees it with free(). Nothing is left allocated on failure.
  bool ReadBinary(HKEY root, const WCHAR* subKey, const WCHAR* name, BYTE*& bytes, DWORD& count);
  bool ValueExists(HKEY root, const WCHAR* subKey, const WCHAR* name);
  bool DeleteValue(HKEY root, const WCHAR* subKey, const WCHAR* name);
  // Deletes the key with all its values and subkeys; true when the key itself was deleted.
  bool DeleteKey(HKEY root, const WCHAR* subKey);
  // Copies values and subkeys recursively. Existing destination values are kept unless overwrite is
  // set; each copied subkey's unnamed value is written as a string either way. False when the source
  // cannot be opened, the destination cannot be made, or any value or subkey failed to copy.
  bool CopyKey(HKEY sourceRoot, const WCHAR* sourceSubKey, HKEY destRoot, const WCHAR* destSubKey,
               bool overwrite);

  bool OpenKeyForEnum(HKEY root, const WCHAR* subKey);
  // Each subkey returned starts the value enumeration again from the first value.
  bool EnumSubKey(CNKTString& name);
  bool EnumValue(CNKTString& name, DWORD* type = nullptr);

  // The library's debug switch: DWORD "NKTDebug" under HKEY_CURRENT_USER "Software\Halvek", not 0.
  bool IsDebugEnabled();

 private:
  void close_enum();

  int m_subKeyIndex;
  int m_valueIndex;
  HKEY m_enumKey;
};

class CNKTStringRegistry {
 public:
  CNKTStringRegistry() = default;
  CNKTStringRegistry(const CNKTStringRegistry&) = delete;
  CNKTStringRegistry& operator=(const CNKTStringRegistry&) = delete;

  bool WriteString(HKEY root, const CNKTString& subKey, const CNKTString& name, const CNKTString& text);
  bool ReadString(HKEY root, const CNKTString& subKey, const CNKTString& name, CNKTString& text);
  bool ReadOrCreateString(HKEY root, const CNKTString& subKey, const CNKTString& name, CNKTString& text,
                          const CNKTString& defaultText);
  bool ReadDWORD(HKEY root, const CNKTString& subKey, const CNKTString& name, DWORD& value);
  bool ReadOrCreateDWORD(HKEY root, const CNKTString& subKey, const CNKTString& name, DWORD& value,
                         DWORD defaultValue);
  bool WriteDWORD(HKEY root, const CNKTString& subKey, const CNKTString& name, DWORD value);
  bool WriteBinary(HKEY root, const CNKTString& subKey, const CNKTString& name, const BYTE* bytes, DWORD count);
  bool ReadBinary(HKEY root, const CNKTString& subKey, const CNKTString& name, BYTE*& bytes, DWORD& count);
  bool ValueExists(HKEY root, const CNKTString& subKey, const CNKTString& name);
  bool DeleteValue(HKEY root, const CNKTString& subKey, const CNKTString& name);
  bool DeleteKey(HKEY root, const CNKTString& subKey);
  bool CopyKey(HKEY sourceRoot, const CNKTString& sourceSubKey, HKEY destRoot, const CNKTString& destSubKey,
               bool overwrite);
  bool OpenKeyForEnum(HKEY root, const CNKTString& subKey);
  bool EnumSubKey(CNKTString& name);
  bool EnumValue(CNKTString& name, DWORD* type = nullptr);
  bool IsDebugEnabled();

 private:
  CNKTRegistry m_registry;  // same fields, same enumeration state
};
