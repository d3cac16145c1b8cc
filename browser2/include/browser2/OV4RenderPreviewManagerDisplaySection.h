#pragma once
// The walkabout manager's display section: the walkabout view's brightness, background colour and
// planar background of the current drawing, kept in its document storage and read anew at every
// display. Colour and brightness redraw the walkabout window.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4EventSink.h>
#include <browser2/OV4RaytraceManagerHolder.h>

#define OV4_WALKABOUT_DISPLAY_SECTION_TEMPLATE 12093

class COV4RenderPreviewManagerDisplaySection : public COV4RaytraceManagerSection, public IOV4EventSink {
  DECLARE_MESSAGE_MAP()
 public:
  enum { kBackground = 8065, kBrightness = 8073, kPlanar = 8066, kLabel = 2870 };

  explicit COV4RenderPreviewManagerDisplaySection(CWnd* parent);
  ~COV4RenderPreviewManagerDisplaySection() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void EnableDisableControls() override;
  void ArrangeControls(BOOL record) override;

  void OnDocumentChange(AcApDocument* doc) override;
  void OnDocumentActivated(AcApDocument* doc) override;
  void OnDocumentCreated(AcApDocument* doc) override;
  void OnRenderingStarted(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;

  // The stored values of the current drawing (0 without its storage) and their setters, which
  // write under a document lock and drop a refused write.
  int BrightnessSliderPos();
  void SetBrightnessSliderPos(int position);
  COLORREF WalkaboutBackground();
  void SetWalkaboutBackground(COLORREF colour);
  int ShowPlanarBackground();
  void SetShowPlanarBackground(int show);
  void RedrawPreviewWindow();
  void DisplayCurrentValues();

  void OnBnClickedButtonBackgroundColor();
  void OnBnClickedCheckShowPlanarBackground();

 protected:
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  BOOL OnHelpInfo(HELPINFO* info);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  COV4ColorPickerButton m_background;
  CSliderCtrl m_brightness;
  CButton m_planar;
};
