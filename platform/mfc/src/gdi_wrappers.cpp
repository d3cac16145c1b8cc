// Temporary wrappers of DCs and fonts made elsewhere, and the drawing calls that take wrappers.
#include <afxwin.h>

#include <map>
#include <memory>

// Lends wrappers for device contexts, fonts, pens and brushes known only by handle, and selects
// wrapped objects into a device context. The maps are per thread and filled at first sight of a
// handle. SelectObject returns the wrapper of the object it displaced, so the caller can select
// that one again when done.
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

namespace {

// Wrappers of handles that someone else owns: they never delete their handle, and live as long as
// the thread.
template <class T, class H>
struct Temporaries {
  std::map<H, std::unique_ptr<T>> wrappers;
  ~Temporaries() {
    for (auto& entry : wrappers) entry.second->Detach();
  }
};

}  // namespace

CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  thread_local Temporaries<CDC, HDC> temporaries;
  auto& wrapper = temporaries.wrappers[dc];
  if (!wrapper) {
    wrapper = std::make_unique<CDC>();
    // Both handles are set because measuring calls such as CreatePointFont read m_hAttribDC while
    // selection uses m_hDC.
    wrapper->m_hDC = wrapper->m_hAttribDC = dc;
  }
  return wrapper.get();
}

CFont* CFont::FromHandle(HFONT font) {
  if (!font) return nullptr;
  thread_local Temporaries<CFont, HFONT> temporaries;
  auto& wrapper = temporaries.wrappers[font];
  if (!wrapper) {
    wrapper = std::make_unique<CFont>();
    wrapper->m_hObject = font;
  }
  return wrapper.get();
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR faceName, CDC* dc) {
  // Without a dc the screen's resolution is used, and only that borrowed screen DC is released
  // below.
  HDC measure = dc ? dc->m_hAttribDC : ::GetDC(nullptr);
  int dpi = measure ? ::GetDeviceCaps(measure, LOGPIXELSY) : 96;
  if (!dc && measure) ::ReleaseDC(nullptr, measure);
  if (dpi <= 0) dpi = 96;
  // A pointSize of 120 at 96 dpi gives (11520 + 360) / 720 = 16, so lfHeight becomes -16.
  LOGFONTW lf{};
  // Tenths of a point to pixels, rounded, as a cell height.
  lf.lfHeight = -((pointSize * dpi + 360) / 720);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (faceName) lstrcpynW(lf.lfFaceName, faceName, LF_FACESIZE);
  return CreateFontIndirect(&lf);
}

namespace {
// Each pair of T and H gets its own thread-local map here.
template <class T, class H>
T* previous_wrapper(HGDIOBJ old) {
  if (!old) return nullptr;
  thread_local Temporaries<T, H> temporaries;
  auto& wrapper = temporaries.wrappers[static_cast<H>(old)];
  if (!wrapper) {
    wrapper = std::make_unique<T>();
    wrapper->m_hObject = old;
  }
  return wrapper.get();
}
}  // namespace

CFont* CDC::SelectObject(CFont* font) {
  if (!m_hDC || !font) return nullptr;
  // The displaced font goes through CFont::FromHandle and so shares its map.
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject)));
}

CPen* CDC::SelectObject(CPen* pen) {
  if (!m_hDC || !pen) return nullptr;
  return previous_wrapper<CPen, HPEN>(::SelectObject(m_hDC, pen->m_hObject));
}

CBrush* CDC::SelectObject(CBrush* brush) {
  if (!m_hDC || !brush) return nullptr;
  return previous_wrapper<CBrush, HBRUSH>(::SelectObject(m_hDC, brush->m_hObject));
}

// A null region removes the clipping.
int CDC::SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(region->m_hObject) : nullptr); }
