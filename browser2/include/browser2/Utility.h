#pragma once
// The plug-in's shared utilities: settings, companion modules, files, the shell and the content
// namespace; command strings for the CAD host, ordered object collections and entity extents,
// result-buffer chains, command-line prompting with keywords, drawing and database helpers and the
// command-line and interaction helpers of the commands.
#include <afxwin.h>
#include <browser2/OV4EventSink.h>
#include <nkt/variant.h>
#include <nkt/wide_string.h>
#include <win32/shell.h>
#include <win32/shlobj.h>

#include "aced.h"
#include "dbmain.h"

#include <string>
#include <unordered_map>
#include <vector>

// ---- Settings, modules, files and the shell -----------------------------------------------------
#define OV4_SETTINGS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings"

// Per-user DWORD settings under the settings key; reading a missing one stores the default.
DWORD GetUserDWORDValue(const WCHAR* name, DWORD defaultValue);
void SetUserDWORDValue(const WCHAR* name, DWORD value);
// Field index of the semicolon list stored under the machine's settings key; FALSE when it is
// missing or empty (an unreadable value shows "Long Integer expected").
BOOL GetSemicolonDelimitedValue(UINT index, const WCHAR* name, CString& out);
// The host's key of its current profile under the user's root.
CString GetCurrentProfileKey();

// The product's companion modules: loaded from the installation root, unloaded by name; failures
// are printed on the command line and the caller goes on.
BOOL LoadArxModule(const WCHAR* fileName);
BOOL UnloadArxModule(const WCHAR* moduleName);
// The Properties-palette module's refresh, when that module is loaded: its result, else 0.
int OV4PropertyRefresh();

// The content-library namespace: the absolute list of its root (computer folder, then the
// namespace's junction), or null; the caller frees it with the shell's allocator.
LPITEMIDLIST GetPidlToNamespaceRoot();
// The target of a shortcut file ("lnk", in any case) that the list names, as a new list; null for
// anything else or a shortcut that does not resolve.
LPITEMIDLIST ResolveNSEShortcut(ITEMIDLIST* list);
// The desktop's name of the list with the given SHGDN flags.
BOOL GetStringFromPidl(const ITEMIDLIST* list, DWORD flags, CString& out);
// The list's parsing path is the common application-data folder's "Orvista\Current DWG Content".
BOOL IsCurrentDwgContentFolder(ITEMIDLIST* list);
// The folder picker: TRUE with the chosen file-system folder.
BOOL BrowseForFolder(HWND owner, const WCHAR* title, const WCHAR* initialFolder, CString& out);

// Content paths: the library (before the first '\') and the rest; always TRUE.
BOOL SplitContentPath(const WCHAR* path, WCHAR* library, WCHAR* rest);
BOOL SplitContentPath(const char* path, char* library, char* rest);
// Lets the user make a material from the image file with the namespace extension's image handler;
// TRUE when one was made, its content path (library, '\', material) then in out (260 characters).
BOOL ConvertImageToMaterial(const WCHAR* imageFile, HWND owner, WCHAR* materialOut);
// A content name or path in the namespace extension's language, when that extension is loaded.
CNKTString GetLocalizedContentText(const CNKTString& text);

// The help file of the locale (English when it has none) at the topic ("idh_welcome" when empty).
void ShowHelpTopic(const CString& topic);
// Runs the command line and waits for its end; nothing is reported.
void RunProcessAndWait(const WCHAR* commandLine);
HINSTANCE ShellOpenFile(const WCHAR* file);
BOOL IsTargaOrTiffFile(const WCHAR* file);
BOOL IsJpegFile(const WCHAR* file);
// A language code in hexadecimal text ("409", "40C" ...) as the locale id of the language files.
int ConvertToHalvekLocaleID(const WCHAR* code);
int GetLinearUnitsCode();
void WarnIf16BitDisplay();

// Paths for the namespace extension, bound by their C names.
extern "C" __attribute__((visibility("default"))) BOOL ExtGetPathToActiveDoc(WCHAR* out, int length);
extern "C" __attribute__((visibility("default"))) BOOL ExtGetPathToRoot(WCHAR* out, int length);

// The machine's key of the product's paths and its installation root, read afresh.
bool OV4ReadRootPath(CNKTString& root);

