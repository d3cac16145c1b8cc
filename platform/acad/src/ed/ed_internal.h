#pragma once
// The editor's state: documents, the command stack, defined functions, selection sets.
#include "aced.h"
#include "db_internal.h"

#include <cstdarg>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

void ename_of(ovacad::Stub* s, int64_t out[2]);
ovacad::Stub* stub_of(const int64_t name[2]);

namespace ovacad {

struct LispFunction {
  std::u16string name;
  int code = 0;
  void* module = nullptr;  // the module that defined it (gets kInvkSubrMsg)
};

// The user coordinate system of a document: origin and axes.
struct Ucs {
  AcGePoint3d origin;
  AcGeVector3d x{1, 0, 0}, y{0, 1, 0};
};

// Text for a document's command line (sendStringToExecute, WM_COPYDATA to the frame, scripts), as
// queued: it waits for the "Command:" prompt.
struct QueuedInput {
  std::u16string text;
  bool script = false;
  // Sent while a line of a script ran (the loader handing back the command it stood in for): it
  // runs where that line was, before the script's next lines.
  bool ahead = false;
};

// A lock on a document: its mode and the command name its reactors heard.
struct DocLock {
  int mode = 0;
  std::u16string name;
  bool command = false;  // the lock a running command holds
};

struct DocState {
  Ucs ucs;
  std::vector<Ucs> ucsPrevious;
  AcGeVector3d viewDir{0, 0, 1};
  AcGePoint3d viewCtr;
  double viewSize = 10;
  double screenSize[2] = {1024, 768};  // the drawing window in pixels
  std::map<std::u16string, Group> vars;  // document-scope system variables
  std::unique_ptr<AcApDocument> doc;
  std::unique_ptr<AcDbDatabase> db;
  std::vector<LispFunction> functions;      // acedDefun, per document
  std::vector<OvFunHelp> funHelp;           // acedSetFunHelp, per document
  std::map<std::u16string, resbuf*> symbols;  // AutoLISP variables, upper-case names
  // The command line's input now being read: the "Command:" prompt takes it from the queue when it
  // has run out, and every prompt reads it (what is typed), before the scriptable user.
  std::u16string typed;
  bool typedFromScript = false;
  std::deque<QueuedInput> queue;
  std::vector<DocLock> locks;
  std::vector<Stub*> pickfirst;  // the implied selection (acedSSSetFirst)
  // The rubber band a prompt with a base point shows to the pointer (world).
  struct {
    bool on = false;
    AcGePoint3d from, to;
  } band;
};

// A command in progress, innermost last: CMDACTIVE and CMDNAMES read the stack.
struct ActiveCommand {
  std::u16string name;       // its global name
  bool transparent = false;  // started at a prompt of another command ('NAME)
  bool session = false;      // runs in the application context, without a lock
  bool cancelled = false;    // Escape reached it: its prompts answer RTCAN until it ends
  DocState* doc = nullptr;
};

struct Command {
  std::u16string group, global, local;
  int flags = 0;
  AcRxFunctionPtr fn = nullptr;
  void* module = nullptr;
  std::shared_ptr<AcEdCommand> object;  // what the command stack's look-ups hand out
};

struct Module {
  std::u16string name;  // as given
  HMODULE handle = nullptr;
  AcRxEntryPointFn entry = nullptr;
  bool mdiAware = false;
  bool locked = false;  // acrxLockApplication: the module refuses to be unloaded
};

struct Editor {
  std::vector<std::unique_ptr<DocState>> docs;
  DocState* current = nullptr;
  DocState* active = nullptr;  // the document activated last (the one the user works in)
  std::vector<AcApDocManagerReactor*> reactors;
  std::vector<AcEditorReactor*> editorReactors;
  std::vector<Command> commands;
  std::vector<std::unique_ptr<Module>> modules;
  std::vector<HMODULE> retiredModules;  // unloaded while drawings were open
  // acedRegFunc by the registering module and function code: each module numbers its own functions.
  std::map<std::pair<void*, int>, int (*)()> regFuncs;
  // The call in progress: its code, arguments and result.
  int funCode = -1;
  resbuf* args = nullptr;
  resbuf* result = nullptr;
  bool resultSet = false;
  void* currentModule = nullptr;
  // Prompts.
  int initGetFlags = 0;
  std::u16string keywords;
  std::u16string lastKeyword;
  // Commands and selection.
  ads_name lastSet{0, 0};
  std::vector<Stub*> previous;
  HWND frame = nullptr;
  std::u16string lastError;
  std::vector<ActiveCommand> commandStack;
  int lispDepth = 0;         // AutoLISP evaluations in progress
  int appContext = 0;        // executeInApplicationContext calls in progress
  bool scriptRunning = false;  // the "Command:" prompt is reading a script's text
  bool refuseLocks = false;    // a test's choice: lockDocument refuses every lock
  std::u16string sessionTranscript;  // printed while no document is open
  std::vector<std::u16string> statusBar;  // the progress meter's record
  bool quitting = false;       // the quit sequence has begun
};
Editor& editor();
// Tells the editor reactors (a copy of the list: a reactor may remove itself).
template <class F>
void notify_editor(F f) {
  for (AcEditorReactor* r : std::vector<AcEditorReactor*>(editor().editorReactors)) f(r);
}
// Tells the editor reactors that are AcEditorReactor2.
template <class F>
void notify_editor2(F f) {
  for (AcEditorReactor* r : std::vector<AcEditorReactor*>(editor().editorReactors))
    if (auto* r2 = dynamic_cast<AcEditorReactor2*>(r)) f(r2);
}
// Tells the editor reactors that the drawing is about to be saved under that name; true when one
// of them vetoed the save, which the command line then reports.
bool ovacad_begin_save_vetoed(AcDbDatabase* db, const std::u16string& fileName);
DocState* current_doc();
DocState* doc_state(const AcApDocument* doc);

// Output into the current document's transcript.
void transcript(const std::u16string& text);

// Input: the next item of the current document's typed input (up to a space or line end, or the
// whole line). An Escape typed before the item ends takes what was typed of it and answers Escape.
// Inside a command, an item "'NAME" runs the transparent command NAME and the next item is read.
enum class Take { None, Item, Escape };
Take take_input(std::u16string& item, bool wholeLine);
// A command's pause ("\\" among acedCommand's answers): the typed input's next item, else the
// user's next answer as typed text. RTNORM, RTCAN (Escape), or RTNONE when nobody answers.
int take_pause_answer(std::u16string& item);
// Escape: the innermost running command that is not cancelled yet is cancelled. Outside commands
// it cancels only the prompt that took it.
void press_escape();
// The innermost running command was cancelled: its prompts answer RTCAN without taking input.
bool cancel_pending();
// Keys typed ahead of a command that works: see input.cpp. Made the window layer's source of
// type-ahead when the editor is made, on the host's thread.
void install_type_ahead();
// Runs "'NAME" typed at a prompt as a transparent command; false when the item is no such call.
bool run_transparent(const std::u16string& item);

// ---- Built-in commands ------------------------------------------------------------------------
// Escape reached a built-in command: it stops where it stands.
struct Cancelled {};

// The answers of a built-in command: false when they ran out.
class CommandArgs {
 public:
  virtual ~CommandArgs() = default;
  virtual bool next(std::u16string& out) = 0;
};

// The answers of a built-in command: acedCommand's list, or the command line's input.
class Args : public CommandArgs {
 public:
  explicit Args(std::vector<std::u16string>* list) : m_list(list) {}
  // False when the answers ran out: the command takes its defaults from there on.
  bool next(std::u16string& out) override;

