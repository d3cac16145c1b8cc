// The crash dump and the diagnostic message box.
#include <browser2/Diagnostics.h>
#include <browser2/OV4.h>

#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>
#include <win32/dbghelp.h>
#include <win32/messagebox.h>

#include <atomic>

namespace {

// Taken with one atomic exchange, so that of two threads crashing at once only one writes.
std::atomic<bool> g_crashDumpArmed{false};

HWND main_window() {
  CWnd* frame = acedGetAcadFrame();
  return frame ? frame->m_hWnd : nullptr;
}

}  // namespace

void ArmCrashDump() { g_crashDumpArmed.store(true); }

LONG WriteCrashDump(EXCEPTION_POINTERS* pointers, const WCHAR*) {
  if (!g_crashDumpArmed.exchange(false)) return 0;
  WCHAR desktop[MAX_PATH] = {};
  if (!NKTGetSpecialFolderPath(nullptr, desktop, NKT_FOLDER_DESKTOPDIRECTORY, false)) return 0;
  CNKTString path(desktop);
  NKTRemoveTrailingBackslash(path);
  path += u"\\OV4Crash.dmp";
  path = NKTMakeUniqueFileName(path);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    WriteMiniDump(file, pointers);
    CloseHandle(file);
  }
  if (g_pOV4) {
    const CNKTString text = g_pOV4->GetOV4String(90, false);
    const CNKTString caption = g_pOV4->GetOV4String(14, false);
    ::MessageBoxW(main_window(), text, caption, MB_OK | MB_ICONERROR);
  }
  return 0;
}

BOOL WriteMiniDump(HANDLE file, EXCEPTION_POINTERS* pointers) {
  if (!pointers) {
    // No structured exceptions here: the breakpoint record the raise would have made is made here,
    // and the dump written with it as the guarded block's filter would.
    OutputDebugStringW(u"raising exception\r\n");
    EXCEPTION_RECORD record{};
    record.ExceptionCode = 0x80000003u;
    record.ExceptionAddress = __builtin_return_address(0);
    EXCEPTION_POINTERS raised{&record, nullptr};
    return WriteMiniDump(file, &raised);
  }
  OutputDebugStringW(u"writing minidump\r\n");
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), pointers, FALSE};
  return MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
}

void DebugMessageBox(const WCHAR* text) {
  if (!CNKTRegistry().IsDebugEnabled()) return;
  ::MessageBoxW(main_window(), text, u"Orvista 4", MB_OK | MB_ICONWARNING);
}
