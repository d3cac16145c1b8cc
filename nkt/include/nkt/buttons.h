#pragma once
// The owner-drawn button family behind the image, colour and link buttons of the library and the
// plug-in, four classes deep:
//  - CButtonST draws itself into one off-screen bitmap and copies it to the screen in one step. It
//    shows an icon or a bitmap (with an optional second image for the idle state, which it can make
//    as a grey or darker copy of the first) beside, above or over its caption; has six colours for
//    three states (hot: under the mouse or pressed; focused; idle); a flat look whose border shows
//    only under the mouse; check-box behaviour; a tooltip; a cursor; a pop-up menu or a link opened
//    on click; sounds on hover and click; and a transparent look over the parent's picture.
//  - CXPStyleButtonST draws the background with the visual-styles theme when the application is
//    themed, through a theme helper.
//  - CNKTButton takes bitmaps with ready-made masks and sets the colours of all states at once.
//  - CNKTThemeBitmapButton adds the checked look of push-like check buttons (a halftone background,
//    a separate icon while checked) and bitmaps by resource name.
//
// The setters answer a status (the k* values below); a failed image setter leaves the button
// without images. Icons, bitmaps, masks, the menu and the cursor handed to a button become its own.
#include <afxwin.h>

#include "nkt/diagnostics.h"

class CButtonST : public CButton {
  DECLARE_MESSAGE_MAP()

 public:
  // Setter results.
  enum : DWORD {
    kOk = 0,
    kImageFailed = 1,      // a resource or image could not be loaded or read
    kMaskFailed = 2,       // a bitmap's mask could not be made
    kBadColorIndex = 3,    // colour index above 5
    kBadAlignment = 4,     // image alignment above 3
    kBadArgument = 5,
    kBadPressStyle = 6,    // press style other than 0 or 1
  };
  // Colour indices: the background and text of the three states.
  enum : BYTE { kBackgroundHot = 0, kTextHot, kBackgroundIdle, kTextIdle, kBackgroundFocus, kTextFocus };
  // Image alignments: left of the caption, above it, right of it, over it.
  enum : BYTE { kImageLeft = 0, kImageAbove, kImageRight, kImageOver };
  // Press styles: image and caption shift by (1, 1), or by (0, 2), while pressed.
  enum : BYTE { kPressShift = 0, kPressDown };
  // An idle image made from the main one: its grey or its darker copy (as an id, or as the
  // handle's value).
  static constexpr UINT kIdleGray = UINT(-2);
  static constexpr UINT kIdleDark = UINT(-3);
  static HICON IdleGrayIcon() { return reinterpret_cast<HICON>(INT_PTR(-2)); }
  static HICON IdleDarkIcon() { return reinterpret_cast<HICON>(INT_PTR(-3)); }
  static HBITMAP IdleGrayBitmap() { return reinterpret_cast<HBITMAP>(INT_PTR(-2)); }
  static HBITMAP IdleDarkBitmap() { return reinterpret_cast<HBITMAP>(INT_PTR(-3)); }
  // The transparent colour that stands for the colour of a bitmap's top-left pixel.
  static constexpr COLORREF kTopLeftColor = 0xFFFFFFFF;

  CButtonST();
  ~CButtonST() override;
  CButtonST(const CButtonST&) = delete;
  CButtonST& operator=(const CButtonST&) = delete;

  // ---- Images ----
  // Releases all images and takes the icons; their size is twice their hot spot. idle may be null,
  // IdleGrayIcon() or IdleDarkIcon(). kImageFailed (and no images) when an icon cannot be read.
  DWORD SetIcon(HICON main, HICON idle = nullptr);
  // Icons by resource id from the module that holds the main icon, at the sizes (0: the
  // resource's own); idle 0 for none, kIdleGray or kIdleDark.
  DWORD SetIcon(UINT mainId, int cxMain, int cyMain, UINT idleId = 0, int cxIdle = 0, int cyIdle = 0);
  DWORD SetIcon(UINT mainId, UINT idleId) { return SetIcon(mainId, 0, 0, idleId, 0, 0); }
  // Releases all images and takes the bitmaps, each drawn without its transparent colour
  // (kTopLeftColor: the colour of its top-left pixel). idle may be null, IdleGrayBitmap() or
  // IdleDarkBitmap() (with the main bitmap's transparent colour). A null main only repaints.
  DWORD SetBitmaps(HBITMAP main, COLORREF transparentMain, HBITMAP idle = nullptr, COLORREF transparentIdle = 0);
  // Bitmaps by resource id from the module that holds the main bitmap; idle as for icons.
  DWORD SetBitmaps(UINT mainId, COLORREF transparentMain, UINT idleId = 0, COLORREF transparentIdle = 0);
  // Both image margins 0 and the window sized to the main icon (else the main bitmap).
  DWORD FitToImage();

