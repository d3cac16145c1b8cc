// The loader's application object, its string tables, its start-up (six commands of its own, the
// 113 stubs, the banner, the camera module) and the two commands over the drawing storage.
#include "Ov42000Loader.h"

#include "acdocman.h"
#include "aced.h"
#include "acdbads.h"
#include "dbmain.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <rxmfcapi.h>

#include <win32/text.h>

namespace {

const WCHAR kGroupNoUI[] = u"OV4_OV4NR";
const WCHAR kGroupLegacy[] = u"OV4_OV4_LEGACY";
const WCHAR kGroupRemoveDicts[] = u"OV4_OV4_REMOVEDICTS";
const WCHAR kGroupListDicts[] = u"OV4_OV4_LISTDICTS";
const WCHAR kGroupLoadMenu[] = u"OV4_OV4_LOADMENU";
const WCHAR kGroupToolkit[] = u"OV4_OV4_TKLOAD";
// The unload handler removes the groups listed here. A new command group must be added, or its
// commands would still point into the module after it has gone.
const WCHAR* const kNamedGroups[] = {kGroupNoUI, kGroupRemoveDicts, kGroupListDicts,
                                     kGroupLegacy, kGroupLoadMenu,    kGroupToolkit};

// The UI plug-in's drawing storage, in the order the two commands name it.
const WCHAR* const kStorageDicts[] = {
    u"OV4CONTENTSTORAGEDICT",  u"OV4ENVIRONMENTSTORAGEDICT", u"OV4LIGHTINGZONESTORAGEDICT",
    u"OV4PLANTZONESTORAGEDICT", u"OV4RPCZONESTORAGEDICT",     u"OV4CAMERAZONESTORAGEDICT",
    u"OV4DOCUMENTSTORAGEDICT", u"OV4CLIPPINGPLANEZONESTORAGEDICT", u"OV4BATCHSTORAGEDICT"};

// The stubs' flags where they are not 0: transparent 1, pick-first 2, redraw 4.
int StubFlags(UINT id) {
  // The values are sums of the three flags: 3 is transparent and pick-first, 6 is pick-first and
  // redraw, 7 is all three.
  switch (id) {
    case 90013: case 90021: case 90071: case 90072: case 90087: case 90108: case 90112: case 90113: return 1;
    case 90007: case 90008: case 90010: case 90073: case 90079: case 90080: case 90082: case 90083: return 2;
    case 90029: case 90033: case 90034: case 90035: case 90036: case 90037: case 90090: return 3;
    case 90091: return 4;
    case 90015: case 90081: return 6;
    case 90041: return 7;
    default: return 0;
  }
}

// The six ids that have handlers of their own. The start-up loop runs over 90000 to 90118, 119
// ids, and leaves these out, which gives the 113 stubs.
bool IsNamedCommandId(UINT id) { return (id >= 90067 && id <= 90070) || id == 90105 || id == 90111; }

void Print(const std::u16string& text) { acutPrintf(u"%s", text.c_str()); }

void RemoveDictsCommand() {
  AcApDocument* doc = curDoc();
  AcDbDictionary* nod = nullptr;
  // The tests run from left to right, so the database is asked for its dictionary only when there
  // is a document with a database.
  if (!doc || !doc->database() || doc->database()->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk ||
      !nod) {
    acutPrintf(u"Failed to get the NOD open for write\n");
    return;
  }
  for (const WCHAR* name : kStorageDicts) nod->remove(name);  // a missing entry is skipped
  // An object opened for write must be closed, or later attempts to open the dictionary fail.
  nod->close();
}

void ListDictsCommand() {
  // One count for each name in kStorageDicts, in the same order; the array size, the loop limit
  // and the printed line must change together with that list.
  int counts[9] = {};
  AcApDocument* doc = curDoc();
  AcDbDictionary* nod = nullptr;
  // Without the dictionary every count stays 0 (the command has no message of its own for it).
  if (doc && doc->database() && doc->database()->getNamedObjectsDictionary(nod, AcDb::kForRead) == Acad::eOk && nod) {
    for (int i = 0; i < 9; ++i) {
      AcDbObject* entry = nullptr;
      if (nod->getAt(kStorageDicts[i], entry, AcDb::kForRead) != Acad::eOk || !entry) continue;
      // The cast gives null for an entry that is not a dictionary; its count stays 0, and the
      // entry is closed all the same.
      if (AcDbDictionary* d = AcDbDictionary::cast(entry)) counts[i] = int(d->numEntries());
      entry->close();
    }
    nod->close();
  }
  Print(LoaderStrings().String(90206) + u"\n");
  acutPrintf(u"Cont = %d, Env = %d, LiZone=%d, PlZone=%d, RPCZone=%d, CamZone=%d, Doc=%d, ClZone=%d, Ba=%d\n",
             counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7], counts[8]);
}

