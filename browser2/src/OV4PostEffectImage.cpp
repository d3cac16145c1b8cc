// The post effects' image over the raytrace window and the render view, and their host.
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4PostEffectImage.h>
#include <browser2/OV4RaytraceWindow.h>
#include <browser2/OV4View.h>
#include <browser2/Utility.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"
#include "adscodes.h"
#include "ov3objects/utility.h"
#include "rxmfcapi.h"

#include <cstring>

namespace {

// The view's channel with no value of its own (buffer type 12).
const GUID kChannelReserved = {0x6C366B36, 0x8E8F, 0x4CA1, {0x97, 0x94, 0x69, 0x87, 0xBF, 0x42, 0x94, 0xA0}};

// A GUID is 16 bytes without padding, so comparing the bytes compares the values.
bool same(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The availability power of a buffer type in the view's image information; 0 for the colour
// channels (available when the view delivers a pixel) and for none.
int availability_power(int type) {
  // The six types 4 to 9 share one power, so they are available together or not at all.
  switch (type) {
    case 3: return 1;
    case 4: case 5: case 6: case 7: case 8: case 9: return 1024;
    case 10: return 4;
    case 11: return 2;
    case 12: return 8;
    default: return 0;
  }
}

// The value is read as a sum of the powers 1024 .. 1 taken greedily from the largest: whether the
// power takes part. A negative value (no image) has none.
bool has_power(int value, int power) {
  // For 1029, 1024 is taken and leaves 5, then 4 leaves 1, then 1: powers 1024, 4 and 1 take part
  // and 2 does not. Power 0 is never reached, so types without a power answer false.
  if (value < 0) return false;
  for (int p = 1024; p >= 1; p /= 2)
    if (value >= p) {
      value -= p;
      if (p == power) return true;
    }
  return false;
}

// One pixel of the view in all its channels; false when the view cannot deliver it.
struct Pixel {
  float rgb[3] = {}, alpha = 0, a[3] = {}, b[3] = {}, distance = 0;
  unsigned short material = 0;
  // One call fetches all channels of the pixel, so a caller that wants several should read once
  // and then ask value() for each.
  bool read(COV4View* view, int x, int y) { return view->GetImagePixel(x, y, rgb, &alpha, a, b, &distance, &material) >= 1; }
  // Type 1 is blue and type 2 is green, so the colours are not in r, g, b order. Whatever is not
  // listed falls to the material number, so callers must turn away types above 11 first.
  float value(int type) const {
    switch (type) {
      case 0: return rgb[0];
      case 2: return rgb[1];
      case 1: return rgb[2];
      case 3: return alpha;
      case 4: case 5: case 6: return a[type - 4];
      case 7: case 8: case 9: return b[type - 7];
      case 10: return distance;
      default: return float(material);
    }
  }
};

}  // namespace

// Known channels give 0 to 12 and an unknown one gives 13. Callers compare against these numbers
// (up to 2 for colours, up to 11 for readable values), so renumbering a type means changing them
// too.
int COV4PostEffectImage::GetBufferTypeFromGUID(const GUID& channel) {
  const struct {
    const GUID* id;
    int type;
  } table[] = {{&OV4PepChannelRed, 0},           {&OV4PepChannelGreen, 2},          {&OV4PepChannelBlue, 1},
               {&OV4PepChannelPhotometricRed, 4}, {&OV4PepChannelPhotometricGreen, 5}, {&OV4PepChannelPhotometricBlue, 6},
               {&OV4PepChannelPhotometric2Red, 7}, {&OV4PepChannelPhotometric2Green, 8},
               {&OV4PepChannelPhotometric2Blue, 9}, {&OV4PepChannelDistance, 10},  {&OV4PepChannelAlpha, 3},
               {&OV4PepChannelMaterialId, 11},    {&kChannelReserved, 12}};
  for (const auto& row : table)
    if (same(channel, *row.id)) return row.type;
  return 13;
}

// The view and the window are borrowed; the destructor only takes back the event registration made
// here.
COV4PostEffectImage::COV4PostEffectImage(COV4View* view, COV4RaytraceWindow* window) : m_pView(view), m_pWindow(window) {
  RegisterEventSink(nullptr);
  HoseCache();
}

bool COV4PostEffectImage::Ready() const { return m_pView && g_pOV4 && g_pOV4->IsOV4FullyStarted(); }

// Both ends at zero mean that no range has been read yet; GetMinMaxValuesFromChannel then asks the
// view again.
void COV4PostEffectImage::HoseCache() { m_fDistanceMin = m_fDistanceMax = 0.0f; }

void COV4PostEffectImage::OnDocumentChange(AcApDocument*) { HoseCache(); }

// A new rendering may see other depths: the range of the last one is stale.
void COV4PostEffectImage::OnRenderingEnded(AcApDocument* doc) {
  // Renderings of other drawings leave this view's depths alone, so the range is kept for them.
  if (m_pView && doc == m_pView->Drawing()) HoseCache();
}

COV4PostEffectImage::~COV4PostEffectImage() { UnregisterEventSink(); }

// The bitmap is asked for on each use and not stored, so a window that changes its bitmap is
// followed. Without a window there is none.
COv3DibSection* COV4PostEffectImage::DIB() const { return m_pWindow ? m_pWindow->GetDIB() : nullptr; }

// Colours have no power in the image information, so they are tested by reading the pixel at 0, 0;
// the other channels are looked up in the information.
bool COV4PostEffectImage::ChannelInformationAvailable(const GUID& channel) {
  if (!Ready()) return false;
  const int type = GetBufferTypeFromGUID(channel);
  if (type == 13) return false;
  if (type <= 2) {
    Pixel p;
    return p.read(m_pView, 0, 0);
  }
  return has_power(m_pView->GetImageInfo(), availability_power(type));
}

bool COV4PostEffectImage::GetMinMaxValuesFromChannel(const GUID& channel, float& min, float& max) {
  min = max = 0.0f;
  if (!Ready() || GetBufferTypeFromGUID(channel) != 10) return false;
  // The range is fetched on first demand and then reused. If the view leaves both values at zero,
  // the next call asks again, and the result is still true.
  if (m_fDistanceMin == 0.0f && m_fDistanceMax == 0.0f) m_pView->GetImageDistanceMinMax(m_fDistanceMin, m_fDistanceMax);
  min = m_fDistanceMin;
  max = m_fDistanceMax;
  return true;
}

bool COV4PostEffectImage::GetChannelValue(const GUID& channel, int x, int y, float& value) {
  if (!Ready()) return false;
  const int type = GetBufferTypeFromGUID(channel);
  // Types 12 and 13 have no value in a Pixel. On any failure the caller's value is left as it was.
  if (type > 11) return false;
  Pixel p;
  if (!p.read(m_pView, x, y)) return false;
  value = p.value(type);
  return true;
}

bool COV4PostEffectImage::GetChannelValues(const GUID* channels, int x, int y, float* values, int count) {
  if (!Ready() || !channels || !values) return false;
  Pixel p;
  if (!p.read(m_pView, x, y)) return false;
  // The pixel is read once for all channels. An entry whose channel has no value is skipped
  // without failing the call, so the caller should preset the array if it needs to tell.
  for (int i = 0; i < count; ++i) {
    const int type = GetBufferTypeFromGUID(channels[i]);
    if (type <= 11) values[i] = p.value(type);
  }
  return true;
}

bool COV4PostEffectImage::GetDIBPixel(int x, int y, float& red, float& green, float& blue) {
  COv3DibSection* dib = DIB();
  if (!dib || !dib->Bits() || x < 0 || y < 0 || x >= dib->Width() || y >= dib->Height()) return false;
  // The bitmap keeps its rows bottom up; the effects count them from the top.
  const size_t row = size_t(dib->Height() - 1 - y);
  // Linelen is the step from row to row and a pixel takes 3 bytes. With height 100 and a line
  // length of 304, x = 10 and y = 98 give row 1 and offset 304 + 30 = 334.
  const unsigned char* p = static_cast<unsigned char*>(dib->Bits()) + row * size_t(dib->Linelen()) + size_t(x) * 3;
  // The bytes lie in the order blue, green, red; dividing by 255 maps 0 to 255 onto 0.0 to 1.0.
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
// The 24 bits match the 3 bytes per pixel that GetDIBPixel steps by.
ULONG COV4PostEffectImage::BitsPerPixel() { return DIB() ? 24 : 0; }

bool COV4PostEffectImage::PickPointOnImage(int& x, int& y, HICON) {
  return m_pWindow && m_pWindow->PickPointOnImage(&x, &y);
}

bool COV4PostEffectImage::PickRectangleOnImage(RECT& rect, HICON) {
  return m_pWindow && m_pWindow->PickRectangleOnImage(&rect);
}

void COV4PostEffectImage::CloseMeter() {
  // The status bar is restored only if this object put its meter there, so the call may be
  // repeated.
  if (!m_bMeterShown) return;
  acedRestoreStatusBar();
  m_bMeterShown = 0;
}

void COV4PostEffectImage::OnProcessImageProgress(const WCHAR* text, float fraction) {
  // The first report opens the meter with its text; later texts are not shown while it is open. A
  // fraction of 0.25 sets it to 25, and exactly 1.0 closes it.
  if (!m_bMeterShown) {
    acedSetStatusBarProgressMeter(text ? text : u"", 0, 100);
    m_bMeterShown = 1;
  }
  if (fraction == 1.0f) CloseMeter();
  else acedSetStatusBarProgressMeterPos(int(fraction * 100.0f));
}

bool COV4PostEffectImage::IsProcessInterrupted() {
  // The high bit says that Escape is down at this moment. The key state is system-wide, so the
  // foreground test below keeps an Escape meant for another program from stopping the process.
  if (!(::GetAsyncKeyState(VK_ESCAPE) & 0x8000)) return false;
  const HWND front = ::GetForegroundWindow();
  CWnd* frame = acedGetAcadFrame();
  return front && ((frame && front == frame->m_hWnd) || front == ::GetActiveWindow());
}

bool COV4PostEffectImage::UpdateImage() {
  if (!m_pView) return false;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if (COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr) {
    // The redraw is left to the layout control of the current document, by way of a settings
    // change. Without such a control the meter is closed and the call fails.
    control->OnRaytraceSettingsChanged(doc);
    return true;
  }
  CloseMeter();
  return false;
}

bool COV4PostEffectImage::IsPickPointOnImageImplemented() {
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  COV4LayoutControl* control = g_pOV4 && doc ? g_pOV4->GetLayoutControlManager(doc) : nullptr;
  // Picking needs the raytrace layout in front and a window that holds a picture.
  return control && control->IsCurrentLayout(OV4_VIEW_RAYTRACE) && m_pWindow && !m_pWindow->IsEmpty();
}
bool COV4PostEffectImage::IsPickRectangleOnImageImplemented() { return IsPickPointOnImageImplemented(); }

// ---- The host ---------------------------------------------------------------------------------

bool COV4PostEffectHost::ColorPickerUI(HWND parent, float* color) {
  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  return toolkit && color && toolkit->UIColorPicker(parent, color) > 0;
}

double COV4PostEffectHost::ParseNumber(const WCHAR* text) {
  ads_real value = 0.0;
  // Unit -1 reads the text in the drawing's current linear units. Text that does not parse gives
  // 0.0, which a caller cannot tell from a typed zero.
  return text && acdbDisToF(text, -1, &value) == RTNORM ? value : 0.0;
}

bool COV4PostEffectHost::FormatNumber(double value, WCHAR* buffer, ULONG capacity) {
  WCHAR text[260] = {};
  // The two -1 arguments take the drawing's current units and precision, to match ParseNumber.
  if (acdbRToS(value, -1, -1, text) != RTNORM) return false;
  // The copy is cut to the capacity and always terminated: a capacity of 4 turns 12.5000 into
  // "12.".
  if (buffer && capacity > 0) lstrcpynW(buffer, text, int(capacity));
  return true;
}

// 1033 is the locale number of US English, used while the application object does not exist.
int COV4PostEffectHost::GetHostLocale() { return g_pOV4 ? g_pOV4->LocaleId() : 1033; }

bool COV4PostEffectHost::ProvideHelp(const WCHAR* name) {
  if (!name) return false;
  // The effect names are matched without regard to case and share one help topic; other names
  // return false, so that the caller knows no help was shown.
  for (const WCHAR* effect : {u"PEP_FOG", u"PEP_GLOW", u"PEP_GLARE", u"PEP_DOF"})
    if (CNKTString(name).CompareNoCase(effect) == 0) {
      ShowHelpTopic(CString(u"Managers/Render_Manager/idh_render_manager_post_processing"));
      return true;
    }
  return false;
}
