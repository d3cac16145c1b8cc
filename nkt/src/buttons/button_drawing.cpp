// The owner-drawn button's drawing: every step into one off-screen bitmap, copied to the screen in
// one step so the button never flickers.
#include "nkt/buttons.h"
#include "nkt/memory_dc.h"

#include <vector>

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A line through three points with the pen, the last point left out as lines do.
void polyline3(CDC* dc, CPen* pen, POINT a, POINT b, POINT c) {
  CPen* old = dc->SelectObject(pen);
  dc->MoveTo(a.x, a.y);
  dc->LineTo(b.x, b.y);
  dc->LineTo(c.x, c.y);
  dc->SelectObject(old);
}
}  // namespace

void CButtonST::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item) return;
  CDC* target = CDC::FromHandle(item->hDC);
  const CRect itemRect = item->rcItem;
  CNKTBitmapDC dc(SIZE{itemRect.Width(), itemRect.Height()}, target, kWhite);
  HGDIOBJ previousFont = nullptr;
  // A new DC starts with the system font, so the button's own has to be selected before any text
  // is measured. A null result leaves the default in place.
  if (auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) previousFont = dc.SelectObject(font);

  // A check box looks pressed for as long as it is checked, another button for as long as its menu
  // is shown. The drawing steps below read these members, so they are set first.
  m_pressed = (item->itemState & ODS_SELECTED) != 0 || (m_checkBox ? m_check == 1 : m_menuShown);
  m_focused = (item->itemState & ODS_FOCUS) != 0;
  m_disabled = (item->itemState & ODS_DISABLED) != 0;
  dc.SetBkMode(TRANSPARENT);

  CRect rect = itemRect;
  if (m_transparent) {
    // The parent's pixels are captured on the first transparent draw and reused afterwards, until
    // DropBackground discards them.
    if (!m_backgroundDC.m_hDC)
      if (CWnd* parent = GetParent()) {
        CClientDC parentDC(parent);
        CaptureBackground(&parentDC);
      }
    if (m_backgroundDC.m_hDC) dc.BitBlt(0, 0, itemRect.Width(), itemRect.Height(), &m_backgroundDC, 0, 0, SRCCOPY);
  } else {
    DrawButtonBackground(&dc, &rect);
  }

  CString text;
  GetWindowText(text);
  const BOOL hasText = !text.IsEmpty();
  // The image steps narrow this rectangle through PlaceImage, and the text is then laid out in
  // what remains. They must therefore run before DrawButtonText.
  CRect caption = itemRect;
  RECT itemArea = itemRect;
  if (m_icons[0].handle) DrawButtonIcon(&dc, hasText, &itemArea, &caption, m_pressed, m_disabled);
  if (m_bitmaps[0].handle) {
    // When a monochrome mask is copied to a colour DC, its 1 bits take the destination's
    // background colour. It must be white for the AND in DrawButtonBitmap to keep those pixels,
    // and FillSolidRect may have left another colour set.
    dc.SetBkColor(kWhite);
    DrawButtonBitmap(&dc, hasText, &itemArea, &caption, m_pressed, m_disabled);
  }
  // DrawButtonBackground may have shrunk this rectangle by a pixel, which puts the bevel inside
  // the black frame.
  DrawButtonBorder(&dc, &rect);
  if (hasText) {
    // Room for the ellipsis the measuring may put into the text.
    std::vector<WCHAR> buffer(size_t(text.GetLength()) + 5, 0);
    // The zero fill supplies the terminator. DT_MODIFYSTRING can add up to four characters, so a
    // 3-character caption gets 8 places.
    std::copy(LPCWSTR(text), LPCWSTR(text) + text.GetLength(), buffer.begin());
    DrawButtonText(&dc, buffer.data(), &itemArea, &caption, m_pressed, m_disabled);
  }
  // A flat button shows its focus rectangle only when m_drawFlatFocus is set.
  if ((!m_flat || m_drawFlatFocus) && m_focused) {
    CRect focus = itemRect;
    focus.DeflateRect(2, 2);
    dc.SetBkColor(kWhite);
    dc.DrawFocusRect(&focus);
  }
  target->BitBlt(itemRect.left, itemRect.top, itemRect.Width(), itemRect.Height(), &dc, 0, 0, SRCCOPY);
  if (previousFont) dc.SelectObject(previousFont);
}

DWORD CButtonST::CaptureBackground(CDC* parentDC) {
  if (!m_transparent || !parentDC || !m_hWnd) return kBadArgument;
  // The DC and bitmap wrappers hold one handle each, so an earlier capture has to go before new
  // ones are created.
  DropBackground();
  CRect client, rect;
  GetClientRect(&client);
  GetWindowRect(&rect);
  // The source position is needed in the parent's client coordinates. With the button at screen
  // (310, 220) and the parent's client origin at (300, 200), copying starts at (10, 20).
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&rect);
  m_backgroundDC.CreateCompatibleDC(parentDC);
  m_backgroundBitmap.CreateCompatibleBitmap(parentDC, client.Width(), client.Height());
  m_previousBackground = m_backgroundDC.SelectObject(&m_backgroundBitmap);
  m_backgroundDC.BitBlt(0, 0, client.Width(), client.Height(), parentDC, rect.left, rect.top, SRCCOPY);
  return kOk;
}