// ---- Commands for the host --------------------------------------------------------------------
// Command strings are "_." + the global command name + a blank; the lines of a multi-step command
// are separated by "\n".
//
// As typed input to the host's frame (WM_COPYDATA); a running command is cancelled first (two
// Escapes to the current document). Always TRUE.
BOOL SendCommandToAcad(const WCHAR* command);
// Like SendCommandToAcad, but while a command runs a string that names a command registered by a
// module calls that command's function at once, inside the running command. A leading "!" forces
// the send (the "!" is not sent). Always TRUE.
BOOL RunAcadCommand(const WCHAR* command);
// Synchronously through the host's automation object: returns when the host has processed the
// text. FALSE after an automation error, whose text is printed as "Error: %s".
BOOL SendCommandToAcadCOM(const WCHAR* command);
// Cancels a running command from the text command line (two Escape key presses); TRUE when no
// command runs afterwards.
BOOL CancelActiveAcadCommand();

// The queue of command strings sent one a tick of the lazy timer, oldest first, while the host is
// idle (the event-sink manager calls OnLazyTimer only then).
class COV4CommandHandler : public IOV4EventSink {
 public:
  COV4CommandHandler();
  ~COV4CommandHandler() override;
  BOOL QueueCommand(const WCHAR* command);
  void OnLazyTimer() override;
  size_t QueuedCount() const { return m_queue.size(); }

 private:
  std::vector<std::u16string> m_queue;
};

// ---- Result-buffer chains -----------------------------------------------------------------------
BOOL IsStringResType(int resultType);
// Links tail behind the chain's last node (nothing for a null chain).
void AppendResbuf(resbuf* chain, resbuf* tail);
// A copy of the chain (strings copied); null for a null chain and for an entity list (codes below
// 5000), which prints "Attempting to copy an entity list\n".
resbuf* DuplicateResbuf(const resbuf* chain);
// Prints the chain as a list on the command line.
void PrintResbuf(const resbuf* chain);
int GetResbufTypeForVariant(const CNKTVariant& value);
// A copy made with the host's allocator, or null.
WCHAR* DuplicateAcutString(const WCHAR* text);
// The CAD program's current document, said on the command line (with a beep) when the plug-in's
// document manager does not count it valid; returned either way, so the caller still decides.
AcApDocument* GetCheckedCurrentDocument();

class CResbufIter;
// Holds one chain and releases it when it owns it. Copying and assigning hand the ownership over:
// the target owns exactly when the source did, and the source keeps pointing at the chain without
// owning it.
class CResbufPtr {
 public:
  CResbufPtr() = default;
  CResbufPtr(resbuf* chain) : m_chain(chain), m_owns(true) {}
  CResbufPtr(const resbuf* chain) : m_chain(const_cast<resbuf*>(chain)), m_owns(false) {}
  CResbufPtr(const CNKTVariant& value) { *this = value; }
  CResbufPtr(CResbufPtr& other) : m_chain(other.m_chain), m_owns(other.m_owns) { other.m_owns = false; }
  ~CResbufPtr() { Free(); }

  void Free();
  void Attach(resbuf* chain);
  CResbufPtr& operator=(const resbuf* chain);
  CResbufPtr& operator=(CResbufPtr& other);
  CResbufPtr& operator=(const CNKTVariant& value);
  bool Disown() {
    const bool was = m_owns;
    m_owns = false;
    return was;
  }
  void Own() { m_owns = true; }
  bool Owns() const { return m_owns; }
  resbuf* Get() const { return m_chain; }
  operator resbuf*() const { return m_chain; }
  bool IsNull() const { return m_chain == nullptr; }
  bool IsValid() const { return m_chain != nullptr; }
  resbuf** GetAddressForOutput();
  resbuf* Duplicate() const { return DuplicateResbuf(m_chain); }
  resbuf* Append(short resultType);
  resbuf* Last() const;
  resbuf* FindXDataStart() const;
  int Count() const;
  resbuf* GetAt(int index) const;
  AcDbObjectId GetObjectId(AcDbObjectId& out) const;
  void GetIterator(CResbufIter& out) const;

 private:
  resbuf* m_chain = nullptr;
  bool m_owns = false;
};

class CResbufIter {
 public:
  CResbufIter() = default;
  explicit CResbufIter(const CResbufPtr& chain) : m_current(chain.Get()), m_first(chain.Get()) {}
  void Reset() { m_current = m_first; }
  resbuf* Next() {
    resbuf* r = m_current;
    if (r) m_current = r->rbnext;
    return r;
  }

 private:
  friend class CResbufPtr;
  resbuf* m_current = nullptr;
  resbuf* m_first = nullptr;
};

// ---- Object collections and extents ------------------------------------------------------------
struct OV4ObjectIdHash {
  size_t operator()(const AcDbObjectId& id) const { return std::hash<const void*>()(id.stub()); }
};

