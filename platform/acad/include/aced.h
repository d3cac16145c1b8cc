#pragma once
// The drawing editor: commands, prompts and the scriptable user behind them, selection sets,
// system variables, coordinate systems, drawn vectors, printing and AutoLISP functions.
#include "acdbads.h"
#include "acdocman.h"
#include "rxregsvc.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- Editor reactors ---------------------------------------------------------------------------
// The application's own layout manager: the database-side one as the user interface holds it (the
// layout tabs follow it). The host installs one, reached as acdbHostApplicationServices()'s.
class AcApLayoutManager : public AcDbLayoutManager {
 public:
  // Whether the drawing frames show the strip of layout tabs below the drawing (on by default);
  // switching it lays the frames out again.
  virtual bool showTabs() = 0;
  virtual void setShowTabs(bool show) = 0;
  // Entering a paper layout for the first time shows the page-setup dialog and makes a viewport
  // while these are on (both on by default); the settings are kept for the session.
  virtual bool showPageSetup() = 0;
  virtual void setShowPageSetup(bool show) = 0;
  virtual bool createViewports() = 0;
  virtual void setCreateViewports(bool create) = 0;
  // The drawing frames' strips show the current drawing's layouts again, in tab order (layouts
  // made or deleted by programs appear there after this).
  virtual void updateLayoutTabs() = 0;
  // The name of the current drawing's active tab (the model layout's included).
  virtual const ACHAR* getActiveTab() = 0;
  // The layout of that paper-space block gets the host's default plot settings: no device, the
  // "Letter" sheet in inches, the layout plotted at 1:1. eInvalidInput for a block of no layout.
  virtual Acad::ErrorStatus setDefaultPlotConfig(AcDbObjectId blockId) = 0;
};

class AcEditorReactor : public AcRxObject {
 public:
  virtual void commandWillStart(const ACHAR* /*cmdStr*/) {}
  virtual void commandEnded(const ACHAR* /*cmdStr*/) {}
  virtual void commandCancelled(const ACHAR* /*cmdStr*/) {}
  virtual void commandFailed(const ACHAR* /*cmdStr*/) {}
  virtual void lispWillStart(const ACHAR* /*firstLine*/) {}
  virtual void lispEnded() {}
  virtual void lispCancelled() {}
  virtual void sysVarChanged(const ACHAR* /*varName*/, bool /*success*/) {}
  // A drawing is about to be written to that file; saveComplete follows only when it was written.
  virtual void beginSave(AcDbDatabase* /*db*/, const ACHAR* /*intendedName*/) {}
  virtual void saveComplete(AcDbDatabase* /*db*/, const ACHAR* /*actualName*/) {}
  // The current drawing's active layout changed to that one.
  virtual void layoutSwitched(const ACHAR* /*newLayoutName*/) {}
  // The current drawing's pickfirst set changed (acedSSSetFirst with other objects than it held).
  virtual void pickfirstModified() {}
  // The host begins to quit, before any module hears kPreQuitMsg.
  virtual void quitWillStart() {}
  // The host's frame window, or a drawing's frame, was moved (moved true) or resized (false).
  virtual void mainFrameMovedOrResized(Adesk::LongPtr /*hwndMainFrame*/, bool /*moved*/) {}
  virtual void docFrameMovedOrResized(Adesk::LongPtr /*hwndDocFrame*/, bool /*moved*/) {}
  // Refuses the save being told of in beginSave: nothing is written, the command line says so and
  // the save answers eVetoed.
  Acad::ErrorStatus veto();
};
// An editor reactor that also hears of drawings closing, layouts about to switch and drawing
// views resized; added to the editor as any editor reactor.
class AcEditorReactor2 : public AcEditorReactor {
 public:
  // A drawing is about to close (then docCloseWillStart); the host's closes cannot be refused,
  // so docCloseAborted is never told.
  virtual void beginDocClose(AcDbDatabase* /*db*/) {}
  virtual void docCloseAborted(AcDbDatabase* /*db*/) {}
  virtual void docCloseWillStart(AcDbDatabase* /*db*/) {}
  // Before the current drawing's active layout changes from the one to the other.
  virtual void layoutToBeSwitched(const ACHAR* /*oldLayoutName*/, const ACHAR* /*newLayoutName*/) {}
  // A drawing's view window changed its size.
  virtual void dwgViewResized(Adesk::LongPtr /*hwndDwgView*/) {}
};
// The editor, in the system registry as "AcEditor".
class AcEditor : public AcRxObject {
 public:
  static AcEditor* cast(const AcRxObject* o) { return const_cast<AcEditor*>(dynamic_cast<const AcEditor*>(o)); }
  void addReactor(AcEditorReactor* r);
  void removeReactor(AcEditorReactor* r);
};
AcEditor* acedEditorPtr();
#define acedEditor acedEditorPtr()