// Listens to the document manager and does nothing with what it hears.
class ov4_MyDocManagerReactor : public AcApDocManagerReactor {
 public:
  // m_added ends up true only if the reactor was really registered, so the destructor never
  // removes one that was not added.
  explicit ov4_MyDocManagerReactor(bool addItself) : m_added(addItself) {
    if (!m_added) return;
    if (acDocManager) acDocManager->addReactor(this);
    else m_added = false;
  }
  ~ov4_MyDocManagerReactor() override {
    // The manager is tested again because this object is destroyed with the module's statics, when
    // the host may have taken it down already.
    if (m_added && acDocManager) acDocManager->removeReactor(this);
  }

 private:
  bool m_added;
};

// Made when the module is loaded, in this order: the language, the tables' holder, the reactor.
COV4LoaderStringTables g_strings;
// Registers itself while the module's statics are being built, before the host sends the init
// message.
ov4_MyDocManagerReactor g_docReactor(true);
COV42000LoaderApp g_app;

}  // namespace

// Read by the load commands, the menu installation and the unload handler. While it is 0 the stub
// group is still the loader's to remove.
int g_bUILoaded = 0;
BYTE g_bMenusInstalled = 0;

// The only way for the other source files to reach the tables, since g_strings is private to this
// one.
COV4LoaderStringTables& LoaderStrings() { return g_strings; }

// ---- String tables ------------------------------------------------------------------------------

COV4LoaderStringTables::COV4LoaderStringTables() { ReadLanguageId(); }
COV4LoaderStringTables::~COV4LoaderStringTables() { Free(); }

void COV4LoaderStringTables::Free() {
  // Both pointers may name the same table, so it is deleted through m_localized only when they
  // differ; otherwise it would be deleted twice.
  if (m_localized != m_english) delete m_localized;
  delete m_english;
  m_localized = m_english = nullptr;
  m_loaded = false;
}

bool COV4LoaderStringTables::ReadLanguageId() {
  CNKTRegistry reg;
  CNKTString text;
  if (reg.ReadString(HKEY_CURRENT_USER, OV4_LOADER_KEY, u"LanguageID", text)) {
    m_languageId = u16toi(text.Wide());
    return true;
  }
  if (reg.ReadString(HKEY_LOCAL_MACHINE, OV4_LOADER_KEY, u"LanguageID", text)) {
    // The copy gives the user a value of their own, so a later change of the machine's language
    // has no effect until MigrateLibrarySettings deletes it.
    reg.WriteString(HKEY_CURRENT_USER, OV4_LOADER_KEY, u"LanguageID", text.Wide());
    m_languageId = u16toi(text.Wide());
    return true;
  }
  // m_languageId keeps its earlier value, at first 1033.
  return false;
}

