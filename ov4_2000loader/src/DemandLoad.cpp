// Demand loading: the first product command loads the whole product from the installation folder
// and hands the typed command back to the host; the named commands load parts of it.
#include "Ov42000Loader.h"

#include "acedservices.h"
#include "aced.h"
#include "acdbads.h"

#include <nkt/registry.h>
#include <rxmfcapi.h>

#include <win32/text.h>

#include <ctime>

namespace {

// The full path is root + folder + name with nothing put between them, so folder must begin and
// end with a separator: a root of C:\Orvista gives C:\Orvista\System\ov3core.dll, and a lone
// separator means the root itself.
struct RootModule {
  const WCHAR* folder;  // below ROOT, with its separators
  const WCHAR* name;
};

// Libraries before the render host: the core, the panorama archive, the toolkit, the OpenGL
// radiosity display, debug help, the OpenGL scan module, the content vendor's libraries and the
// content bridge.
const RootModule kPreload[] = {
    {u"\\System\\", u"ov3core.dll"},      {u"\\System\\", u"smarchive.dll"},
    {u"\\System\\", u"ov3objects.dll"},   {u"\\System\\", u"ov3objectsopengl.dll"},
    {u"\\System\\", u"dbghelp.dll"},      {u"\\System\\", u"ov4gl.dll"},
    {u"\\RPC\\", u"RPCJPeg.dll"},         {u"\\RPC\\", u"RPCFilterHost.dll"},
    {u"\\RPC\\", u"RPCapi3.dll"},         {u"\\RPC\\", u"RPCdcmp.dll"},
    {u"\\RPC\\", u"rpcapi.dll"},          {u"\\System\\", u"ov3rpc.dll"},
};
// After the render host: the post-effect manager, the shell support library, the scene objects.
const RootModule kToolkit[] = {
    {u"\\System\\", u"Ov4PostProcessPluginManager.dll"},
    {u"\\", u"ov4shellsupport90.dll"},
    {u"\\System\\", u"ov4acObjects18.arx"},
};

// The six logging switches, in the order they are asked.
struct Switch {
  const WCHAR* key;
  const WCHAR* name;
};
// LoadAllModules stops reading at the first switch that is on, but a No to its question sets all
// of these to 0.
const Switch kLogging[] = {
    {OV4_LOADER_SETTINGS_KEY, u"EnableLogging"},
    {OV4_LOADER_CAMERAS_KEY, u"EnableLogging"},
    {OV4_LOADER_SETTINGS_KEY, u"EnableCameraWrapperLogging"},
    {OV4_LOADER_SETTINGS_KEY, u"EnableNSELogging"},
    {OV4_LOADER_SETTINGS_KEY, u"EnableShellSupportLogging"},
    {OV4_LOADER_SETTINGS_KEY, u"EnableOPMLogging"},
};

// MigrateLibrarySettings compares and deletes these four; CopyLibraryPathsToUser fills in again
// only the first three.
const WCHAR* const kLibraryValues[] = {u"UserLibraries", u"DefaultLibraries", u"InternalLibraries", u"LIBRARY"};

// The text goes in as an argument, so a percent sign in a path is not taken for a format.
void Print(const std::u16string& text) { acutPrintf(u"%s", text.c_str()); }

// Loads in array order. A library that fails is reported and the rest are still tried; without
// ROOT nothing is loaded and nothing is said.
void LoadLibrariesFromRoot(const RootModule* modules, size_t count) {
  std::u16string root;
  if (!ReadRoot(root)) return;
  for (size_t i = 0; i < count; ++i) {
    const std::u16string path = root + modules[i].folder + modules[i].name;
    if (!LoadLibraryW(path.c_str())) Print(u"\n" + FormatString(90205, path) + u"\n");  // the handle is kept for good
  }
}

void WriteLoadWithoutUI(DWORD value) {
  CNKTRegistry().WriteDWORD(HKEY_CURRENT_USER, OV4_LOADER_SETTINGS_KEY, u"LoadWithoutUI", value);
}

// No is the default button, and any result but IDYES counts as No.
bool Ask(UINT id) {
  return LoaderMessageBox(LoaderStrings().String(id), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The partial loads share their start: nothing once loaded or beside the previous generation.
bool StartPartialLoad() {
  if (g_bUILoaded || IsConflictingVersionLoaded()) return false;
  // The UI plug-in's commands use the same group name, so the stubs have to be gone before product
  // modules load.
  acedRegCmds->removeGroup(OV4_STUB_GROUP);
  PreloadLibraries();
  return true;
}

}  // namespace

// Handler of every stub. It is not told which command was typed, so it asks the host through
// CMDNAMES once the load has run.
void DemandLoadCommand() {
  // LoadAllModules checks this too, but only returns. Without the check here the command would be
  // sent again, reach the same stub and go round without end.
  if (IsConflictingVersionLoaded()) return;
  // Has to come before the load, since UpdateUserSettings does nothing while the value is not 0.
  WriteLoadWithoutUI(0);
  LoadAllModules();
  resbuf rb{};
  if (acedGetVar(u"CMDNAMES", &rb) == RTNORM) {
    std::u16string text = rb.resval.rstring ? rb.resval.rstring : u"";
    // The space ends the command name on the host's command line as the Enter key would.
    text += u" ";
    // The host allocated the string; text already holds a copy.
    acutDelString(rb.resval.rstring);
    ReissueCommand(text);
  }
}

void ReissueCommand(const std::u16string& text) {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  if (!frame) return;
  // The host takes a WM_COPYDATA message with dwData 1 as text for its command line.
  COPYDATASTRUCT cds{};
  cds.dwData = 1;
  // Counted in bytes with the closing null: seven characters give (7 + 1) * 2 = 16.
  cds.cbData = DWORD((text.size() + 1) * sizeof(WCHAR));
  cds.lpData = const_cast<WCHAR*>(text.c_str());
  // SendMessageW returns only after the message is handled, so the pointer into text stays valid
  // long enough.
  SendMessageW(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

// Compares the start of each loaded module's name without regard to case, so OV3_x.arx is a
// conflict and ov4_r18.arx is not. The user is told here, so callers just return.
bool IsConflictingVersionLoaded() {
  resbuf* loaded = acedArxLoaded();
  bool conflict = false;
  for (const resbuf* rb = loaded; rb && !conflict; rb = rb->rbnext) {
    if (rb->restype != RTSTR || !rb->resval.rstring) continue;
    const std::u16string name = rb->resval.rstring;
    conflict = (name.size() >= 4 && u16nicmp(name.c_str(), u"ov3_", 4) == 0) ||
               (name.size() >= 8 && u16nicmp(name.c_str(), u"velmora3", 8) == 0);
  }
  if (conflict) {
    const std::u16string text = LoaderStrings().String(90211);
    LoaderMessageBox(text, MB_OK);
    Print(u"\n" + text + u"\n");
    // The printed text has pushed the command prompt away; this brings it back.
    acedPostCommandPrompt();
  }
  acutRelRb(loaded);
  return conflict;
}

void LoadAllModules() {
  if (g_bUILoaded || IsConflictingVersionLoaded()) return;
  // From here on the stubs are gone, whether or not the modules below load.
  acedRegCmds->removeGroup(OV4_STUB_GROUP);
  CNKTRegistry reg;
  DWORD walkabout = 1;
  reg.ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_LOADER_SETTINGS_KEY, u"EnableWalkaboutView", walkabout, 1);
  bool logging = false;
  for (const Switch& s : kLogging) {
    DWORD on = 0;
    reg.ReadOrCreateDWORD(HKEY_CURRENT_USER, s.key, s.name, on, 0);
    // The assignment is intended: it keeps the result for the question below and ends the loop at
    // the first switch that is on.
    if ((logging = on != 0)) break;
  }
  if (logging && !Ask(90208))
    for (const Switch& s : kLogging) reg.WriteDWORD(HKEY_CURRENT_USER, s.key, s.name, 0);
  // Asked only when the view is off; a No turns it on again.
  if (walkabout == 0 && !Ask(90209)) reg.WriteDWORD(HKEY_CURRENT_USER, OV4_LOADER_SETTINGS_KEY, u"EnableWalkaboutView", 1);
  UpdateUserSettings();
  PreloadLibraries();
  // The other modules are tried only after this one has loaded, and g_bUILoaded stays 0 when it
  // fails.
  if (ArxLoadFromRoot(u"ov4_r18.arx")) {
    LoadToolkitModules();
    ArxLoadFromRoot(u"ov4_UI18.arx");
    g_bUILoaded = 1;
  } else {
    Print(u"\n" + LoaderStrings().String(90204) + u"\n");
  }
}

bool ArxLoadFromRoot(const WCHAR* moduleName) {
  std::u16string root;
  if (!ReadRoot(root)) return false;
  const std::u16string path = root + u"\\" + moduleName;
  if (acedArxLoad(path.c_str()) == RTNORM) return true;
  Print(u"\n" + FormatString(90205, moduleName) + u"\n");
  return false;
}

void PreloadLibraries() { LoadLibrariesFromRoot(kPreload, std::size(kPreload)); }
void LoadToolkitModules() { LoadLibrariesFromRoot(kToolkit, std::size(kToolkit)); }

void UpdateUserSettings() {
  DWORD withoutUI = 0;
  // A missing value leaves withoutUI at 0, which counts as a normal load.
  CNKTRegistry().ReadDWORD(HKEY_CURRENT_USER, OV4_LOADER_SETTINGS_KEY, u"LoadWithoutUI", withoutUI);
  if (withoutUI != 0) return;
  // The order matters: the migration compares the install time with the previous run, so the new
  // run time is written last, and the paths it deletes are filled in by the copy that follows.
  MigrateLibrarySettings();
  CopyLibraryPathsToUser();
  WriteLastRunTime();
}

void MigrateLibrarySettings() {
  CNKTRegistry reg;
  CNKTString lastRun, installed;
  int64_t runTime = 0, installTime = 0;
  // A time that is missing or not a valid date leaves everything as it is.
  if (!reg.ReadString(HKEY_CURRENT_USER, OV4_LOADER_KEY, u"LastRunTime", lastRun) ||
      !ParseLoaderTime(lastRun.Wide(), runTime))
    return;
  if (!reg.ReadString(HKEY_LOCAL_MACHINE, OV4_LOADER_KEY, u"LastInstallTime", installed) ||
      !ParseLoaderTime(installed.Wide(), installTime))
    return;
  // An install older than the last run has been dealt with already; equal times still go on.
  if (installTime < runTime) return;
  // With the user's value gone, the next ReadLanguageId takes the machine's and copies it to the
  // user. Tables already loaded keep their language.
  reg.DeleteValue(HKEY_CURRENT_USER, OV4_LOADER_KEY, u"LanguageID");
  reg.DeleteValue(HKEY_CURRENT_USER, OV4_LIBRARIES_SETTINGS_KEY, u"LanguageID");
  DWORD migration = 0;
  if (!reg.ReadDWORD(HKEY_LOCAL_MACHINE, OV4_LOADER_KEY, u"LastInstallRequestsMigration", migration) || !migration)
    return;
  bool differ = false;
  for (const WCHAR* name : kLibraryValues) {
    CNKTString machine, user;
    reg.ReadString(HKEY_LOCAL_MACHINE, OV4_LIBRARIES_PATHS_KEY, name, machine);
    reg.ReadString(HKEY_CURRENT_USER, OV4_LIBRARIES_PATHS_KEY, name, user);
    // Only a value the user has set can differ. An empty or missing one does not count, and
    // neither does a difference in case.
    if (!user.IsEmpty() && u16icmp(user.Wide(), machine.Wide()) != 0) differ = true;
  }
  if (!differ) return;
  if (Ask(90212)) {
    // Deleting is enough to take over the machine's folders, because CopyLibraryPathsToUser runs
    // next.
    for (const WCHAR* name : kLibraryValues) reg.DeleteValue(HKEY_CURRENT_USER, OV4_LIBRARIES_PATHS_KEY, name);
  } else {
    LoaderMessageBox(LoaderStrings().String(90213), MB_OK);
  }
}

// Gives the user the machine's folders where the user has none; with neither value there is
// nothing to give and nothing is written.
void CopyLibraryPathsToUser() {
  CNKTRegistry reg;
  for (const WCHAR* name : {u"UserLibraries", u"InternalLibraries", u"DefaultLibraries"}) {
    CNKTString user, machine;
    // An empty user value is treated like a missing one and replaced.
    if (reg.ReadString(HKEY_CURRENT_USER, OV4_LIBRARIES_PATHS_KEY, name, user) && !user.IsEmpty()) continue;
    if (!reg.ReadString(HKEY_LOCAL_MACHINE, OV4_LIBRARIES_PATHS_KEY, name, machine)) continue;
    reg.WriteString(HKEY_CURRENT_USER, OV4_LIBRARIES_PATHS_KEY, name, machine.Wide());
  }
}

void WriteLastRunTime() {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char text[128] = {};
  // Must stay the fixed 19-character layout in local time that ParseLoaderTime reads by position,
  // or the next migration check gives up.
  strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
  CNKTRegistry().WriteString(HKEY_CURRENT_USER, OV4_LOADER_KEY, u"LastRunTime", utf8_to_utf16(text).c_str());
}

// While the value is 1, UpdateUserSettings returns at once: no migration question, no copied
// paths, no new run time. It is set back to 0 even when LoadAllModules returned early.
void LoadWithoutUICommand() {
  WriteLoadWithoutUI(1);
  LoadAllModules();
  WriteLoadWithoutUI(0);
}

// Loads the libraries and ov4_r18.arx only, and leaves the user's settings alone.
void LegacyLoadCommand() {
  if (!StartPartialLoad()) return;
  ArxLoadFromRoot(u"ov4_r18.arx");
  g_bUILoaded = 1;
}

// Like LegacyLoadCommand, with the toolkit modules added but without ov4_UI18.arx.
void ToolkitLoadCommand() {
  if (!StartPartialLoad()) return;
  ArxLoadFromRoot(u"ov4_r18.arx");
  LoadToolkitModules();
  g_bUILoaded = 1;
}
