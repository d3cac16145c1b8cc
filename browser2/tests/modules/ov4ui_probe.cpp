// A module the headless host loads before the plug-in. It puts a command of its own into the
// plug-in's group "OV4_", answers (ov4probe_undo) with the host's undo records, and when it is
// unloaded (after the plug-in, which was loaded later) prints whether that command is still
// registered, whether the plug-in still answers GetOv4Object, and the root its ExtGetPathToRoot
// gives. (ov4probe_slots) prints which of the application object's services its start made.
// (ov4probe_open "path") opens a drawing, with every class the modules registered, as the current
// one and prints the status.
#include <acdocman.h>
#include <aced.h>
#include <browser2/OV4.h>
#include <win32/modules.h>

namespace {

void probe_command() {}

void report_after_plug_in() {
  const bool registered = acedRegCmds->has(u"OV4PROBE");
  acutPrintf(u"probe: OV4_ command %s\n", registered ? u"registered" : u"gone");
  HMODULE plugIn = GetModuleHandleW(u"ov4_UI18.arx");
  using Getter = void* (*)();
  auto get = plugIn ? reinterpret_cast<Getter>(reinterpret_cast<void*>(GetProcAddress(plugIn, "GetOv4Object"))) : nullptr;
  acutPrintf(u"probe: application object %s\n", !get ? u"unbound" : get() ? u"present" : u"null");
  using ToRoot = int (*)(WCHAR*, int);
  auto toRoot = plugIn ? reinterpret_cast<ToRoot>(reinterpret_cast<void*>(GetProcAddress(plugIn, "ExtGetPathToRoot"))) : nullptr;
  WCHAR root[260] = u"";
  if (toRoot && toRoot(root, 260)) acutPrintf(u"probe: root %s\n", root);
}

// The services through the application object's own accessors (read from the object, nothing of
// the plug-in linked).
void report_slots() {
  HMODULE plugIn = GetModuleHandleW(u"ov4_UI18.arx");
  using Getter = COV4* (*)();
  auto get = plugIn ? reinterpret_cast<Getter>(reinterpret_cast<void*>(GetProcAddress(plugIn, "GetOv4Object"))) : nullptr;
  COV4* app = get ? get() : nullptr;
  if (!app) {
    acutPrintf(u"probe: no application object\n");
    return;
  }
  acutPrintf(u"probe: command handler %s, document manager %s\n", app->CommandHandler() ? u"made" : u"missing",
             app->GetDocumentManager() ? u"made" : u"missing");
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acedRegCmds->addCommand(u"OV4_", u"OV4PROBE", u"OV4PROBE", ACRX_CMD::kMODAL, probe_command);
      break;
    case AcRx::kLoadDwgMsg:
      acedDefun(u"ov4probe_undo", 1);
      acedDefun(u"ov4probe_slots", 2);
      acedDefun(u"ov4probe_open", 3);
      break;
    case AcRx::kInvkSubrMsg:
      if (acedGetFunCode() == 1) acedRetInt(int(ovacad_undo_records().size()));
      if (acedGetFunCode() == 3) {
        const resbuf* args = acedGetArgs();  // the host's own list
        const int es = args && args->restype == RTSTR
                           ? int(acDocManagerPtr()->appContextOpenDocument(args->resval.rstring))
                           : -1;
        acutPrintf(u"probe: opened with status %d\n", es);
        acedRetVoid();
      }
      if (acedGetFunCode() == 2) {
        report_slots();
        acedRetVoid();
      }
      break;
    case AcRx::kPreQuitMsg:
      acutPrintf(u"probe: quitting\n");
      break;
    case AcRx::kUnloadAppMsg:
      report_after_plug_in();
      acedRegCmds->removeGroup(u"OV4_");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
