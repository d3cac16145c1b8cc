#pragma once
// The web browser control: a window that shows a location, here a folder of the shell namespace
// in the shell's default view (an item-ID list as a byte array, or a parse name), with a back list.
// Its events reach the sinks advised on its DWebBrowserEvents2 connection point as IDispatch::Invoke
// calls: CommandStateChange (105: long command, VARIANT_BOOL enable), OnVisible (254: VARIANT_BOOL),
// NavigateComplete2 (252: IDispatch* the control, VARIANT* the location's parse name).
#include <win32/ocidl.h>
#include <win32/oleauto.h>
#include <win32/shobjidl.h>

extern const CLSID CLSID_WebBrowser;  // {8856F961-340A-11D0-A96B-00C04FD705A2}
extern const IID IID_IWebBrowser2;
extern const IID DIID_DWebBrowserEvents2;

#define DISPID_COMMANDSTATECHANGE 105
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_ONVISIBLE 254
#define CSC_UPDATECOMMANDS (-1)
#define CSC_NAVIGATEFORWARD 1
#define CSC_NAVIGATEBACK 2

// The slots the system's code uses. The control offers no late binding of its own members: its
// IDispatch knows no names.
struct IWebBrowser2 : IDispatch {
  // The location before the last navigation; E_FAIL when the back list is empty.
  virtual HRESULT GoBack() = 0;
  // Lists the folder shown anew.
  virtual HRESULT Refresh() = 0;
  // url: VT_ARRAY|VT_UI1 holding an absolute item-ID list with its terminator, or VT_BSTR a parse
  // name (either also by reference as VT_BYREF|VT_VARIANT). The other arguments may be null or
  // empty. E_INVALIDARG for another kind or a list that does not fit its array; the binding's
  // error for a location that cannot be shown (nothing changes then).
  virtual HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData, VARIANT* headers) = 0;

 protected:
  ~IWebBrowser2() = default;
};