  // ---- Look ----
  DWORD SetFlat(BOOL flat = TRUE, BOOL repaint = TRUE);
  DWORD SetImageAlignment(BYTE alignment, BOOL repaint = TRUE);
  DWORD SetPressedOffset(BYTE style, BOOL repaint = TRUE);
  DWORD SetDrawBorder(BOOL drawBorder = TRUE, BOOL repaint = TRUE);
  DWORD SetDrawFlatFocus(BOOL drawFlatFocus, BOOL repaint = TRUE);
  DWORD ResetColors(BOOL repaint = TRUE);
  DWORD SetColor(BYTE index, COLORREF color, BOOL repaint = TRUE);
  DWORD GetColor(BYTE index, COLORREF* color) const;
  // Adds shift to red, green and blue of one colour, cut so that the colour keeps its hue and
  // stays within 0..255; kBadArgument for a shift outside -255..255.
  DWORD ShiftColor(BYTE index, short shift, BOOL repaint = TRUE);
  // The parent's picture under the button is its background: captured at the next drawing (or now,
  // from the parent's DC given to CaptureBackground: kBadArgument when not transparent or no DC).
  DWORD SetTransparent(BOOL repaint = FALSE);
  DWORD CaptureBackground(CDC* parentDC);

  // ---- Behaviour ----
  virtual DWORD SetCheck(int check, BOOL repaint = TRUE);  // check boxes only; non-zero is 1
  int GetCheck() const { return m_check; }
  BOOL IsDefaultButton() const { return m_default; }
  DWORD SetTrackAlways(BOOL trackAlways = TRUE);
  // The cursor shown over the button (id 0: none); kImageFailed when it cannot be loaded.
  DWORD SetCursorResource(UINT cursorId, BOOL repaint = FALSE);
  DWORD SetTooltipText(const WCHAR* text, BOOL activate = TRUE);
  DWORD SetTooltipText(UINT stringId, BOOL activate = TRUE);
  DWORD EnableTooltip(BOOL enable);
  DWORD UseBalloonTooltip();
  // The file or address opened on click (at most 259 characters kept; null: none). Only addresses
  // (http, https, mailto) and existing files that are not programs are opened.
  DWORD SetLink(const WCHAR* link);
  // The menu resource's first sub-menu shown on click, its command posted to owner (id 0: none);
  // kImageFailed when it cannot be loaded.
  DWORD AttachMenu(UINT menuId, HWND owner, BOOL repaint = TRUE);
  // Told (message, the sub-menu, value) before the menu opens.
  DWORD SetMenuNotify(HWND window, UINT message, LPARAM value);
  // The hover (click FALSE) or click sound: a file name, or with a module a resource name or id;
  // null clears it. Played without a default sound and without waiting, asynchronously when asked.
  DWORD SetSoundEffect(const WCHAR* sound, HMODULE module, BOOL click, BOOL async = TRUE);

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // ---- Drawing steps, in the order DrawItem runs them ----
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  virtual DWORD DrawButtonBackground(CDC* dc, CRect* rect);
  virtual DWORD DrawButtonBorder(CDC* dc, CRect* rect);
  virtual void DrawButtonIcon(CDC* dc, BOOL hasText, RECT* item, CRect* caption, BOOL pressed, BOOL disabled);
  virtual void DrawButtonBitmap(CDC* dc, BOOL hasText, RECT* item, CRect* caption, BOOL pressed, BOOL disabled);
  virtual void DrawButtonText(CDC* dc, WCHAR* text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled);
  // Copies made for the idle image: grey (0.299, 0.587, 0.114 of red, green, blue) or darkened by
  // a quarter; pixels of the transparent colour stay. Null when the image cannot be read.
  virtual HICON MakeGrayIcon(HICON icon);
  virtual HICON MakeDarkIcon(HICON icon);
  virtual HBITMAP MakeGrayBitmap(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent);
  virtual HBITMAP MakeDarkBitmap(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent);
  // Each of red, green and blue reduced by share of itself (0 < share <= 1; else unchanged).
  virtual COLORREF DimColor(COLORREF color, double share);

  void PreSubclassWindow() override;
  // The 1-bit mask of the transparent colour's pixels; the bitmap's own such pixels become black.
  HBITMAP MakeBitmapMask(HBITMAP bitmap, DWORD width, DWORD height, COLORREF transparent);
  void ReleaseImages(BOOL free);
  void PlaceImage(RECT* item, CRect* caption, BOOL hasText, DWORD width, DWORD height, BOOL pressed, CRect* image);
  void CancelHover();
  void PlaySoundEffect(int which);
  void CreateTooltip();
  void OpenLink();
  void Repaint(BOOL repaint);
  void DropMenu();        // destroys the menu; no owner, not shown
  void DropBackground();  // forgets the parent's saved picture

  // ---- Messages ----
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnMouseMove(UINT flags, CPoint point);
  LRESULT OnMouseLeave(WPARAM, LPARAM);
  void OnKillFocus(CWnd* newFocus);
  void OnCancelMode();
  void OnActivate(UINT state, CWnd* other, BOOL minimized);
  void OnEnable(BOOL enable);
  void OnSysColorChange();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  BOOL OnClicked();
  LRESULT OnSetStyle(WPARAM style, LPARAM redraw);
  LRESULT OnSetCheck(WPARAM state, LPARAM);
  LRESULT OnGetCheck(WPARAM, LPARAM);

