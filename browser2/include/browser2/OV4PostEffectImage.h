#pragma once
// The image the post effects work on: the drawing's raytrace window's bitmap, reached through the
// window, the render view's per-pixel channels, the window's picks and the status-bar meter; and
// the host the effects call for colour picking, units, locale and help. Allocated and freed through
// the post-effect framework's heap, like every object the framework handles.
#include <OV4PostProcessPlugIn.h>
#include <browser2/OV4EventSink.h>

class COV4View;
class COV4RaytraceWindow;

class COV4PostEffectImage : public IOV4PostProcessImage, public IOV4EventSink {
 public:
  // Registered for all documents; keeps the view and the window (neither owned).
  COV4PostEffectImage(COV4View* view, COV4RaytraceWindow* window);
  ~COV4PostEffectImage() override;

  // The channels by GUID (buffer types 0 to 13), available as the view's image information says.
  static int GetBufferTypeFromGUID(const GUID& channel);
  bool ChannelInformationAvailable(const GUID& channel) override;
  bool GetMinMaxValuesFromChannel(const GUID& channel, float& min, float& max) override;
  bool GetChannelValue(const GUID& channel, int x, int y, float& value) override;
  bool GetChannelValues(const GUID* channels, int x, int y, float* values, int count) override;
  // The window's bitmap: x from the left, y from the top row of the picture; red, green and blue
  // divided by 255. False outside the bitmap or without one.
  bool GetDIBPixel(int x, int y, float& red, float& green, float& blue) override;
  unsigned char* Bits() override;
  ULONG Width() override;
  ULONG Height() override;
  ULONG LineLength() override;
  ULONG BitsPerPixel() override;
  bool Inverted() override { return false; }
  eOV4PepByteOrder ByteOrder() override { return eOV4PepBGR; }
  void OnBeginProcessImage(const WCHAR*) override {}
  void OnEndProcessImage(const WCHAR*) override {}
  // Opens AutoCAD's status-bar meter on the first report, closes it at exactly 1.0.
  void OnProcessImageProgress(const WCHAR* text, float fraction) override;
  // Escape is down while AutoCAD (or this thread's active window) is in front.
  bool IsProcessInterrupted() override;
  // The window's picks (the cursor is the window's own); false without a window.
  bool PickPointOnImage(int& x, int& y, HICON cursor) override;
  bool PickRectangleOnImage(RECT& rect, HICON cursor) override;
  // Shows the processed image again through the drawing's layout control.
  bool UpdateImage() override;
  bool IsPickPointOnImageImplemented() override;
  bool IsPickRectangleOnImageImplemented() override;

  // The window goes before the image does: from then on the image answers as without a window.
  void DetachWindow() { m_pWindow = nullptr; }

  // The distance range is kept until the document changes or a rendering of it ends.
  void OnDocumentChange(AcApDocument* doc) override;
  void OnRenderingEnded(AcApDocument* doc) override;
  void HoseCache();

 private:
  class COv3DibSection* DIB() const;
  bool Ready() const;
  void CloseMeter();

  int m_bMeterShown = 0;
  float m_fDistanceMin = 0.0f;
  float m_fDistanceMax = 0.0f;
  COV4View* m_pView;
  COV4RaytraceWindow* m_pWindow;
};

class COV4PostEffectHost : public IOV4PostProcessHost {
 public:
  bool IsColorPickerImplemented() override { return true; }
  bool ColorPickerUI(HWND parent, float* color) override;
  // Distances in the drawing's current linear units.
  double ParseNumber(const WCHAR* text) override;
  bool FormatNumber(double value, WCHAR* buffer, ULONG capacity) override;
  bool GetLocalizedString(WCHAR*, ULONG, UINT) override { return false; }
  int GetHostLocale() override;
  // The post-processing help topic for the core effects' names.
  bool ProvideHelp(const WCHAR* name) override;
};