bool COV4LoaderStringTables::Load() {
  // Makes a repeated Load possible without leaking the old tables. If it then fails early, no
  // tables are left.
  Free();
  std::u16string root;
  if (!ReadRoot(root)) return false;
  m_template = root + u"\\Languages\\OV4_%u.xml";
  // 1033 is the language id of US English, so this names OV4_1033.xml.
  const std::u16string english = u16format(m_template.c_str(), 1033u);
  std::u16string localized = u16format(m_template.c_str(), unsigned(m_languageId));
  // English is the fallback for every lookup, so without it nothing is loaded, even if the
  // localized file exists.
  if (!NKTFileExists(english.c_str())) return false;
  bool ok = true;
  if (!NKTFileExists(localized.c_str())) {
    localized = english;
    // The tables still work in English; false only reports that the wanted language is missing.
    ok = false;
  }
  m_english = new CNKT_XMLStringTable(english.c_str(), 100000, 0);
  // For language 1033, or after the fallback, the paths are equal and one table serves as both.
  m_localized = localized == english ? m_english : new CNKT_XMLStringTable(localized.c_str(), 100000, 0);
  m_loaded = true;
  return ok;
}

std::u16string COV4LoaderStringTables::String(UINT id, bool english) {
  if (!m_english) return u16format(u"??? [%u]", id);
  CNKTString text;
  if (!english && m_localized && m_localized->Lookup(id, text)) return text.Wide();
  return m_english->Lookup(id).Wide();
}

// ---- Shared helpers -----------------------------------------------------------------------------

bool ReadRoot(std::u16string& root) {
  CNKTString text;
  // On failure root is left as it was, so callers start with an empty string.
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, OV4_LOADER_PATHS_KEY, u"ROOT", text)) return false;
  root = text.Wide();
  return true;
}

// The table's text is used as the format, so a translation must keep exactly one %s and no other
// placeholder.
std::u16string FormatString(UINT id, const std::u16string& argument) {
  const std::u16string format = LoaderStrings().String(id);
  return u16format(format.c_str(), argument.c_str());
}

int LoaderMessageBox(const std::u16string& text, UINT type, const WCHAR* caption) {
  CMDIFrameWnd* frame = acedGetAcadFrame();
  // Without a frame the box has no owner but is still shown.
  return MessageBoxW(frame ? frame->m_hWnd : nullptr, text.c_str(), caption, type);
}

// Registers the command under two names, the English one as global name and the localized one as
// local name. Scripts that use the global name work in every language.
void RegisterLoaderCommand(const WCHAR* group, UINT id, int flags, void (*handler)()) {
  const std::u16string global = LoaderStrings().String(id, true), local = LoaderStrings().String(id, false);
  acedRegCmds->addCommand(group, global.c_str(), local.c_str(), flags, handler, nullptr, -1, nullptr, nullptr);
}

// ---- Start-up -----------------------------------------------------------------------------------

