// The store of a drawing's environments: which one is current, applying it to the render document
// with its HDR sky dome, a camera's environment for one rendering, and new entries with codes of
// their own; and the panel that shows them as a tree.
#include <browser2/AcadDictionaryMgr.h>
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/FileMgr.h>
#include <browser2/OV4DaylightDialogs.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4Light.h>
#include <browser2/OV4SchemeFileParsing.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <aced.h>
#include <nkt/string_table.h>
#include <ov3objects/image_map.h>
#include <ov3objects/scene.h>
#include <ov4_OvCamera.h>
#include <win32/commctrl_tree.h>
#include <win32/shell.h>

#include <climits>
#include <memory>
#include <optional>

namespace {

// Drawings already saved keep their environments under this key, so a changed spelling would leave
// those entries unfound.
const WCHAR kDictionary[] = u"OV4ENVIRONMENTSTORAGEDICT";

// The caller closes what it gets and must be ready for null. Every reader and writer here goes
// through this helper, except the name check, which passes false as the second argument.
AcDbDictionary* open_dictionary(AcDb::OpenMode mode) {
  return CAcadDictionaryMgr(nullptr, kDictionary).GetDictionary(mode, true);
}

// Calls visit with every entry that opens in the mode, in dictionary order, until it answers
// false. Entries that do not open are skipped.
template <class Visit>
void walk(AcDbDictionary* dict, AcDb::OpenMode mode, Visit visit) {
  // newIterator allocates the iterator and hands it over, so it is deleted after the loop, on the
  // early exit too. A null iterator simply ends the walk before it starts.
  AcDbDictionaryIterator* it = dict->newIterator();
  for (; it && !it->done(); it->next()) {
    AcDbObject* object = nullptr;
    if (it->getObject(object, mode) != Acad::eOk || !object) continue;
    COV4EnvironmentStorage* storage = COV4EnvironmentStorage::cast(object);
    // An object of another class in the dictionary is passed over and the walk goes on. The object
    // is still open while visit runs, so visit must not close it, and must copy what it wants to
    // keep.
    const bool more = !storage || visit(it->objectId(), storage);
    object->close();
    if (!more) break;
  }
  delete it;
}

// Null when the plug-in object, its toolkit or the document is missing; callers have to test for
// it.
COV4Doc* render_document(AcApDocument* doc) {
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return host && doc ? host->SpecificAcadDoc(doc) : nullptr;
}

// Tells the registered sinks that environment settings changed; does nothing while there is no
// plug-in object or sink manager.
void announce(AcApDocument* doc) {
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnEnvironmentSettingsChanged(doc);
}

}  // namespace

COV4EnvironmentManager::COV4EnvironmentManager(AcApDocument* doc, CWnd* parent)
    : COV4Docker(OV4_ENVIRONMENT_MANAGER_TEMPLATE, parent, nullptr), m_pDoc(doc) {}

COV4EnvironmentManager::~COV4EnvironmentManager() {
  // Event delivery stops before anything is torn down, so no sink call reaches a half-destroyed
  // panel.
  UnregisterEventSink();
  // Done here rather than left to a base destructor: by then this class's DestroyWindow override
  // is out of reach, and the data hanging on the tree items would not be freed.
  if (m_hWnd) DestroyWindow();
  // A popup menu attached to no window is not destroyed by the system with one, so it is released
  // by hand.
  if (m_newMenu) DestroyMenu(m_newMenu);
}

COV4Docker* COV4EnvironmentManager::Make(AcApDocument* doc) { return new COV4EnvironmentManager(doc); }

// Hands the manager the factory function, so that panels of this kind can be made without the
// class being known there.
void COV4EnvironmentManager::RegisterManagerKind() { COV4DockerManager::RegisterManagerKind(2, &COV4EnvironmentManager::Make); }

// The result is written to out and returned as the same reference, which lets
// SetEnvironmentFromCamera fill m_savedEnvironment directly.
AcDbObjectId& COV4EnvironmentManager::GetCurrentEnvironment(AcDbObjectId& out) {
  OV4_TRACE();
  out = OV4CurrentEnvironmentId(nullptr);
  return out;
}

void COV4EnvironmentManager::SetEnvironmentAsCurrent(AcDbObjectId id) {
  OV4_TRACE();
  // A null id is an accepted way of saying that nothing should change. OnEnvmanDelete relies on
  // this when the removed environment was not the current one, and so do the callers whose
  // AddEnvironmentToDWG failed.
  if (id.isNull() || !id.isValid()) return;
  {
    // The lock lives just for this block. It is given back before the sinks and the document
    // update run, and the update takes locks of its own.
    CAcadDocLock lock;
    if (lock.Failed()) return;
    AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
    if (dict) {
      // Every entry is visited and written, not just the chosen one: with entries A, B and C and
      // id B the flags become FALSE, TRUE, FALSE. Stopping at the match could leave an older
      // current entry standing beside the new one.
      walk(dict, AcDb::kForWrite, [&](AcDbObjectId entry, COV4EnvironmentStorage* storage) {
        storage->SetCurrent(entry == id ? TRUE : FALSE);
        return true;
      });
      dict->close();
    }
  }
  announce(m_pDoc);
  UpdateDocumentFromCurrentEnvironment();
}

// Finds the first entry in dictionary order whose name matches without regard to case. Returns 0
// for a null or unknown name, and 1 once an entry was found and handed on.
int COV4EnvironmentManager::SetEnvironmentAsCurrent(const WCHAR* name) {
  OV4_TRACE();
  if (!name) return 0;
  AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
  if (!dict) return 0;
  AcDbObjectId found;
  walk(dict, AcDb::kForRead, [&](AcDbObjectId entry, COV4EnvironmentStorage* storage) {
    if (lstrcmpiW(storage->GetName(), name) != 0) return true;
    // The id is just noted here and used after the walk. The entry is open for read at this point,
    // and the other overload must open it for write, which a reader still holding it would
    // prevent.
    found = entry;
    return false;
  });
  dict->close();
  if (found.isNull()) return 0;
  SetEnvironmentAsCurrent(found);
  return 1;
}

void COV4EnvironmentManager::UpdateDocumentFromCurrentEnvironment() {
  OV4_TRACE();
  // A one-shot flag set by AddOV3Environment: the next call clears it and does nothing, and the
  // call after that works normally again.
  if (m_bSkipNextUpdate) {
    m_bSkipNextUpdate = 0;
    return;
  }
  CTempSwitchToModel model;
  AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
  if (!dict) return;
  if (COV4DocumentStorage* storage = g_pOV4 ? g_pOV4->GetDocumentStorageObject(m_pDoc, TRUE) : nullptr) storage->close();
  walk(dict, AcDb::kForRead, [&](AcDbObjectId, COV4EnvironmentStorage* storage) {
    // The walk goes on past a match, so it depends on SetEnvironmentAsCurrent keeping one entry
    // flagged.
    if (!storage->IsCurrent()) return true;
    COV4Doc* target = render_document(m_pDoc);
    if (!target) return true;
    // stored takes the record of the environment, previous the one the drawing holds now. The
    // drawing's record must be read before stored is written over it below, since the comparison
    // of the two decides whether the dome is rebuilt.
    COV4EnvironmentExtensions stored, previous;
    storage->WriteToDocument(target, &stored);
    previous.ReadFromDocument(m_pDoc);
    // UpdateHDRIDome may change the handle inside stored, and the environment has to remember it.
    // The entry was opened for read and is upgraded to write just for this case, so an unchanged
    // dome causes no write to it.
    if (UpdateHDRIDome(&previous, &stored) && storage->upgradeOpen() == Acad::eOk)
      storage->SetHDRIDomeHandle(stored.m_strDomeLightHandle.Wide());
    CAcadDocLock lock;
    if (!lock.Failed()) {
      // The render document's settings and the record with the dome's handle go into the drawing
      // under the same lock, so the two are saved as a pair.
      target->Store();
      stored.WriteToDocument(m_pDoc);
    }
    return true;
  });
  dict->close();
}

