// The thumbnail machine and the rendering of each kind of entry.
#include "ThumbnailMachine.h"

#include "AcadThumb.h"
#include "MyOv3Toolkit.h"
#include "Settings.h"
#include "ov4_nse3.h"

#include <nkt/file_utils.h>
#include <nkt/memory_dc.h>

#include <ov3objects/light.h>
#include <ov3objects/material.h>
#include <ov3objects/plant.h>
#include <ov3objects/preview.h>
#include <ov3objects/utility.h>

#include <functional>
#include <memory>

// Renders thumbnails of library entries on a thread of its own and stores them in a cache. Idle
// calls take one request at a time from the queue; a request that the cache cannot answer is
// rendered by its kind while the toolkit's lock is held, then saved or marked as failed once the
// lock is released. The render functions hand over a bitmap, which the request's handler deletes
// after saving. The hidden window has to exist before a request can be rendered, and it is
// destroyed before the thread ends.
IMPLEMENT_DYNCREATE(COV4ContentThumbnailMachine, CWinThread)

namespace {

// The 51st idle call in a row is the first to sleep, and a request sets the count back to 0. While
// the thread sleeps, a new request or a stop can wait up to 200 ms to be noticed.
constexpr int kIdleCallsBeforeSleeping = 50;
constexpr DWORD kIdleSleepMs = 200;

// The bitmap of a toolkit picture copy, taken from it; null without one.
HBITMAP take_dib(COv3DibSection* copy) {
  if (!copy) return nullptr;
  HBITMAP bitmap = copy->hDibSection();
  // Cleared before the delete so that the bitmap stays with the caller and does not go with the
  // copy.
  copy->SethDibSection(nullptr);
  delete copy;
  return bitmap;
}

// Calls draw before returning, so the callers' lambdas may capture their locals by reference. A
// size of 0 or less gives null.
HBITMAP white_bitmap_with(int size, const std::function<void(HDC)>& draw) {
  if (size <= 0) return nullptr;
  CNKTBitmapDC dc(SIZE{size, size}, nullptr, RGB(255, 255, 255));
  draw(dc.m_hDC);
  std::unique_ptr<CNKTBitmap> bitmap(dc.DetachBitmap());
  return bitmap ? HBITMAP(bitmap->Detach()) : nullptr;
}

}  // namespace

BOOL COV4ContentThumbnailMachine::InitInstance() {
  // The stop flag starts clear with the object and is not cleared here: a stop asked for before the
  // thread got this far must still end it.
  auto* window = new CWnd;
  const LPCWSTR windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_CROSS),
                                                  static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (!window->CreateEx(0, windowClass, u"Ov4PreviewWindow", WS_POPUP | WS_BORDER | WS_SYSMENU, RECT{0, 0, 10, 10},
                        CWnd::FromHandle(GetDesktopWindow()), 0)) {
    // m_previewWindow is still null, so ExitInstance would not free this window. OnIdle does not
    // run after a failed start either, so the queue has to be told here.
    delete window;
    if (m_queue) m_queue->MachineEnded();
    return FALSE;
  }
  window->ShowWindow(SW_HIDE);
  m_previewWindow = window;
  return TRUE;
}

int COV4ContentThumbnailMachine::ExitInstance() {
  if (m_previewWindow) {
    m_previewWindow->SendMessage(WM_CLOSE);
    delete m_previewWindow;
    m_previewWindow = nullptr;
  }
  return CWinThread::ExitInstance();
}

BOOL COV4ContentThumbnailMachine::OnIdle(LONG) {
  if (m_stop) {
    if (m_queue) m_queue->MachineEnded();
    // The thread ends here, not through its message loop: the window goes first.
    ExitInstance();
    // Does not return, so nothing below runs on a stopped machine.
    AfxEndThread(0, TRUE);
  }
  if (m_queue && m_queue->TakeNextRequest(m_request)) {
    m_idle = 0;
    ProcessRequest(m_request);
  } else if (++m_idle > kIdleCallsBeforeSleeping) {
    Sleep(kIdleSleepMs);
  }
  // Stop only sets a flag and posts no message; were this FALSE, the loop would block until some
  // message arrived and miss it.
  return TRUE;
}

