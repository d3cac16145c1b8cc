#pragma once
// The parameter blocks of the zip modules ZIPDLL.DLL (ZipDllExec) and UNZDLL.DLL (UnzDllExec), shared
// by the modules and their callers. The fields stand in the order the callers fill them; address
// fields (the callback, the archive name, the file patterns) are pointer-sized, so the
// offsets after the first of them are wider than on a 32-bit system. Fields without a name here
// carry no meaning to the modules and keep the values the callers' defaults give them.
#include <win32/types.h>

#define ZIP_DLL_MAX_SPECS 4096

// What a module tells its caller: an error code (0 none) at offset 20 and the message, 8-bit text,
// from offset 28. Codes below 100 are the archive library's own; ZIP_DLL_ERROR_UNSAFE_NAME marks an
// entry that extraction skipped because its name is absolute or climbs out of the target folder.
#define ZIP_DLL_ERROR_UNSAFE_NAME 100
#define ZIP_DLL_ERROR_NO_FILES 101
struct ZipCallbackRecord {
  DWORD Reserved[5];
  DWORD ErrorCode;  // offset 20
  DWORD Reserved24;
  char Message[1024];  // offset 28, zero-terminated
};
using ZipCallbackFn = DWORD (*)(ZipCallbackRecord* record);

struct ZipParams {
  DWORD Handle;              // 0
  DWORD Caption;             // 0
  DWORD Version;             // the module's version
  ZipCallbackFn Callback;    // messages of the module
  DWORD Reserved1[7];        // 0
  DWORD Flag1;               // 1
  DWORD Reserved2[3];        // 0
  DWORD Level;               // 9: the compression level, 0 (stored) to 9 (smallest)
  DWORD Reserved3[2];        // 0
  DWORD Flag2;               // 1
  DWORD Flag3;               // 0
  DWORD Flag4;               // 1
  DWORD Reserved4[7];        // 0
  BYTE Reserved5[8];         // 0
  DWORD FileCount;           // file patterns given
  char* ZipFileName;         // the archive, 8-bit text
  DWORD Marker;              // 7
  char* FileSpecs[ZIP_DLL_MAX_SPECS];  // 8-bit paths of the files to add
};

struct UnzipParams {
  DWORD Handle;              // 0
  DWORD Caption;             // 0
  DWORD Version;             // the module's version
  ZipCallbackFn Callback;    // messages of the module
  DWORD Reserved1[10];       // 0
  DWORD Flag1;               // 1
  DWORD Flag2;               // 1
  DWORD FileCount;           // file patterns given
  char* ZipFileName;         // the archive, 8-bit text
  DWORD Marker;              // 7
  char* ExtractDir;          // 8-bit path of the folder to extract into; null: the current folder
  char* FileSpecs[ZIP_DLL_MAX_SPECS];  // 8-bit name patterns of the entries to extract
};

// The modules' entry points, bound by name.
using GetZipDllVersionFn = DWORD (*)();
using ZipDllExecFn = DWORD (*)(ZipParams* params);  // the number of files added
using GetUnzDllVersionFn = DWORD (*)();
using UnzDllExecFn = DWORD (*)(UnzipParams* params);  // the number of files extracted