// Replaces the dome light of the previous record by one for the stored record. The answer tells
// the caller whether to write the handle in stored back to the environment: false for equal or
// null records, a failed lock or a failed insertion.
bool COV4EnvironmentManager::UpdateHDRIDome(COV4EnvironmentExtensions* previous, COV4EnvironmentExtensions* stored) {
  OV4_TRACE();
  if (!previous || !stored || *previous == *stored) return false;
  CAcadDocLock lock;
  if (lock.Failed()) return false;
  COV4Doc* target = render_document(m_pDoc);
  // The old dome is found through the handle kept in the drawing's record. A handle stays the same
  // when a drawing is saved and reopened, while an object id holds just for the session, so the
  // record keeps the handle as text.
  if (!previous->m_strDomeLightHandle.IsEmpty()) {
    const AcDbObjectId dome = GetObjectIdFromHandle(previous->m_strDomeLightHandle.Wide());
    COV4Light light(target);
    // A dome that is gone leaves nothing for the stored record to name.
    if (!light.DeleteHDRIDome(dome)) stored->m_strDomeLightHandle = u"";
  }
  // With the background off or luminosity index 0 no new dome is needed. The answer is still true,
  // so the caller records the handle as it now stands.
  if (!stored->m_bOn || stored->m_iLuminosityIndex == 0) return true;
  COV4Light light(target);
  AcDbObjectId inserted;
  if (!light.InsertHDRIDome(inserted, stored)) return false;
  // From here on the record names the new light; the next change reads this handle to find the
  // dome it must delete.
  stored->m_strDomeLightHandle = GetHandleString(inserted).GetString();
  return true;
}

// Switches to the environment a camera asks for and remembers the one it replaces;
// ResetEnvironmentToSaved is the other half of the pair. Returns 0 when the id is null, does not
// open or is no camera, otherwise 1, even if the camera asks for nothing.
int COV4EnvironmentManager::SetEnvironmentFromCamera(AcDbObjectId camera) {
  OV4_TRACE();
  AcDbObject* object = nullptr;
  if (camera.isNull() || acdbOpenAcDbObject(object, camera, AcDb::kForRead) != Acad::eOk) return 0;
  ov4_OvCamera* cam = ov4_OvCamera::cast(object);
  if (!cam) {
    object->close();
    return 0;
  }
  int override = 0, code = 0;
  // Both values are copied out so that the camera can be closed before environments are switched;
  // the render document update then does not run with the camera still held open.
  cam->EnvironmentOverride(override);
  cam->EnvironmentCode(code);
  object->close();
  if (!override) {
    // A camera without an override clears what an earlier camera may have saved, so the later
    // reset has nothing to restore.
    m_savedEnvironment = AcDbObjectId();
    return 1;
  }
  CString name;
  AcDbObjectId found;
  if (GetEnvironmentStorageName(code, name, found) && !found.isNull()) {
    // The present environment is saved before the switch; after it, the id read would be the
    // camera's own. A code that matches no entry skips both steps and leaves the present
    // environment current.
    GetCurrentEnvironment(m_savedEnvironment);
    SetEnvironmentAsCurrent(found);
  }
  return 1;
}

int COV4EnvironmentManager::ResetEnvironmentToSaved() {
  OV4_TRACE();
  // The id is cleared afterwards, so a second reset in a row changes nothing. When no camera
  // replaced the environment the id is null and there is no switch.
  if (!m_savedEnvironment.isNull()) SetEnvironmentAsCurrent(m_savedEnvironment);
  m_savedEnvironment = AcDbObjectId();
  return 1;
}

// Takes a code from the counter in the current drawing's storage and moves the counter on. False
// leaves code as the caller set it and the counter untouched.
bool COV4EnvironmentManager::TakeNextEnvironmentCode(int& code) {
  CAcadDocLock lock;
  if (lock.Failed() || !g_pOV4) return false;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(acDocManagerPtr()->curDocument(), TRUE);
  if (!storage) return false;
  // The storage is upgraded to write before the counter is read, so that a code is handed out only
  // if the counter can be advanced as well. Otherwise the next caller would receive the same
  // number.
  const bool written = storage->upgradeOpen() == Acad::eOk;
  if (written) {
    code = storage->GetNewEnvironmentCode();
    // The counter is 16 bits wide: past its top it goes on below zero, and skips 0, which the
    // drawing's first environment holds.
    int next = code + 1;
    // Traced: code 32767 makes next 32768, which becomes -32768. Much later code -1 makes next 0,
    // which becomes 1. An ordinary code such as 5 just stores 6.
    if (next > SHRT_MAX) next = SHRT_MIN;
    if (next == 0) next = 1;
    storage->SetNewEnvironmentCode(next);
  }
  // Reached on both paths, because the object is open whether or not the upgrade worked.
  storage->close();
  return written;
}

// Uses up a code even if the caller stores nothing under it. Failure comes back as 0, so a caller
// that must tell the cases apart uses TakeNextEnvironmentCode.
int COV4EnvironmentManager::GetNextEnvironmentCode() {
  OV4_TRACE();
  int code = 0;
  return TakeNextEnvironmentCode(code) ? code : 0;
}

AcDbObjectId& COV4EnvironmentManager::AddEnvironmentToDWG(AcDbObjectId& out, const WCHAR* name, const WCHAR* description,
                                                          COv4AcDoc* source, COV4EnvironmentExtensions* extensions) {
  OV4_TRACE();
  // out stays null until the entry is really in the dictionary, so a null id is the sign of
  // failure on every path.
  out = AcDbObjectId();
  CAcadDocLock lock;
  if (lock.Failed()) return out;
  // Opened before a code is taken, so a dictionary that cannot be written does not use one up.
  AcDbDictionary* dict = open_dictionary(AcDb::kForWrite);
  if (!dict) return out;
  // Without a code of its own the entry would share one with another and a camera could not tell
  // them apart: nothing is stored.
  int code = 0;
  if (!TakeNextEnvironmentCode(code)) {
    dict->close();
    return out;
  }
  auto* storage = new COV4EnvironmentStorage(name ? name : u"", description ? description : u"", code);
  // Captures the settings of source and the HDR record into the new object while it is still
  // outside the database.
  storage->ReadFromDocument(dynamic_cast<COV4Doc*>(source), extensions);
  AcDbObjectId id;
  // The asterisk asks the dictionary for a generated key that is not in use. The visible name
  // lives in the storage itself, which is why renaming never touches the dictionary and lookups by
  // name have to walk the entries.
  if (dict->setAt(u"*", storage, id) == Acad::eOk) {
    out = id;
    // After setAt the database owns the object, so it is closed and must not be deleted. In the
    // failed case it was never taken over and is still ours to delete.
    storage->close();
  } else {
    delete storage;
  }
  dict->close();
  return out;
}

