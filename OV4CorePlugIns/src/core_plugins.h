#pragma once
// What the module's effects share: the application object with its live plug-ins, localisation
// (string tables and the language resource module chosen by the host's locale), the state text in
// which every effect keeps its settings, the brightest photometric value of an image and the timer
// that reports a run's time to the debugger output.
#include <afxwin.h>
#include <nkt/string_table_pair.h>
#include <nkt/wide_string.h>

#include <OV4PostProcessPlugIn.h>

#include <cstdint>
#include <string>
#include <vector>

class COV4CorePlugInsApp : public CWinApp {
 public:
  COV4CorePlugInsApp();
  ~COV4CorePlugInsApp() override;

  bool AddPlugIn(COV4PostEffectPlugIn* plugIn);
  // Removes the first entry of that plug-in; false when it is not listed.
  bool RemovePlugIn(COV4PostEffectPlugIn* plugIn);
  const std::vector<COV4PostEffectPlugIn*>& PlugIns() const { return m_plugIns; }

  // The first live plug-in's host locale, 1033 without one.
  int HostLocale() const;
  bool LoadStringTable();
  // The localized text; "???" while no table can be loaded (tried again at every call).
  CNKTString GetString(int id, bool fromFallback);
  bool LoadResourceModule();
  // The language resource module; without one a warning box and null (tried again at every call).
  HINSTANCE GetResourceModule();
  // This module's own handle (the program's when the module's code is linked into it).
  static HINSTANCE OwnModule();

 private:
  CNKTStringTablePair* m_strings = nullptr;
  HINSTANCE m_resources = nullptr;
  std::vector<COV4PostEffectPlugIn*> m_plugIns;
};

COV4CorePlugInsApp& GetCorePlugInsApp();

// ---- State text ----------------------------------------------------------------------------------
// Items "<key = value>" one after the other, always in the C numeric notation whatever the
// process's locale is.
int AppendStateInt(std::string& text, const char* key, int value);
int AppendStateDouble(std::string& text, const char* key, double value);  // six significant digits
int AppendStateFloat(std::string& text, const char* key, float value);    // six decimals
int AppendStateString(std::string& text, const char* key, const char* value);
// The value of the first item whose key is exactly this one, blanks trimmed; false when there is no
// such item, it lacks '=' or '>', or the value is empty.
bool FindStateValue(const char* state, const char* key, std::string& value);
bool ReadStateInt(const char* state, const char* key, int& value);
bool ReadStateBool(const char* state, const char* key, bool& value);
bool ReadStateDouble(const char* state, const char* key, double& value);
bool ReadStateFloat(const char* state, const char* key, float& value);
bool ReadStateString(const char* state, const char* key, std::string& value);
// Hands out a state text as WriteState does: length = text length + 5 (the text, then five zero
// bytes), copied when the buffer is not null.
bool CopyStateText(const std::string& text, void* buffer, ULONG& length);

// The largest 0.3 R + 0.59 G + 0.11 B of the image's photometric channels; 0 when none.
double MaxPhotometricLuminance(const COV4PostEffectPlugIn* plugIn);

// ---- Elapsed time --------------------------------------------------------------------------------
class CNKTOutputSink {
 public:
  virtual ~CNKTOutputSink() = default;
  virtual void Write(const CNKTString& text) = 0;
};

// Writes to the debugger output (as ANSI), followed by "\n".
class CNKTDebugOutputSink : public CNKTOutputSink {
 public:
  void Write(const CNKTString& text) override;
};

// A named timer on the performance counter that reports its seconds once: when asked, or else when
// it is destroyed.
class CNKTElapsedTimer {
 public:
  CNKTElapsedTimer(const char* name, CNKTOutputSink* sink, bool start);
  ~CNKTElapsedTimer();
  CNKTElapsedTimer(const CNKTElapsedTimer&) = delete;
  CNKTElapsedTimer& operator=(const CNKTElapsedTimer&) = delete;

  void Start();
  void Stop();
  void Reset();
  void Report();

 private:
  CNKTString m_name;
  int64_t m_accumulated = 0;
  int64_t m_started = 0;
  CNKTOutputSink* m_sink;
  bool m_running = false;
  bool m_reported = false;
};

// Switches resource loading to a module for a scope and back to the one before.
class CResourceHandleScope {
 public:
  explicit CResourceHandleScope(HINSTANCE module) : m_saved(AfxGetResourceHandle()) { AfxSetResourceHandle(module); }
  ~CResourceHandleScope() { AfxSetResourceHandle(m_saved); }
  CResourceHandleScope(const CResourceHandleScope&) = delete;
  CResourceHandleScope& operator=(const CResourceHandleScope&) = delete;

 private:
  HINSTANCE m_saved;
};

// The cursor of a pick: 0 the module's own (resource 101), 1 the cross-hair, else the one in force.
HCURSOR ChoosePickCursor(int kind);

// ---- What the effects' runs and names share -------------------------------------------------------
// Shows the wait cursor for a scope and the one before afterwards.
class CWaitCursorScope {
 public:
  CWaitCursorScope();
  ~CWaitCursorScope();
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

 private:
  HCURSOR m_saved;
};

// The offsets of red, green and blue within a pixel of the byte order.
void ChannelOffsets(eOV4PepByteOrder order, int& red, int& green, int& blue);
// Truncation toward zero into an int; values past its range stop at its ends, NaN gives 0.
int TruncToInt(double v);
// Copies the localized string as an effect's name (at most capacity characters with the end); true.
bool CopyEffectName(int stringId, WCHAR* buffer, ULONG capacity);
// Runs an effect's settings dialog modally with the language resource module's templates.
INT_PTR RunEffectDialog(CDialog& dialog);
