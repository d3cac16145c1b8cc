#pragma once
// The library kinds (materials, lights, plants) make themselves known to the container's developer
// tools by their extension: the translate tool opens the output through the kind and copies records
// through it, the plant dump asks it for a record's descriptive text.
#include <windows.h>

struct OvLibraryKind {
  const WCHAR* extension;  // ".mlib", ".llib", ".plib"
  const WCHAR* root_name;  // "MATERIAL", "LIGHTING", "PLANTS"
  // The kind's open function: writes a fresh header when the file is new or empty and writable.
  HANDLE (*open)(const WCHAR* path, DWORD access, DWORD share, DWORD disposition);
  // Reads the record under the old key from the source and writes it under the new key; 1 when the
  // record existed.
  int (*translate)(HANDLE source, HANDLE target, const WCHAR* old_key, const WCHAR* new_key);
  // Optional: the record's descriptive text (up to chars - 1 characters); 1 when it has one.
  int (*describe)(HANDLE file, const WCHAR* key, WCHAR* text, int chars);
};

// Kinds register once, from their own files' static initialisation.
bool ov_register_library_kind(const OvLibraryKind* kind);
const OvLibraryKind* ov_find_library_kind(const WCHAR* extension);
