// The tree list's records: items with their state couplings and text slots, columns with their
// formats, widths and tracking, and the off-screen DC the control paints through.
#include <browser2/OV4.h>
#include <browser2/TreeListCtrl.h>

#include <algorithm>

// ---- Items --------------------------------------------------------------------------------------

CTreeListItem::CTreeListItem(int count) : m_arSubItems(size_t(std::max(count, 0))) { OV4_TRACE(); }

CTreeListItem::~CTreeListItem() {
  OV4_TRACE();
  while (!m_arSubItems.empty()) m_arSubItems.pop_back();
}

// Keeps the rule that an expanded item has also been expanded once. Adding TLIS_EXPANDED sets both
// bits, removing it leaves TLIS_EXPANDEDONCE, and removing TLIS_EXPANDEDONCE clears both. Removal
// comes last, so a bit named in both arguments ends up clear.
void CTreeListItem::SetState(DWORD add, DWORD remove) {
  OV4_TRACE();
  if (add & TLIS_EXPANDED) add |= TLIS_EXPANDEDONCE;
  if (remove & TLIS_EXPANDEDONCE) remove |= TLIS_EXPANDED;
  m_dwState |= add;
  m_dwState &= ~remove;
}

void CTreeListItem::GetImage(int& image, int& expanded, int& selected, int& expandedSelected) const {
  OV4_TRACE();
  image = m_nImage;
  expanded = m_nExpandImage;
  selected = m_nSelectedImage;
  expandedSelected = m_nExpandSelectedImage;
}

void CTreeListItem::SetImage(int image, int expanded, int selected, int expandedSelected) {
  OV4_TRACE();
  m_nImage = image;
  m_nExpandImage = expanded;
  m_nSelectedImage = selected;
  m_nExpandSelectedImage = expandedSelected;
}

// A negative column throws, while one past the last slot gives null, so callers must be ready for
// null. The pointer is into the item's own string and should not be kept across a SetText on that
// slot.
LPCWSTR CTreeListItem::GetText(int column) const {
  OV4_TRACE();
  if (column < 0) AfxThrowInvalidArgException();
  if (column >= SlotCount()) return nullptr;
  return m_arSubItems[size_t(column)];
}

// Does not add slots: a column past the count given at construction returns FALSE and the text is
// dropped. Null is stored as an empty text.
BOOL CTreeListItem::SetText(LPCWSTR text, int column) {
  OV4_TRACE();
  if (column < 0) AfxThrowInvalidArgException();
  if (column >= SlotCount()) return FALSE;
  m_arSubItems[size_t(column)] = text ? text : u"";
  return TRUE;
}

namespace {
// A pair of state bits read as a three-valued box: only the first half 1, both 2, else 0.
int pair_value(DWORD state, DWORD first, DWORD mask) {
  const DWORD pair = state & mask;
  if (pair == first) return 1;
  if (pair == mask) return 2;
  return 0;
}
}  // namespace

int CTreeListItem::GetCheck() const {
  OV4_TRACE();
  return pair_value(m_dwState, TLIS_CHECKED, TLIS_CHECKMASK);
}

// Sets one bit of the pair and clears the other, so GetCheck then gives 1 or 0. The value 2 needs
// both bits, which only a direct SetState can leave.
void CTreeListItem::SetCheck(BOOL check) {
  OV4_TRACE();
  check ? SetState(TLIS_CHECKED, TLIS_UNCHECKED) : SetState(TLIS_UNCHECKED, TLIS_CHECKED);
}

int CTreeListItem::GetLock() const {
  OV4_TRACE();
  return pair_value(m_dwState, TLIS_LOCKED, TLIS_LOCKMASK);
}

void CTreeListItem::SetLock(BOOL lock) {
  OV4_TRACE();
  lock ? SetState(TLIS_LOCKED, TLIS_UNLOCKED) : SetState(TLIS_UNLOCKED, TLIS_LOCKED);
}

// ---- Columns ------------------------------------------------------------------------------------

DWORD CTreeListColumnInfo::SetFormat(DWORD add, DWORD remove) {
  OV4_TRACE();
  const DWORD old = m_dwFormat;
  m_dwFormat |= add;
  m_dwFormat &= ~remove;
  return old;
}

namespace {
// DrawText flags of a left/right/centre and top/bottom/centre choice; only the left form ellipsizes.
UINT draw_format(bool left, bool right, bool center, bool top, bool bottom) {
  UINT format;
  // Left is tested first, then right, then centre, so the earlier flag wins if several are set.
  // Without a choice the text is left-aligned and centred vertically; DT_VCENTER and DT_BOTTOM
  // work only together with DT_SINGLELINE.
  if (left) format = DT_SINGLELINE | DT_LEFT | DT_WORD_ELLIPSIS;
  else if (right) format = DT_SINGLELINE | DT_RIGHT;
  else if (center) format = DT_SINGLELINE | DT_CENTER;
  else format = DT_SINGLELINE | DT_LEFT | DT_WORD_ELLIPSIS;
  if (top) return format | DT_TOP;
  if (bottom) return format | DT_BOTTOM;
  return format | DT_VCENTER;
}
}  // namespace

