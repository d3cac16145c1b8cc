// The themed members of the owner-drawn button family: the visual-styles background, the library's
// button with ready-made masks, and the checked look of push-like check buttons.
#include "nkt/buttons.h"

#include <win32/resources.h>

// ---- Visual styles -----------------------------------------------------------------------------------------

namespace {
// Theme part and states of a push button (and of a toolbar button).
constexpr int kButtonPart = 1;
// These numbers go straight to DrawThemeBackground as the state, so they have to stay equal to the
// theme API's own state values.
enum : int { kStateNormal = 1, kStateHot = 2, kStatePressed = 3, kStateDisabled = 4, kStateDefault = 5 };
}  // namespace

// The theme's background already contains the edge, so the border starts off; SetThemeHelper turns
// it on again when there is no theme to draw one.
CXPStyleButtonST::CXPStyleButtonST() { m_drawBorder = FALSE; }

CXPStyleButtonST::~CXPStyleButtonST() = default;

// Themed() reads m_themeHelper, so the pointer has to be stored before the test. The helper is
// used again at each themed draw and must stay alive as long as it is set here. A null helper
// counts as unthemed and brings the classic border back.
void CXPStyleButtonST::SetThemeHelper(CThemeHelperST* helper) {
  m_themeHelper = helper;
  if (!Themed()) m_drawBorder = TRUE;
}

DWORD CXPStyleButtonST::SetToolbarStyle(BOOL toolbar, BOOL repaint) {
  m_toolbarStyle = toolbar;
  Repaint(repaint);
  return kOk;
}

BOOL CXPStyleButtonST::Themed() { return m_themeHelper && m_themeHelper->IsAppThemed(); }

// The state is picked by precedence: disabled beats pressed, pressed beats hot, and hot beats
// default. A disabled button under the mouse is therefore drawn with state 4, not 2. Without a
// theme, or when OpenThemeData gives no handle, the classic background of CButtonST is drawn
// instead.
DWORD CXPStyleButtonST::DrawButtonBackground(CDC* dc, CRect* rect) {
  if (Themed()) {
    if (HTHEME theme = m_themeHelper->OpenThemeData(m_hWnd, m_toolbarStyle ? u"TOOLBAR" : u"BUTTON")) {
      int state = kStateNormal;
      if (m_disabled) state = kStateDisabled;
      else if (m_pressed) state = kStatePressed;
      else if (m_mouseOver) state = kStateHot;
      else if (m_default && (!m_toolbarStyle || m_drawBorder)) state = kStateDefault;
      m_themeHelper->DrawThemeBackground(theme, m_hWnd, dc->m_hDC, kButtonPart, state, rect, nullptr);
      m_themeHelper->CloseThemeData(theme);
      return kOk;
    }
  }
  return CButtonST::DrawButtonBackground(dc, rect);
}

DWORD CXPStyleButtonST::DrawButtonBorder(CDC* dc, CRect* rect) {
  if (Themed()) return kOk;  // the theme's background is the border too
  return CButtonST::DrawButtonBorder(dc, rect);
}

// ---- The library's button --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNKTButton, CXPStyleButtonST)
END_MESSAGE_MAP()

CNKTButton::~CNKTButton() = default;

// For callers that already have masks: no transparent colour is needed, so it is recorded as 0.
// The handles are stored as they come, without a copy, and the size is read from the bitmap
// itself. The old images go first, so a null idle leaves no earlier idle picture behind.
DWORD CNKTButton::SetBitmapsAndMasks(HBITMAP main, HBITMAP mainMask, HBITMAP idle, HBITMAP idleMask) {
  ReleaseImages(TRUE);
  auto take = [](Bitmap& record, HBITMAP bitmap, HBITMAP mask) {
    BITMAP bm{};
    record.handle = bitmap;
    record.mask = mask;
    record.transparent = 0;
    if (bitmap && GetObjectW(bitmap, sizeof bm, &bm)) {
      record.width = DWORD(bm.bmWidth);
      record.height = DWORD(bm.bmHeight);
    }
  };
  take(m_bitmaps[0], main, mainMask);
  if (idle) take(m_bitmaps[1], idle, idleMask);
  Repaint(TRUE);
  return kOk;
}

