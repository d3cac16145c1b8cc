#pragma once
// What the post effects work on and ask for: the picture of the active image window (its display
// bitmap) with the channels of the active document's image buffer, and the host's services.
#include "OV4PostProcessPlugIn.h"

class COV4_EditorView;
class COV4_EditorDoc;

class COV4_EditorImage : public IOV4PostProcessImage {
 public:
  bool ChannelInformationAvailable(const GUID& channel) override;
  // The distance channel's range as the image holds it: its nearest and farthest distance.
  bool GetMinMaxValuesFromChannel(const GUID& channel, float& min, float& max) override;
  // Rows count from the bottom of the picture; x and y must both lie inside it.
  bool GetDIBPixel(int x, int y, float& red, float& green, float& blue) override;
  bool GetChannelValue(const GUID& channel, int x, int y, float& value) override;
  bool GetChannelValues(const GUID* channels, int x, int y, float* values, int count) override;
  unsigned char* Bits() override;
  ULONG Width() override;
  ULONG Height() override;
  ULONG LineLength() override;
  ULONG BitsPerPixel() override;
  bool Inverted() override { return false; }
  eOV4PepByteOrder ByteOrder() override { return eOV4PepBGR; }
  void OnBeginProcessImage(const WCHAR*) override {}
  void OnEndProcessImage(const WCHAR*) override {}
  void OnProcessImageProgress(const WCHAR* effectName, float fraction) override;
  // Escape held while the editor is in front.
  bool IsProcessInterrupted() override;
  bool PickPointOnImage(int& x, int& y, HICON cursor) override;
  bool PickRectangleOnImage(RECT& rect, HICON cursor) override;
  bool UpdateImage() override;
  bool IsPickPointOnImageImplemented() override { return true; }
  bool IsPickRectangleOnImageImplemented() override { return true; }

  // Forgets the active view and document (a view was activated).
  void ClearCaches() {
    m_pView = nullptr;
    m_pDoc = nullptr;
  }

 private:
  COV4_EditorView* ActiveView();
  COV4_EditorDoc* ActiveDocument();

  COV4_EditorView* m_pView = nullptr;
  COV4_EditorDoc* m_pDoc = nullptr;
};

class COV4_EditorHost : public IOV4PostProcessHost {
 public:
  bool IsColorPickerImplemented() override { return true; }
  bool ColorPickerUI(HWND parent, float* color) override;
  double ParseNumber(const WCHAR* text) override;
  bool FormatNumber(double value, WCHAR* buffer, ULONG capacity) override;
  // The effects use their own string tables.
  bool GetLocalizedString(WCHAR*, ULONG, UINT) override { return false; }
  int GetHostLocale() override;
  bool ProvideHelp(const WCHAR* topic) override;
};
