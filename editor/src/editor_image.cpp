// The post effects' image and host in the editor.
#include "editor_image.h"

#include <afxmdi.h>
#include <nkt/wide_string.h>
#include <ov3objects/utility.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor_app.h"
#include "editor_doc.h"
#include "editor_view.h"
#include "main_frame.h"

namespace {
// Gives the post effects their access to the active image and to the services of the editor.
// Channel values come from the toolkit view's image buffer, one pixel at a time through Pixel,
// whereas the bits, sizes and colours of the displayed picture come from the view's display
// bitmap. Both routes start at ActiveView and ActiveDocument, which look up the front window and
// keep what they find. The host part converts numbers and passes the colour picker, language and
// help requests on to the application.
bool same(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One pixel of the image buffer with every output.
struct Pixel {
  // These defaults let Value be called before Read, as GetChannelValue does to test a GUID; alpha
  // starts at 1, fully opaque.
  float rgb[3]{}, alpha = 1.0f, a[3]{}, b[3]{}, distance = 0.0f;
  unsigned short id = 0;
  bool Read(COv3View* view, int x, int y) { return view->GetImagePixel(x, y, rgb, &alpha, a, b, &distance, &id) > 0; }
  // The value of a listed channel; false for any other GUID.
  bool Value(const GUID& channel, float& out) const {
    // The table is rebuilt on every call because it copies the current pixel's values; the GUIDs
    // are only referenced. The material id fits a float exactly, being at most 65535.
    const struct {
      const GUID& id;
      float value;
    } table[] = {{OV4PepChannelRed, rgb[0]},
                 {OV4PepChannelGreen, rgb[1]},
                 {OV4PepChannelBlue, rgb[2]},
                 {OV4PepChannelAlpha, alpha},
                 {OV4PepChannelPhotometricRed, a[0]},
                 {OV4PepChannelPhotometricGreen, a[1]},
                 {OV4PepChannelPhotometricBlue, a[2]},
                 {OV4PepChannelPhotometric2Red, b[0]},
                 {OV4PepChannelPhotometric2Green, b[1]},
                 {OV4PepChannelPhotometric2Blue, b[2]},
                 {OV4PepChannelDistance, distance},
                 {OV4PepChannelMaterialId, float(id)}};
    for (const auto& entry : table)
      if (same(entry.id, channel)) {
        out = entry.value;
        return true;
      }
    return false;
  }
};

CMDIFrameWnd* main_frame() { return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()); }
}  // namespace

COV4_EditorView* COV4_EditorImage::ActiveView() {
  // A view once found is kept, and later calls do not look at the front window again. A failed
  // lookup stays null and is tried again at the next call.
  if (!m_pView) {
    CMDIFrameWnd* frame = main_frame();
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    m_pView = child ? dynamic_cast<COV4_EditorView*>(child->GetActiveView()) : nullptr;
  }
  return m_pView;
}

COV4_EditorDoc* COV4_EditorImage::ActiveDocument() {
  // Kept in the same way as the view, and derived from it, so the two must be cleared together if
  // another image is to be taken.
  if (!m_pDoc) {
    COV4_EditorView* view = ActiveView();
    m_pDoc = view ? dynamic_cast<COV4_EditorDoc*>(view->GetDocument()) : nullptr;
  }
  return m_pDoc;
}

bool COV4_EditorImage::ChannelInformationAvailable(const GUID& channel) {
  COV4_EditorDoc* doc = ActiveDocument();
  COv3View* view = doc ? doc->ToolkitView() : nullptr;
  if (!view) return false;
  // Colour has no bit in the image info; it counts as available when the pixel at 0, 0 can be
  // read.
  if (same(channel, OV4PepChannelRed) || same(channel, OV4PepChannelGreen) || same(channel, OV4PepChannelBlue)) {
    Pixel p;
    return p.Read(view, 0, 0);
  }
  const int info = view->GetImageInfo();
  // A negative result has to be caught before the bit tests: -1 has all bits set and would report
  // every channel as present.
  if (info < 0) return false;
  if (same(channel, OV4PepChannelAlpha)) return (info & 1) != 0;
  for (const GUID* g : {&OV4PepChannelPhotometricRed, &OV4PepChannelPhotometricGreen, &OV4PepChannelPhotometricBlue,
                        &OV4PepChannelPhotometric2Red, &OV4PepChannelPhotometric2Green, &OV4PepChannelPhotometric2Blue})
    if (same(channel, *g)) return (info & 0x400) != 0;
  if (same(channel, OV4PepChannelDistance)) return (info & 4) != 0;
  if (same(channel, OV4PepChannelMaterialId)) return (info & 2) != 0;
  return false;
}