// ---- Commands ---------------------------------------------------------------------------------
using AcRxFunctionPtr = void (*)();
// A module's items on the drawing window's right-click menu, and the context-menu provider a
// command may name (the host keeps it with the command). The host asks it for its popup menu,
// lets it bring the menu up to date, shows the menu's items and hands it the id of the item the
// user chose.
class AcEdUIContext : public AcRxObject {
 public:
  // The address of the module's popup menu handle (an HMENU*) for the objects selected: the class
  // it was registered for and the pickfirst set; a null class and no objects for the default menu.
  // Null: the module adds nothing this time.
  virtual void* getMenuContext(const AcRxClass* pClass, const AcDbObjectIdArray& ids) = 0;
  // The command id of the item chosen from the module's menu.
  virtual void onCommand(Adesk::UInt32 cmdIndex) = 0;
  // Before the menu is shown (after getMenuContext).
  virtual void OnUpdateMenu() {}
};
// A registered command as the command stack hands it out: valid while it stays registered.
class AcEdCommand : public AcRxObject {
 public:
  AcRxFunctionPtr functionAddr() const { return m_fn; }
  int commandFlags() const { return m_flags; }
  const ACHAR* globalName() const { return m_global.c_str(); }
  const ACHAR* localName() const { return m_local.c_str(); }
  AcEdUIContext* UIContext() const { return m_uiContext; }
  int functionCode() const { return m_fcode; }
  HINSTANCE resourceHandle() const { return m_resource; }

  AcRxFunctionPtr m_fn = nullptr;
  int m_flags = 0;
  std::u16string m_global, m_local;
  AcEdUIContext* m_uiContext = nullptr;
  int m_fcode = -1;
  HINSTANCE m_resource = nullptr;
};
namespace ACRX_CMD {
// kTRANSPARENT: may run at a prompt of another command; kSESSION: runs in the application context,
// without a lock of the document.
enum { kTRANSPARENT = 0x1, kMODAL = 0x0, kUSEPICKSET = 0x2, kREDRAW = 0x4, kNOPAPERSPACE = 0x10, kNOINTERRUPT = 0x80,
       kSESSION = 0x00200000 };
}
class AcEdCommandIterator;
// In the system registry as "ACAD_REGISTERED_COMMANDS".
class AcEdCommandStack : public AcRxObject {
 public:
  static AcEdCommandStack* cast(const AcRxObject* o) {
    return const_cast<AcEdCommandStack*>(dynamic_cast<const AcEdCommandStack*>(o));
  }
  // A command name registered already (in any group) is refused with eDuplicateKey. The UI
  // context, function code and resource handle are kept with the command; cmdPtrRet, when given,
  // receives the registered command.
  Acad::ErrorStatus addCommand(const ACHAR* groupName, const ACHAR* globalName, const ACHAR* localName, int flags,
                               AcRxFunctionPtr function, AcEdUIContext* UIContext = nullptr, int fcode = -1,
                               HINSTANCE hResourceHandle = nullptr, AcEdCommand** cmdPtrRet = nullptr);
  Acad::ErrorStatus removeCmd(const ACHAR* groupName, const ACHAR* globalName);
  Acad::ErrorStatus removeGroup(const ACHAR* groupName);
  bool has(const ACHAR* name) const;
  // The command of that global (or local) name, in any group; null when none. Names are matched
  // without regard to case and without "_" and "." prefixes; "-NAME" is a command of its own.
  AcEdCommand* lookupGlobalCmd(const ACHAR* globalName);
  AcEdCommand* lookupLocalCmd(const ACHAR* localName);
  // Every registered command with its group, in registration order, as the stack held them when
  // the iterator was made (a command removed afterwards stays readable through it). The caller
  // deletes the iterator.
  AcEdCommandIterator* iterator();
};
class AcEdCommandIterator : public AcRxObject {
 public:
  bool done() const { return m_at >= m_entries.size(); }
  bool next() {
    if (!done()) ++m_at;
    return !done();
  }
  const AcEdCommand* command() const { return done() ? nullptr : m_entries[m_at].second.get(); }
  const ACHAR* commandGroup() const { return done() ? nullptr : m_entries[m_at].first.c_str(); }

