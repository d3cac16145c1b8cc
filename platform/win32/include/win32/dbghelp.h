#pragma once
// The debugging helper's minidump writer. It writes the minidump layout of the calling process:
// the header ("MDMP", version 0xA793), the stream directory and three streams: system information
// (this machine as x64), the module list (every shared object of the process, its Windows path)
// and, when exception information is given, the exception stream (thread id and the record; the
// thread context has no bytes here, as there are no structured exceptions to capture it).
#include "types.h"
#include "kernel.h"
#include "processthreads.h"

enum MINIDUMP_TYPE : DWORD { MiniDumpNormal = 0x00000000 };

#define MINIDUMP_SIGNATURE 0x504D444Du  // "MDMP"
#define MINIDUMP_VERSION 0xA793u

enum MINIDUMP_STREAM_TYPE : DWORD {
  ThreadListStream = 3,
  ModuleListStream = 4,
  ExceptionStream = 6,
  SystemInfoStream = 7,
};

struct MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId;
  PEXCEPTION_POINTERS ExceptionPointers;
  BOOL ClientPointers;  // the pointers are in the dumped process: always so here
};
using PMINIDUMP_EXCEPTION_INFORMATION = MINIDUMP_EXCEPTION_INFORMATION*;
struct MINIDUMP_USER_STREAM_INFORMATION;
using PMINIDUMP_USER_STREAM_INFORMATION = MINIDUMP_USER_STREAM_INFORMATION*;
struct MINIDUMP_CALLBACK_INFORMATION;
using PMINIDUMP_CALLBACK_INFORMATION = MINIDUMP_CALLBACK_INFORMATION*;

// Only the calling process can be dumped: another process id gives ERROR_INVALID_PARAMETER. User streams and the callback are not supported and must be null.
// The dump is written at the file's current position.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE dumpType,
                       PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION callbackParam);
