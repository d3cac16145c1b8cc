// A module loaded beside the render host in the headless CAD host: it starts the scene-object
// toolkit as the UI plug-in does and answers, through AutoLISP functions, what the library does, so
// that a script can follow it from the command line. Scene documents are answered as numbers, 1 for
// the first one seen, 0 for none. N arguments only tell the calls of a script apart in its transcript.
//
//   (ovo_current N)      (flags document) of CurrentAcadDoc
//   (ovo_getovdoc I)     GetOvDoc's document for open drawing I (from 0)
//   (ovo_activate I)     makes open drawing I the current drawing
//   (ovo_acinit N)       AcInit's answer
//   (ovo_jitter [J])     sets the current document's default jitter to J when given; its jitter
//   (ovo_store N)        Store's answer
//   (ovo_render W H)     loads the model, traces the stored view at W x H; the jitter the core
//                        traced with (read while it traced), nil when no trace finished
//   (ovo_staged N)       T when the installation's System\ov4acObjects18.arx, loaded as a plain
//                        library, is the library this module runs with
//   (ovo_forward N)      T when a drawing's load message given to that library's entry reaches the
//                        render host (which then keeps a new render document for the drawing)
//   (ovo_props N)        (store load circle-resolution) of new render properties stored to the
//                        last entity and loaded back from it
//   (ovo_display W H)    (display bitmap-width bitmap-height) of the loaded model drawn through a
//                        viewer on a W x H window, looking down from above the origin
#include "aced.h"
#include "acdocman.h"
#include "dbmain.h"

#include <win32/modules.h>
#include <win32/text.h>

#include "ov3/document.h"
#include "ov3/raytrace.h"
#include "ov4acad/lifecycle.h"
#include "ov3objects/utility.h"
#include "ov4acobjects/document.h"
#include "ov4acobjects/model_viewer.h"
#include "ov4acobjects/object_properties.h"
#include "ov4acobjects/toolkit.h"
#include "ov4acobjects/view.h"

#include <dlfcn.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

enum { kCurrent = 1, kGetOvDoc, kActivate, kAcInit, kJitter, kStore, kRender, kStaged, kForward, kProps, kDisplay };

COv4AcToolkit* g_toolkit = nullptr;
std::vector<COv4AcDoc*> g_seen;

int number_of(COv4AcDoc* doc) {
  if (!doc) return 0;
  for (size_t i = 0; i < g_seen.size(); ++i)
    if (g_seen[i] == doc) return int(i) + 1;
  g_seen.push_back(doc);
  return int(g_seen.size());
}

const resbuf* arg(int n) {
  const resbuf* a = acedGetArgs();
  for (int i = 0; a && i < n; ++i) a = a->rbnext;
  return a;
}
int int_arg(int n = 0) {
  const resbuf* a = arg(n);
  return a && a->restype == RTSHORT ? a->resval.rint : -1;
}

void ret_ints(std::initializer_list<int> v) {
  resbuf head{};
  resbuf* tail = &head;
  for (int x : v) {
    tail = tail->rbnext = acutNewRb(RTSHORT);
    tail->resval.rint = short(x);
  }
  acedRetList(head.rbnext);
  acutRelRb(head.rbnext);
}

void ret_bool(bool b) {
  if (b) acedRetT();
  else acedRetNil();
}

// The staged library: the installation root is the render host's folder.
HMODULE staged_library() {
  char path[1024] = "";
  if (!GetModuleFileNameA(GetModuleHandleA("ov4_r18.arx"), path, sizeof path)) return nullptr;
  std::string root = path;
  root.erase(root.find_last_of("\\/") + 1);
  return LoadLibraryW(ansi_to_utf16(root + "System\\ov4acObjects18.arx").c_str());
}

std::atomic<int> g_traced{0};
std::atomic<double> g_traced_jitter{0};
int while_tracing(int stage, float, void* user) {
  // Read on the core's thread while the trace runs.
  g_traced_jitter.store(static_cast<_OV3_DOCUMENT*>(user)->jitter);
  if (stage == OV3_STAGE_FINISHED) g_traced.store(1);
  return 1;
}

void render(int width, int height) {
  COv4AcDoc* doc = g_toolkit->CurrentAcadDoc(nullptr);
  if (!doc || doc->LoadModel(nullptr, nullptr, 0) != 1) {
    acedRetNil();
    return;
  }
  COv4AcView view(doc, u"probe");
  view.GetCurrentRaytraceSettings();
  view.SetJitter(doc->DefaultJitter());
  view.SetQualityLevel(1);
  view.SetResolution(width, height);
  view.GetStoredWalkAboutView();
  g_traced.store(0);
  _OV3_DOCUMENT* core = doc->Data();
  if (view.StartRaytracing(while_tracing, core, 0, nullptr) <= 0) {
    acedRetNil();
    return;
  }
  if (HANDLE thread = reinterpret_cast<HANDLE>(__atomic_load_n(&core->raytrace_thread, __ATOMIC_ACQUIRE)))
    WaitForSingleObject(thread, INFINITE);
  if (g_traced.load()) acedRetReal(g_traced_jitter.load());
  else acedRetNil();
}