// Gives a drawing without environments its first one, made from the settings it has now.
// UpdateEnvironmentTree calls it on each refill, so it must be harmless when entries exist: it
// then returns 0 and changes nothing.
int COV4EnvironmentManager::AddOV3Environment() {
  OV4_TRACE();
  AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
  if (!dict) return 0;
  const bool empty = dict->numEntries() == 0;
  // Closed before the new entry is added, because AddEnvironmentToDWG opens the same dictionary
  // for write.
  dict->close();
  if (!empty || !g_pOV4) return 0;
  COV4Doc* source = render_document(acDocManagerPtr()->curDocument());
  if (!source) return 0;
  source->SetReflectiveBackgroundDefaults();
  // The drawing's HDR background is part of its present environment (the default record when
  // the drawing keeps none).
  COV4EnvironmentExtensions extensions;
  extensions.ReadFromDocument(acDocManagerPtr()->curDocument());
  AcDbObjectId id;
  // Strings 251 and 252 become the name and the description of the entry.
  AddEnvironmentToDWG(id, g_pOV4->GetOV4String(251, false).Wide(), g_pOV4->GetOV4String(252, false).Wide(), source,
                      &extensions);
  if (id.isNull()) return 0;
  // The entry was just captured from the render document: applying it back is skipped once.
  m_bSkipNextUpdate = 1;
  // This call reaches UpdateDocumentFromCurrentEnvironment, which uses up the skip flag set above;
  // the flag therefore has to be set before it.
  SetEnvironmentAsCurrent(id);
  announce(m_pDoc);
  return 1;
}

BOOL COV4EnvironmentManager::IsEnvironmentNameExisting(const WCHAR* name) {
  OV4_TRACE();
  if (!name) return FALSE;
  // A question about a name needs no dictionary to exist: none means that no name is taken.
  AcDbDictionary* dict = CAcadDictionaryMgr(nullptr, kDictionary).GetDictionary(AcDb::kForRead, false);
  if (!dict) return FALSE;
  BOOL found = FALSE;
  walk(dict, AcDb::kForRead, [&](AcDbObjectId, COV4EnvironmentStorage* storage) {
    // Case is ignored, as in the lookup by name, so "Dusk" counts as taken when "DUSK" exists. The
    // walk ends at the first match.
    found = lstrcmpiW(storage->GetName(), name) == 0;
    return !found;
  });
  dict->close();
  return found;
}

// ==== The panel ====================================================================================

namespace {

const WCHAR kCannotRead[] = u"Couldn't read Environment storage\n";
const WCHAR kCannotWrite[] = u"Couldn't get Environment storage for write\n";
const WCHAR kTemplateFolder[] = u"\\Orvista\\Environment Templates\\";
// The longest name accepted when a label is edited, in UTF-16 units; a name of exactly 50 passes.
constexpr int kNameLimit = 50;

// The buttons by their table: id, icon (0: picture from the caption), x (-1: right edge), the
// narrowest panel that shows them.
const struct {
  // A row's position matters as much as its fields: m_buttons and the bool arrays given to
  // EnableButtons use the same index. A row moved here has to be moved in those arrays too, and
  // OnEnvmanNew expects New at index 0.
  int id;
  UINT icon;
  int x;
  int shownFrom;
} kButtons[8] = {{COV4EnvironmentManager::kNew, 152, 0, 20},         {COV4EnvironmentManager::kCopy, 161, 25, 70},
                 {COV4EnvironmentManager::kDelete, 202, 50, 105},     {COV4EnvironmentManager::kRename, 257, 75, 150},
                 {COV4EnvironmentManager::kSetCurrent, 162, 110, 175}, {COV4EnvironmentManager::kLoad, 0, 145, 200},
                 {COV4EnvironmentManager::kSave, 0, 170, 225},        {COV4EnvironmentManager::kProperties, 258, -1, 45}};
constexpr int kButtonSize = 25;

// The tree's pictures: root, environment, then the parts 1 to 8.
const UINT kTreeIcons[] = {2560, 2640, 2570, 2580, 2590, 2600, 2610, 2620, 2660, 2630};

// Returns a copy of the localized string, or an empty one without the plug-in object. Passed
// straight to a call, the temporary lives until that call returns, which is enough for menus and
// tree items because they copy their text.
CString text(int id) { return g_pOV4 ? CString(g_pOV4->GetOV4String(id, false).Wide()) : CString(); }

// The storage opened for read, or null with the message on the command line.
COV4EnvironmentStorage* open_for_read(AcDbObjectId id) {
  COV4EnvironmentStorage* storage = nullptr;
  // The caller owns the open state and must close the storage before it is opened for write
  // elsewhere.
  if (acdbOpenObject(storage, id, AcDb::kForRead) == Acad::eOk && storage) return storage;
  acutPrintf(kCannotRead);
  return nullptr;
}

// A stored environment applied to a document of its own and a record of its own, for reading the
// parts' states and for editing them.
struct TempEnvironment {
  // Null until Load has succeeded. PartOn, SetPartOn and Store all count on it, so they may be
  // called only after Load answered true.
  std::unique_ptr<COV4Doc> doc;
  COV4EnvironmentExtensions record;
  // False, with the message on the command line, when the storage does not open.
  bool Load(AcDbObjectId id) {
    COV4EnvironmentStorage* storage = open_for_read(id);
    if (!storage) return false;
    // Changes made to this document stay in memory until Store writes them, which is what lets a
    // dialog be cancelled without a trace in the drawing.
    doc.reset(new COV4Doc);
    storage->WriteToDocument(doc.get(), &record);
    storage->close();
    return true;
  }
  // The state of a part as the parts table gives it.
  BOOL PartOn(int part) {
    COv3Environment* env = doc->Environment();
    switch (part) {
      case 1: return doc->Sun() && doc->Sun()->On() ? TRUE : FALSE;
      // Part 2 has no switch and counts as on in every environment, and SetPartOn leaves it out
      // for the same reason.
      case 2: return TRUE;
      case 3: return env && env->BackgroundImageOn() ? TRUE : FALSE;
      case 4: return env && env->CloudsOn() ? TRUE : FALSE;
      case 5: return env && env->HazeOn() ? TRUE : FALSE;
      case 6: return env && env->GroundPlaneOn() ? TRUE : FALSE;
      case 7: return doc->ReflectedEnvironment() && doc->ReflectedEnvironment()->On() ? TRUE : FALSE;
      // Part 8 is held in the record rather than the document, so the two must be loaded and
      // stored together.
      case 8: return record.m_bOn ? TRUE : FALSE;
      default: return FALSE;
    }
  }
  // Part 2, part 0 and unknown numbers change nothing, and so does a part whose object the
  // document does not have.
  void SetPartOn(int part, BOOL on) {
    COv3Environment* env = doc->Environment();
    switch (part) {
      case 1: if (doc->Sun()) doc->Sun()->SetOn(on); break;
      case 3: if (env) env->SetBackgroundImageOn(on); break;
      case 4: if (env) env->SetCloudsOn(on); break;
      case 5: if (env) env->SetHazeOn(on); break;
      case 6: if (env) env->SetGroundPlaneOn(on); break;
      case 7: if (doc->ReflectedEnvironment()) doc->ReflectedEnvironment()->SetOn(on); break;
      case 8: record.m_bOn = on; break;
      default: break;
    }
  }
  // Captured back into the storage under a lock of the drawing: false when that cannot be done.
  bool Store(AcDbObjectId id) {
    // The lock comes before opening for write and lasts until the storage is closed again.
    CAcadDocLock lock;
    if (lock.Failed()) return false;
    COV4EnvironmentStorage* storage = nullptr;
    if (acdbOpenObject(storage, id, AcDb::kForWrite) != Acad::eOk || !storage) {
      acutPrintf(kCannotWrite);
      return false;
    }
    storage->ReadFromDocument(doc.get(), &record);
    storage->close();
    return true;
  }
};

// A null or empty path counts as a missing file without asking the system.
bool file_exists(const WCHAR* path) { return path && *path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The common application data folder's template folder, with its trailing backslash.
CString template_folder() {
  WCHAR base[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, base);
  return CString(base) + kTemplateFolder;
}

}  // namespace

BEGIN_MESSAGE_MAP(COV4EnvironmentManager, COV4Docker)
  ON_WM_SIZE()
  ON_WM_CREATE()
END_MESSAGE_MAP()

BOOL COV4EnvironmentManager::Create(UINT templateId, CWnd* parent) {
  // Set before the base class creates the dialog, and only when no resource module was chosen
  // earlier.
  if (!m_hResource && g_pOV4) m_hResource = g_pOV4->LocalizedResources();
  return COV4Docker::Create(templateId, parent);
}

COV4BitmapButton& COV4EnvironmentManager::Button(int index) { return m_buttons[index]; }

void COV4EnvironmentManager::DoDataExchange(CDataExchange* dx) {
  COV4Docker::DoDataExchange(dx);
  // Ties the control of table row i to m_buttons[i]; this is where the shared index starts.
  for (int i = 0; i < 8; ++i) DDX_Control(dx, kButtons[i].id, m_buttons[i]);
}

int COV4EnvironmentManager::OnCreate(LPCREATESTRUCTW create) {
  // Item handles belong to one tree control, so a newly created window starts without a selection.
  m_selected = nullptr;
  m_bSkipNextUpdate = 0;
  return COV4Docker::OnCreate(create);
}

BOOL COV4EnvironmentManager::OnInitDialog() {
  OV4_TRACE();
  // The base class comes first: MFC's dialog initialization runs DoDataExchange, and the buttons
  // must be attached before pictures can be loaded into them below.
  COV4Docker::OnInitDialog();
  if (CNKTUnicodeStringTable* table = g_pOV4 ? g_pOV4->GetOV4StringTable() : nullptr) table->LocalizeWindow(this);
  RegisterEventSink(m_pDoc);
  // From here on the panel counts as ready. Handlers such as OnSize do nothing while m_tree is
  // null, and CreateImageList and UpdateEnvironmentTree need it set.
  m_tree = ::GetDlgItem(m_hWnd, kTree);
  for (int i = 0; i < 8; ++i) {
    if (kButtons[i].icon) m_buttons[i].LoadFromResourceIcon(kButtons[i].icon, 0, 0, TRUE);
    else m_buttons[i].AutoLoad(FALSE);
  }
  // Nothing is selected yet, so just New and Load make sense.
  const bool on[8] = {true, false, false, false, false, true, false, false};
  EnableButtons(on);
  CreateImageList();
  UpdateEnvironmentTree();
  return TRUE;
}

BOOL COV4EnvironmentManager::DestroyWindow() {
  // The items hold the only pointers to their data, so it is freed while the tree control still
  // exists.
  if (m_hWnd) ClearTreeData();
  const BOOL done = COV4Docker::DestroyWindow();
  m_tree = nullptr;
  // A tree control does not destroy the image list it was given. It is released after the window,
  // when nothing draws with it any more.
  if (m_images) ImageList_Destroy(m_images);
  m_images = nullptr;
  return done;
}

void COV4EnvironmentManager::ShowHelp() { ShowHelpTopic(CString(u"Managers/idh_manager_environment")); }

BOOL COV4EnvironmentManager::PreTranslateMessage(MSG* msg) {
  // A docked dialog never closes itself: Enter and Escape go to the label being edited, or nowhere.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    // Null unless a label is being edited; the key is then swallowed by the return below.
    if (HWND edit = m_tree ? reinterpret_cast<HWND>(::SendMessageW(m_tree, TVM_GETEDITCONTROL, 0, 0)) : nullptr) {
      ::SendMessageW(edit, WM_KEYDOWN, msg->wParam, msg->lParam);
      // The key press can end the edit and destroy its control, so the handle is tested again
      // before the release is sent.
      if (::IsWindow(edit)) ::SendMessageW(edit, WM_KEYUP, msg->wParam, msg->lParam);
    }
    return TRUE;
  }
  return CAcUiDialog::PreTranslateMessage(msg);
}

