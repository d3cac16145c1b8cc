#pragma once
// A push button that shows one colour as a swatch (black frame, the colour inside), or "Varies"
// when the objects a dialog edits differ. It is a drag source and a drop target of colours: a drag
// carries the colour as a small XML document in the private format "CF_NKTColorButton" and as a
// virtual file "color_%08X.rcolor"; a drop of that format from any colour button, or of an
// ".rcolor" file from the shell, sets the colour and tells the parent (WM_NKT_COLORBUTTON_CHANGED).
// A click is the ordinary button notification: the parent decides what it does.
#include "nkt/buttons.h"
#include "nkt/data_object.h"

#define WM_NKT_COLORBUTTON_CHANGED 0x8125  // wParam: the control id; lParam: the CNKTColorButton*

class CNKTColorButton;
class CNKT_XMLNode;

// The colour being dragged, with its virtual file made on the first request.
class CNKTColorButtonDataObject : public CNKTDataObject {
 public:
  CNKTColorButtonDataObject(COLORREF color, const WCHAR* text, UINT format);
  bool HasVirtualFile() override { return true; }
  int GetVirtualFileSize() override;
  const void* GetVirtualFileData() override;
  CStringW GetVirtualFileName() override;

 protected:
  ~CNKTColorButtonDataObject() override;

 private:
  void BuildFile();
  int m_fileSize = 0;
  BYTE* m_fileBytes = nullptr;
  CNKTString m_fileName;
  COLORREF m_color;
};

// Takes colours dropped in the private format or as the first dropped ".rcolor" file.
class CNKTColorButtonDropTargetBase : public COleDropTarget {
 public:
  CNKTColorButtonDropTargetBase();
  DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  void OnDragLeave(CWnd* window) override;
  virtual BOOL OnDropFiles(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point);
  virtual void OnColorDropped(COLORREF color) = 0;

  // The colour a dropped document holds: its COLORREF element's text, hexadecimal, 6 digits (an
  // opaque colour, 0xFF in the high byte) or 8, with an optional "0x". False when there is none.
  static bool ReadColor(CNKT_XMLNode& document, COLORREF& color);
  // The document's text held by a private-format block of size bytes: the offset and the text
  // are read only inside the block and up to a terminator found there.
  static bool TextOfBlock(const BYTE* block, SIZE_T size, CNKTString& text);
  // The first file name of a CF_HDROP block, read the same way.
  static bool FirstFileOfBlock(const BYTE* block, SIZE_T size, CNKTString& path);

 protected:
  bool Accepts(CWnd* window, COleDataObject* data);
  UINT m_format;
};

class CNKTColorButtonDropTarget : public CNKTColorButtonDropTargetBase {
 public:
  explicit CNKTColorButtonDropTarget(CNKTColorButton* button) : m_button(button) {}
  void OnColorDropped(COLORREF color) override;

 private:
  CNKTColorButton* m_button;
};

class CNKTColorButton : public CNKTThemeBitmapButton {
  DECLARE_MESSAGE_MAP()

 public:
  CNKTColorButton();
  ~CNKTColorButton() override;

  virtual void SetColor(COLORREF color, bool notify);
  virtual COLORREF GetColor() { return m_color; }
  virtual void SetVaries(bool varies);
  virtual bool IsVaries() { return m_varies != 0; }
  virtual void StartDrag();
  virtual CNKTString GetVariesText() { return CNKTString(u"Varies"); }

  BOOL DestroyWindow() override { return CNKTThemeBitmapButton::DestroyWindow(); }
  // The private format's name and the document a colour travels as.
  static const WCHAR* FormatName() { return u"CF_NKTColorButton"; }
  static CNKTString DocumentText(COLORREF color);

 protected:
  void PreSubclassWindow() override;
  DWORD DrawButtonBackground(CDC* dc, CRect* rect) override;
  int OnCreate(LPCREATESTRUCTW cs);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void RegisterDropTarget();

  COLORREF m_color = 0xFFFFFFFF;
  BOOL m_varies = FALSE;
  bool m_dragArmed = false;
  CPoint m_pressPoint{0, 0};
  CNKTColorButtonDropTarget* m_dropTarget;
  BOOL m_dropTargetRegistered = FALSE;
};