UINT CTreeListColumnInfo::GetTextFormat() const {
  OV4_TRACE();
  return draw_format(m_dwFormat & TLF_TEXT_LEFT, m_dwFormat & TLF_TEXT_RIGHT, m_dwFormat & TLF_TEXT_CENTER,
                     m_dwFormat & TLF_TEXT_TOP, m_dwFormat & TLF_TEXT_BOTTOM);
}

UINT CTreeListColumnInfo::GetCaptionFormat() const {
  OV4_TRACE();
  // A caption that is neither left nor right is centred.
  return draw_format(m_dwFormat & TLF_CAPTION_LEFT, m_dwFormat & TLF_CAPTION_RIGHT, true,
                     m_dwFormat & TLF_CAPTION_TOP, m_dwFormat & TLF_CAPTION_BOTTOM);
}

int CTreeListColumnInfo::SetModify(int modify) {
  OV4_TRACE();
  const int old = m_nModify;
  m_nModify = modify;
  return old;
}

// Keeps the width within its limits, where a maximum of 0 means no upper limit and a negative one
// is taken as 0. The minimum wins over a smaller maximum: a width of 50 with limits 80 and 60
// gives a width, minimum and maximum of 80. The result is 0 in every case, not the old width.
int CTreeListColumnInfo::SetWidth(int width, int min, int max) {
  OV4_TRACE();
  if (min < 0) min = 0;
  if (max < 0) max = 0;
  if (width < min) width = min;
  if (max != 0) {
    if (max < min) max = min;
    if (width > max) width = max;
  }
  m_nWidth = width;
  m_nMinWidth = min;
  m_nMaxWidth = max;
  return 0;
}

int CTreeListColumnInfo::SetImage(int image) {
  OV4_TRACE();
  const int old = m_nImage;
  m_nImage = image;
  return old;
}

BOOL CTreeListColumnInfo::SetText(LPCWSTR text) {
  OV4_TRACE();
  m_strCaption = text ? text : u"";
  return TRUE;
}

// For a drop-down column, BeginCombo splits this text at its bars to get the entries of the list.
BOOL CTreeListColumnInfo::SetDefaultText(LPCWSTR text) {
  OV4_TRACE();
  m_strDefaultText = text ? text : u"";
  return TRUE;
}

void CTreeListColumnInfo::BeginTrack(int x) {
  OV4_TRACE();
  m_nTrackWidth = m_nWidth;
  m_nTrackPos = x;
}

// Works from the width and position saved by BeginTrack, not from the last step, so clamping does
// not add up over a drag. Starting at width 100 and x 240, x 265 gives 125. With a minimum of 40,
// x 150 gives 10 and is raised to 40, and coming back to 265 gives 125 again.
void CTreeListColumnInfo::DoTrack(int x) {
  OV4_TRACE();
  int width = x + m_nTrackWidth - m_nTrackPos;
  if (width < m_nMinWidth) width = m_nMinWidth;
  if (m_nMaxWidth != 0 && width > m_nMaxWidth) width = m_nMaxWidth;
  m_nWidth = width;
}

void CTreeListColumnInfo::EndTrack(int x) {
  OV4_TRACE();
  DoTrack(x);
  m_nTrackWidth = 0;
  m_nTrackPos = 0;
}

// ---- The off-screen DC ----------------------------------------------------------------------------

CTreeListDC::CTreeListDC(CDC* target) : m_pDC(target), m_bPrint(target->IsPrinting()) {
  OV4_TRACE();
  if (m_bPrint) {
    // A printer gets the drawing directly: its handles are shared, not owned.
    m_hDC = target->m_hDC;
    m_hAttribDC = target->m_hAttribDC;
    m_bPrinting = TRUE;
    return;
  }
  ::GetClipBox(target->m_hDC, &m_rect);
  CreateCompatibleDC(target);
  // Made from the target, because a new memory DC holds a monochrome bitmap and would give a
  // monochrome copy. It covers only the clip box, the part that needs painting.
  m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height());
  m_hOldBitmap = ::SelectObject(m_hDC, m_bitmap.GetSafeHandle());
  // Lets the drawing code use the target's coordinates. With a clip box starting at (40, 60), a
  // point drawn at (45, 70) lands on bitmap pixel (5, 10).
  SetWindowOrg(m_rect.left, m_rect.top);
}

CTreeListDC::~CTreeListDC() {
  OV4_TRACE();
  if (m_bPrint) {
    // The handles belong to the printer's DC, so they are dropped before the base destructor could
    // delete them.
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return;
  }
  // The finished picture goes to the target in one step. The source uses the same coordinates
  // because of the window origin. This must come before the old bitmap is selected back, which in
  // turn frees m_bitmap for deletion.
  m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
  ::SelectObject(m_hDC, m_hOldBitmap);
}