bool COV4_EditorImage::GetMinMaxValuesFromChannel(const GUID& channel, float& min, float& max) {
  COV4_EditorDoc* doc = ActiveDocument();
  // Distance is the only channel with a range here; for others the method fails and leaves min and
  // max untouched.
  if (!ActiveView() || !doc || !same(channel, OV4PepChannelDistance)) return false;
  // The nearest and farthest distance of the image (pixels that hit nothing hold a negative
  // distance and are left out); 0 and 0 when it has none.
  COv3View* image = doc->ToolkitView();
  int w = 0, h = 0;
  image->Resolution(w, h);
  // The first valid distance sets both ends, so the initial zeros never count as a measurement.
  // Distances -1, 5 and 2 give nearest 2 and farthest 5.
  bool found = false;
  float nearest = 0.0f, farthest = 0.0f;
  // Without distance data the loops are skipped and the method still succeeds, with 0 and 0.
  if (image->GetImageInfo() & 4)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float d = 0.0f;
        if (!image->GetImagePixel(x, y, nullptr, nullptr, nullptr, nullptr, &d, nullptr) || d < 0.0f) continue;
        nearest = found ? std::min(nearest, d) : d;
        farthest = found ? std::max(farthest, d) : d;
        found = true;
      }
  min = nearest;
  max = farthest;
  return true;
}

bool COV4_EditorImage::GetDIBPixel(int x, int y, float& red, float& green, float& blue) {
  COV4_EditorView* view = ActiveView();
  COv3DibSection* dib = view ? view->DisplayBitmap() : nullptr;
  if (!dib || !dib->Bits()) return false;
  if (x < 0 || y < 0 || x >= dib->Width() || y >= dib->Height()) return false;
  // Pixels are three bytes in the order blue, green, red, and Linelen() steps over whole rows
  // including their padding. With a line length of 16, the pixel x = 2, y = 1 starts at 16 + 6 =
  // 22 and its red byte is at 24.
  const auto* p = static_cast<const unsigned char*>(dib->Bits()) + size_t(y) * size_t(dib->Linelen()) + size_t(3 * x);
  red = p[2] / 255.0f;
  green = p[1] / 255.0f;
  blue = p[0] / 255.0f;
  return true;
}

bool COV4_EditorImage::GetChannelValue(const GUID& channel, int x, int y, float& value) {
  COV4_EditorDoc* doc = ActiveDocument();
  COv3View* view = doc ? doc->ToolkitView() : nullptr;
  if (!view) return false;
  Pixel p;
  float v = 0.0f;
  // This call on a fresh pixel only checks that the channel is listed, so an unknown GUID is
  // refused without reading the image. The value that counts is taken after Read.
  if (!p.Value(channel, v)) return false;
  if (!p.Read(view, x, y) || !p.Value(channel, v)) return false;
  value = v;
  return true;
}

bool COV4_EditorImage::GetChannelValues(const GUID* channels, int x, int y, float* values, int count) {
  COV4_EditorDoc* doc = ActiveDocument();
  COv3View* view = doc ? doc->ToolkitView() : nullptr;
  if (!view || !channels || !values) return false;
  Pixel p;
  // One read serves all the requested channels. Both arrays must have room for count entries.
  if (!p.Read(view, x, y)) return false;
  for (int i = 0; i < count; ++i) {
    float v;
    if (p.Value(channels[i], v)) values[i] = v;  // an unlisted channel keeps its value
  }
  return true;
}

unsigned char* COV4_EditorImage::Bits() {
  COV4_EditorView* view = ActiveView();
  COv3DibSection* dib = view ? view->DisplayBitmap() : nullptr;
  return dib ? static_cast<unsigned char*>(dib->Bits()) : nullptr;
}

ULONG COV4_EditorImage::Width() {
  COV4_EditorView* view = ActiveView();
  COv3DibSection* dib = view ? view->DisplayBitmap() : nullptr;
  // Without a picture the result is the largest ULONG, not 0, so callers must test for that value.
  // Height, LineLength and BitsPerPixel do the same.
  return dib ? ULONG(dib->Width()) : ULONG(-1);
}

