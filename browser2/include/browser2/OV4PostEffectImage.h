#pragma once
// The image the post effects work on: the drawing's raytrace window's bitmap, reached through the
// window, and the window's picks. Allocated and freed through the post-effect framework's heap,
// like every object the framework handles.
#include <OV4PostProcessPlugIn.h>
#include <browser2/OV4EventSink.h>

class COV4View;
class COV4RaytraceWindow;

class COV4PostEffectImage : public IOV4PostProcessImage, public IOV4EventSink {
 public:
  // Registered for all documents; keeps the view and the window (neither owned).
  COV4PostEffectImage(COV4View* view, COV4RaytraceWindow* window);
  ~COV4PostEffectImage() override;

  // The render view's channels come with the view's own channel support; until then none is
  // offered and every channel query answers false.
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
  void OnProcessImageProgress(const WCHAR*, float) override {}
  bool IsProcessInterrupted() override { return false; }
  // The window's picks (the cursor is the window's own); false without a window.
  bool PickPointOnImage(int& x, int& y, HICON cursor) override;
  bool PickRectangleOnImage(RECT& rect, HICON cursor) override;
  // Shows the processed image again: the window repaints.
  bool UpdateImage() override;
  bool IsPickPointOnImageImplemented() override;
  bool IsPickRectangleOnImageImplemented() override;

  // The window goes before the image does: from then on the image answers as without a window.
  void DetachWindow() { m_pWindow = nullptr; }

 private:
  class COv3DibSection* DIB() const;

  COV4View* m_pView;
  COV4RaytraceWindow* m_pWindow;
};
