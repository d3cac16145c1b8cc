#pragma once
// Two small controls of the library:
//  - CNKTBitmapPreview shows one bitmap, unscaled from its top-left corner, inside a 3-D frame
//    (sunken, raised or raised flat), with a tooltip, and tells its parent of left and right
//    clicks. A derived class may draw the inside itself (DrawPreview).
//  - CNKTHyperlinkButton looks like a link: hand cursor, no border, text underlined while the
//    pointer is over it; OpenCaption opens its text when that is an address or a document.
#include "nkt/buttons.h"

#define WM_NKT_BITMAPPREVIEW_LCLICK 0x0800  // wParam: the control id; lParam: 0
#define WM_NKT_BITMAPPREVIEW_RCLICK 0x0801

class CNKTBitmapPreview : public CWnd {
  DECLARE_MESSAGE_MAP()

 public:
  CNKTBitmapPreview() = default;
  ~CNKTBitmapPreview() override;

  BOOL Create(const RECT& rect, CWnd* parent, UINT id);
  // The bitmap becomes the control's (a different previous one is deleted); null deletes the
  // current one, deactivates the tooltip and clears the description.
  void SetBitmap(HBITMAP bitmap);
  bool HasBitmap() const { return m_bitmap != nullptr; }
  void SetFrameSunken();
  void SetFrameRaised();
  void SetFrameFlat();
  void Refresh();
  void SetTooltipText(const WCHAR* text, BOOL activate = TRUE);
  void EnableTooltip(BOOL enable);
  // Two texts for the owner's use.
  void SetDescription(const WCHAR* text) { m_description = text ? text : u""; }
  const CStringW& GetDescription() const { return m_description; }
  void SetSecondText(const WCHAR* text) { m_secondText = text ? text : u""; }
  const CStringW& GetSecondText() const { return m_secondText; }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // TRUE when the inside of the frame was drawn here.
  virtual BOOL DrawPreview(CDC*, RECT*) { return FALSE; }
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  void CreateTooltip();
  void Notify(UINT message);

  HBITMAP m_bitmap = nullptr;
  int m_frameStyle = 0;  // 0 sunken, 1 raised, 2 raised flat
  CToolTipCtrl m_tooltip;
  DWORD m_tooltipStyle = TTS_ALWAYSTIP;
  CStringW m_description;
  CStringW m_secondText;
};

class CNKTHyperlinkButton : public CNKTThemeBitmapButton {
  DECLARE_MESSAGE_MAP()

 public:
  CNKTHyperlinkButton();
  ~CNKTHyperlinkButton() override;
  // The text colour while the pointer is over the button or it is pressed.
  void SetHotTextColor(COLORREF color);
  // Opens the window text (an address, or a document that is not a program) in a normal window.
  void OpenCaption();

 protected:
  void DrawItem(LPDRAWITEMSTRUCT item) override { CNKTThemeBitmapButton::DrawItem(item); }
  DWORD DrawButtonBackground(CDC* dc, CRect* rect) override { return CXPStyleButtonST::DrawButtonBackground(dc, rect); }
  DWORD DrawButtonBorder(CDC*, CRect*) override { return kOk; }
  void DrawButtonText(CDC* dc, WCHAR* text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) override;
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
};
