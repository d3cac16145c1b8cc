#pragma once
// The plug-in's sound effects by kind: 0 a rendering completed, 1 content attached, 2 content
// dropped, 3 a plant instance tagged. Each kind's file and on/off switch are user settings; callers
// make one on the stack when they need it.
#include <afxwin.h>

class COV4Sound {
 public:
  COV4Sound() = default;
  virtual ~COV4Sound() = default;

  // Plays the kind's file when its switch (created as 1 when missing) is on.
  void PlayOV4Sound(int kind);
  // Plays the file asynchronously, unless the plug-in runs without user interface.
  void PlayOV4Sound(const WCHAR* file);
  // The kind's file; a missing or empty value takes the default path and stores it.
  void GetSoundFile(CString& out, int kind);
  void SetSoundFile(int kind, const WCHAR* file);
  // The names of the kind's file value and its default file's path (empty for other kinds).
  void GetRegistryKeyName(CString& out, int kind);
  void GetDefaultPath(CString& out, int kind);
};