void COV4EnvironmentManager::OnSize(UINT type, int cx, int cy) {
  COV4Docker::OnSize(type, cx, cy);
  // Size messages also arrive while the dialog is being created, before the tree is known.
  if (!m_tree) return;
  for (int i = 0; i < 8; ++i) {
    if (!m_buttons[i].m_hWnd) continue;
    // In a panel 300 wide, Properties sits at 300 - 25 = 275 and follows the right edge; the other
    // buttons keep their fixed places.
    const int x = kButtons[i].x < 0 ? cx - kButtonSize : kButtons[i].x;
    m_buttons[i].SetWindowPos(nullptr, x, 8, kButtonSize, kButtonSize, SWP_NOZORDER | SWP_NOACTIVATE);
    // At a width of 100 this shows New (20), Properties (45) and Copy (70) and hides Delete (105)
    // and the rest. Narrowing the panel drops the buttons one after another instead of letting
    // them overlap.
    m_buttons[i].ShowWindow(cx >= kButtons[i].shownFrom ? SW_SHOW : SW_HIDE);
  }
  ::SetWindowPos(m_tree, nullptr, 0, 40, cx, std::max(0, cy - 40), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The flags follow the order of the button table. Buttons without a window yet are passed over.
void COV4EnvironmentManager::EnableButtons(const bool (&on)[8]) {
  for (int i = 0; i < 8; ++i)
    if (m_buttons[i].m_hWnd) m_buttons[i].EnableWindow(on[i] ? TRUE : FALSE);
}

BOOL COV4EnvironmentManager::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Buttons and the entries of the right-click menu share their ids, so both arrive here and run
  // the same handler.
  switch (LOWORD(wParam)) {
    case kNew: OnEnvmanNew(); return TRUE;
    case kCopy: OnEnvmanCopy(); return TRUE;
    case kDelete: OnEnvmanDelete(); return TRUE;
    case kRename: OnBnClickedEnvmanRename(); return TRUE;
    case kSetCurrent: OnEnvmanSetcurrent(); return TRUE;
    case kProperties: OnEnvmanProps(); return TRUE;
    // Load and Save run as commands on the AutoCAD command line. The trailing space ends the
    // command name as Enter would; without it the command would sit there unfinished.
    case kLoad: SendCommandToAcad(u"_.ov4_LoadEnvironment "); return TRUE;
    case kSave: SendCommandToAcad(u"_.ov4_SaveEnvironment "); return TRUE;
    default: return COV4Docker::OnCommand(wParam, lParam);
  }
}

BOOL COV4EnvironmentManager::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr || hdr->idFrom != UINT_PTR(kTree)) return COV4Docker::OnNotify(wParam, lParam, result);
  switch (hdr->code) {
    // The value put in *result is what the tree control receives; for label edits it decides
    // whether the edit starts and whether the new text is kept.
    case NM_CLICK: *result = OnClickTree(); return TRUE;
    case TVN_SELCHANGEDW: *result = OnSelchangedEnvironmentTree(hdr); return TRUE;
    case TVN_BEGINLABELEDITW: *result = OnBeginlabeleditEnvironmentTree(hdr); return TRUE;
    case TVN_ENDLABELEDITW: *result = OnEndlabeleditEnvironmentTree(hdr); return TRUE;
    case NM_DBLCLK: *result = OnDblclkEnvironmentTree(); return TRUE;
    case NM_RCLICK: *result = OnRclickEnvironmentTree(); return TRUE;
    case TVN_KEYDOWN: *result = OnKeydownEnvironmentTree(hdr); return TRUE;
    case TVN_GETINFOTIPW: *result = OnTvnGetInfoTip(hdr); return TRUE;
    default: return COV4Docker::OnNotify(wParam, lParam, result);
  }
}

// ---- The tree ----------------------------------------------------------------------------------------

