#pragma once
// How the plug-in offers its work to the host: commands registered under an English and a local
// name and under both again with a leading "-", every name kept in the plug-in's own command list;
// AutoLISP functions defined per drawing with numeric codes and dispatched by code; the help topics
// of the product's commands.
#include <afxwin.h>
#include <aced.h>

#include <span>
#include <vector>

// The names the plug-in registered, in registration order (no removal). The application object
// owns the one list.
class COV4CommandList {
 public:
  void AddCommand(const WCHAR* name);
  // FALSE when index is past the last name; a negative index is an invalid argument (thrown).
  BOOL GetCommandAtIndex(int index, CString& name) const;
  int GetCount() const { return int(m_names.size()); }

 private:
  std::vector<CString> m_names;
};

// The group all of the plug-in's commands are registered in.
inline constexpr WCHAR kOV4CommandGroup[] = u"OV4_";

// Registers the command whose names are string id in the group: English and local name, then the
// same with "-", each pair through one addCommand with the flags and handler; all four names go to
// the command list. A name the host refuses is passed over.
void RegisterOV4Command(const WCHAR* group, int id, int flags, AcRxFunctionPtr handler);

// One row of an AutoLISP table: the function's name and its handler, which answers RTNORM or
// another status. A table is indexed by function code; entry 0 holds no function.
struct OV4LispFunction {
  const WCHAR* name;
  int (*handler)();
};
// The plug-in's own AutoLISP table.
std::span<const OV4LispFunction> OV4LispFunctionTable();

// Defines the table's functions in the current document (the first refusal answers RTERROR and
// defines nothing further, help topics included), then the help topics of the product's commands
// against the installation's help file for the user's language, else the English one. RTNORM.
int DefineLispFunctions(std::span<const OV4LispFunction> table = OV4LispFunctionTable());
// Removes the table's functions from the current document. RTNORM.
int UndefineLispFunctions(std::span<const OV4LispFunction> table = OV4LispFunctionTable());
// Runs the function whose code the host passes: RSRSLT when it answers RTNORM, else RSERR;
// RTERROR, calling nothing, for a code the table does not hold.
int DispatchLispFunction(std::span<const OV4LispFunction> table = OV4LispFunctionTable());

// The help topics of the product's command names, in registration order.
struct OV4HelpTopic {
  const WCHAR* command;
  const WCHAR* topic;
};
std::span<const OV4HelpTopic> OV4HelpTopicTable();