void store_properties() {
  ads_name last;
  AcDbObjectId id;
  if (acdbEntLast(last) != RTNORM || acdbGetObjectId(id, last) != Acad::eOk) {
    acedRetNil();
    return;
  }
  COv4AcObjectProperties stored, loaded;
  const int store = stored.Store(&id);
  const int load = loaded.Load(&id);
  ret_ints({store, load, loaded.CircleResolution()});
}

void display(int width, int height) {
  COv4AcDoc* doc = g_toolkit->CurrentAcadDoc(nullptr);
  if (!doc || doc->LoadModel(nullptr, nullptr, 0) != 1) {
    acedRetNil();
    return;
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OvoProbeViewer";
  RegisterClassExW(&wc);
  HWND window = CreateWindowExW(0, u"OvoProbeViewer", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                nullptr, nullptr, nullptr);
  COv4AcView view(doc, u"above");
  const double eye[3] = {0, 0, 20}, down[3] = {0, 0, -1}, across[3] = {1, 0, 0};
  view.SetEyePoint(eye);
  view.SetViewDirection(down);
  view.SetViewAcrossVector(across);
  int drawn = 0, w = 0, h = 0;
  {
    COv4AcModelViewer viewer;
    viewer.SetWindow(window);
    viewer.SetView(&view);
    drawn = doc->DisplayModel(&viewer);
    if (COv3DibSection* dib = viewer.DibSection()) {
      w = dib->Width();
      h = dib->Height();
      delete dib;
    }
  }
  DestroyWindow(window);
  ret_ints({drawn, w, h});
}

void answer() {
  switch (acedGetFunCode()) {
    case kCurrent: {
      int flags = -1;
      COv4AcDoc* doc = g_toolkit->CurrentAcadDoc(&flags);
      ret_ints({flags, number_of(doc)});
      return;
    }
    case kGetOvDoc: {
      const std::vector<AcApDocument*> docs = acDocManagerPtr()->documents();
      const int i = int_arg();
      acedRetInt(i >= 0 && size_t(i) < docs.size() ? number_of(g_toolkit->GetOvDoc(docs[i])) : -1);
      return;
    }
    case kActivate: {
      const std::vector<AcApDocument*> docs = acDocManagerPtr()->documents();
      const int i = int_arg();
      acedRetInt(i >= 0 && size_t(i) < docs.size() && acDocManagerPtr()->activateDocument(docs[i]) == Acad::eOk ? i : -1);
      return;
    }
    case kAcInit: acedRetInt(g_toolkit->AcInit()); return;
    case kJitter: {
      COv4AcDoc* doc = g_toolkit->CurrentAcadDoc(nullptr);
      if (!doc) {
        acedRetNil();
        return;
      }
      if (const resbuf* a = arg(0); a && a->restype == RTREAL) doc->SetDefaultJitter(float(a->resval.rreal));
      acedRetReal(doc->DefaultJitter());
      return;
    }
    case kStore: {
      COv4AcDoc* doc = g_toolkit->CurrentAcadDoc(nullptr);
      acedRetInt(doc ? doc->Store() : -1);
      return;
    }
    case kRender: render(int_arg(0), int_arg(1)); return;
    case kProps: store_properties(); return;
    case kDisplay: display(int_arg(0), int_arg(1)); return;
    case kStaged: {
      // The staged library's entry and the toolkit this module runs lie in one loaded object.
      HMODULE staged = staged_library();
      void* entry = staged ? reinterpret_cast<void*>(GetProcAddress(staged, "acrxEntryPoint")) : nullptr;
      Dl_info a{}, b{};
      ret_bool(entry && dladdr(entry, &a) && dladdr(reinterpret_cast<void*>(&ov4ac_toolkit), &b) &&
               a.dli_fbase == b.dli_fbase);
      return;
    }
    case kForward: {
      using Entry = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
      HMODULE staged = staged_library();
      auto entry = staged ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(staged, "acrxEntryPoint")))
                          : nullptr;
      _OV3_DOCUMENT* before = get_current_document();
      const bool forwarded = entry && entry(AcRx::kLoadDwgMsg, nullptr) == AcRx::kRetOK;
      _OV3_DOCUMENT* after = get_current_document();
      ret_bool(forwarded && after && after != before);
      return;
    }
    default: acedRetNil();
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxRegisterAppMDIAware(appId);
      g_toolkit = new COv4AcToolkit();
      break;
    case AcRx::kUnloadAppMsg:
      delete g_toolkit;
      g_toolkit = nullptr;
      break;
    case AcRx::kLoadDwgMsg: {
      const struct {
        const char16_t* name;
        int code;
      } fns[] = {{u"ovo_current", kCurrent}, {u"ovo_getovdoc", kGetOvDoc}, {u"ovo_activate", kActivate},
                 {u"ovo_acinit", kAcInit},   {u"ovo_jitter", kJitter},     {u"ovo_store", kStore},
                 {u"ovo_render", kRender},   {u"ovo_staged", kStaged},     {u"ovo_forward", kForward},
                 {u"ovo_props", kProps},     {u"ovo_display", kDisplay}};
      for (const auto& f : fns) acedDefun(f.name, f.code);
      break;
    }
    case AcRx::kInvkSubrMsg: answer(); break;
    default: break;
  }
  return AcRx::kRetOK;
}
