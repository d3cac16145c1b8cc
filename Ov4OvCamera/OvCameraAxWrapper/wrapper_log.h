#pragma once
// The wrapper's trace log: when the user's switch "EnableCameraWrapperLogging" is on, every traced
// method appends one line to "OV4CameraWrapper.log" on the common desktop. The file is made anew by
// a process's first trace and starts over at its beginning once it has grown past 65535 bytes.
#include <win32/types.h>

class COV4WrapperLog {
 public:
  // Reads the switch (creating it with 0 where it is missing or not a 32-bit value).
  void ReadSwitch();
  bool Enabled() const { return m_enabled; }
  void Trace(const char* method, const char* buildDate, const char* sourceFile, int line);
  void Close();

 private:
  bool m_enabled = false;
  bool m_opened = false;
  HANDLE m_file = nullptr;
};
COV4WrapperLog& WrapperLog();

// The module's build date as the trace lines give it.
#define OVWRAP_BUILD_DATE "Oct 16 2009"
#define OVWRAP_TRACE(method, source)                                                       \
  do {                                                                                    \
    if (WrapperLog().Enabled()) WrapperLog().Trace(method, OVWRAP_BUILD_DATE, source, __LINE__); \
  } while (0)