 private:
  std::vector<std::u16string>* m_list;
  size_t m_pos = 0;
};

// An option answer as a keyword: "_", "." and "-" marks gone, upper case.
std::u16string strip_option(std::u16string s);

// Built-ins kept in files of their own (transmittal.cpp).
int cmd_qsave(Args& a);
int cmd_etransmit(Args& a);
// UNITS (units_command.cpp).
int cmd_units(Args& a);
// -IMAGE, its Attach option (image_command.cpp).
int cmd_image(Args& a);
// The application context: no command (but session commands) or AutoLISP runs, or
// executeInApplicationContext is running its function.
bool application_context();
// Queues command-line text for a document (the one way sendStringToExecute, WM_COPYDATA and
// scripts reach it).
void queue_command_line(DocState* d, const std::u16string& text, bool script);
// Locks a document, telling its reactors the command name (a reactor's veto refuses it), and
// releases the latest lock of the kind.
Acad::ErrorStatus lock_document(DocState* d, int mode, const std::u16string& name, bool command);
Acad::ErrorStatus unlock_document(DocState* d, bool command);

// AutoLISP values are result-buffer chains; evaluation of a text.
int lisp_evaluate(const std::u16string& text, resbuf*& result, std::u16string& printed);
std::u16string lisp_print(const resbuf* value);
int put_symbol(const std::u16string& name, const resbuf* value);
void forget_lisp(const DocState* d);
// Calls a defined function (name and arguments); RTNORM with a result chain (null for nil).
int call_defined(const std::u16string& name, const resbuf* args, resbuf*& result, bool& found);
// Runs a command by name with its answers already in the document's typed input.
int run_command(const std::u16string& name, bool& found, bool transparent = false);

resbuf* copy_rb_chain(const resbuf* rb);

// Draws the objects as the current view shows them into an enhanced metafile and puts it on the
// clipboard (CF_ENHMETAFILE) in place of what the clipboard held.
int copy_to_clipboard(const std::vector<Stub*>& objects);

// Sends a message to every loaded module, or to one.
void send_to_modules(AcRx::AppMsgCode msg);
// A module that leaves forgets its extended-tab registrations and its right-click menus.
void forget_tab_registrations(void* module);
void forget_context_menus(const void* module);
// The right-click menu of a drawing's view, at that screen point, for its pickfirst set
// (context_menus.cpp).
void show_drawing_context_menu(HWND view, POINT screen);
// Whether the object lives in that document's database (not erased).
bool live_in(const Stub* s, const DocState* d);
AcRx::AppRetCode send_to_module(Module* m, AcRx::AppMsgCode msg);

Ucs current_ucs();
// A point of a user coordinate system in world coordinates.
AcGePoint3d ucs_to_world(const Ucs& u, const AcGePoint3d& p);

// ---- The current view (current_view.cpp) --------------------------------------------------------
// The view's target (world), lens length, twist (radians), clipping distances and mode bits are
// document variables (TARGET, LENSLENGTH, VIEWTWIST, FRONTZ, BACKZ, VIEWMODE: bit 1 perspective, 2
// front clipping, 4 back clipping, 16 the front clipping plane not at the eye); its direction,
// centre (world) and height are the document's own.
AcGePoint3d doc_point(const DocState* d, const char16_t* name);  // the origin when unset
double doc_real(const DocState* d, const char16_t* name, double dflt);
int view_mode(const DocState* d);
// The view height that shows an area of that width and height on the drawing window.
double view_height_for(const DocState* d, double width, double height);
// Display coordinates to world: the target at the origin, z towards the viewer, x and y the
// screen's, turned by the view's twist.
AcGeMatrix3d display_to_world(const DocState* d);
// The drawing's "*Active" viewport as the current view (a drawing opening), and the current view
// into it (after a view command).
void view_from_active_viewport(DocState* d);
void view_to_active_viewport(DocState* d);
// Centres the view on the drawing's extents and makes it as high as they need (made again with
// remake, as a regeneration does). A drawing that shows nothing keeps its view.
void zoom_to_extents(DocState* d, bool remake);

// ---- The drawing's view on screen (drawing_view.cpp) ------------------------------------------------
// Paints a drawing's view: the viewport's image, the temporary vectors and the rubber band.
void paint_drawing_view(HWND view);
void redraw_drawing_view(const DocState* d);  // draws it again now
void draw_on_drawing_view(const OvGrVector& v);  // one more temporary vector, on the current drawing
// The world point on the view's target plane that a pixel of the drawing's window shows.
AcGePoint3d pixel_to_world(const DocState* d, const RECT& client, int x, int y);
// An entity shown highlighted or not (acedRedraw's modes 3 and 4).
void set_entity_highlight(Stub* s, bool on);
// Shows the rubber band of the current drawing's prompt from the base to the pointer (user
// coordinates); null takes it away.
void set_rubber_band(const double* baseUcs, const double* toUcs);
// The image last shown in this view's viewport, painted again (display_image.cpp).
void paint_displayed_image(HWND view, HDC dc);

// Sets a system variable bypassing its read-only mark (the editor's own changes).
int set_var_internal(const std::u16string& name, const resbuf* value);

// The command line's text of a printf format and its arguments (console_format.cpp).
std::u16string console_format(const ACHAR* format, va_list ap);

}  // namespace ovacad

// Whether the drawing frames show their strip of layout tabs; frames lay themselves out again
// when that changes.
bool ovacad_layout_tabs_shown();
// The drawing frame's strip of layout tabs names the drawing's layouts in tab order (its text:
// the names separated by tab characters).
void ovacad_show_layout_tabs(ovacad::DocState* d);
void ovacad_relayout_drawing_frames();