HTREEITEM COV4EnvironmentManager::InsertItem(HTREEITEM parent, const WCHAR* label, int image, EnvironmentTreeData* data) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  ins.item.pszText = const_cast<LPWSTR>(label);
  ins.item.iImage = ins.item.iSelectedImage = image;
  ins.item.lParam = reinterpret_cast<LPARAM>(data);
  // Only the root comes without data. It is declared to have children, so it shows its expand
  // button before the first one is inserted.
  if (!data) {
    ins.item.mask |= TVIF_CHILDREN;
    ins.item.cChildren = 1;
  }
  return reinterpret_cast<HTREEITEM>(::SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Null for no item, for the root and for a failed query, so callers need a single test. The
// pointer is valid until the tree is next cleared.
EnvironmentTreeData* COV4EnvironmentManager::ItemData(HTREEITEM item) const {
  if (!item || !m_tree) return nullptr;
  TVITEMW it{};
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = item;
  if (!::SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
  return reinterpret_cast<EnvironmentTreeData*>(it.lParam);
}

// Changes just the bits named in mask; the bold mark and the dimmed look can so be set without
// disturbing each other.
void COV4EnvironmentManager::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  TVITEMW it{};
  it.mask = TVIF_STATE | TVIF_HANDLE;
  it.hItem = item;
  it.state = state;
  it.stateMask = mask;
  ::SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
}

// The item is the starting point for child and next steps; for the root and the caret it plays no
// part and null is passed.
static HTREEITEM next_item(HWND tree, UINT code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

void COV4EnvironmentManager::CreateImageList() {
  if (!m_tree) return;
  if (m_images) ImageList_Destroy(m_images);
  // The list starts empty and grows by one, and items refer to pictures by position. The order of
  // kTreeIcons therefore fixes the numbers: 0 root, 1 environment, and part + 1 for a part.
  m_images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  for (UINT id : kTreeIcons)
    if (HICON icon = static_cast<HICON>(LoadImageW(OV4ModuleHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0))) {
      // The image list makes its own copy, so the loaded icon is destroyed right away.
      ImageList_AddIcon(m_images, icon);
      DestroyIcon(icon);
    }
  ::SendMessageW(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images));
}

// Frees the data of the item and everything below it but leaves the items themselves, whose
// pointers are stale from then on. ClearTreeData removes the items straight after, and nothing may
// read them in between.
void COV4EnvironmentManager::ClearTreeFromHere(HTREEITEM item) {
  for (HTREEITEM child = next_item(m_tree, TVGN_CHILD, item); child; child = next_item(m_tree, TVGN_NEXT, child))
    ClearTreeFromHere(child);
  delete ItemData(item);
}

void COV4EnvironmentManager::ClearTreeData() {
  if (!m_tree || !::SendMessageW(m_tree, TVM_GETCOUNT, 0, 0)) return;
  for (HTREEITEM item = next_item(m_tree, TVGN_ROOT, nullptr); item; item = next_item(m_tree, TVGN_NEXT, item))
    ClearTreeFromHere(item);
  ::SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // These handles died with the items; null makes the command handlers do nothing until a new
  // selection is made.
  m_root = m_selected = nullptr;
}

void COV4EnvironmentManager::AddEnvironmentToTree(AcDbObjectId id, const WCHAR* name) {
  // The environment and its parts carry the same id and differ in the part number, 0 for the
  // environment itself.
  HTREEITEM node = InsertItem(m_root, name, 1, new EnvironmentTreeData{id, 0});
  // Strings and pictures run parallel to the part numbers: part 3 gets string 255 and picture 4,
  // part 8 gets string 260 and picture 9.
  for (int part = 1; part <= 8; ++part) InsertItem(node, text(252 + part), part + 1, new EnvironmentTreeData{id, part});
}

// Rebuilds the tree from the dictionary. Every item handle and data pointer obtained earlier is
// invalid afterwards, so callers copy what they still need, such as an id, before calling.
void COV4EnvironmentManager::UpdateEnvironmentTree() {
  OV4_TRACE();
  if (!m_tree) return;
  ClearTreeData();
  m_root = InsertItem(TVI_ROOT, text(250), 0, nullptr);
  // Runs before the entries are read, so that a drawing without environments already shows its
  // first one in this same pass.
  AddOV3Environment();
  AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
  if (!dict) return;
  walk(dict, AcDb::kForRead, [&](AcDbObjectId id, COV4EnvironmentStorage* storage) {
    AddEnvironmentToTree(id, storage->GetName());
    return true;
  });
  dict->close();
  ::SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_root));
  // Comes after the items exist, since a node without children cannot be expanded; the part states
  // are then read in a pass of their own.
  ExpandCurrentEnvironment();
  UpdateAllTreeNodes();
}

// Whether the item's environment is the current one; nothing for an item without one or a storage
// that does not open.
static std::optional<bool> is_current(EnvironmentTreeData* data) {
  COV4EnvironmentStorage* storage = nullptr;
  if (!data || acdbOpenObject(storage, data->id, AcDb::kForRead) != Acad::eOk || !storage) return std::nullopt;
  const bool current = storage->IsCurrent() != FALSE;
  storage->close();
  return current;
}

// Opens the current environment's node and sets it in bold, and closes and unbolds the others.
// Nodes whose storage does not open stay as they are.
void COV4EnvironmentManager::ExpandCurrentEnvironment() {
  if (!m_tree) return;
  for (HTREEITEM node = next_item(m_tree, TVGN_CHILD, m_root); node; node = next_item(m_tree, TVGN_NEXT, node)) {
    const std::optional<bool> state = is_current(ItemData(node));
    if (!state) continue;
    const bool current = *state;
    ::SendMessageW(m_tree, TVM_EXPAND, current ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(node));
    SetItemState(node, current ? TVIS_BOLD : 0, TVIS_BOLD);
  }
}

void COV4EnvironmentManager::UpdateAllTreeNodes() {
  if (m_tree && m_root) UpdateAllTreeNodesFromHere(m_root);
}

void COV4EnvironmentManager::UpdateAllTreeNodesFromHere(HTREEITEM item) {
  // The root carries no data, so this call does nothing for it and the work starts with its
  // children.
  UpdateTreeNode(item);
  for (HTREEITEM child = next_item(m_tree, TVGN_CHILD, item); child; child = next_item(m_tree, TVGN_NEXT, child))
    UpdateAllTreeNodesFromHere(child);
}

void COV4EnvironmentManager::UpdateTreeNode(HTREEITEM item) {
  EnvironmentTreeData* data = ItemData(item);
  if (!data) return;
  // Each item loads its own copy of the environment. One environment has nine items, so a refresh
  // of ten environments means ninety loads; keep that in mind before calling this more often.
  TempEnvironment temp;
  if (!temp.Load(data->id)) return;
  // The cut state draws the picture dimmed, which is how a part that is switched off is shown.
  // Environment nodes keep their look, as they have no state of their own.
  if (data->part > 0) SetItemState(item, temp.PartOn(data->part) ? 0 : TVIS_CUT, TVIS_CUT);
}

BOOL COV4EnvironmentManager::IsPartEnabled(EnvironmentTreeData* data) {
  if (!data || data->part == 0) return FALSE;
  // Answered without loading the environment, because part 2 cannot be off.
  if (data->part == 2) return TRUE;
  TempEnvironment temp;
  return temp.Load(data->id) ? temp.PartOn(data->part) : FALSE;
}

// ---- Selection, menus and keys -------------------------------------------------------------------------

// The dictionary's entries; nothing when it does not open.
static std::optional<int> count_entries() {
  AcDbDictionary* dict = open_dictionary(AcDb::kForRead);
  if (!dict) return std::nullopt;
  const int n = int(dict->numEntries());
  dict->close();
  return n;
}

