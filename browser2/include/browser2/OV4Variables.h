#pragma once
// The settings that ov4_getvar and ov4_setvar reach by a numeric code: 1500-1599 the current
// environment of the drawing (its HDR background, reflected environment and that environment's
// background image), 1600-1699 the user's values in the registry, every other code the render
// host's own settings through its ov3_getvar and ov3_setvar. And the error exit every AutoLISP
// function of the plug-in takes.
#include <adscodes.h>
#include <afxwin.h>

// Prints "\n\nOrvista: ", the message and "\n" on the command line, returns nothing to AutoLISP
// and answers RTERROR.
int LispError(const WCHAR* message);

// A class without data: each handler makes one for its call.
class COV4Variables {
 public:
  // The AutoLISP status; the value (or nil) is the function's result. A missing or non-short code
  // is an error "Short integer expected".
  int GetVar(const resbuf* args);
  // T written, nil not written.
  int SetVar(const resbuf* args);

  BOOL GetDrawingVariable(const resbuf* args);
  BOOL SetDrawingVariable(const resbuf* args);
  BOOL GetUserVariable(const resbuf* args);
  BOOL SetUserVariable(const resbuf* args);
  BOOL GetHostVariable(const resbuf* args);
  BOOL SetHostVariable(const resbuf* args);
  // What depends on a host setting just written is refreshed; FALSE when the code has nothing.
  BOOL OnHostVariableSet(int code);
};

// The first value of a result chain (a whole list when it starts with one) as the AutoLISP result.
int OV4RetFirstValue(const resbuf* chain);
