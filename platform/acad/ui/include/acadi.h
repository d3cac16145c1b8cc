#pragma once
// The host's automation objects as the plug-ins reach them from the application object's
// IDispatch: the application, its active document and the display preferences. Failures are
// result codes, never exceptions.
#include <windows.h>

// {84F323FC-C179-4704-87E7-E3D576C2599E}
extern const IID IID_IAcadApplication;

struct IAcadDocument : IDispatch {
  // Runs the text through the document's command line as if typed ("\n" or a blank ends an
  // input) and returns when the command processor has taken it all; a command running in the
  // document gets it at its next "Command:" prompt.
  virtual HRESULT SendCommand(BSTR command) = 0;

 protected:
  ~IAcadDocument() = default;
};

struct IAcadPreferencesDisplay : IDispatch {
  virtual HRESULT get_DisplayScrollBars(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_DisplayScrollBars(VARIANT_BOOL visible) = 0;

 protected:
  ~IAcadPreferencesDisplay() = default;
};

struct IAcadPreferences : IDispatch {
  virtual HRESULT get_Display(IAcadPreferencesDisplay** display) = 0;

 protected:
  ~IAcadPreferences() = default;
};

struct IAcadApplication : IDispatch {
  // E_FAIL when no drawing is open.
  virtual HRESULT get_ActiveDocument(IAcadDocument** document) = 0;
  virtual HRESULT get_Preferences(IAcadPreferences** preferences) = 0;

 protected:
  ~IAcadApplication() = default;
};
