#pragma once
// The editor's state: documents, the command stack, defined functions, selection sets.
#include "aced.h"
#include "db_internal.h"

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
  std::map<std::u16string, resbuf*> symbols;  // AutoLISP variables, upper-case names
};

struct Command {
  std::u16string group, global, local;
  int flags = 0;
  AcRxFunctionPtr fn = nullptr;
  void* module = nullptr;
};

struct Module {
  std::u16string name;  // as given
  HMODULE handle = nullptr;
  AcRxEntryPointFn entry = nullptr;
  bool mdiAware = false;
};

struct Editor {
  std::vector<std::unique_ptr<DocState>> docs;
  DocState* current = nullptr;
  std::vector<AcApDocManagerReactor*> reactors;
  std::vector<AcEditorReactor*> editorReactors;
  std::vector<Command> commands;
  std::vector<std::unique_ptr<Module>> modules;
  std::vector<HMODULE> retiredModules;  // unloaded while drawings were open
  std::map<int, int (*)()> regFuncs;  // acedRegFunc by function code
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
  int commandDepth = 0;
};
Editor& editor();
// Tells the editor reactors (a copy of the list: a reactor may remove itself).
template <class F>
void notify_editor(F f) {
  for (AcEditorReactor* r : std::vector<AcEditorReactor*>(editor().editorReactors)) f(r);
}
DocState* current_doc();
DocState* doc_state(const AcApDocument* doc);

// Output into the current document's transcript.
void transcript(const std::u16string& text);

// Input: the next item of the current document's pending input (up to a space or line end, or
// the whole line); false when there is none.
bool take_input(std::u16string& item, bool wholeLine);
// A command's pause ("\\" among acedCommand's answers): the pending input's next item, else the
// user's next answer as typed text; false when nobody answers.
bool take_pause_answer(std::u16string& item);

// AutoLISP values are result-buffer chains; evaluation of a text.
int lisp_evaluate(const std::u16string& text, resbuf*& result, std::u16string& printed);
std::u16string lisp_print(const resbuf* value);
int put_symbol(const std::u16string& name, const resbuf* value);
void forget_lisp(const DocState* d);
// Calls a defined function (name and arguments); RTNORM with a result chain (null for nil).
int call_defined(const std::u16string& name, const resbuf* args, resbuf*& result, bool& found);
// Runs a command by name with its answers already queued in the document's input.
int run_command(const std::u16string& name, bool& found);

resbuf* copy_rb_chain(const resbuf* rb);

// Sends a message to every loaded module, or to one.
void send_to_modules(AcRx::AppMsgCode msg);
AcRx::AppRetCode send_to_module(Module* m, AcRx::AppMsgCode msg);

Ucs current_ucs();
// Sets a system variable bypassing its read-only mark (the editor's own changes).
int set_var_internal(const std::u16string& name, const resbuf* value);

}  // namespace ovacad
