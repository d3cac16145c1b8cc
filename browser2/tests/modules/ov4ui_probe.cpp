// A module the headless host loads before the plug-in. It puts a command of its own into the
// plug-in's group "OV4_", answers (ov4probe_undo) with the host's undo records, and when it is
// unloaded (after the plug-in, which was loaded later) prints whether that command is still
// registered, whether the plug-in still answers GetOv4Object, and the root its ExtGetPathToRoot
// gives. (ov4probe_slots) prints which of the application object's services its start made;
// (ov4probe_group) how many registrations the group "OV4_" holds besides the probe's own, and the
// current drawing's help topics (their number, the first and the last). (ov4probe_open "path")
// opens a drawing, with every class the modules registered, as the current one and prints the
// status. (ov4probe_layout "name") prints whether the current drawing has a layout of that name.
// (ov4probe_locks) takes and gives back, in every open drawing, the locks commands named "plot",
// "Plot", "#PLOT" and "LINE" would take, and prints whether each was granted. (ov4probe_dxfout
// "path") writes the current drawing as DXF straight from its database, past the save commands
// and their reactors, so that a test can read what it holds while the plug-in renders.
// (ov4probe_copy "from" "to") copies a file as it is now (the trace log before it is restarted).
#include <acdocman.h>
#include <aced.h>
#include <browser2/OV4.h>
#include <win32/modules.h>

#include <memory>

namespace {

void probe_command() {}

void report_after_plug_in() {
  const bool registered = acedRegCmds->has(u"OV4PROBE");
  acutPrintf(u"probe: OV4_ command %s\n", registered ? u"registered" : u"gone");
  HMODULE plugIn = GetModuleHandleW(u"ov4_UI18.arx");
  using Getter = void* (*)();
  auto get = plugIn ? reinterpret_cast<Getter>(reinterpret_cast<void*>(GetProcAddress(plugIn, "GetOv4Object"))) : nullptr;
  acutPrintf(u"probe: application object %s\n", !get ? u"unbound" : get() ? u"present" : u"null");
  // Every other export bound the same way: each must answer null or 0 and store nothing.
  auto bind = [plugIn](const char* name) { return plugIn ? reinterpret_cast<void*>(GetProcAddress(plugIn, name)) : nullptr; };
  int answered = 0, bound = 0;
  for (const char* name : {"GetOV4API", "ExtGetCurrentlyRenderingDocument"})
    if (auto f = reinterpret_cast<void* (*)()>(bind(name))) ++bound, answered += f() != nullptr;
  for (const char* name : {"ExtGetOV4WideString", "ExtGetOV4MBCSString"})
    if (auto f = reinterpret_cast<const WCHAR* (*)(int)>(bind(name))) ++bound, answered += f(5) != nullptr;
  for (const char* name : {"ContentUsageForDocument", "GetDocumentContentUsage"})
    if (auto f = reinterpret_cast<void* (*)(AcApDocument*)>(bind(name))) ++bound, answered += f(curDoc()) != nullptr;
  int scaleType = -7;
  double multiplier = -7.0;
  if (auto f = reinterpret_cast<int (*)(int*, double*)>(bind("GetCurrentScale")))
    ++bound, answered += f(&scaleType, &multiplier) != 0 || scaleType != -7 || multiplier != -7.0;
  acutPrintf(u"probe: %d exports bound, %d answered\n", bound, answered);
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

void report_group() {
  std::unique_ptr<AcEdCommandIterator> it(acedRegCmds->iterator());
  int n = 0;
  for (; !it->done(); it->next())
    if (std::u16string(it->commandGroup()) == u"OV4_" && std::u16string(it->command()->globalName()) != u"OV4PROBE") ++n;
  acutPrintf(u"probe: OV4_ holds %d\n", n);
  const std::vector<OvFunHelp> help = ovacad_fun_help();
  acutPrintf(u"probe: %d help topics\n", int(help.size()));
  if (help.empty()) return;
  acutPrintf(u"probe: first %s %s %s %d\n", help.front().name.c_str(), help.front().file.c_str(),
             help.front().topic.c_str(), help.front().command);
  acutPrintf(u"probe: last %s %s\n", help.back().name.c_str(), help.back().topic.c_str());
}

void report_locks() {
  AcApDocManager* docs = acDocManagerPtr();
  for (AcApDocument* doc : docs->documents())
    for (const ACHAR* name : {u"plot", u"Plot", u"#PLOT", u"LINE"}) {
      const Acad::ErrorStatus es = docs->lockDocument(doc, AcApDocument::kWrite, name);
      if (es == Acad::eOk) docs->unlockDocument(doc);
      acutPrintf(u"probe: %s %s %s\n", doc->docTitle(), name, es == Acad::eOk ? u"granted" : u"refused");
    }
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
      acedDefun(u"ov4probe_group", 3);
      acedDefun(u"ov4probe_open", 4);
      acedDefun(u"ov4probe_layout", 5);
      acedDefun(u"ov4probe_locks", 6);
      acedDefun(u"ov4probe_dxfout", 7);
      acedDefun(u"ov4probe_copy", 8);
      break;
    case AcRx::kInvkSubrMsg:
      if (acedGetFunCode() == 1) acedRetInt(int(ovacad_undo_records().size()));
      if (acedGetFunCode() == 4) {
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
      if (acedGetFunCode() == 3) {
        report_group();
        acedRetVoid();
      }
      if (acedGetFunCode() == 6) {
        report_locks();
        acedRetVoid();
      }
      if (acedGetFunCode() == 7) {
        const resbuf* args = acedGetArgs();
        AcApDocument* doc = acDocManagerPtr()->curDocument();
        const int es = args && args->restype == RTSTR && doc ? int(doc->database()->dxfOut(args->resval.rstring)) : -1;
        acutPrintf(u"probe: written with status %d\n", es);
        acedRetVoid();
      }
      if (acedGetFunCode() == 8) {
        const resbuf* from = acedGetArgs();
        const resbuf* to = from ? from->rbnext : nullptr;
        const bool copied = from && to && from->restype == RTSTR && to->restype == RTSTR &&
                            CopyFileW(from->resval.rstring, to->resval.rstring, FALSE);
        acutPrintf(u"probe: copied %s\n", copied ? u"yes" : u"no");
        acedRetVoid();
      }
      if (acedGetFunCode() == 5) {
        const resbuf* args = acedGetArgs();
        AcDbLayoutManager* layouts = acdbHostApplicationServices()->layoutManager();
        if (args && args->restype == RTSTR && layouts)
          acutPrintf(u"probe: layout %s %s\n", args->resval.rstring,
                     layouts->findLayoutNamed(args->resval.rstring).isNull() ? u"missing" : u"there");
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