  std::vector<std::pair<std::u16string, std::shared_ptr<AcEdCommand>>> m_entries;
  size_t m_at = 0;
};
AcEdCommandStack* acedRegCmdsPtr();
#define acedRegCmds acedRegCmdsPtr()

// Runs a command with its answers, synchronously: pairs of type and value ended by 0 or RTNONE.
// The command's name may carry "_" and "." prefixes; an answer list that ends before the command
// does takes the defaults of the rest. Built in: VIEW, UCS, PLAN, DVIEW (Off), INSERT ("name=file"), CVPORT,
// SELECT, COPYCLIP (the selection onto the clipboard as an enhanced metafile), CHPROP, LINE, REDRAW,
// REGEN, ZOOM (also transparent) and PLOT (no plot devices: it names the layout and plots nothing).
// Every command runs on the command stack (CMDACTIVE: 1 a command, 2 a transparent one, 4 a
// script, 32 AutoLISP; CMDNAMES: the names from the outermost, inner ones after an apostrophe)
// under a lock of its document that tells the reactors its global name: a veto stops it.
int acedCommand(int rtype, ...);
int acedCmd(const resbuf* rb);
// The global name of the innermost command running in the document (an acutNewString copy the
// caller frees; "" when none runs); eInvalidInput for a document that is not open.
Acad::ErrorStatus acedGetCommandForDocument(AcApDocument* doc, ACHAR*& globalCmdName);

// ---- Input ------------------------------------------------------------------------------------
// Every prompt takes the current document's typed input first (what the "Command:" prompt took
// from the queue: one item up to a space or line end; text prompts up to the line end; an AutoLISP
// expression is left to the command line), then the scriptable user's next CAD answer; with
// neither it answers RTCAN at once. Escape (the character 27 typed, or the user's cancel) answers
// RTCAN and cancels the command the prompt belongs to: its later prompts answer RTCAN at once
// until it ends; each Escape cancels one command of the stack. "'NAME" typed at a prompt (not of a
// transparent command) runs the transparent command NAME there and asks again.
int acedInitGet(int val, const ACHAR* kwl);
int acedGetPoint(const ads_point pt, const ACHAR* prompt, ads_point result);
int acedGetCorner(const ads_point pt, const ACHAR* prompt, ads_point result);
int acedGetDist(const ads_point pt, const ACHAR* prompt, ads_real* result);
int acedGetAngle(const ads_point pt, const ACHAR* prompt, ads_real* result);
int acedGetOrient(const ads_point pt, const ACHAR* prompt, ads_real* result);
int acedGetReal(const ACHAR* prompt, ads_real* result);
int acedGetInt(const ACHAR* prompt, int* result);
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen = 2049);
int acedGetKword(const ACHAR* prompt, ACHAR* result, size_t bufLen = 2049);
// The keyword of the last RTKWORD answer.
int acedGetInput(ACHAR* str, size_t bufLen = 2049);
int acedEntSel(const ACHAR* prompt, ads_name ent, ads_point pt);
// The next input event from the user: a point (type 3, its point), typed text (type 2, the first
// character's code), a pick (type 3, the picked point); RTCAN when nobody answers.
int acedGrRead(int track, int* type, resbuf* result);
// The user's break for work that runs long without prompting: 1 when the user pressed Escape (an
// Escape typed ahead on the current drawing's command line, which this takes, or one that already
// cancelled the running command), else 0. The Escape cancels the running command as at a prompt.
int acedUsrBrk();

