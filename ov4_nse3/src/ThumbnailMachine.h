#pragma once
// The thumbnail machine: the one thread of the module that renders library entries' thumbnails
// through the toolkit's previews, into the hidden "Ov4PreviewWindow", and writes them to the cache.
// It takes requests from the queue whenever its message loop is idle.
#include "ThumbnailCache.h"

#include <afxthread.h>

#include <atomic>

class COV4ContentThumbnailMachine : public CWinThread {
  DECLARE_DYNCREATE(COV4ContentThumbnailMachine)
 public:
  // Creates the hidden preview window; the thread runs only when it was made.
  BOOL InitInstance() override;
  // Ends the thread once stopped; else renders the next request, and after 50 idle calls without
  // work sleeps 200 ms a call. Always asks to be called again.
  BOOL OnIdle(LONG count) override;
  // Closes and deletes the preview window.
  int ExitInstance() override;

  // Nothing when the cache already answers; else renders by kind under the toolkit host's lock and
  // writes the picture, or a failure marker. FALSE without a preview window or for an unknown kind.
  BOOL ProcessRequest(const CThumbnailRequest& request);

  void SetQueue(COV4ContentThumbnailQueue* queue) { m_queue = queue; }
  void Stop() { m_stop = true; }
  HWND GetPreviewWindow() const { return m_previewWindow ? m_previewWindow->GetSafeHwnd() : nullptr; }

 private:
  std::atomic<bool> m_stop{false};
  int m_idle = 0;
  CWnd* m_previewWindow = nullptr;
  CThumbnailRequest m_request;
  COV4ContentThumbnailQueue* m_queue = nullptr;
};

// The pictures of the three kinds, each a bitmap the caller owns, or null.
HBITMAP RenderMaterialPreview(const CThumbnailRequest& request, HWND window);
HBITMAP RenderPlantPreview(const CThumbnailRequest& request, HWND window);
HBITMAP RenderLightPreview(const CThumbnailRequest& request);
// The name itself when it is a file; else the installation's "Libraries\Lights" folder; else the
// toolkit host's search. FALSE when none has it.
BOOL FindSupportFile(const CNKTString& name, CNKTString& found);
// A white square of size with the luminaire's metafile (name + ".emf") played into it; white
// alone when the metafile is missing.
HBITMAP GetPreviewFromEMF(const CNKTString& name, int size);
// A white square of size with the preview of the drawing name + ".dwg" stretched into it; null
// when the drawing is not found.
HBITMAP GetPreviewFromDWG(const CNKTString& name, int size);
