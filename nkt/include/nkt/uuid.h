#pragma once
// CNKTUuid: a 16-byte UUID in the platform's GUID layout (a 32-bit, two 16-bit and eight single
// bytes, the numbers little-endian in memory), with the text form 8-4-4-4-12 in upper case.
#include "nkt/wide_string.h"

class CNKTUuid {
 public:
  CNKTUuid();  // nil
  CNKTUuid(const CNKTUuid& other) = default;
  explicit CNKTUuid(const CNKTString& text) : CNKTUuid() { SetFromText(text); }
  explicit CNKTUuid(const char* text) : CNKTUuid() { SetFromText(text); }
  explicit CNKTUuid(const WCHAR* text) : CNKTUuid() { SetFromText(text); }

  CNKTUuid& operator=(const CNKTUuid& other) = default;
  CNKTUuid& operator=(const CNKTString& text) { SetFromText(text); return *this; }
  CNKTUuid& operator=(const char* text) { SetFromText(text); return *this; }
  CNKTUuid& operator=(const WCHAR* text) { SetFromText(text); return *this; }

  long Create();  // RPC_S_OK (0)
  bool IsNil() const;
  int Compare(const CNKTUuid& other) const;  // -1, 0, 1
  int Compare(const char* text) const;
  int Compare(const WCHAR* text) const;

  bool operator==(const CNKTUuid& other) const;
  bool operator!=(const CNKTUuid& other) const { return !(*this == other); }
  bool operator==(const char* text) const { return *this == CNKTUuid(text); }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator==(const WCHAR* text) const { return *this == CNKTUuid(text); }
  bool operator!=(const WCHAR* text) const { return !(*this == text); }

  CNKTString ToString() const;
  CNKTString ToRegistryString() const;  // in braces
  void SetFromText(const WCHAR* text);   // nil when the text is no UUID; a null text changes nothing
  void SetFromText(const char* text);
  void SetFromText(const CNKTString& text) { SetFromText(text.Wide()); }
  bool MakeFromText(const char* name);   // a UUID spelled from the name; see the source
  unsigned int GetHash() const;

  const BYTE* Bytes() const { return reinterpret_cast<const BYTE*>(&Data1); }

  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

inline bool operator==(const char* text, const CNKTUuid& u) { return u == text; }
inline bool operator!=(const char* text, const CNKTUuid& u) { return u != text; }
inline bool operator==(const WCHAR* text, const CNKTUuid& u) { return u == text; }
inline bool operator!=(const WCHAR* text, const CNKTUuid& u) { return u != text; }