DWORD CButtonST::DrawButtonBackground(CDC* dc, CRect* rect) {
  // The frame takes one pixel on each side and the caller sees the smaller rectangle: 80 x 24
  // becomes 78 x 22 for both the fill and the border.
  if (!m_flat && (m_focused || m_default)) {
    CBrush frame(kBlack);
    dc->FrameRect(rect, &frame);
    rect->DeflateRect(1, 1);
  }
  // Hot or pressed wins over focused, and focused over idle. DrawButtonText picks its colours in
  // the same order, which keeps text and background matched.
  const COLORREF fill = m_mouseOver || m_pressed ? m_colors[kBackgroundHot]
                        : m_focused              ? m_colors[kBackgroundFocus]
                                                 : m_colors[kBackgroundIdle];
  dc->FillSolidRect(rect, fill);
  return kOk;
}

DWORD CButtonST::DrawButtonBorder(CDC* dc, CRect* rect) {
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  if (m_pressed) {
    if (!m_flat) {
      CBrush frame(shadow);
      dc->FrameRect(rect, &frame);
    } else if (m_drawBorder) {
      dc->Draw3dRect(rect, shadow, highlight);
    }
  } else if (!m_flat) {
    const CRect& r = *rect;
    CPen lit(PS_SOLID, 1, highlight), light(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
    CPen dark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW)), shade(PS_SOLID, 1, shadow);
    // LineTo leaves out its end point, so the lines aim one pixel past the edge. For an 80 x 24
    // rectangle at the origin, this one reaches x = 79 along the top. The dark line, drawn later,
    // runs up the right side to y = 0 and takes over the two shared corners.
    polyline3(dc, &lit, {r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top});
    polyline3(dc, &light, {r.left + 1, r.bottom - 1}, {r.left + 1, r.top + 1}, {r.right, r.top + 1});
    polyline3(dc, &dark, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top - 1});
    polyline3(dc, &shade, {r.left + 1, r.bottom - 2}, {r.right - 2, r.bottom - 2}, {r.right - 2, r.top});
  } else if (m_mouseOver && m_drawBorder) {
    dc->Draw3dRect(rect, highlight, shadow);
  }
  return kOk;
}

// Only the left and top of the resulting image rectangle matter, because the callers draw with the
// image's own size. The caption is narrowed as a side effect, but only when there is text.
void CButtonST::PlaceImage(RECT* item, CRect* caption, BOOL hasText, DWORD width, DWORD height, BOOL pressed,
                           CRect* image) {
  const int w = int(width), h = int(height);
  *image = *item;
  switch (m_alignment) {
    case kImageLeft:
      if (hasText) {
        image->left += m_imageMarginX;
        // The 5 is the gap between image and text: a 16-pixel image with margin 4 moves the
        // caption's left edge by 25.
        caption->left += w + m_imageMarginX + 5;
      } else {
        image->left += (image->Width() - w) / 2;
      }
      image->top += (image->Height() - h) / 2;
      break;
    case kImageAbove:
      image->left += (image->Width() - w) / 2;
      if (hasText) {
        image->top = m_imageMarginY;
        caption->top += h;
      } else {
        image->top += (image->Height() - h) / 2;
      }
      break;
    case kImageRight:
      if (hasText) {
        CRect client;
        GetClientRect(&client);
        // The right edge must be computed before caption->left is overwritten. For a caption from
        // 0 to 100, a 16-pixel image and margin 4, the text gets 4 to 80, and in a client area 100
        // wide the image starts at 80.
        caption->right -= caption->left + w + m_imageMarginX;
        caption->left = m_imageMarginX;
        image->left = client.right - w - m_imageMarginX;
        image->top += (image->Height() - h) / 2;
      } else {
        image->left += (image->Width() - w) / 2;
      }
      break;
    default:  // over the caption
      break;
  }
  // For a check box, pressed means checked, a lasting state, so its image does not shift.
  // DrawButtonText applies the same offset under the same condition, so picture and caption move
  // together.
  if (pressed && !m_checkBox) image->OffsetRect(m_pressOffsetX, m_pressOffsetY);
}

namespace {
// Which of the two images shows: the main one while hot (or checked), else the idle one if any.
int chosen_image(BOOL checkBox, BOOL pressed, BOOL mouseOver, bool hasIdle) {
  // A check box ignores the mouse here, so hovering does not swap its image.
  const bool hot = checkBox ? pressed : (pressed || mouseOver);
  return hot || !hasIdle ? 0 : 1;
}
}  // namespace

void CButtonST::DrawButtonIcon(CDC* dc, BOOL hasText, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) {
  const Icon& icon = m_icons[chosen_image(m_checkBox, pressed, m_mouseOver, m_icons[1].handle != nullptr)];
  CRect image;
  PlaceImage(item, caption, hasText, icon.width, icon.height, pressed, &image);
  dc->DrawState(POINT{image.left, image.top}, SIZE{LONG(icon.width), LONG(icon.height)}, icon.handle,
                disabled ? DSS_DISABLED : DSS_NORMAL);
}

