// A module that looks at the command processor from inside its commands: what CMDNAMES and
// CMDACTIVE read, text it queues while it runs, a string it asks of the user, a transparent
// command, a timed wait on the host's clock, a progress meter and a posted quit.
#include "aced.h"

#include <windows.h>
#include <win32/text.h>

#include <string>

namespace {

std::u16string var_text(const ACHAR* name) {
  resbuf r{};
  if (acedGetVar(name, &r) != RTNORM) return u"?";
  if (r.restype == RTSHORT) return utf8_to_utf16(std::to_string(r.resval.rint));
  std::u16string s = r.resval.rstring ? r.resval.rstring : u"";
  acutDelString(r.resval.rstring);
  return s;
}

void print_state(const ACHAR* who) {
  acutPrintf(u"%s: CMDNAMES=%s CMDACTIVE=%s\n", who, var_text(u"CMDNAMES").c_str(), var_text(u"CMDACTIVE").c_str());
}

// Queues AFTERCMD, then asks a line of text.
void probe_command() {
  print_state(u"probecmd");
  acDocManagerPtr()->sendStringToExecute(curDoc(), u"AFTERCMD\n", false);
  ACHAR text[256] = u"";
  const int r = acedGetString(1, u"Probe text: ", text, 256);
  acutPrintf(u"probecmd: string %d \"%s\"\n", r, r == RTNORM ? text : u"");
}

void after_command() { print_state(u"aftercmd"); }

void transparent_command() { print_state(u"probet"); }

// Waits up to 20 s for an event another thread sets after 300 ms, and prints how long it took.
DWORD WINAPI set_later(LPVOID event) {
  Sleep(300);
  SetEvent(static_cast<HANDLE>(event));
  return 0;
}
void wait_command() {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const ULONGLONG start = GetTickCount64();
  HANDLE thread = CreateThread(nullptr, 0, set_later, event, 0, nullptr);
  const DWORD r = WaitForSingleObject(event, 20000);
  const ULONGLONG waited = GetTickCount64() - start;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(event);
  acutPrintf(u"probewait: %s after %u ms\n", r == WAIT_OBJECT_0 ? u"set" : u"timed out", unsigned(waited));
}

// A long command's progress meter, 0 to 50 step by step.
void meter_command() {
  acedSetStatusBarProgressMeter(u"Probing", 0, 50);
  for (int i = 0; i <= 50; ++i) acedSetStatusBarProgressMeterPos(i);
  acedRestoreStatusBar();
}

// Posts the quit message: the host quits at its next idle pass.
void quit_command() { PostQuitMessage(0); }

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBECMD", u"PROBECMD", ACRX_CMD::kMODAL, probe_command);
      acedRegCmds->addCommand(u"OVPROBE", u"AFTERCMD", u"AFTERCMD", ACRX_CMD::kMODAL, after_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBET", u"PROBET", ACRX_CMD::kTRANSPARENT, transparent_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBEWAIT", u"PROBEWAIT", ACRX_CMD::kMODAL, wait_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBEMETER", u"PROBEMETER", ACRX_CMD::kMODAL, meter_command);
      acedRegCmds->addCommand(u"OVPROBE", u"PROBEQUIT", u"PROBEQUIT", ACRX_CMD::kMODAL, quit_command);
      break;
    case AcRx::kUnloadAppMsg: acedRegCmds->removeGroup(u"OVPROBE"); break;
    default: break;
  }
  return AcRx::kRetOK;
}
