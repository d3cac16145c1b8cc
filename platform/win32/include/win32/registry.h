#pragma once
// The registry of the Win32 stand-in: one file ($OV_REGISTRY, default <data home>/orvista/
// registry.txt) shared by every process of the system. It is read on first use and again whenever
// another process has replaced it; each change is made under an exclusive lock on top of the latest
// file and written at once to a temporary file that then replaces the registry file, so a reader
// never sees half a file.
//  - Roots: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; HKEY_CLASSES_ROOT is the key
//    Software\Classes of HKEY_LOCAL_MACHINE, where machine-wide registrations live, except that a
//    subkey opened through it that the user's Software\Classes holds is opened there (the user's
//    own file associations win).
//  - Key and value names are compared without regard to case and keep the case they were created
//    with. Subkeys are enumerated in name order without regard to case, values in the order they
//    were created.
//  - Data is stored byte for byte as given (strings need not be terminated and may hold zeros).
//  - Keys keep no class and no write time (both are reported empty).
//  - The access asked for when a key is opened is checked: values are read with KEY_QUERY_VALUE,
//    written and deleted with KEY_SET_VALUE, subkeys created with KEY_CREATE_SUB_KEY and listed
//    with KEY_ENUMERATE_SUB_KEYS.
#include "types.h"

using LSTATUS = LONG;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002))))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE 0x20019u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u  // kept like any other key here

#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, HKEY* result);
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES sa, HKEY* result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
// With data null only the type and size are returned; a buffer too small gives ERROR_MORE_DATA
// with the size needed in *dataSize.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
// nameLength in characters: in, the buffer's room; out, the name's length without the terminator.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPWSTR keyClass, LPDWORD classLength, LPFILETIME lastWriteTime);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Fails with ERROR_ACCESS_DENIED for a key that has subkeys; an empty subKey names key itself.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                         LPFILETIME lastWriteTime);
// Every change is already in the file when the call that made it returns.
LSTATUS RegFlushKey(HKEY key);