LRESULT COV4EnvironmentManager::OnSelchangedEnvironmentTree(NMHDR* hdr) {
  const std::optional<int> entries = count_entries();
  if (!entries) return 0;
  // The notification's new item is taken, and may be null when the selection was removed; the
  // button handlers read m_selected later.
  m_selected = reinterpret_cast<NMTREEVIEWW*>(hdr)->itemNew.hItem;
  EnvironmentTreeData* data = ItemData(m_selected);
  // New, Copy, Delete, Rename, Set current, Load, Save, Properties.
  const bool environment = data && data->part == 0, part = data && data->part > 0;
  // Delete needs a second entry, so that a drawing is never left without an environment. With the
  // root or nothing selected just New and Load remain, as when the panel opens.
  const bool on[8] = {true, environment, environment && *entries > 1, environment || part, environment || part,
                      true, environment, part};
  EnableButtons(on);
  return 0;
}

// The tree's item under the pointer, with the hit test's flags.
static HTREEITEM item_under_pointer(HWND tree, POINT& screen, UINT& flags) {
  // Click notifications carry no position, so the pointer is asked for. The screen point is kept
  // unconverted because the popup menu needs it in that form.
  GetCursorPos(&screen);
  TVHITTESTINFO hit{};
  hit.pt = screen;
  ::ScreenToClient(tree, &hit.pt);
  HTREEITEM item = reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  flags = hit.flags;
  return item;
}

LRESULT COV4EnvironmentManager::OnRclickEnvironmentTree() {
  POINT screen{};
  UINT flags = 0;
  HTREEITEM item = item_under_pointer(m_tree, screen, flags);
  if (!item) return 1;
  ::SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  // A right click does not select in a tree control by itself, and the menu's commands act on
  // m_selected. Without this they would work on the item selected before.
  m_selected = item;
  EnvironmentTreeData* data = ItemData(item);
  if (!data) return 1;
  const bool environment = data->part == 0;
  // String 303 offers to switch on or to make current, and 305 replaces it for a part that is on.
  // For part 2 the entry is greyed.
  UINT switchText = 303;
  UINT switchState = MF_ENABLED;
  if (data->part == 2) switchState = MF_GRAYED;
  else if (!environment && IsPartEnabled(data)) switchText = 305;
  auto state = [](bool on) { return UINT(on ? MF_ENABLED : MF_GRAYED); };
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kNew, text(300));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | state(environment), kCopy, text(301));
  AppendMenuW(menu, MF_STRING | state(environment && count_entries().value_or(0) > 1), kDelete, text(302));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | switchState, kSetCurrent, text(int(switchText)));
  AppendMenuW(menu, MF_STRING | state(environment), kRename, text(306));
  AppendMenuW(menu, MF_STRING | state(!environment), kProperties, text(304));
  // Without a return flag the choice arrives as a command message at m_hWnd, so OnCommand handles
  // it like a button press.
  TrackPopupMenu(menu, TPM_LEFTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
  return 1;
}

LRESULT COV4EnvironmentManager::OnKeydownEnvironmentTree(NMHDR* hdr) {
  // Label editing is merely requested; OnBeginlabeleditEnvironmentTree decides whether the item
  // allows it.
  if (reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey == VK_F2 && m_selected)
    ::SendMessageW(m_tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(m_selected));
  return 0;
}

LRESULT COV4EnvironmentManager::OnTvnGetInfoTip(NMHDR* hdr) {
  auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(hdr);
  if (!tip->pszText || tip->cchTextMax <= 0) return 0;
  TVITEMW it{};
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = tip->hItem;
  it.pszText = tip->pszText;
  // The label is read straight into the tip's own buffer, so its capacity is passed on as the
  // limit and a longer text is cut off.
  it.cchTextMax = tip->cchTextMax;
  ::SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return 0;
}

// ---- Renaming ------------------------------------------------------------------------------------------

