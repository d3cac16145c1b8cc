// The luminance histogram of the bound image: one bin per pixel column, a grey ramp under the bars
// in colour mode, and a red marker the user moves by clicking.
#include "core_plugins.h"
#include "effect_controls.h"

#include <nkt/memory_dc.h>
#include <win32/text.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(COV4ViewHistogram, CWnd)

BEGIN_MESSAGE_MAP(COV4ViewHistogram, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

bool COV4ViewHistogram::Create(const char* title, const RECT& rect, CWnd* parent) {
  // The class has no background brush, so OnPaint has to fill the whole area itself. The redraw
  // styles repaint the full window when its size changes.
  LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW), nullptr,
                                    LoadIconW(nullptr, IDI_APPLICATION));
  const std::u16string name = ansi_to_utf16(title ? title : "");
  return CreateEx(WS_EX_CLIENTEDGE, cls, name.c_str(), WS_CHILD | WS_VISIBLE, rect, parent, OV4PEP_HISTOGRAM_ID) != FALSE;
}

void COV4ViewHistogram::Compute(const COV4PostEffectPlugIn* plugIn) {
  if (!plugIn) return;
  CRect client;
  GetClientRect(&client);
  const int w = std::max(0, int(client.Width()));
  // The bins are cleared and sized to the present client width even when that is 0. A later resize
  // does not change them until Compute runs again.
  m_bins.assign(size_t(w), 0);
  static const GUID photometric[3] = {OV4PepChannelPhotometricRed, OV4PepChannelPhotometricGreen,
                                      OV4PepChannelPhotometricBlue};
  static const GUID displayed[3] = {OV4PepChannelRed, OV4PepChannelGreen, OV4PepChannelBlue};
  const GUID* channels = m_photometric ? photometric : displayed;
  // Finding the scale takes a full pass over the image before the counting pass below.
  const double m = m_photometric ? MaxPhotometricLuminance(plugIn) : 1.0;
  if (w == 0) return;
  const int width = int(plugIn->Width()), height = int(plugIn->Height());
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      float v[3];
      if (!plugIn->GetChannelValues(channels, x, y, v, 3)) continue;
      const float l = 0.3f * v[0] + 0.59f * v[1] + 0.11f * v[2];
      // Without a scale (an image without light) every pixel is in the first bin; the quotient is
      // limited before it becomes an index, as the channels may hold any value.
      int bin = 0;
      if (m != 0.0) {
        const double at = double(l) / m * w;
        // The last bin also takes the top of the range: with w = 200 and m = 1, a luminance of 0.5
        // goes to bin 100, and 1.0, which would give 200, goes to 199. A NaN fails both
        // comparisons and lands in bin 0.
        bin = at >= w - 1 ? w - 1 : at > 0.0 ? int(at) : 0;
      }
      ++m_bins[size_t(bin)];
    }
}

// The position is a fraction of the client width, 0 at the left edge. Before the window exists it
// is only stored.
void COV4ViewHistogram::SetMarker(double position) {
  m_marker = position;
  if (m_hWnd) RepaintNow();
}

void COV4ViewHistogram::OnPaint() {
  CPaintDC paint(this);
  CNKTMemDC dc(&paint);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&paint.m_ps.rcPaint, paint.GetBkColor());
  const int largest = m_bins.empty() ? 0 : *std::max_element(m_bins.begin(), m_bins.end());
  if (largest == 0) return;
  const int h = client.Height(), width = client.Width();
  const double scale = double(h) / largest;
  // Colour mode keeps the bottom 10 rows free for the ramp: at a height of 100 the bars end above
  // row 90 and the ramp fills rows 92 to 99.
  const int baseline = m_photometric ? h : h - 10;
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  for (size_t i = 0; i < m_bins.size(); ++i) {
    const int bar = int(m_bins[i] * scale);
    dc.FillSolidRect(int(i), baseline - bar, 1, bar, RGB(0, 0, 0));
    if (!m_photometric) {
      const int grey = width ? int(double(i) / width * 255.0) : 0;
      dc.FillSolidRect(int(i), baseline + 10 - 8, 1, 8, RGB(grey, grey, grey));
    }
  }
  const double at = width * m_marker;
  // A marker far outside the window is drawn at neither edge.
  if (at > -1.0 && at < width + 1.0) dc.FillSolidRect(int(at), 0, 1, baseline, RGB(255, 0, 0));
}

void COV4ViewHistogram::OnLButtonDown(UINT flags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  // A click at x = 50 in a width of 200 sets 0.25. The marker is stored before the message is
  // sent, and SendMessage waits for the parent, so its handler already finds the new position.
  if (client.Width() > 0) m_marker = double(point.x) / client.Width();
  RepaintNow();
  if (CWnd* parent = GetParent()) parent->SendMessage(OV4PEP_HISTOGRAM_CLICKED, 0, 0);
  CWnd::OnLButtonDown(flags, point);
}

void COV4PepColorButton::SetColor(COLORREF colour) {
  m_colour = colour;
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COV4PepColorButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  const bool pushed = (item->itemState & ODS_SELECTED) != 0;
  // The DC belongs to the caller, and FillSolidRect changes its background colour, so its state is
  // saved here and restored at the end.
  const int saved = ::SaveDC(dc->m_hDC);
  CRect rect(item->rcItem);
  if (pushed) {
    dc->DrawEdge(&rect, EDGE_SUNKEN, BF_RECT | BF_SOFT | BF_MIDDLE);
    // The shift comes after the edge is drawn, so only the inner field moves when the button is
    // pressed.
    rect.OffsetRect(1, 1);
  } else {
    dc->DrawEdge(&rect, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
  }
  // DrawEdge leaves rect unchanged without BF_ADJUST, so the edge's thickness is taken off by
  // hand.
  rect.DeflateRect(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
  rect.DeflateRect(3, 3);
  dc->FillSolidRect(&rect, RGB(0, 0, 0));
  rect.DeflateRect(1, 1);
  dc->FillSolidRect(&rect, m_colour);
  ::RestoreDC(dc->m_hDC, saved);
}
