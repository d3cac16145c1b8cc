#pragma once
// While it exists, the current module state's resource handle is the library's, so a dialog's
// template is taken from the library whatever the host's own resources hold under the same id.
#include <afxwin.h>

class CEXTDLLState {
 public:
  CEXTDLLState();
  ~CEXTDLLState();
  CEXTDLLState(const CEXTDLLState&) = delete;
  CEXTDLLState& operator=(const CEXTDLLState&) = delete;

 private:
  HINSTANCE m_saved;
};