// ---- Output -----------------------------------------------------------------------------------
int acutPrintf(const ACHAR* format, ...);
int acedPrompt(const ACHAR* text);
int acedAlert(const ACHAR* text);
int acedGraphScr();
int acedTextScr();
int acedRedraw(const ads_name ent, int mode);
// Vectors drawn on screen and drags are recorded for tests: from, to, colour, highlight.
int acedGrDraw(const ads_point from, const ads_point to, int color, int hl);
struct OvGrVector {
  double from[3], to[3];
  int color, highlight;
};
const std::vector<OvGrVector>& ovacad_drawn_vectors();
void ovacad_clear_drawn_vectors();
// Drags the selection set through the scan function with the user's next point.
int acedDragGen(const ads_name ss, const ACHAR* prompt, int cursor,
                int (*scnf)(ads_point pt, ads_matrix mt), ads_point p);
int ovacad_drag_count();

// ---- System variables -------------------------------------------------------------------------
// One table: type, scope (drawing, document or session) and range. Unknown names are RTERROR.
int acedGetVar(const ACHAR* sym, resbuf* result);
int acedSetVar(const ACHAR* sym, const resbuf* val);
int acedSetEnv(const ACHAR* sym, const ACHAR* val);
int acedGetEnv(const ACHAR* sym, ACHAR* var, size_t len = 2049);
// The current viewport's record, and its circle sides (how finely curves are shown, 1-20000).
AcDbObjectId acedActiveViewportId();
int acedGetCurrentViewportCircleSides(Adesk::Int16* sides);

// ---- Coordinates ------------------------------------------------------------------------------
// from/to: RTSHORT 0 world, 1 user, 2 display; RTENAME an entity's object coordinates; RT3DPOINT
// the object coordinates of that extrusion (the arbitrary-axis rule). disp: pt is a vector.
int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int disp, ads_point result);
int acedVports(resbuf** vlist);

// ---- Selection sets ---------------------------------------------------------------------------
// str: "_X" the whole drawing, "_P" the previous set, "_L" the last entity, "_I" the implied
// (pickfirst) set, null interactive (the user's picks until an answer that is no pick) or, with
// pt1, what passes through that world point (entities whose extents hold it in x and y). The filter: groups matched against entity
// data with -4 logical ("<AND" ... "AND>", OR, XOR, NOT) and relational operators, -3 with
// application names, strings as wild-card patterns. At most 128 sets are open at once.
int acedSSGet(const ACHAR* str, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);
int acedSSFree(const ads_name ss);
int acedSSLength(const ads_name ss, int32_t* len);
int acedSSName(const ads_name ss, int32_t i, ads_name entres);
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result);
int acedSSDel(const ads_name ename, const ads_name ss);
int acedSSMemb(const ads_name ename, const ads_name ss);
int ovacad_open_selection_sets();
// The document's pickfirst (implied) set: the set's entities, or none for a null or empty set.
// The grip set is not kept.
int acedSSSetFirst(const ads_name pset, const ads_name unused);
// The pickfirst set as a new selection set in an RTPICKS buffer (null when it is empty; the grip
// set is always null). The caller frees the set and releases the buffers.
int acedSSGetFirst(resbuf** gset, resbuf** pset);
// How often acedSSSetFirst was called in this process, for tests of who writes the set.
int ovacad_pickfirst_writes();
// The current selection set: the objects the user selected last in the current document.
Acad::ErrorStatus acedGetCurrentSelectionSet(AcDbObjectIdArray& sset);

// ---- Status bar and graphics ------------------------------------------------------------------
// The status bar's progress meter, recorded for tests: "meter LABEL MIN MAX", "pos N", "restore".
int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos);
int acedSetStatusBarProgressMeterPos(int pos);
void acedRestoreStatusBar();
const std::vector<std::u16string>& ovacad_status_bar_record();

