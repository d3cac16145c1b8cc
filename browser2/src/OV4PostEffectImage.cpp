// The post effects' image over the raytrace window.
#include <browser2/OV4PostEffectImage.h>
#include <browser2/OV4RaytraceWindow.h>

#include "ov3objects/utility.h"

COV4PostEffectImage::COV4PostEffectImage(COV4View* view, COV4RaytraceWindow* window) : m_pView(view), m_pWindow(window) {
  RegisterEventSink(nullptr);
}

COV4PostEffectImage::~COV4PostEffectImage() { UnregisterEventSink(); }

COv3DibSection* COV4PostEffectImage::DIB() const { return m_pWindow ? m_pWindow->GetDIB() : nullptr; }

bool COV4PostEffectImage::ChannelInformationAvailable(const GUID&) { return false; }

bool COV4PostEffectImage::GetMinMaxValuesFromChannel(const GUID&, float& min, float& max) {
  min = max = 0.0f;
  return false;
}

bool COV4PostEffectImage::GetChannelValue(const GUID&, int, int, float&) { return false; }

bool COV4PostEffectImage::GetChannelValues(const GUID*, int, int, float*, int) { return false; }

bool COV4PostEffectImage::GetDIBPixel(int x, int y, float& red, float& green, float& blue) {
  COv3DibSection* dib = DIB();
  if (!dib || !dib->Bits() || x < 0 || y < 0 || x >= dib->Width() || y >= dib->Height()) return false;
  // The bitmap keeps its rows bottom up; the effects count them from the top.
  const size_t row = size_t(dib->Height() - 1 - y);
  const unsigned char* p = static_cast<unsigned char*>(dib->Bits()) + row * size_t(dib->Linelen()) + size_t(x) * 3;
  blue = p[0] / 255.0f;
  green = p[1] / 255.0f;
  red = p[2] / 255.0f;
  return true;
}

unsigned char* COV4PostEffectImage::Bits() {
  COv3DibSection* dib = DIB();
  return dib ? static_cast<unsigned char*>(dib->Bits()) : nullptr;
}
ULONG COV4PostEffectImage::Width() { return DIB() ? ULONG(DIB()->Width()) : 0; }
ULONG COV4PostEffectImage::Height() { return DIB() ? ULONG(DIB()->Height()) : 0; }
ULONG COV4PostEffectImage::LineLength() { return DIB() ? ULONG(DIB()->Linelen()) : 0; }
ULONG COV4PostEffectImage::BitsPerPixel() { return DIB() ? 24 : 0; }

bool COV4PostEffectImage::PickPointOnImage(int& x, int& y, HICON) {
  return m_pWindow && m_pWindow->PickPointOnImage(&x, &y);
}

bool COV4PostEffectImage::PickRectangleOnImage(RECT& rect, HICON) {
  return m_pWindow && m_pWindow->PickRectangleOnImage(&rect);
}

bool COV4PostEffectImage::UpdateImage() {
  if (!m_pView || !m_pWindow || !m_pWindow->m_hWnd) return false;
  m_pWindow->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  return true;
}

bool COV4PostEffectImage::IsPickPointOnImageImplemented() { return m_pWindow && !m_pWindow->IsEmpty(); }
bool COV4PostEffectImage::IsPickRectangleOnImageImplemented() { return IsPickPointOnImageImplemented(); }
