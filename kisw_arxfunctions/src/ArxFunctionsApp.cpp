// kisw_arxfunctions2010: the AutoLISP functions of the animation scripts. Every function looks at
// its argument chain before it reads a value: a missing or mistyped argument prints
// "Invalid argument\n" and answers nil, so no absent node is ever read.
#include "ArxFunctionsApp.h"

#include "ArgumentChains.h"
#include "MCLWrapper.h"
#include "NKTKeyframeInterpolator.h"

#include <aced.h>
#include <acgsscreenshot.h>
#include <acadi.h>
#include <rxmfcapi.h>

#include <nkt/bitmap.h>
#include <nkt/wide_string.h>
#include <win32/processthreads.h>
#include <win32/text.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

const char16_t* const C_arxFunctionsApp::kFunctionNames[kFunctionCount] = {
    u"arx_catmull_smooth", u"arx_avicompressoptions", u"kisw_dosexecute", u"kisw_ov3_setent",
    u"kisw_ov3_getent",    u"kisw_ov3_setview",       u"kisw_ov3_getview", u"kisw_ov3_setvar",
    u"kisw_ov3_getvar",    u"kisw_sure_delete",       u"kisw_sendcommand", u"kisw_arx_version",
    u"kisw_saveimg"};

namespace {

void InvalidArgument() { acutPrintf(u"Invalid argument\n"); }

// ---- arx_catmull_smooth ---------------------------------------------------------------------

void CatmullSmooth(const resbuf* args) {
  double t = 0, tension = 0;
  std::vector<UNKT_POINT3D> points;
  if (!ReadSmoothArguments(args, t, points, tension)) return InvalidArgument();
  double value = 0;
  if (SmoothValue(t, points, tension, value)) acedRetReal(value);
}

// ---- arx_avicompressoptions -----------------------------------------------------------------

void AviCompressOptions() {
  // The ".avi" name makes the dialog edit the AVI values.
  CMCLWrapper writer(u"test.avi", 25, SIZE{640, 480});
  if (writer.LoadAndShowOptions()) acedRetT();
}

// ---- kisw_dosexecute, kisw_sure_delete ------------------------------------------------------

void DosExecute(const resbuf* args) {
  const ACHAR* command = NonEmptyStringArgument(args);
  if (!command) return InvalidArgument();
  // The platform's WinExec splits the line into an argument vector and starts the program without
  // a shell; its status is not the script's business.
  CNKTString line(command);
  WinExec(line.Ansi(), SW_SHOW);
  acedRetT();
}

void SureDelete(const resbuf* args) {
  const ACHAR* path = NonEmptyStringArgument(args);
  if (!path) return InvalidArgument();
  // Read-only, hidden and system files go too.
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path);
}

// ---- The render host's functions ------------------------------------------------------------

// What a forwarder answers: nothing (the set functions), the result as a value or list (getent,
// getvar) or always as a list (getview).
enum class Answer { None, Value, List };

void Forward(const ACHAR* function, resbuf* args, Answer answer) {
  const bool get = answer != Answer::None;
  resbuf* call = acutNewRb(RTSTR);
  if (!call) {
    acutPrintf(u"kiSWEEP: Unable to allocate buffer\n");
    return;
  }
  call->resval.rstring = acutNewString(function);
  if (!call->resval.rstring) {
    acutPrintf(u"kiSWEEP: Unable to allocate string\n");
    acutRelRb(call);
    return;
  }
  // The arguments belong to the host: linked behind the name for the call only.
  call->rbnext = args;
  resbuf* result = nullptr;
  const int status = acedInvoke(call, get ? &result : nullptr);
  call->rbnext = nullptr;
  acutRelRb(call);
  if (!get || status != RTNORM) {
    if (result) acutRelRb(result);
    return;
  }
  if (!result)
    acedRetNil();
  else if (answer == Answer::List || result->rbnext)
    acedRetList(result);
  else
    acedRetVal(result);
  acutRelRb(result);
}

// ---- kisw_sendcommand -----------------------------------------------------------------------