// An ordered set of object ids: insertion order, each id once, walked by index or by a cursor.
// Membership is indexed, so filling a collection of n ids costs n steps.
class COV4ObjectCollection {
 public:
  COV4ObjectCollection() = default;
  explicit COV4ObjectCollection(AcDbObjectId id) { Add(id); }
  explicit COV4ObjectCollection(const ads_name selectionSet) { AddSelectionSet(selectionSet); }
  // Empties this, rewinds the other's cursor and reads it through the cursor (which ends past its
  // last id).
  COV4ObjectCollection(const COV4ObjectCollection& other) { *this = other; }
  COV4ObjectCollection& operator=(const COV4ObjectCollection& other);
  virtual ~COV4ObjectCollection() = default;

  COV4ObjectCollection& operator+=(const COV4ObjectCollection& other);
  COV4ObjectCollection& operator+=(AcDbObjectId id) {
    Add(id);
    return *this;
  }
  COV4ObjectCollection& operator+=(const ads_name selectionSet) {
    AddSelectionSet(selectionSet);
    return *this;
  }

  BOOL Add(AcDbObjectId id);
  BOOL Remove(AcDbObjectId id);
  BOOL AddSelectionSet(const ads_name selectionSet);
  BOOL RemoveAll();
  void ResetCursor() const { m_cursor = 0; }
  int Count() const { return int(m_ids.size()); }
  AcDbObjectId GetAt(int index) const;
  BOOL GetNext(AcDbObjectId& out) const;
  AcDbObject* OpenNext() const;
  BOOL Contains(AcDbObjectId id) const { return m_index.count(id) != 0; }
  int Find(AcDbObjectId id) const;

  BOOL FromPickfirst(BOOL allowCurrent);
  BOOL SetPickfirst() const;
  BOOL AddToPickfirst() const;
  BOOL SelectOne(BOOL usePickfirst);
  BOOL Select(BOOL usePickfirst);
  BOOL SelectAtPoint(const ads_point point);
  int ImpliedSelectionCount() const;
  void RecordGraphicsModified() const;

 private:
  std::vector<AcDbObjectId> m_ids;
  std::unordered_map<AcDbObjectId, int, OV4ObjectIdHash> m_index;  // id to its place in m_ids
  mutable int m_cursor = 0;
};
COV4ObjectCollection operator+(const COV4ObjectCollection& a, const COV4ObjectCollection& b);
// Clears the pickfirst set.
BOOL ClearPickfirst();

// The axis-aligned extents of one entity.
class CObjectExtents : public AcDbExtents {
 public:
  CObjectExtents() = default;
  explicit CObjectExtents(const AcDbObjectId& id) { Read(id); }
  bool Read(const AcDbObjectId& id);
  AcGePoint3d MinPoint() const { return minPoint(); }
  AcGePoint3d MaxPoint() const { return maxPoint(); }
  double SizeX() const { return maxPoint().x - minPoint().x; }
  double SizeY() const { return maxPoint().y - minPoint().y; }
  double SizeZ() const { return maxPoint().z - minPoint().z; }
  AcGePoint3d Center() const;
  // Appends the eight corners: x from max to min outermost, then y, then z.
  void GetCorners(std::vector<AcGePoint3d>& out) const;
  void TransformBy(const AcGeMatrix3d& m) { transformBy(m); }
  void SetMinPoint(const AcGePoint3d& p) { set(p, maxPoint()); }
  void SetMaxPoint(const AcGePoint3d& p) { set(minPoint(), p); }
};

// ---- Command-line prompting ---------------------------------------------------------------------
// A prompt and keyword options, each with a local (shown) and a global keyword: whatever the user
// types, the command sees the global keyword or the option's index.
class COV4ScriptingMgr {
 public:
  struct command_option {
    CString local, global;
  };
  COV4ScriptingMgr() : m_collection(new COV4ObjectCollection) {}
  ~COV4ScriptingMgr() {
    Clear();
    delete m_collection;
  }
  COV4ScriptingMgr(const COV4ScriptingMgr&) = delete;
  COV4ScriptingMgr& operator=(const COV4ScriptingMgr&) = delete;

  void Clear();
  void SetPrompt(const WCHAR* prompt) { m_prompt = prompt ? prompt : u""; }
  void AddOption(const WCHAR* localKeyword, const WCHAR* globalKeyword);
  // "[A/B/C]"; FALSE (out untouched) without options.
  BOOL GetOptionList(CString& out) const;
  BOOL GetInteger(int& out);
  BOOL GetReal(double& out);
  BOOL GetString(CString& out);
  BOOL GetPoint(const double* base, ads_point out);
  BOOL GetKeyword(CString& out);
  BOOL GetOption(int& index);
  // Prints the prompt, then fills the collection by one pick or a selection.
  BOOL SelectObjects(BOOL single, BOOL usePickfirst);
  COV4ObjectCollection* Collection() const { return m_collection; }