// FALSE holds back the repaint for each of the three colours; the caller has to redraw the button
// to show the change.
void CNKTButton::SetBackgroundColor(COLORREF color) {
  for (BYTE index : {kBackgroundHot, kBackgroundIdle, kBackgroundFocus}) SetColor(index, color, FALSE);
}

void CNKTButton::SetTextColor(COLORREF color) {
  for (BYTE index : {kTextHot, kTextIdle, kTextFocus}) SetColor(index, color, FALSE);
}

// ---- Push-like check buttons and bitmaps by name ----------------------------------------------------------

CNKTThemeBitmapButton::~CNKTThemeBitmapButton() = default;

DWORD CNKTThemeBitmapButton::SetBitmaps(LPCWSTR mainName, COLORREF transparentMain, LPCWSTR idleName,
                                        COLORREF transparentIdle) {
  HINSTANCE module = AfxFindResourceHandle(mainName, RT_BITMAP);
  auto main = static_cast<HBITMAP>(LoadImageW(module, mainName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  auto idle = idleName ? static_cast<HBITMAP>(LoadImageW(module, idleName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)) : nullptr;
  // Without a main picture the button ends up with no images at all, and an idle bitmap that did
  // load is deleted here because nothing else will take it over. A failed idle bitmap alone is no
  // error: it is passed on as null.
  if (!main) {
    if (idle) DeleteObject(idle);
    ReleaseImages(TRUE);
    return kImageFailed;
  }
  return CButtonST::SetBitmaps(main, transparentMain, idle, transparentIdle);
}

// The previous menu is dropped in either case, so a null menu simply detaches it.
DWORD CNKTThemeBitmapButton::AttachMenu(HMENU menu, HWND owner, BOOL repaint) {
  DropMenu();
  if (menu) {
    m_menu = menu;
    m_menuOwner = owner;
  }
  Repaint(repaint);
  return kOk;
}

// Only remembers the id; the icon is loaded by the next SetCheck.
DWORD CNKTThemeBitmapButton::SetCheckedIcon(UINT iconId) {
  m_checkedIconId = iconId;
  return kOk;
}

// The check state is set first and stays set even if the icon then fails to load. Icons are
// swapped only when both a normal and a checked icon id are known. Only the value 1 selects the
// checked icon; an indeterminate 2 shows the normal one.
DWORD CNKTThemeBitmapButton::SetCheck(int check, BOOL repaint) {
  CButtonST::SetCheck(check, repaint);
  if (!m_iconIds[0] || !m_checkedIconId) return kOk;
  // The checked icon while checked, the icon set by id otherwise; the idle icon as it was asked for.
  const UINT mainId = check == 1 ? m_checkedIconId : m_iconIds[0];
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(mainId), RT_GROUP_ICON);
  auto main = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(mainId), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  HICON idle = nullptr;
  if (m_iconIds[1] == kIdleGray) idle = IdleGrayIcon();
  else if (m_iconIds[1] == kIdleDark) idle = IdleDarkIcon();
  else if (m_iconIds[1]) idle = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(m_iconIds[1]), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  // The gray and dark handles are markers shared by all callers, not icons loaded here, so they
  // must not be destroyed.
  if (!main && idle && idle != IdleGrayIcon() && idle != IdleDarkIcon()) DestroyIcon(idle);
  const DWORD status = main ? CButtonST::SetIcon(main, idle) : kImageFailed;
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return status;
}

DWORD CNKTThemeBitmapButton::DrawButtonBackground(CDC* dc, CRect* rect) {
  // Any non-zero check counts, the indeterminate state included, and the theme is then bypassed.
  if ((GetStyle() & BS_PUSHLIKE) && m_check != 0) {
    if (!m_halftoneChecked) {
      dc->FillSolidRect(rect, m_colors[kBackgroundIdle]);
    } else {
      // The pressed-in look of a checked tool button: face-coloured dots over the background.
      rect->DeflateRect(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
      dc->SetTextColor(GetSysColor(COLOR_BTNFACE));
      dc->FillRect(rect, CDC::GetHalftoneBrush());
    }
    return kOk;
  }
  return CXPStyleButtonST::DrawButtonBackground(dc, rect);
}