  struct Icon {
    HICON handle;
    DWORD width;
    DWORD height;
  };
  struct Bitmap {
    HBITMAP handle;
    DWORD width;
    DWORD height;
    HBITMAP mask;
    COLORREF transparent;
  };
  struct MenuNotify {
    HWND window;
    UINT message;
    LPARAM value;
  };
  struct Sound {
    WCHAR name[260];
    const WCHAR* sound;
    HMODULE module;
    DWORD flags;
  };

  BOOL m_showDisabledBitmap = TRUE;
  int m_imageMarginX = 3, m_imageMarginY = 3;
  int m_pressOffsetX = 1, m_pressOffsetY = 1;
  BOOL m_flat = TRUE;
  BOOL m_mouseOver = FALSE;
  BOOL m_transparent = FALSE;
  BOOL m_pressed = FALSE, m_focused = FALSE, m_disabled = FALSE;  // as the last drawing found them
  BOOL m_default = FALSE;
  BOOL m_checkBox = FALSE;
  BYTE m_alignment = kImageLeft;
  BOOL m_drawBorder = TRUE;
  BOOL m_drawFlatFocus = FALSE;
  COLORREF m_colors[6];
  HWND m_menuOwner = nullptr;
  BOOL m_menuShown = FALSE;
  UINT m_iconIds[2] = {0, 0};  // of the last icons set by id (main, idle)
  HMENU m_menu = nullptr;
  HCURSOR m_cursor = nullptr;
  CToolTipCtrl m_tooltip;
  CDC m_backgroundDC;
  CBitmap m_backgroundBitmap;
  CBitmap* m_previousBackground = nullptr;
  BOOL m_alwaysTrack = TRUE;
  int m_check = 0;
  UINT m_buttonStyle = 15;  // the button type the window had when it was subclassed
  DWORD m_tooltipStyle = 0;
  WCHAR m_link[260] = {};
  Icon m_icons[2] = {};
  Bitmap m_bitmaps[2] = {};
  MenuNotify m_menuNotify = {};
  Sound m_sounds[2] = {};
};

class CXPStyleButtonST : public CButtonST {
 public:
  CXPStyleButtonST();
  ~CXPStyleButtonST() override;

  // The helper the themed drawing goes through (not owned); without one, or when the application
  // is not themed, the button draws its border.
  void SetThemeHelper(CThemeHelperST* helper);
  // The "TOOLBAR" theme class instead of "BUTTON".
  DWORD SetToolbarStyle(BOOL toolbar, BOOL repaint = TRUE);

 protected:
  DWORD DrawButtonBackground(CDC* dc, CRect* rect) override;
  DWORD DrawButtonBorder(CDC* dc, CRect* rect) override;
  BOOL Themed();

  CThemeHelperST* m_themeHelper = nullptr;
  BOOL m_toolbarStyle = FALSE;
};

class CNKTButton : public CXPStyleButtonST {
  DECLARE_MESSAGE_MAP()

 public:
  CNKTButton() = default;
  ~CNKTButton() override;

  // Releases all images and takes the bitmaps and masks as they are (no transparent colour).
  DWORD SetBitmapsAndMasks(HBITMAP main, HBITMAP mainMask, HBITMAP idle, HBITMAP idleMask);
  // The three backgrounds, or the three text colours, at once (no repaint).
  void SetBackgroundColor(COLORREF color);
  void SetTextColor(COLORREF color);
  // The focused and pressed states of the last drawing.
  BOOL HasFocus() const { return m_focused; }
  BOOL IsPressed() const { return m_pressed; }
};

class CNKTThemeBitmapButton : public CNKTButton {
 public:
  CNKTThemeBitmapButton() = default;
  ~CNKTThemeBitmapButton() override;

  using CButtonST::AttachMenu;
  using CButtonST::SetBitmaps;
  // Bitmaps by resource name or id (MAKEINTRESOURCE) from the module that holds the main one.
  DWORD SetBitmaps(LPCWSTR mainName, COLORREF transparentMain, LPCWSTR idleName, COLORREF transparentIdle);
  // A menu by handle, the button's own from now on.
  DWORD AttachMenu(HMENU menu, HWND owner, BOOL repaint = TRUE);
  DWORD SetCheck(int check, BOOL repaint = TRUE) override;
  // The icon shown while checked, for icons set by id.
  DWORD SetCheckedIcon(UINT iconId);
  void SetHalftoneChecked(BOOL halftone) { m_halftoneChecked = halftone; }
  BOOL GetHalftoneChecked() const { return m_halftoneChecked; }

 protected:
  DWORD DrawButtonBackground(CDC* dc, CRect* rect) override;

  UINT m_checkedIconId = 0;
  BOOL m_halftoneChecked = TRUE;
};