void InitLoader() {
  // The tables come first, because each command registered below takes its names from them.
  COV4LoaderStringTables& strings = LoaderStrings();
  strings.ReadLanguageId();
  // The text is fixed in the code because the tables may be the very thing that is missing. It
  // also appears when just the localized file is absent and English is in use.
  if (!strings.Load())
    MessageBoxW(nullptr, u"OV4 string tables could not be initialized!", u"Orvista 4 Loader", MB_ICONWARNING);

  // A session command runs in the application's context and not in a document's; the three load
  // commands all use it.
  RegisterLoaderCommand(kGroupNoUI, 90067, ACRX_CMD::kSESSION, LoadWithoutUICommand);
  // The name the network worker sends to the program it drives.
  acedRegCmds->addCommand(kGroupNoUI, u"OV4_NRLOAD", u"OV4_NRLOAD", ACRX_CMD::kSESSION, LoadWithoutUICommand, nullptr, -1,
                          nullptr, nullptr);
  RegisterLoaderCommand(kGroupLegacy, 90068, ACRX_CMD::kSESSION, LegacyLoadCommand);
  RegisterLoaderCommand(kGroupRemoveDicts, 90069, 0, RemoveDictsCommand);
  RegisterLoaderCommand(kGroupListDicts, 90070, 0, ListDictsCommand);
  RegisterLoaderCommand(kGroupLoadMenu, 90105, 0, InstallMenusCommand);
  RegisterLoaderCommand(kGroupToolkit, 90111, ACRX_CMD::kSESSION, ToolkitLoadCommand);

  // Each stub shares one handler; only the names and flags differ by id.
  for (UINT id = 90000; id <= 90118; ++id)
    if (!IsNamedCommandId(id)) RegisterLoaderCommand(OV4_STUB_GROUP, id, StubFlags(id), DemandLoadCommand);

  CNKTRegistry reg;
  CNKTString type, date;
  // A missing value leaves the string empty and the banner is printed with a gap.
  reg.ReadString(HKEY_LOCAL_MACHINE, OV4_LOADER_KEY, u"VersionType", type);
  reg.ReadString(HKEY_LOCAL_MACHINE, OV4_LOADER_KEY, u"VersionDate", date);
  const std::u16string banner = u"\n\nOrvista v4.0 " + std::u16string(type.Wide()) + u" " + date.Wide() + u"\n" +
                                u"Copyright (c) 1997-" + FirstChars(date.Wide(), 4) + u" Halvek\n" +
                                strings.String(90200) + u"\n" + strings.String(90201) + u"\n";
  Print(banner);

  WCHAR common[MAX_PATH] = {};
  NKTGetSpecialFolderPath(nullptr, common, NKT_FOLDER_PROGRAM_FILES_COMMON, false);
  const std::u16string camera = std::u16string(common) + u"\\Autodesk Shared\\HVX-OvCameraDb18.dbx";
  Print(u"\nLoading " + camera + u"\n");
  acedArxLoad(camera.c_str());
  Print(u"Camera loaded\n");
}

// ---- Application object -------------------------------------------------------------------------

AcRx::AppRetCode COV42000LoaderApp::On_kInitAppMsg(void* pkt) {
  const AcRx::AppRetCode r = AcRxArxApp::On_kInitAppMsg(pkt);
  // The host locks a module by default; unlocking lets the user unload it, which is why the unload
  // handler has to take its commands away.
  acrxUnlockApplication(pkt);
  // Without this the host treats the module as unable to work with several open drawings.
  acrxRegisterAppMDIAware(pkt);
  InitLoader();
  return r;
}

// Every group whose handlers are the loader's goes with it, so no typed name can reach its code
// once it is unloaded: the stubs while the product is not loaded (afterwards "OV4_" is the UI
// plug-in's), and the six named commands always.
AcRx::AppRetCode COV42000LoaderApp::On_kUnloadAppMsg(void* pkt) {
  if (!g_bUILoaded) acedRegCmds->removeGroup(OV4_STUB_GROUP);
  for (const WCHAR* group : kNamedGroups) acedRegCmds->removeGroup(group);
  // The base class comes last, after no command can reach the module any more.
  return AcRxArxApp::On_kUnloadAppMsg(pkt);
}

AcRx::AppRetCode COV42000LoaderApp::On_kLoadDwgMsg(void* pkt) {
  // Sent for each drawing that opens; the called function decides by itself whether there is
  // anything to do.
  InstallMenusAtDrawingLoad();
  return AcRxArxApp::On_kLoadDwgMsg(pkt);
}

// The host finds this function by its exported name, so the name, the C linkage and the visibility
// must stay.
extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) {
  switch (msg) {
    case AcRx::kInitAppMsg: case AcRx::kUnloadAppMsg: case AcRx::kLoadDwgMsg: case AcRx::kUnloadDwgMsg:
    case AcRx::kInvkSubrMsg: case AcRx::kCfgMsg: case AcRx::kEndMsg: case AcRx::kQuitMsg: case AcRx::kSaveMsg:
    case AcRx::kDependencyMsg: case AcRx::kNoDependencyMsg: case AcRx::kOleUnloadAppMsg: case AcRx::kPreQuitMsg:
    case AcRx::kInitDialogMsg: case AcRx::kEndDialogMsg: case AcRx::kSuspendMsg:
      return g_app.acrxEntryPoint(msg, pkt);
    // A message not listed above is answered with success and never reaches the application
    // object.
    default: return AcRx::kRetOK;
  }
}