void CButtonST::DrawButtonBitmap(CDC* dc, BOOL hasText, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) {
  const Bitmap& bitmap = m_bitmaps[chosen_image(m_checkBox, pressed, m_mouseOver, m_bitmaps[1].handle != nullptr)];
  CRect image;
  PlaceImage(item, caption, hasText, bitmap.width, bitmap.height, pressed, &image);
  const int w = int(bitmap.width), h = int(bitmap.height);
  CDC bitmapDC, maskDC;
  bitmapDC.CreateCompatibleDC(dc);
  maskDC.CreateCompatibleDC(nullptr);
  HGDIOBJ oldBitmap = bitmapDC.SelectObject(bitmap.handle);
  HGDIOBJ oldMask = bitmap.mask ? maskDC.SelectObject(bitmap.mask) : nullptr;
  if (disabled && m_showDisabledBitmap) {
    // The picture over white, embossed.
    CDC scratchDC;
    CBitmap scratch;
    scratchDC.CreateCompatibleDC(dc);
    scratch.CreateCompatibleBitmap(dc, w, h);
    CBitmap* oldScratch = scratchDC.SelectObject(&scratch);
    scratchDC.FillSolidRect(0, 0, w, h, kWhite);
    // These colours make a monochrome mask arrive as pure black and white.
    scratchDC.SetBkColor(kWhite);
    scratchDC.SetTextColor(kBlack);
    if (bitmap.mask) scratchDC.BitBlt(0, 0, w, h, &maskDC, 0, 0, SRCAND);
    scratchDC.BitBlt(0, 0, w, h, &bitmapDC, 0, 0, bitmap.mask ? SRCPAINT : SRCCOPY);
    // A bitmap can be selected into only one DC at a time, so it is released before DrawState uses
    // it.
    scratchDC.SelectObject(oldScratch);
    dc->DrawState(POINT{image.left, image.top}, SIZE{w, h}, static_cast<HBITMAP>(scratch.m_hObject), DSS_DISABLED);
  } else {
    // The mask clears the picture's place (white keeps the background), the picture is ORed in.
    dc->SetTextColor(kBlack);
    // Where the mask is black the AND leaves 0 and the OR puts in the picture's pixel. Where it is
    // white the background survives, provided the picture is black there. Without a mask the
    // picture is copied as an opaque block.
    if (bitmap.mask) dc->BitBlt(image.left, image.top, w, h, &maskDC, 0, 0, SRCAND);
    dc->BitBlt(image.left, image.top, w, h, &bitmapDC, 0, 0, bitmap.mask ? SRCPAINT : SRCCOPY);
  }
  // The images are members used again on the next draw, so they are deselected before these DCs
  // are destroyed.
  if (oldMask) maskDC.SelectObject(oldMask);
  bitmapDC.SelectObject(oldBitmap);
}

void CButtonST::DrawButtonText(CDC* dc, WCHAR* text, RECT*, CRect* caption, BOOL pressed, BOOL disabled) {
  if (pressed && !m_checkBox) caption->OffsetRect(m_pressOffsetX, m_pressOffsetY);
  const CRect kept = *caption;
  // This call only measures: it shrinks the caption rectangle to the text and may write an
  // ellipsis into the buffer, which the later calls then draw. The available area is kept
  // beforehand for the centring.
  dc->DrawText(text, -1, caption, DT_WORD_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT | DT_CENTER);
  // With 76 x 24 available and text of 40 x 16, the rectangle moves by 18 and 4. With the BS_LEFT
  // bit set it moves by 0 and 4.
  if (GetStyle() & BS_LEFT) caption->OffsetRect(0, (kept.Height() - caption->Height()) / 2);
  else caption->OffsetRect((kept.Width() - caption->Width()) / 2, (kept.Height() - caption->Height()) / 2);
  dc->SetBkMode(TRANSPARENT);
  if (disabled) {
    // The highlight copy goes one pixel down and right first, and the shadow copy over it at the
    // true position gives the engraved look.
    caption->OffsetRect(1, 1);
    dc->SetTextColor(GetSysColor(COLOR_3DHILIGHT));
    dc->DrawText(text, -1, caption, DT_WORDBREAK | DT_CENTER);
    caption->OffsetRect(-1, -1);
    dc->SetTextColor(GetSysColor(COLOR_3DSHADOW));
    dc->DrawText(text, -1, caption, DT_WORDBREAK | DT_CENTER);
    return;
  }
  BYTE fore = kTextIdle, back = kBackgroundIdle;
  if (m_mouseOver || pressed) fore = kTextHot, back = kBackgroundHot;
  else if (m_focused) fore = kTextFocus, back = kBackgroundFocus;
  dc->SetTextColor(m_colors[fore]);
  dc->SetBkColor(m_colors[back]);
  dc->DrawText(text, -1, caption, DT_WORDBREAK | DT_CENTER);
}