 private:
  BOOL SetupKeywords();
  CString m_prompt;
  COV4ObjectCollection* m_collection;
  std::vector<command_option> m_options;
};

// The marker block of a dome light source: a block "OV4_DOMELIGHTSOURCE" whose first entity is an
// invisible line from (3,2,1) to (1,2,3) of thickness 1.9 to 2.1.
class COV4DomeSourceCheck {
 public:
  explicit COV4DomeSourceCheck(const AcDbObjectId& id) : m_id(id) {}
  BOOL IsDomeSourceInsert() const;
  BOOL IsDomeSourceBlock() const;
  BOOL IsDomeSourceLine() const;

 private:
  AcDbObjectId m_id;
};

// ---- Drawing and database helpers ---------------------------------------------------------------
// Makes the document current for the guard's life (nothing when it is current already).
class CAcadDocSwitch {
 public:
  explicit CAcadDocSwitch(AcApDocument* doc);
  virtual ~CAcadDocSwitch();

 private:
  AcApDocument* m_previous = nullptr;
};

// The callback's data is the caller's and often a pointer: pointer-sized here (a DWORD on the
// platform's 32-bit build).
// Model space for the guard's life: back to the layout that was current at its start (when that
// was a paper layout). Nothing while the document cannot be locked.
class CTempSwitchToModel {
 public:
  CTempSwitchToModel();
  virtual ~CTempSwitchToModel();

 private:
  CString m_previous;
};

// The model layout's name ("Model" when the drawing names none).
CString GetModelSpaceLayoutName();
// TRUE when the entity lies in a block definition or on a paper layout.
extern "C" BOOL IsObjectInBlock(AcDbObject* object);
BOOL IsObjectIdInBlock(AcDbObjectId id);
// Erases the entity (in model space, the document locked).
BOOL DeleteEntity(AcDbObjectId id);

// Before the user picks: with the user setting "SwitchToPlanViewAlways", offers the plan view
// (saving the current view first) or turns perspective off. Only the outermost of nested guards
// acts; each guard's end lowers the nesting again.
class CAcadGetParallelView {
 public:
  explicit CAcadGetParallelView(BOOL planWanted);
  ~CAcadGetParallelView();
  static int NestingCount();

 private:
  BOOL SwitchToPlanView();
  BOOL TurnPerspectiveOff();
  BOOL SaveCurrentView();
  int m_number = 0;
  BOOL m_changed = FALSE;
  bool m_counted = false;
};

using OV4ScanCallback = BOOL (*)(AcDbObjectId id, DWORD_PTR data);
// Calls back for every entity of every block record (model space, paper spaces, block
// definitions) but those of external references; TRUE when the callback stopped the scan (FALSE
// from it), its entity's id in stoppedAt.
BOOL ScanAcadDocument(AcApDocument* doc, OV4ScanCallback callback, DWORD_PTR data, AcDbObjectId& stoppedAt);
DWORD DocumentObjectCount(AcApDocument* doc);
BOOL IsBlockInDrawing(const WCHAR* name, AcDbObjectId& out);
// The block record that owns the entity; null for anything else.
AcDbObjectId GetEntityBlockId(AcDbObjectId id);
BOOL InsertDwgAsBlock(const WCHAR* file, const WCHAR* name, AcDbObjectId& out);
BOOL AddEntityToBlock(AcDbEntity* entity, const WCHAR* name, AcDbObjectId& out);
BOOL AddEntityToDwg(AcDbEntity* entity, AcDbObjectId& out);
BOOL CreateAnonymousBlock(AcDbObjectId& out);
BOOL GetBlockInsertionPoint(AcDbObjectId id, AcGePoint3d& out);
BOOL GetBlockInsertionPoint(AcDbObjectId id, ads_point out);
BOOL IsObjectThisType(AcDbObjectId id, AcRxClass* cls);
CString GetObjectEntityType(AcDbObjectId id);
CString GetEntityLayerName(AcDbObjectId id);
int GetEntityColorIndex(AcDbObjectId id);
CString GetHandleString(AcDbObjectId id);
AcDbObjectId GetObjectIdFromHandle(const WCHAR* handle);
// The name and code of an environment storage object: code 0 first; FALSE when the id does not
// open, TRUE otherwise (name and code untouched for an object of another class).
BOOL GetEnvironmentStorageName(const AcDbObjectId& id, CString& name, int& code);
// The first environment storage of the current drawing with that code: its name and id; FALSE
// (name and id untouched) when the drawing has no environments or none with that code.
BOOL GetEnvironmentStorageName(int code, CString& name, AcDbObjectId& out);
// The working database's "*ACTIVE" viewport record opened in the mode, a named view opened for
// read; the caller closes them. Null when there is none.
AcDbViewportTableRecord* GetCurrentAcadView(AcDb::OpenMode mode);
AcDbViewTableRecord* GetAcadView(const WCHAR* name);