BOOL COV4ContentThumbnailMachine::ProcessRequest(const CThumbnailRequest& request) {
  CNKTString cached;
  if (request.FindCachedFile(cached)) return TRUE;
  const HWND window = GetPreviewWindow();
  if (!window) return FALSE;
  const int size = request.GetRenderSize();
  ::SetWindowPos(window, nullptr, 0, 0, size, size, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  HBITMAP picture = nullptr;
  {
    CMyOv3Toolkit* toolkit = theApp.GetToolkit();
    // Stays empty without a toolkit. It is released at the end of this block, also on the return
    // for an unknown kind, so the cache is written without holding up other users of the toolkit.
    std::unique_lock<std::recursive_mutex> lock;
    if (toolkit) lock = std::unique_lock<std::recursive_mutex>(toolkit->GetLock());
    switch (request.kind) {
      case 0: picture = RenderMaterialPreview(request, window); break;
      case 1: picture = RenderPlantPreview(request, window); break;
      case 2: picture = RenderLightPreview(request); break;
      default: return FALSE;
    }
  }
  if (GetUserDWORDValue(u"DisableThumbnailMachine", 0) != 0) {
    MarkThumbnailFailed(request);
  } else if (picture) {
    SaveThumbnailToCache(request, picture);
  } else {
    MarkThumbnailFailed(request);
  }
  if (picture) DeleteObject(picture);
  return TRUE;
}

HBITMAP RenderMaterialPreview(const CThumbnailRequest& request, HWND window) {
  COv3MaterialPreview preview;
  if (preview.Init(window, nullptr) <= 0) return nullptr;
  // Declared after the preview and so destroyed before it, which is why the preview must be given
  // null before the return.
  COv3Material material;
  HBITMAP picture = nullptr;
  // Each step needs the one before it, and the first failure leaves the picture null. PreviewUnits
  // of 0 to 2 select scale type 1, larger values type 2.
  if (material.Load(request.entry.c_str(), request.library.c_str()) > 0 && preview.SetMaterial(&material) > 0 &&
      preview.SetPreviewScaleType(GetUserDWORDValue(u"PreviewUnits", 0) < 3 ? 1 : 2) > 0 && preview.Update(1) > 0) {
    preview.Begin();
    picture = take_dib(preview.PreviewDibSectionCopy());
    preview.End();
  }
  // The previewer lets go of the material before the material goes.
  preview.SetMaterial(nullptr);
  return picture;
}

HBITMAP RenderPlantPreview(const CThumbnailRequest& request, HWND window) {
  // Split from the low byte up: the default 0xFFFFE0 becomes 224, 255, 255. It is read for each
  // request, so a changed setting reaches the next plant.
  const DWORD sky = GetUserDWORDValue(u"PlantPreviewBackground", 0xFFFFE0);
  const unsigned char rgb[3] = {BYTE(sky & 0xFF), BYTE(sky >> 8 & 0xFF), BYTE(sky >> 16 & 0xFF)};
  if (CMyOv3Toolkit* toolkit = theApp.GetToolkit()) toolkit->SetPlantPreviewSkyColor(rgb);
  COv3PlantPreview preview;
  if (preview.Init(window, nullptr) < 1) return nullptr;
  COv3PlantDef plant;
  HBITMAP picture = nullptr;
  if (plant.Load(request.entry.c_str(), request.library.c_str()) >= 1 && preview.SetPlantDef(&plant) >= 1 &&
      preview.SetRenderMethod(request.quick ? 1 : 2) >= 1 && preview.Update(1) >= 1) {
    preview.Begin();
    picture = take_dib(preview.PreviewDibSectionCopy());
    preview.End();
  }
  preview.SetPlantDef(nullptr);
  return picture;
}

HBITMAP RenderLightPreview(const CThumbnailRequest& request) {
  COv3LuminaireDef luminaire;
  if (luminaire.Load(request.entry.c_str(), request.library.c_str()) < 1) return nullptr;
  WCHAR image[512] = {};
  if (luminaire.Image(image) < 1) return nullptr;
  HBITMAP picture = GetPreviewFromEMF(image, 2 * request.width);
  WCHAR model[512] = {};
  if (!picture && luminaire.Model(model) > 0) picture = GetPreviewFromDWG(model, 2 * request.width);
  return picture;
}

BOOL FindSupportFile(const CNKTString& name, CNKTString& found) {
  if (name.IsEmpty()) return FALSE;
  if (NKTFileExists(name.Wide())) {
    found = name;
    return TRUE;
  }
  CNKTString root;
  if (GetNseRootFolder(root)) {
    const CNKTString candidate = root + u"\\Libraries\\Lights\\" + name;
    if (NKTFileExists(candidate.Wide())) {
      found = candidate;
      return TRUE;
    }
  }
  CMyOv3Toolkit* toolkit = theApp.GetToolkit();
  WCHAR path[MAX_PATH] = {};
  // A search that succeeds but leaves the path empty counts as not found. On failure found is left
  // untouched.
  if (toolkit && toolkit->OV4FindFile(name.Wide(), path) && path[0]) {
    found = path;
    return TRUE;
  }
  return FALSE;
}

HBITMAP GetPreviewFromEMF(const CNKTString& name, int size) {
  CNKTString path;
  // The result can be ignored: when nothing is found, path stays empty and the square stays white.
  FindSupportFile(name + u".emf", path);
  return white_bitmap_with(size, [&](HDC dc) {
    HENHMETAFILE metafile = path.IsEmpty() ? nullptr : GetEnhMetaFileW(path.Wide());
    if (!metafile) return;
    const RECT whole{0, 0, size, size};
    PlayEnhMetaFile(dc, metafile, &whole);
    DeleteEnhMetaFile(metafile);
  });
}

HBITMAP GetPreviewFromDWG(const CNKTString& name, int size) {
  CNKTString path;
  if (!FindSupportFile(name + u".dwg", path)) return nullptr;
  CAcadThumb thumb;
  thumb.Load(path.Wide());
  return white_bitmap_with(size, [&](HDC dc) { thumb.Draw(dc, RECT{0, 0, size, size}, TRUE); });
}