ULONG COV4_EditorImage::Height() {
  COV4_EditorView* view = ActiveView();
  COv3DibSection* dib = view ? view->DisplayBitmap() : nullptr;
  return dib ? ULONG(dib->Height()) : ULONG(-1);
}

ULONG COV4_EditorImage::LineLength() {
  COV4_EditorView* view = ActiveView();
  COv3DibSection* dib = view ? view->DisplayBitmap() : nullptr;
  return dib ? ULONG(dib->Linelen()) : ULONG(-1);
}

ULONG COV4_EditorImage::BitsPerPixel() {
  COV4_EditorView* view = ActiveView();
  // The constant matches the three bytes per pixel that GetDIBPixel steps by.
  return view && view->DisplayBitmap() ? 24 : ULONG(-1);
}

void COV4_EditorImage::OnProcessImageProgress(const WCHAR* effectName, float fraction) {
  if (!ActiveView()) return;
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
    const CNKTString name = effectName ? effectName : u"";
    frame->ShowProgress(name.Ansi(), fraction);
  }
}

bool COV4_EditorImage::IsProcessInterrupted() {
  // The high bit says that Escape is down at this moment; the low bit, a press since an earlier
  // query, is ignored.
  if (!(GetAsyncKeyState(VK_ESCAPE) & 0x8000)) return false;
  CWnd* main = AfxGetMainWnd();
  const HWND front = GetForegroundWindow();
  // The key state covers the whole desktop, so Escape counts only while the main window or this
  // thread's active window, such as an effect's dialog, is in front. Pressed in another program it
  // does not stop the effect.
  return front && ((main && front == main->m_hWnd) || front == GetActiveWindow());
}

bool COV4_EditorImage::PickPointOnImage(int& x, int& y, HICON) {
  COV4_EditorView* view = ActiveView();
  return view && view->PickImagePoint(x, y);
}

bool COV4_EditorImage::PickRectangleOnImage(RECT& rect, HICON) {
  COV4_EditorView* view = ActiveView();
  if (!view) return false;
  int left = 0, top = 0, right = 0, bottom = 0;
  // The second point is asked for only after the first was picked, and rect is written only when
  // both succeeded.
  if (!view->PickImagePoint(left, top) || !view->PickImagePoint(right, bottom)) return false;
  rect = RECT{left, top, right, bottom};
  return true;
}

bool COV4_EditorImage::UpdateImage() {
  COV4_EditorView* view = ActiveView();
  if (!view) return false;
  // Marking comes first; the redraw then rebuilds the picture.
  view->MarkForRebuild();
  view->RedrawWindow();
  return true;
}

// ---- Host ------------------------------------------------------------------------------------------------

bool COV4_EditorHost::ColorPickerUI(HWND parent, float* color) {
  COV4_EditorApp* app = EditorApp();
  return app && color && app->Toolkit().UIColorPicker(parent, color) > 0;
}

double COV4_EditorHost::ParseNumber(const WCHAR* text) {
  const CNKTString wide = text ? text : u"";
  // Null and text that does not start with a number both give 0; trailing text is ignored, so "2.5
  // m" gives 2.5.
  return atof(wide.Ansi());
}

bool COV4_EditorHost::FormatNumber(double value, WCHAR* buffer, ULONG capacity) {
  if (!buffer || capacity == 0) return true;
  char narrow[64];
  // "%g" keeps six significant digits: 0.1234567 becomes "0.123457" and 1234567 becomes
  // "1.23457e+06". The copy below cuts the text to the capacity, which includes the terminating
  // zero.
  std::snprintf(narrow, sizeof narrow, "%g", value);
  const CNKTString wide = narrow;
  lstrcpynW(buffer, wide, int(capacity));
  return true;
}

int COV4_EditorHost::GetHostLocale() {
  COV4_EditorApp* app = EditorApp();
  // The fallback equals the application's own initial language id.
  return app ? app->LanguageId() : 1033;
}

bool COV4_EditorHost::ProvideHelp(const WCHAR* topic) {
  if (!topic) return false;
  for (const WCHAR* effect : {u"PEP_FOG", u"PEP_GLOW", u"PEP_GLARE", u"PEP_DOF"})
    if (lstrcmpiW(topic, effect) == 0) {
      COV4_EditorApp* app = EditorApp();
      return app && app->ShowHelpTopic(u"Managers/Render_Manager/idh_render_manager_post_processing.htm");
    }
  return false;
}