// ---- Command-line and interaction helpers -------------------------------------------------------
BOOL GetActiveCommandName(CString& out);
// TRUE unless the name is a registered command's name holding a '-' (its command-line form).
BOOL IsInteractiveCommandName(const WCHAR* name);
BOOL IsInteractiveCommand();
// Removes leading '_', '.', '-' and '*' in any order and number.
void StripCommandPrefix(CString& text);
// A key message (down, up, character, system down or up) of the Escape key: other messages carry
// 27 in wParam as a command or timer id or as flags.
bool OV4IsEscapeKeyMessage(const MSG& msg);
// Handles up to 50 waiting messages, then pauses 2 ms: FALSE right after an Escape key message
// while the raytrace layout is current.
BOOL PumpWaitingMessages();
// Calls an AutoLISP function with the caller's arguments (left intact and unlinked); the result
// chain, which the caller releases, or null.
resbuf* InvokeLisp(const CNKTString& function, resbuf* arguments);
BOOL PromptForNamedView(CString& name);
BOOL PickSingleObjectOfTwoTypes(AcRxClass* a, AcRxClass* b, AcDbObjectId& out);
BOOL PickSingleObjectOfType(AcRxClass* cls, AcDbObjectId& out);
// The floors a drawing's storage offers: the numbers of lower and of upper floors, each floor's
// elevation in metres (n >= 1 upper floor n, n <= -1 lower floor -n) and the drawing's metres per
// unit.
struct COV4FloorLevels {
  int lowerFloors = 0;
  int upperFloors = 0;
  double (*elevation)(int floor, void* user) = nullptr;
  void* user = nullptr;
  double metresPerUnit = 1;
};
// Offers the floors as keywords from -L to -1 and from 1 to U (prompt string 50880 and the list) and gives
// the chosen floor's elevation in drawing units. FALSE when nothing was chosen.
BOOL PickFloorElevation(const COV4FloorLevels& floors, double& elevation);
void SetScrollbarVisibility(BOOL visible);
BOOL GetScrollbarVisibility(BOOL* visible);
void DebugBeep(int frequency, int duration);

// The status bar's progress meter for the guard's life.
class CAcadProgressMeter {
 public:
  CAcadProgressMeter(const CNKTString& label, int maximum) : m_label(label), m_maximum(maximum) {
    acedSetStatusBarProgressMeter(m_label, 0, m_maximum);
  }
  ~CAcadProgressMeter() { acedRestoreStatusBar(); }
  void SetPos(int pos) { acedSetStatusBarProgressMeterPos(pos); }

 private:
  CNKTString m_label;
  int m_maximum;
};

// The toolkit host ignores every document change for the guard's life (the plug-in's own writes of
// settings must not look like the user's changes).
class CTempIgnoreDocumentChanges {
 public:
  CTempIgnoreDocumentChanges();
  ~CTempIgnoreDocumentChanges();
  CTempIgnoreDocumentChanges(const CTempIgnoreDocumentChanges&) = delete;
  CTempIgnoreDocumentChanges& operator=(const CTempIgnoreDocumentChanges&) = delete;
};

// The toolkit treats what runs during the guard's life as its own request (the core's dialogs
// opened by the plug-in). The guards do not nest: an inner one's end clears the state for an outer.
class CTempToolkitRequest {
 public:
  CTempToolkitRequest();
  ~CTempToolkitRequest();
  CTempToolkitRequest(const CTempToolkitRequest&) = delete;
  CTempToolkitRequest& operator=(const CTempToolkitRequest&) = delete;
};

// The plug-in's status-bar meter from 0 to maximum under a label, for the object's lifetime (the
// destructor restores the status bar).
class COV4Progress : public CAcadProgressMeter {
 public:
  COV4Progress(const WCHAR* label, int maximum) : CAcadProgressMeter(CNKTString(label ? label : u""), maximum) {}
};