// ---- AutoLISP ---------------------------------------------------------------------------------
// Defines a function for the current document; calling it sends the defining module
// kInvkSubrMsg with acedGetFunCode() giving fcode, or calls the function given to acedRegFunc.
int acedDefun(const ACHAR* name, int fcode);
int acedUndef(const ACHAR* name, int fcode);
int acedRegFunc(int (*fhdl)(), int fcode);
int acedGetFunCode();
resbuf* acedGetArgs();
int acedRetInt(int ival);
int acedRetReal(ads_real rval);
int acedRetPoint(const ads_point pt);
int acedRetStr(const ACHAR* s);
int acedRetName(const ads_name aname, int type);
int acedRetList(const resbuf* rbuf);
int acedRetVal(const resbuf* rbuf);
int acedRetNil();
int acedRetT();
int acedRetVoid();
// The help topic of a function or command name in the current document (RTERROR without a document
// or name): help file, topic and the help command (0 for a topic). Set again it replaces the
// earlier one in its place; acedGetFunHelp copies into the buffers given (RTERROR when none is set).
int acedSetFunHelp(const ACHAR* functionName, const ACHAR* helpFile, const ACHAR* topic, int command);
int acedGetFunHelp(const ACHAR* functionName, ACHAR* helpFile = nullptr, size_t helpFileLength = 0,
                   ACHAR* topic = nullptr, size_t topicLength = 0, int* command = nullptr);
struct OvFunHelp {
  std::u16string name, file, topic;
  int command = 0;
};
// The current document's help topics in the order they were first set.
std::vector<OvFunHelp> ovacad_fun_help();
// Calls a defined function with a list whose first item is its name; the result is a new chain.
int acedInvoke(const resbuf* args, resbuf** result);
int acedGetSym(const ACHAR* sname, resbuf** value);
int acedPutSym(const ACHAR* sname, resbuf* value);
// Evaluates AutoLISP text in the current document; the value of the last expression is printed
// into the transcript as the command line shows it, and given back (null for nil).
int acedEvaluateLisp(const ACHAR* lispExpression, resbuf*& result);
// The loaded modules as a list of strings.
resbuf* acedArxLoaded();
int acedArxLoad(const ACHAR* app);
int acedArxUnload(const ACHAR* app);

// ---- Host -------------------------------------------------------------------------------------
// The "Command:" prompt: reads the current document's command line, taking the queue (scripts,
// sendStringToExecute, WM_COPYDATA to the frame) when the typed input has run out; each line is a
// command (whose prompts take the answers that follow it; a name no command has runs the AutoLISP
// function "C:name" if one is defined, echoing its value) or an AutoLISP expression. Returns when
// both are used up. Called while a command or AutoLISP runs it does nothing: the queue waits.
int ovacad_run_pending_input();
// Queues a script's text for the current document (CMDACTIVE has bit 4 while it runs) and runs it.
int ovacad_run_script(const std::u16string& text);
// Keys a person types on the host's keyboard now (any thread may call): the host's thread puts
// them at the head of the current drawing's command line when it next looks at its queue or reads
// its input, so an Escape typed while a command works is pressed as the Escape key at once.
void ovacad_type_keys(const std::u16string& keys);
// Queues the answers file's lines on the scriptable user, in order: "point X,Y[,Z]", "move X,Y[,Z]"
// (the pointer passes there: a drag follows it, a prompt does not), "keyword WORD",
// "real N", "text ANY TEXT", "pick HANDLE [X,Y,Z]", "cancel" (prompt answers); "file PATH" (the next
// file dialog, a host path); "click ID", "type ID TEXT", "choose ID TEXT", "key VK", "menu ID" (what
// the person does in windows; numbers decimal or 0x hex, up to 0xFFFF, key codes up to 0xFF). Blank
// lines and lines starting with '#' are skipped. False, with "answers line N: ..." in error, at the
// first bad line (the lines before it stay queued).
bool ovacad_queue_answers(const std::string& text, std::string& error);
// Writes the drawing as the SAVEAS command does (a name ending ".dxf": DXF, else our drawing file),
// telling the editor reactors beginSave before and saveComplete after a successful write.
Acad::ErrorStatus ovacad_save_document(AcApDocument* doc, const std::u16string& fileName);
// A test's choice: while set, every write of a drawing fails (eFileAccessErr) after beginSave.
void ovacad_refuse_saves(bool refuse);
// A test's choice: while set, lockDocument refuses every lock (eLockViolation).
void ovacad_refuse_document_locks(bool refuse);
void acedDisableDefaultARXExceptionHandler(bool disable);

// ---- Application ------------------------------------------------------------------------------
// Quitting: every module hears kPreQuitMsg, then the modules are unloaded, the last loaded first.
// The QUIT command and the host's end run it once; afterwards no command-line input is read.
void ovacad_quit();
bool AcadIsQuitting();

