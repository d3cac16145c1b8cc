#pragma once
// The controls the effects' settings dialogs share: a luminance histogram with a movable marker,
// a colour swatch button, report lists whose cells are edited in place, and their editors.
#include <afxwin.h>

#include <OV4PostProcessPlugIn.h>

#include <string>
#include <utility>
#include <vector>

// Sent by the histogram to its parent when the user clicks it (both parameters 0).
#define OV4PEP_HISTOGRAM_CLICKED 1810
#define OV4PEP_HISTOGRAM_ID 65519
#define OV4PEP_INPLACE_EDIT_ID 4660
#define OV4PEP_INPLACE_COMBO_ID 4661

class COV4ViewHistogram : public CWnd {
  DECLARE_DYNAMIC(COV4ViewHistogram)
  DECLARE_MESSAGE_MAP()

 public:
  COV4ViewHistogram() = default;
  bool Create(const char* title, const RECT& rect, CWnd* parent);
  void SetPhotometric(int on) { m_photometric = on; }
  // Counts the image's luminances into one bin per pixel column of the window.
  void Compute(const COV4PostEffectPlugIn* plugIn);
  void SetMarker(double position);
  double GetMarker() const { return m_marker; }
  const std::vector<int>& Bins() const { return m_bins; }

 protected:
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  void RepaintNow() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

  int m_photometric = 0;
  std::vector<int> m_bins;
  double m_marker = 0.9;
};

class COV4PepColorButton : public CButton {
 public:
  void SetColor(COLORREF colour);
  COLORREF GetColor() const { return m_colour; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;

 private:
  COLORREF m_colour = 0;
};