void COV4EnvironmentManager::OnBnClickedEnvmanRename() {
  // Starts from the tree's own caret item. The focus is set first because a tree control edits
  // labels only while it has the focus.
  HTREEITEM item = next_item(m_tree, TVGN_CARET, nullptr);
  if (!item) return;
  ::SetFocus(m_tree);
  ::SendMessageW(m_tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
}

LRESULT COV4EnvironmentManager::OnBeginlabeleditEnvironmentTree(NMHDR* hdr) {
  EnvironmentTreeData* data = ItemData(reinterpret_cast<NMTVDISPINFOW*>(hdr)->item.hItem);
  // TRUE refuses the edit. Only environments have a name to change, so parts and the root are
  // turned away.
  return data && data->part == 0 ? FALSE : TRUE;
}

LRESULT COV4EnvironmentManager::OnEndlabeleditEnvironmentTree(NMHDR* hdr) {
  const TVITEMW& item = reinterpret_cast<NMTVDISPINFOW*>(hdr)->item;
  // The text is null when the user gave the edit up; nothing is stored and the old label stays.
  if (!item.pszText) return FALSE;
  const size_t length = std::char_traits<char16_t>::length(item.pszText);
  // Lengths from 1 to 50 pass; an empty name or one of 51 units brings the message, and FALSE
  // restores the old label.
  if (length == 0 || length > size_t(kNameLimit)) {
    if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 270, 271, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  EnvironmentTreeData* data = ItemData(item.hItem);
  if (!data) return FALSE;
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  COV4EnvironmentStorage* storage = nullptr;
  if (acdbOpenObject(storage, data->id, AcDb::kForWrite) != Acad::eOk || !storage) {
    acutPrintf(kCannotWrite);
    return FALSE;
  }
  storage->SetName(item.pszText);
  storage->close();
  // TRUE lets the tree keep the typed text, and is returned only after the storage has taken the
  // name, so the two agree.
  return TRUE;
}

// ---- Set current, parts and properties -----------------------------------------------------------------

void COV4EnvironmentManager::OnEnvmanSetcurrent() {
  EnvironmentTreeData* data = ItemData(m_selected);
  if (!data) return;
  // One command serves two kinds of item: a part is switched over, an environment becomes the
  // current one.
  if (data->part > 0) {
    EnableEnvironmentPart(data, FALSE, TRUE);
  } else {
    SetEnvironmentAsCurrent(data->id);
    ExpandCurrentEnvironment();
  }
  announce(m_pDoc);
}

void COV4EnvironmentManager::OnEnvmanProps() {
  ShowProperties(ItemData(m_selected));
  announce(m_pDoc);
}

LRESULT COV4EnvironmentManager::OnDblclkEnvironmentTree() {
  EnvironmentTreeData* data = ItemData(m_selected);
  // For an environment or the root a double click is left to the tree, which opens or closes the
  // node.
  if (data && data->part > 0) ShowProperties(data);
  return 0;
}

LRESULT COV4EnvironmentManager::OnClickTree() {
  POINT screen{};
  UINT flags = 0;
  HTREEITEM item = item_under_pointer(m_tree, screen, flags);
  // Only a hit on the icon itself toggles the part; a click on the label just selects. The item
  // comes from the pointer, as m_selected may still name another one.
  if (item && flags == TVHT_ONITEMICON) EnableEnvironmentPart(ItemData(item), TRUE, TRUE);
  return 0;
}

// Edits a part in its dialog on a temporary copy. Returns 1 only when the dialog was confirmed and
// the result stored; EnableEnvironmentPart relies on that to know whether it may go on.
int COV4EnvironmentManager::ShowProperties(EnvironmentTreeData* data) {
  OV4_TRACE();
  if (!data) return 0;
  TempEnvironment temp;
  if (!temp.Load(data->id)) return 0;
  temp.doc->InitializeAcadDocument();
  // The drawing's own view, turned to its current camera (else the walkabout camera), gives the
  // dialogs their cone of vision.
  COV4View view(m_pDoc, temp.doc.get(), u"temp");
  if (COV4View* own = g_pOV4 && g_pOV4->GetDocumentManager() ? g_pOV4->GetDocumentManager()->GetViewForDocument(m_pDoc) : nullptr)
    view.CopyFromView(own);
  if (!view.SetFromCurrentCamera()) view.SetFromWalkaboutCamera();
  int result = 0;
  {
    // Its scope covers the dialogs alone and ends before the result is stored.
    CTempToolkitRequest request;
    switch (data->part) {
      case 1: result = temp.doc->UISunSettings(m_hWnd); break;
      case 2: result = temp.doc->UIEnvironmentColor(m_hWnd, view.ConeOfVision()); break;
      case 3: result = temp.doc->UIEnvironmentImage(m_hWnd, view.ConeOfVision()); break;
      case 4: result = temp.doc->UIEnvironmentClouds(m_hWnd); break;
      case 5: result = temp.doc->UIEnvironmentHaze(m_hWnd); break;
      case 6: result = temp.doc->OV4UIEnvironmentGroundplane(m_hWnd); break;
      case 7: result = temp.doc->UIReflectedEnvironment(m_hWnd, nullptr); break;
      // Part 8 lives in the record, so its dialog gets the record along with the document.
      case 8: result = temp.doc->OV4UIEnvironmentHDRBackground(m_hWnd, &temp.record); break;
      default: break;
    }
  }
  // Zero covers a cancelled dialog and also part 0, for which no dialog exists; the drawing stays
  // untouched.
  if (result < 1) return 0;
  if (!temp.Store(data->id)) return 0;
  if (g_pOV4) g_pOV4->SetCurDwgContentDirty();
  // Applies whichever environment is current, which need not be the edited one; the edited one is
  // then merely stored.
  UpdateDocumentFromCurrentEnvironment();
  UpdateAllTreeNodes();
  if (COV4EventSinkManager* sinks = g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr)
    sinks->OnRaytraceSettingsChanged(acDocManagerPtr()->curDocument());
  announce(m_pDoc);
  return 1;
}

// With toggle the new state is the opposite of the present one, otherwise it is enable. Both
// handlers that call this pass toggle; the explicit form serves the return from the HDR dialog.
void COV4EnvironmentManager::EnableEnvironmentPart(EnvironmentTreeData* data, BOOL enable, BOOL toggle) {
  OV4_TRACE();
  if (!data) return;
  auto temp = std::make_unique<TempEnvironment>();
  if (!temp->Load(data->id)) return;
  const BOOL state = toggle ? !IsPartEnabled(data) : enable;
  // Missing resources matter when a part is to be switched on. Called with FALSE and TRUE on a
  // part that is on, state and check are both false, so it goes off without a look at its files.
  const bool check = enable || (toggle && state);
  // A part whose resources are missing opens its dialog first; confirmed, it is switched then.
  auto edit_first = [&](BOOL againEnable, BOOL againToggle) {
    // The working copy is dropped before the dialog, which loads and stores its own; a copy kept
    // here would be out of date. Callers must return right after this helper, because temp is
    // gone.
    temp.reset();
    // After a confirmed dialog the whole method runs again on the stored result, checks included.
    // It ends when the resources are found or the user cancels.
    if (ShowProperties(data)) EnableEnvironmentPart(data, againEnable, againToggle);
  };
  COv3Environment* env = temp->doc->Environment();
  switch (data->part) {
    case 2: break;
    case 3: {
      WCHAR file[MAX_PATH] = {};
      COv3BackgroundImageMap* map = env ? env->BackgroundImageMap() : nullptr;
      if (check && map && map->FileName(file) && *file && !file_exists(file)) {
        const WCHAR* slash = std::char_traits<char16_t>::find(file, std::char_traits<char16_t>::length(file), u'\\');
        const WCHAR* bare = file;
        // Walks to the last backslash, so "C:\maps\sky.jpg" gives "sky.jpg"; a name without one is
        // used whole.
        for (const WCHAR* p = slash; p; p = std::char_traits<char16_t>::find(p + 1, std::char_traits<char16_t>::length(p + 1), u'\\'))
          bare = p + 1;
        WCHAR found[MAX_PATH] = {};
        CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
        // The path as stored failed, so the toolkit is asked for the bare name. The image counts
        // as present when it is found there; the stored path is not changed.
        if (!host || host->OV4FindFile(bare, found) < 1) return edit_first(enable, toggle);
      }
      temp->SetPartOn(3, state);
      break;
    }
    case 6: {
      WCHAR name[MAX_PATH] = {}, library[MAX_PATH] = {};
      if (env) env->GroundPlaneMaterial(name, library);
      // A ground plane without a material name and library needs no check. Otherwise the material
      // is loaded just to see that it exists, and then dropped.
      if (check && (*name || *library)) {
        COV4Material material;
        if (material.Load(name, library) < 1) return edit_first(enable, toggle);
      }
      temp->SetPartOn(6, state);
      break;
    }
    case 8:
      // The dialog can switch the background itself, and a toggle afterwards would undo that. The
      // second pass therefore asks for on outright.
      if (check && !file_exists(temp->record.m_strFilename.Wide())) return edit_first(TRUE, FALSE);
      temp->SetPartOn(8, state);
      break;
    default: temp->SetPartOn(data->part, state); break;
  }
  if (!temp->Store(data->id)) return;
  UpdateDocumentFromCurrentEnvironment();
  UpdateAllTreeNodes();
  announce(m_pDoc);
}

// ---- New, copy, delete, load and save ------------------------------------------------------------------

CString COV4EnvironmentManager::FreeName(const CString& base, const CString& numbered) {
  // A free base is used as it is; otherwise numbers are added to the second text, not to base.
  // With base "Dusk" and numbered "New", a taken "Dusk" gives "New (1)", and if that is taken too,
  // "New (2)".
  if (!IsEnvironmentNameExisting(base)) return base;
  CString name;
  for (int n = 1; n <= 999; ++n) {
    name.Format(u"%s (%d)", static_cast<LPCWSTR>(numbered), n);
    if (!IsEnvironmentNameExisting(name)) break;
  }
  return name;
}

void COV4EnvironmentManager::CreateNewMenu() {
  // Rebuilt at each press, so templates added to the folder since the last time show up. The menu
  // is kept afterwards because LoadTemplateEnvironment reads the chosen title from it.
  if (m_newMenu) DestroyMenu(m_newMenu);
  m_newMenu = CreatePopupMenu();
  // The plain new environment gets -1, which stays clear of the templates' numbers and comes back
  // from the menu as -1.
  AppendMenuW(m_newMenu, MF_STRING, UINT_PTR(-1), text(268));
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(template_folder() + u"*.en4", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  AppendMenuW(m_newMenu, MF_SEPARATOR, 0, nullptr);
  // Numbering starts at 1, since 0 is what the menu returns when nothing was chosen.
  UINT command = 1;
  do {
    WCHAR title[MAX_PATH] = {};
    // The title is shown without its extension; LoadTemplateEnvironment puts folder and extension
    // back around it.
    CFileMgr(found.cFileName).GetJustFileName(title);
    AppendMenuW(m_newMenu, MF_STRING, command++, title);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void COV4EnvironmentManager::OnEnvmanNew() {
  CreateNewMenu();
  CRect button;
  m_buttons[0].GetWindowRect(&button);
  // The choice is returned instead of sent as a command, so the small template numbers never reach
  // OnCommand, where they could be taken for control ids.
  const int command =
      TrackPopupMenu(m_newMenu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, button.left, button.bottom, 0, m_hWnd, nullptr);
  if (command == 0) return;
  if (command == -1) InternalOnEnvmanNew(FALSE, nullptr);
  else LoadTemplateEnvironment(UINT(command));
}

int COV4EnvironmentManager::LoadTemplateEnvironment(UINT command) {
  WCHAR title[MAX_PATH] = {};
  // The menu text is the sole link from a number back to its file, so this works only with the
  // menu that offered the number.
  if (!m_newMenu || GetMenuStringW(m_newMenu, command, title, MAX_PATH, MF_BYCOMMAND) <= 0 || !*title) return 0;
  InternalOnEnvmanNew(TRUE, template_folder() + title + u".en4");
  return 1;
}

BOOL COV4EnvironmentManager::InternalOnEnvmanNew(BOOL fromFile, const WCHAR* path) {
  OV4_TRACE();
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  std::unique_ptr<COv4AcDoc> doc(host ? host->AllocateNewDocument() : nullptr);
  auto* temp = dynamic_cast<COV4Doc*>(doc.get());
  if (!temp) return FALSE;
  // The view refers to the document, and is declared after it so that it is destroyed first.
  auto view = std::make_unique<COV4View>(acDocManagerPtr()->curDocument(), temp, u"temp");
  COV4EnvironmentExtensions record;
  if (fromFile) {
    COV4SchemeFileParsing reader(temp, view.get());
    reader.SetEnvironmentExtensions(&record);
    // A file that cannot be read ends here, before anything is added to the drawing.
    if (!reader.Read(path, this, OV4_SCHEME_ENVIRONMENT | OV4_SCHEME_V3_ENVIRONMENT)) return FALSE;
  }
  CString base = text(265);
  if (fromFile && path) {
    WCHAR title[MAX_PATH] = {};
    CFileMgr(path).GetJustFileName(title);
    base = title;
  }
  // A template's title is tried first; if it is taken, the number goes on the general text 265.
  const CString name = FreeName(base, text(265));
  AcDbObjectId id;
  AddEnvironmentToDWG(id, name, text(266), temp, &record);
  SetEnvironmentAsCurrent(id);
  UpdateEnvironmentTree();
  for (HTREEITEM node = next_item(m_tree, TVGN_CHILD, m_root); node; node = next_item(m_tree, TVGN_NEXT, node)) {
    // The tree was rebuilt just now, so the new node is found by its current mark, and its label
    // is opened for the user to type a name.
    if (!is_current(ItemData(node)).value_or(false)) continue;
    ::SetFocus(m_tree);
    ::SendMessageW(m_tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(node));
    break;
  }
  return TRUE;
}

void COV4EnvironmentManager::OnEnvmanCopy() {
  OV4_TRACE();
  EnvironmentTreeData* data = ItemData(m_selected);
  if (!data) return;
  COV4EnvironmentStorage* storage = open_for_read(data->id);
  if (!storage) return;
  // The name is copied into a string of its own while the storage is open, because it is needed
  // after the close.
  const CString base = text(267) + storage->GetName();
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  std::unique_ptr<COv4AcDoc> doc(host ? host->AllocateNewDocument() : nullptr);
  COV4EnvironmentExtensions record;
  if (doc) storage->WriteToDocument(doc.get(), &record);
  // Closed whether or not a document could be made; the test for a missing one comes after it for
  // that reason.
  storage->close();
  if (!doc) return;
  AcDbObjectId id;
  AddEnvironmentToDWG(id, FreeName(base, base), text(266), doc.get(), &record);
  doc.reset();
  // A failed addition leaves id null, and then the present environment stays current.
  SetEnvironmentAsCurrent(id);
  UpdateEnvironmentTree();
}

void COV4EnvironmentManager::OnEnvmanDelete() {
  OV4_TRACE();
  EnvironmentTreeData* data = ItemData(m_selected);
  if (!data) return;
  COV4EnvironmentStorage* storage = open_for_read(data->id);
  if (!storage) return;
  // Read before the removal, as it decides whether a successor must be made current.
  const bool wasCurrent = storage->IsCurrent() != FALSE;
  storage->close();
  // The button and the menu already rule out the last entry, but the count is taken afresh here,
  // so the rule holds however the command arrives.
  if (count_entries().value_or(0) <= 1) {
    // The caption of this box is the confirmation's: text 275 names the ground plane's missing
    // material.
    if (g_pOV4) g_pOV4->MessageBoxW(m_hWnd, 274, 273, MB_OK);
    return;
  }
  if (!g_pOV4 || g_pOV4->MessageBoxW(m_hWnd, 272, 273, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  const AcDbObjectId removed = data->id;
  AcDbObjectId next;
  {
    CAcadDocLock lock;
    if (lock.Failed()) return;
    AcDbDictionary* dict = open_dictionary(AcDb::kForWrite);
    if (!dict) return;
    CString key;
    AcDbDictionaryIterator* it = dict->newIterator();
    for (; it && !it->done(); it->next()) {
      // Keys are generated, so the entry's key is found through its id. The same pass picks the
      // successor, the first other entry: of A, B and C, removing A gives B and removing C gives
      // A.
      if (it->objectId() == removed) key = it->name();
      else if (next.isNull()) next = it->objectId();
    }
    // The iterator is gone before the dictionary it runs over is changed.
    delete it;
    const bool taken = !key.IsEmpty() && dict->remove(key) == Acad::eOk;
    dict->close();
    // The storage goes with its entry, so that no ownerless environment stays in the file; undo
    // brings both back.
    AcDbObject* object = nullptr;
    if (taken && acdbOpenAcDbObject(object, removed, AcDb::kForWrite) == Acad::eOk) {
      object->erase();
      object->close();
    }
  }
  // If another environment was current it stays so: the null id makes the call return at once. The
  // lock of the block above has ended by now.
  SetEnvironmentAsCurrent(wasCurrent ? next : AcDbObjectId());
  UpdateEnvironmentTree();
  announce(m_pDoc);
}

int COV4EnvironmentManager::SaveSelectedEnvironmentToFile() {
  OV4_TRACE();
  EnvironmentTreeData* data = ItemData(m_selected);
  if (!data) return 0;
  // The writer works on a temporary document and record, so the drawing's stored environment is
  // just read.
  TempEnvironment temp;
  if (!temp.Load(data->id)) return 0;
  COV4View view(acDocManagerPtr()->curDocument(), temp.doc.get(), u"temp");
  COV4SchemeFileParsing writer(temp.doc.get(), &view);
  writer.SetEnvironmentExtensions(&temp.record);
  // No path is given here, unlike the template reader, which gets one. The 1 returned below says
  // that the writer was called.
  writer.Write(nullptr, this, OV4_SCHEME_ENVIRONMENT);
  return 1;
}

// ---- Documents and renderings ------------------------------------------------------------------------

void COV4EnvironmentManager::OnDocumentChange(AcApDocument*) {
  // The panel is blocked while the current drawing is the one being rendered, so its environments
  // cannot be changed under the renderer. Another drawing stays usable meanwhile.
  const BOOL enable =
      !g_pOV4 || acDocManagerPtr()->curDocument() != g_pOV4->GetCurrentlyRenderingDocument() ? TRUE : FALSE;
  for (COV4BitmapButton& button : m_buttons)
    if (button.m_hWnd) button.EnableWindow(enable);
  if (m_tree) ::EnableWindow(m_tree, enable);
  // The new current drawing has other environments, so the old items and their ids are replaced as
  // a whole.
  UpdateEnvironmentTree();
}

// Start and end of a rendering run the same test again; what changes between them is the document
// reported as being rendered.
void COV4EnvironmentManager::OnRenderingStarted(AcApDocument* doc) { OnDocumentChange(doc); }

void COV4EnvironmentManager::OnRenderingEnded(AcApDocument* doc) { OnDocumentChange(doc); }