// Extended tabs of the host's own dialogs: a module registered for a dialog ("OptionsDialog" for
// the OPTIONS command) hears kInitDialogMsg with the dialog's tab manager as its packet when the
// dialog opens, and adds its tab pages there.
class CAdUiTabChildDialog;
class CAdUiTabExtensionManager {
 public:
  struct Tab {
    HINSTANCE resource;
    UINT templateId;
    std::u16string name;
    CAdUiTabChildDialog* dialog;
  };
  explicit CAdUiTabExtensionManager(const ACHAR* dialogName) : m_dialogName(dialogName ? dialogName : u"") {}
  const ACHAR* GetDialogName() const { return m_dialogName.c_str(); }
  // FALSE without a dialog or name.
  BOOL AddTab(HINSTANCE resource, UINT templateId, const ACHAR* tabName, CAdUiTabChildDialog* dialog);
  const std::vector<Tab>& tabs() const { return m_tabs; }

 private:
  std::u16string m_dialogName;
  std::vector<Tab> m_tabs;
};
// The calling module's registration (acrxCurrentApp); a second one for the same dialog is no error.
BOOL acedRegisterExtendedTab(const ACHAR* appName, const ACHAR* dialogName);
// Opens the options dialog: the registered modules add their tabs. The host's dialogs are not
// shown; the manager of the last opening is kept for tests (null before the first).
void ovacad_open_options();
const CAdUiTabExtensionManager* ovacad_options_tabs();

// Right-click menus of the drawing windows. A right-click in a drawing's view (WM_CONTEXTMENU)
// shows one popup menu, answered by the scriptable user: with the drawing's pickfirst set empty,
// each default menu's items in a submenu titled by its application name (inline without one);
// otherwise the items of each object menu whose class every selected object is a kind of, inline.
// Menus appear in registration order, separated; items keep their modules' ids, greyed and
// checked as the module left them after OnUpdateMenu. The chosen id goes to onCommand of the first
// menu shown that holds it. A context registered twice (for that class) or a null one is refused;
// removing one not registered answers false. A module's menus go when it unloads (appId is the
// module's id, the packet of its entry point).
bool acedAddDefaultContextMenu(AcEdUIContext* pContext, const void* appId, const ACHAR* appName = nullptr);
bool acedRemoveDefaultContextMenu(AcEdUIContext* pContext);
bool acedAddObjectContextMenu(AcRxClass* pClass, AcEdUIContext* pContext, const void* appId);
bool acedRemoveObjectContextMenu(AcRxClass* pClass, AcEdUIContext* pContext);
// The menu the last right-click showed, kept until the next one shows (null before the first or
// when there was nothing to show).
HMENU ovacad_last_context_menu();

// Recorders: help requests (file, topic, command), and the UNDO command's control and Auto
// choices ("Control None", "Auto On" ...), in order.
int acedHelp(const ACHAR* fileName, const ACHAR* topic, int command);
struct OvHelpRequest {
  std::u16string file, topic;
  int command;
};
std::vector<OvHelpRequest> ovacad_help_requests();
void ovacad_record_undo(const std::u16string& what);
std::vector<std::u16string> ovacad_undo_records();
// A module's drop target takes the drags over the drawing windows while its override lasts. A
// start while another override is active is refused (eNotApplicable), as is an end for a target
// that is not the active one; the calls are recorded ("start", "start refused", "end",
// "end refused").
class COleDropTarget;
Acad::ErrorStatus acedStartOverrideDropTarget(COleDropTarget* target);
Acad::ErrorStatus acedEndOverrideDropTarget(COleDropTarget* target);
COleDropTarget* ovacad_drop_target_override();
std::vector<std::u16string> ovacad_drop_target_calls();
// Empties these records and the status-bar meter's.
void ovacad_clear_records();

// ---- User coordinates ---------------------------------------------------------------------------
// A point (or, with vec, a vector) from the current user coordinate system to the world and back;
// false when there is no current drawing.
bool acdbUcs2Wcs(const ads_point p, ads_point q, bool vec);
bool acdbWcs2Ucs(const ads_point p, ads_point q, bool vec);
// A point (or vector) from the world to the entity coordinate system of an extrusion direction
// (the arbitrary-axis rule); false for a zero direction.
bool acdbWcs2Ecs(const ads_point p, ads_point q, const ads_point normal, bool vec);