void SendCommand(const resbuf* args) {
  const ACHAR* text = NonEmptyStringArgument(args);
  if (!text) return InvalidArgument();
  IAcadApplication* application = nullptr;
  IAcadDocument* document = nullptr;
  BSTR command = nullptr;
  try {
    CWinApp* app = acedGetAcadWinApp();
    IDispatch* dispatch = app ? app->GetIDispatch(FALSE) : nullptr;
    if (!dispatch) _com_issue_error(E_NOINTERFACE);
    HRESULT hr = dispatch->QueryInterface(IID_IAcadApplication, reinterpret_cast<void**>(&application));
    if (FAILED(hr)) _com_issue_error(hr);
    hr = application->get_ActiveDocument(&document);
    if (FAILED(hr) || !document) _com_issue_error(FAILED(hr) ? hr : E_POINTER);
    command = SysAllocString(text);
    hr = document->SendCommand(command);
    if (FAILED(hr)) _com_issue_error(hr);
  } catch (const _com_error& e) {
    // The script's console, not the command line.
    printf("Error: %s", utf16_to_utf8(e.ErrorMessage()).c_str());
    fflush(stdout);
  }
  SysFreeString(command);
  if (document) document->Release();
  if (application) application->Release();
}

// ---- kisw_saveimg ---------------------------------------------------------------------------

void SaveImage(const resbuf* args) {
  const ACHAR* name = nullptr;
  const ACHAR* format = nullptr;
  if (!ReadImageArguments(args, name, format)) {
    acutPrintf(u"String argument expected\n");
    return;
  }
  if (CNKTString(format).CompareNoCase(u"TGA") != 0) {
    acutPrintf(u"File format not supported\n");
    return;
  }
  resbuf viewport{};  // CVPORT is an integer: nothing is allocated for it
  if (acedGetVar(u"CVPORT", &viewport) != RTNORM) {
    acutPrintf(u"Couldn't get viewport information\n");
    return;
  }
  AcGsScreenShot* shot = acgsGetScreenShot(viewport.resval.rint);
  if (!shot) {
    acutPrintf(u"Couldn't get screen capture object\n");
    return;
  }
  int w = 0, h = 0, depth = 0;
  if (shot->getSize(w, h, depth) && depth >= 24 && w > 0 && h > 0) {
    const int rowSize = depth == 24 ? (3 * w + 3) / 4 * 4 : 4 * w;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(depth);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = DWORD(rowSize) * DWORD(h);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
      // The screen shot counts its rows from the top, the DIB from the bottom.
      const size_t lineBytes = size_t(w) * size_t(depth / 8);
      for (int i = 0; i < h; ++i) {
        const void* line = shot->getScanline(0, h - 1 - i);
        if (line) memcpy(static_cast<unsigned char*>(bits) + size_t(i) * size_t(rowSize), line, std::min(lineBytes, size_t(rowSize)));
      }
      CNKTString path(name);
      path += u".tga";
      if (!CNKTBitmap::WriteToFile(dib, path, FALSE, -1, nullptr)) acutPrintf(u"Bitmap was not written successfully\n");
    }
    if (dib) DeleteObject(dib);
  }
  delete shot;
}

}  // namespace

AcRx::AppRetCode C_arxFunctionsApp::On_kUnloadAppMsg(void* pkt) {
  const AcRx::AppRetCode r = AcRxArxApp::On_kUnloadAppMsg(pkt);
  for (int code = 0; code < kFunctionCount; ++code) acedUndef(kFunctionNames[code], code);
  return r;
}

AcRx::AppRetCode C_arxFunctionsApp::On_kLoadDwgMsg(void* pkt) {
  const AcRx::AppRetCode r = AcRxArxApp::On_kLoadDwgMsg(pkt);
  for (int code = 0; code < kFunctionCount; ++code) acedDefun(kFunctionNames[code], code);
  return r;
}

AcRx::AppRetCode C_arxFunctionsApp::On_kInvkSubrMsg(void* pkt) {
  const AcRx::AppRetCode r = AcRxArxApp::On_kInvkSubrMsg(pkt);
  const int code = acedGetFunCode();
  if (code == RTERROR) return r;
  resbuf* args = acedGetArgs();
  switch (code) {
    case 0: CatmullSmooth(args); break;
    case 1: AviCompressOptions(); break;
    case 2: DosExecute(args); break;
    case 3: Forward(u"ov3_setent", args, Answer::None); break;
    case 4: Forward(u"ov3_getent", args, Answer::Value); break;
    case 5: Forward(u"ov3_setview", args, Answer::None); break;
    case 6: Forward(u"ov3_getview", args, Answer::List); break;
    case 7: Forward(u"ov3_setvar", args, Answer::None); break;
    case 8: Forward(u"ov3_getvar", args, Answer::Value); break;
    case 9: SureDelete(args); break;
    case 10: SendCommand(args); break;
    case 11: acedRetStr(u"kiSWEEP ARX extensions version: 4.0.0.0"); break;
    case 12: SaveImage(args); break;
    default: break;
  }
  return r;
}

static C_arxFunctionsApp theApp;

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* pkt) {
  return theApp.acrxEntryPoint(msg, pkt);
}
