#pragma once
// The tree with columns of the object managers' panels: every row a CTreeListItem, every column a
// CTreeListColumnInfo, painted by CTreeListCtrl through the off-screen CTreeListDC.
//
// Items keep counted subtrees (m_nChild items, m_nVisibleChild rows), so the control finds the item
// of any row, and the row of any item, by descending the counts instead of walking the tree.
#include <afxwin.h>
#include <afxcmn.h>
#include <win32/commctrl.h>
#include <win32/nonclient.h>

#include <browser2/TreeListCtrlHeader.h>
#include <browser2/TreeListCtrlModify.h>
#include <browser2/TreeListCtrlTip.h>

#include <vector>

class CTreeListCtrl;
class CTLCDragWnd;
class CTLCDropWnd;

// Single-line texts too wide for their cell end in "..." cut within the word.
#ifndef DT_WORD_ELLIPSIS
#define DT_WORD_ELLIPSIS 0x00040000
#endif

// ---- Item states (CTreeListItem::m_dwState) ---------------------------------------------------
#define TLIS_SELECTED 0x00000001
#define TLIS_EXPANDED 0x00000002
#define TLIS_EXPANDEDONCE 0x00000004
#define TLIS_SHOWCHECKBOX 0x00000010
#define TLIS_SHOWLOCKBOX 0x00000020
#define TLIS_SHOWTREEIMAGE 0x00000040
#define TLIS_BOLD 0x00000400
#define TLIS_CHECKED 0x00010000
#define TLIS_UNCHECKED 0x00020000
#define TLIS_CHECKMASK 0x00030000
#define TLIS_LOCKED 0x01000000
#define TLIS_UNLOCKED 0x02000000
#define TLIS_LOCKMASK 0x03000000

// ---- Column formats (CTreeListColumnInfo::m_dwFormat) -------------------------------------------
#define TLF_CAPTION_LEFT 0x00000001
#define TLF_CAPTION_RIGHT 0x00000002
#define TLF_CAPTION_CENTER 0x00000004
#define TLF_CAPTION_TOP 0x00000010
#define TLF_CAPTION_BOTTOM 0x00000020
#define TLF_CAPTION_VCENTER 0x00000040
#define TLF_TEXT_LEFT 0x00000100
#define TLF_TEXT_RIGHT 0x00000200
#define TLF_TEXT_CENTER 0x00000400
#define TLF_TEXT_TOP 0x00001000
#define TLF_TEXT_BOTTOM 0x00002000
#define TLF_TEXT_VCENTER 0x00004000
#define TLF_IMAGE_LEFT 0x00010000
#define TLF_IMAGE_RIGHT 0x00020000
#define TLF_IMAGE_CENTER 0x00040000
#define TLF_CAPTION_TEXT 0x00100000
#define TLF_SORTABLE 0x00200000
#define TLF_CAPTION_IMAGE 0x00400000
#define TLF_SORT_UP 0x01000000
#define TLF_SORT_DOWN 0x02000000
#define TLF_HIDDEN 0x10000000
#define TLF_FIXEDWIDTH 0x20000000
#define TLF_DEFAULT 0x00104144

// ---- Modify modes --------------------------------------------------------------------------------
#define TLM_STATIC 0
#define TLM_EDIT 1
#define TLM_COMBO 2

// ---- Control styles (CTreeListCtrl::m_dwStyle) ------------------------------------------------------
#define TLC_TREELIST 0x00000001
#define TLC_BKGNDIMAGE 0x00000002
#define TLC_BKGNDCOLOR 0x00000004
#define TLC_DOUBLECOLOR 0x00000008
#define TLC_MULTIPLESELECT 0x00000010
#define TLC_SHOWSELCOLUMN 0x00000020
#define TLC_SHOWSELALWAYS 0x00000040
#define TLC_SHOWSELFULLROWS 0x00000080
#define TLC_HEADER 0x00000100
#define TLC_HGRID 0x00000200
#define TLC_VGRID 0x00000400
#define TLC_TGRID 0x00000800
#define TLC_HGRID_EXT 0x00001000
#define TLC_VGRID_EXT 0x00002000
#define TLC_HGRID_FULL 0x00004000
#define TLC_READONLY 0x00008000
#define TLC_TREELINE 0x00010000
#define TLC_ROOTLINE 0x00020000
#define TLC_BUTTON 0x00040000
#define TLC_CHECKBOX 0x00080000
#define TLC_LOCKBOX 0x00100000
#define TLC_IMAGE 0x00200000
#define TLC_HEADERFLAG 0x00400000
#define TLC_DRAG 0x01000000
#define TLC_DROP 0x02000000
#define TLC_DROPTHIS 0x04000000
#define TLC_DROPROOT 0x08000000
#define TLC_HEADDRAGDROP 0x10000000
#define TLC_HEADFULLDRAG 0x20000000
#define TLC_NOAUTOCHECK 0x40000000
#define TLC_NOAUTOLOCK 0x80000000

// ---- Control states (CTreeListCtrl::m_dwState) -------------------------------------------------------
#define TLS_CREATE 0x01
#define TLS_OFFSCREEN 0x02
#define TLS_FOCUS 0x04
#define TLS_CAPTURE 0x08
#define TLS_MODIFY 0x10
#define TLS_MODIFYING 0x20
#define TLS_DRAG 0x40

// ---- Special item handles ------------------------------------------------------------------------------
// Accepted in place of item pointers: the hidden root as a parent, and insertion positions.
#define TLI_ROOT (reinterpret_cast<CTreeListItem*>(ULONG_PTR(0xFFFF0001)))
#define TLI_LAST (reinterpret_cast<CTreeListItem*>(ULONG_PTR(0xFFFF0002)))
#define TLI_FIRST (reinterpret_cast<CTreeListItem*>(ULONG_PTR(0xFFFF0003)))
#define TLI_SORT (reinterpret_cast<CTreeListItem*>(ULONG_PTR(0xFFFF0004)))

// ---- Navigation codes (GetNextItem) -------------------------------------------------------------------------
#define TLGN_ROOT 0x0
#define TLGN_NEXT 0x1
#define TLGN_PREVIOUS 0x2
#define TLGN_PARENT 0x3
#define TLGN_CHILD 0x4
#define TLGN_FIRSTVISIBLE 0x5
#define TLGN_NEXTVISIBLE 0x6
#define TLGN_PREVIOUSVISIBLE 0x7
#define TLGN_DROPHILITE 0x8
#define TLGN_CARET 0x9
#define TLGN_NEXTSELECTED 0xA

// ---- Expand codes -----------------------------------------------------------------------------------------------
#define TLE_EXPAND 0
#define TLE_COLLAPSE 1
#define TLE_TOGGLE 2
#define TLE_COLLAPSERESET 3

// ---- Notifications (NMHDR.code) -------------------------------------------------------------------------------------
// The tree-view codes carry the values of the platform's tree-view notifications (their wide forms),
// so a parent's tree-view handlers answer them.
#ifndef NM_LDOWN
#define NM_LDOWN (NM_FIRST - 20)
#endif
#define TLN_ITEMUPDATING (0U - 420U)
#define TLN_ITEMUPDATED (0U - 421U)
#define TLN_ITEMFINISHED (0U - 422U)
#define TLN_DRAGENTER (0U - 423U)
#define TLN_DRAGLEAVE (0U - 424U)
#define TLN_DRAGOVER (0U - 425U)
#define TLN_DROP (0U - 426U)
#define TLN_ITEMCHECK (0U - 427U)
#define TLN_ITEMLOCK (0U - 428U)
#ifndef TVN_SELCHANGING
#define TVN_SELCHANGING (TVN_FIRST - 50)
#endif
#ifndef TVN_SELCHANGED
#define TVN_SELCHANGED (TVN_FIRST - 51)
#endif
#ifndef TVN_ITEMEXPANDING
#define TVN_ITEMEXPANDING (TVN_FIRST - 54)
#endif
#ifndef TVN_ITEMEXPANDED
#define TVN_ITEMEXPANDED (TVN_FIRST - 55)
#endif
// A key pressed in the control, before the control acts on it (the platform's wide code).
#ifndef TVN_KEYDOWN
#define TVN_KEYDOWN (TVN_FIRST - 12)
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#endif
#ifndef TVN_BEGINDRAG
#define TVN_BEGINDRAG (TVN_FIRST - 56)
#endif
#ifndef TVN_BEGINLABELEDIT
#define TVN_BEGINLABELEDIT (TVN_FIRST - 59)
#endif
#ifndef TVN_ENDLABELEDIT
#define TVN_ENDLABELEDIT (TVN_FIRST - 60)
#endif

// ---- Hit-test flags (one is set when an item is hit) -------------------------------------------------------
#define TLHT_ONITEMINDENT 0x01
#define TLHT_ONITEMBUTTON 0x02
#define TLHT_ONITEMCHECKBOX 0x04
#define TLHT_ONITEMLOCKBOX 0x08
#define TLHT_ONITEMIMAGE 0x10
#define TLHT_ONITEMTEXT 0x20

// ---- Resources of the control -------------------------------------------------------------------------------
#define IDC_TREELIST_BUTTON 8005
#define IDC_TREELIST_CHECK 8006
#define IDC_TREELIST_LOCK 8007
#define IDC_TREELIST_DROP 8015
#define IDC_TREELIST_NODROP 8016
#define IDC_TREELIST_DIVIDER 8002
#define IDC_TREELIST_HIDDEN_DIVIDER 8011
#define IDB_TREELIST_SORT 2690
#define IDB_TREELIST_COLUMNS 2613
#define IDB_TREELIST_BKGND 2610
#define IDB_TREELIST_BKGND_DISABLED 2620
#define IDB_TREELIST_CHECK 2630
#define IDB_TREELIST_LOCK 2640
#define IDB_TREELIST_TREE 2660

class CTreeListItem;

// Sent with WM_NOTIFY; the pointers are valid only during the call.
struct NMTREELIST {
  NMHDR hdr;
  CTreeListItem* pItem;  // may be null
  int iCol;              // a column of -1 is sent as 0
};
using LPNMTREELIST = NMTREELIST*;

struct NMTREELISTDROP {
  NMHDR hdr;
  CTreeListCtrl* pSource;  // the control the dragged items come from
  CTreeListItem* pItem;    // may be null
};
using LPNMTREELISTDROP = NMTREELISTDROP*;

// ---- Items ------------------------------------------------------------------------------------------------------
class CTreeListItem {
 public:
  // `count` empty text slots, one per column the control has now.
  explicit CTreeListItem(int count);
  virtual ~CTreeListItem();
  CTreeListItem(const CTreeListItem&) = delete;
  CTreeListItem& operator=(const CTreeListItem&) = delete;

  void Expand() { SetState(TLIS_EXPANDED, 0); }
  void Collapse() { SetState(0, TLIS_EXPANDED); }
  DWORD GetState(DWORD mask = 0xFFFFFFFF) const { return m_dwState & mask; }
  // Expanding marks the item expanded once; forgetting that also collapses it.
  void SetState(DWORD add, DWORD remove);

  void GetImage(int& image, int& expanded, int& selected, int& expandedSelected) const;
  void SetImage(int image, int expanded, int selected, int expandedSelected);

  // Null (FALSE) for a column beyond the slots; a negative column raises the invalid-argument
  // exception.
  LPCWSTR GetText(int column = 0) const;
  BOOL SetText(LPCWSTR text, int column = 0);

  DWORD_PTR GetData() const { return m_dwData; }
  void SetData(DWORD_PTR data) { m_dwData = data; }

  BOOL IsShowTreeImage() const { return GetState(TLIS_SHOWTREEIMAGE) != 0; }
  void ShowTreeImage(BOOL show) { show ? SetState(TLIS_SHOWTREEIMAGE, 0) : SetState(0, TLIS_SHOWTREEIMAGE); }
  BOOL IsShowCheckBox() const { return GetState(TLIS_SHOWCHECKBOX) != 0; }
  void ShowCheckBox(BOOL show) { show ? SetState(TLIS_SHOWCHECKBOX, 0) : SetState(0, TLIS_SHOWCHECKBOX); }
  BOOL IsShowLockBox() const { return GetState(TLIS_SHOWLOCKBOX) != 0; }
  void ShowLockBox(BOOL show) { show ? SetState(TLIS_SHOWLOCKBOX, 0) : SetState(0, TLIS_SHOWLOCKBOX); }
  BOOL GetSelected() const { return GetState(TLIS_SELECTED) != 0; }
  void SetSelected(BOOL selected) { selected ? SetState(TLIS_SELECTED, 0) : SetState(0, TLIS_SELECTED); }

  // 0 unchecked, 1 checked, 2 partly checked (both halves).
  int GetCheck() const;
  void SetCheck(BOOL check);
  int GetLock() const;
  void SetLock(BOOL lock);

  int SlotCount() const { return int(m_arSubItems.size()); }

  CTreeListItem* m_pParent = nullptr;
  CTreeListItem* m_pChild = nullptr;
  CTreeListItem* m_pPrev = nullptr;
  CTreeListItem* m_pNext = nullptr;
  int m_nLevel = 0;
  int m_nChild = 1;         // items of the subtree, the item itself included
  int m_nVisibleChild = 1;  // rows of the subtree: 1, plus the children's when expanded
  DWORD m_dwState = 0x02020030;
  // The caller's data; the managers keep a pointer to their own record in it, so it is
  // pointer-sized here.
  DWORD_PTR m_dwData = 0;
  int m_nImage = 0;
  int m_nExpandImage = 0;
  int m_nSelectedImage = 0;
  int m_nExpandSelectedImage = 0;
  std::vector<CString> m_arSubItems;
};

// ---- Columns ----------------------------------------------------------------------------------------------------
class CTreeListColumnInfo {
 public:
  CTreeListColumnInfo() = default;
  virtual ~CTreeListColumnInfo() = default;

  DWORD SetFormat(DWORD add, DWORD remove);
  DWORD GetFormat(DWORD mask = 0xFFFFFFFF) const { return m_dwFormat & mask; }
  UINT GetTextFormat() const;     // DrawText flags of the cells
  UINT GetCaptionFormat() const;  // DrawText flags of the header caption
  int SetModify(int modify);
  int GetModify() const { return m_nModify; }
  // Never negative; min raises a small width, a max of 0 is no maximum.
  int SetWidth(int width, int min = 0, int max = 0);
  int GetWidth() const { return m_nWidth; }
  int GetMinWidth() const { return m_nMinWidth; }
  int GetMaxWidth() const { return m_nMaxWidth; }
  int SetImage(int image);
  int GetImage() const { return m_nImage; }
  BOOL SetText(LPCWSTR text);
  LPCWSTR GetText() const { return m_strCaption; }
  BOOL SetDefaultText(LPCWSTR text);
  LPCWSTR GetDefaultText() const { return m_strDefaultText; }
  // A header divider drag: the width follows the mouse from where the drag began.
  void BeginTrack(int x);
  void DoTrack(int x);
  void EndTrack(int x);

  DWORD m_dwFormat = TLF_DEFAULT;
  int m_nModify = TLM_STATIC;
  int m_nMinWidth = 0;
  int m_nMaxWidth = 0;
  int m_nWidth = 30;
  CString m_strCaption;
  int m_nImage = -1;
  CString m_strDefaultText;
  int m_nTrackWidth = 0;
  int m_nTrackPos = 0;
};

// ---- Off-screen painting ---------------------------------------------------------------------------------------
// Drawing goes to a bitmap as large as the target's clip box, in the target's logical coordinates,
// and is copied to the target in one step when the object goes. A printer DC is drawn on directly.
class CTreeListDC : public CDC {
 public:
  explicit CTreeListDC(CDC* target);
  ~CTreeListDC() override;
  CTreeListDC(const CTreeListDC&) = delete;
  CTreeListDC& operator=(const CTreeListDC&) = delete;

  CBitmap m_bitmap;
  HGDIOBJ m_hOldBitmap = nullptr;
  CDC* m_pDC = nullptr;
  CRect m_rect;
  BOOL m_bPrint = FALSE;
};

// ---- The control -----------------------------------------------------------------------------------------------
class CTreeListCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeListCtrl)
  DECLARE_MESSAGE_MAP()
 public:
  // Registers the window class once; a failed registration raises the resource exception.
  CTreeListCtrl();
  ~CTreeListCtrl() override;
  CTreeListCtrl(const CTreeListCtrl&) = delete;
  CTreeListCtrl& operator=(const CTreeListCtrl&) = delete;

  // ---- Creation
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // ---- Tree
  CTreeListItem* InsertItem(LPCWSTR text, CTreeListItem* parent = TLI_ROOT, CTreeListItem* after = TLI_LAST);
  int InsertItem(int row, LPCWSTR text);  // at the top level; the new item's row
  BOOL DeleteItem(CTreeListItem* item = TLI_ROOT);
  BOOL DeleteItem(int row);
  BOOL DeleteAllItems();
  BOOL Expand(CTreeListItem* item, int code);

  // ---- Navigation
  CTreeListItem* GetNextItem(CTreeListItem* item, UINT code);
  CTreeListItem* GetRootItem();  // the first top-level item
  CTreeListItem* GetChildItem(CTreeListItem* item);
  BOOL ItemHasChildren(CTreeListItem* item);
  CTreeListItem* GetNextSiblingItem(CTreeListItem* item);
  CTreeListItem* GetPrevSiblingItem(CTreeListItem* item);
  CTreeListItem* GetParentItem(CTreeListItem* item);  // null for top-level items
  CTreeListItem* GetFirstVisibleItem();
  CTreeListItem* GetNextVisibleItem(CTreeListItem* item);
  CTreeListItem* GetPrevVisibleItem(CTreeListItem* item);
  CTreeListItem* GetLastVisibleItem(CTreeListItem* item);
  CTreeListItem* GetFirstShowItem(int row);
  CTreeListItem* GetNextShowItem(CTreeListItem* item, BOOL child = TRUE);
  CTreeListItem* GetVisibleItem(int row);
  CTreeListItem* GetTreeListItem(int row);
  int GetTreeListItem(CTreeListItem* item);
  CTreeListItem* GetLastChildItem(CTreeListItem* parent);
  CTreeListItem* GetSortChildItem(CTreeListItem* parent);
  CTreeListItem* GetValidChildItem(CTreeListItem* parent, CTreeListItem* child);

  // ---- Counts
  int GetCount();
  int GetItemCount() { return GetCount(); }
  int GetVisibleCount();
  int GetVisibleCount(CTreeListItem* item);
  int GetColumns() const { return int(m_arColumns.size()); }
  int GetColumnCount() const { return GetColumns(); }

  // ---- Item data (by item, and by row)
  DWORD GetItemState(CTreeListItem* item, DWORD mask = 0xFFFFFFFF);
  void SetItemState(CTreeListItem* item, DWORD add, DWORD remove = 0);
  void GetItemImage(CTreeListItem* item, int& image, int& expanded, int& selected, int& expandedSelected);
  void SetItemImage(CTreeListItem* item, int image, int expanded, int selected, int expandedSelected);
  LPCWSTR GetItemText(CTreeListItem* item, int column = 0);
  BOOL SetItemText(CTreeListItem* item, LPCWSTR text, int column = 0);
  DWORD_PTR GetItemData(CTreeListItem* item);
  void SetItemData(CTreeListItem* item, DWORD_PTR data);
  // A row that does not exist does nothing and answers FALSE, null or 0.
  DWORD GetItemState(int row, DWORD mask = 0xFFFFFFFF);
  BOOL SetItemState(int row, DWORD add, DWORD remove = 0);
  BOOL GetItemImage(int row, int& image, int& expanded, int& selected, int& expandedSelected);
  BOOL SetItemImage(int row, int image, int expanded, int selected, int expandedSelected);
  LPCWSTR GetItemText(int row, int column = 0);
  BOOL SetItemText(int row, LPCWSTR text, int column = 0);
  DWORD_PTR GetItemData(int row);
  BOOL SetItemData(int row, DWORD_PTR data);

  // ---- Check and lock
  int GetCheck(CTreeListItem* item);
  void SetCheck(CTreeListItem* item, BOOL check = TRUE);
  void SetItemCheck(CTreeListItem* item, BOOL toggle = TRUE);
  int GetLock(CTreeListItem* item);
  void SetLock(CTreeListItem* item, BOOL lock = TRUE);
  void SetItemLock(CTreeListItem* item, BOOL toggle = TRUE);
  void SetItemParentStatus(CTreeListItem* item, DWORD mask);
  void SetItemChildStatus(CTreeListItem* item, DWORD add, DWORD remove = 0);

  // ---- Selection
  BOOL SelectItem(CTreeListItem* item, int column = 0, BOOL exclusive = TRUE);
  BOOL Select(CTreeListItem* item);
  CTreeListItem* GetSelectedItem();
  POSITION GetFirstSelectedItemPosition();
  CTreeListItem* GetNextSelectedItem(POSITION& pos);
  CTreeListItem* GetNextSelectedItem(CTreeListItem* item);
  int GetSelectedCount() const { return int(m_arSelects.size()); }
  int GetSelectionMark();
  int SetSelectionMark(int row);
  int GetSelectColumn() const { return m_nSelectColumn; }
  void ActiveItem(CTreeListItem* item, int column);
  BOOL ClearSelection();
  BOOL SelectRange(CTreeListItem* item);
  void AddMultiSelectColumn(int column);
  BOOL IsMultiSelectColumn(int column);

  // ---- Drag marks
  void SetTargetItem(CTreeListItem* item);
  CTreeListItem* GetTargetItem() const { return m_pTargetItem; }
  void SetHoverItem(CTreeListItem* item);
  CTreeListItem* GetHoverItem() const { return m_pHoverItem; }
  CTreeListItem* GetFocusItem() const { return m_pFocusItem; }

  // ---- Columns (an index outside the columns raises the invalid-argument exception)
  BOOL InsertColumn(LPCWSTR caption, DWORD format = TLF_DEFAULT, int width = 30, int image = -1, int min = 0,
                    int max = 0);
  BOOL DeleteColumn(int column);
  DWORD SetColumnFormat(int column, DWORD add, DWORD remove);
  DWORD GetColumnFormat(int column, DWORD mask = 0xFFFFFFFF);
  int SetColumnModify(int column, int modify);
  int GetColumnModify(int column);
  int SetColumnWidth(int column, int width, int min = 0, int max = 0);
  int GetColumnWidth(int column);
  int SetColumnImage(int column, int image);
  int GetColumnImage(int column);
  BOOL SetColumnText(int column, LPCWSTR text);
  LPCWSTR GetColumnText(int column);
  BOOL SetColumnDefaultText(int column, LPCWSTR text);
  LPCWSTR GetColumnDefaultText(int column);
  CTreeListColumnInfo* GetColumnInfo(int column);
  BOOL SetColumnOrderArray(int count, const int* order);
  // Writes at most `count` entries; FALSE when the display order holds more.
  BOOL GetColumnOrderArray(int* order, int count);
  CTreeListHeaderCtrl* GetHeaderCtrl() { return &m_wndHeader; }
  // The in-place edit of a modified cell.
  CWnd* GetEditCtrl() { return &m_wndEdit; }

  // ---- Style, state, images
  DWORD SetStyle(DWORD style);
  DWORD GetStyle() const { return m_dwStyle; }
  DWORD SetState(DWORD add, DWORD remove = 0);
  DWORD GetState(DWORD mask = 0xFFFFFFFF) const { return m_dwState & mask; }
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const { return m_pImageList; }

  // ---- Layout, scrolling and drawing
  void Layout();
  void SetAllScroll();
  void SetHorzScroll(CRect* rect);
  void SetVertScroll();
  int GetWidth();
  int GetHeight();
  int GetItemHeight() const { return m_nItemHeight; }
  int SetItemHeight(int height = -1);
  BOOL GetItemRect(CTreeListItem* item, LPRECT rect);
  BOOL GetItemRect(CTreeListItem* item, int column, LPRECT rect, BOOL textOnly);
  BOOL GetItemRectTree(CTreeListItem* item, LPRECT rect);
  BOOL GetItemRectMain(CTreeListItem* item, LPRECT rect);
  BOOL EnsureVisible(CTreeListItem* item, int column = 0);
  int GetTopIndex();
  int GetCountPerPage();
  BOOL GetOrigin(LPPOINT point);
  BOOL GetViewRect(LPRECT rect);
  COLORREF GetBkColor(int index = 0);
  COLORREF SetBkColor(COLORREF color, int index = 0);
  COLORREF GetTextColor() const { return m_crTextColor; }
  COLORREF SetTextColor(COLORREF color);
  void SetFont();
  CFont* GetFont() { return &m_Font; }
  int GetStringWidth(LPCWSTR text);

  // Sends WM_NOTIFY to the parent window; its answer, 0 without a parent.
  LRESULT Notify(UINT code, CTreeListItem* item, int column);
  LRESULT NotifyDrop(UINT code, CTreeListCtrl* source, CTreeListItem* item);

  // ---- Dragging rows, within the control or onto another tree list of the process. The source
  // drives its target through these; the parents decide every drop.
  // The result of DragOver: refused, no drop here, a drop on the row, a drop below the rows.
  BOOL DragEnter(CTreeListCtrl* source);
  BOOL DragLeave(CTreeListCtrl* source);
  int DragOver(CTreeListCtrl* source, int screenX, int screenY, CTreeListItem** item);
  int Drop(CTreeListCtrl* source, int screenX, int screenY);
  BOOL IsInSelectsTree(CTreeListItem* item);
  // Siblings trade places, or one moves behind another (null: to the front).
  void ExchangeItem(CTreeListItem* a, CTreeListItem* b);
  void MoveAfterItem(CTreeListItem* item, CTreeListItem* after);

  // ---- Hit testing (the column output is a column index, not a display position)
  CTreeListItem* HitTest(CPoint point, UINT* flags = nullptr, int* column = nullptr, RECT* partRect = nullptr);

  // ---- Input
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL PreTranslateKeyDownMessage(MSG* msg);   // browsing
  BOOL PreTranslateKeyDownMessage2(MSG* msg);  // while a cell is modified
  // FALSE when `other` is the control or one of its in-place controls: the focus stays "inside".
  BOOL SetCtrlFocus(CWnd* other, BOOL gaining);

  // ---- In-place modification (the owner starts it; Tab, Enter, Escape and clicks move or end it)
  BOOL BeginModify(CTreeListItem* item, int column);
  BOOL FinishModify();
  BOOL CancelModify();
  BOOL UpdateModify();
  BOOL UpdateModifyColumn();
  BOOL UpdateModifyColumns();
  CWnd* GetControl(CTreeListItem* item, int column);
  int GetPrevModifyCol();
  int GetNextModifyCol();

  // ---- Fields
  COLORREF m_crBkColor = RGB(224, 255, 255);
  COLORREF m_crBkColorNormal = RGB(252, 252, 252);
  COLORREF m_crBkColorOdd = RGB(240, 240, 240);
  COLORREF m_crBkColorEven = RGB(248, 248, 248);
  COLORREF m_crBkColorDisabled = RGB(128, 192, 192);
  COLORREF m_crBkColorDisabledNormal = RGB(204, 204, 204);
  COLORREF m_crBkColorDisabledOdd = RGB(192, 192, 192);
  COLORREF m_crBkColorDisabledEven = RGB(200, 200, 200);
  COLORREF m_crSelectedColor = RGB(128, 128, 192);
  COLORREF m_crAnchorColor = RGB(0, 0, 160);
  COLORREF m_crTargetColor = RGB(0, 0, 208);
  COLORREF m_crInactiveColor = RGB(160, 160, 208);
  COLORREF m_crSelectedTextColor = RGB(232, 232, 232);
  COLORREF m_crAnchorTextColor = RGB(240, 240, 240);
  COLORREF m_crTargetTextColor = RGB(255, 255, 255);
  COLORREF m_crInactiveTextColor = RGB(224, 224, 224);
  COLORREF m_crTextColor = RGB(0, 0, 0);
  COLORREF m_crGridColor = RGB(208, 208, 208);
  COLORREF m_crTreeLineColor = RGB(128, 128, 128);
  DWORD m_dwStyle = 0;
  CFont m_Font;
  CPalette m_Palette;
  HCURSOR m_hButton = nullptr;
  HCURSOR m_hCheck = nullptr;
  HCURSOR m_hLock = nullptr;
  HCURSOR m_hDrop = nullptr;
  HCURSOR m_hStop = nullptr;
  HCURSOR m_hArrow = nullptr;
  CRect m_rcClient;
  CRect m_rcHeader;
  CRect m_rcTreeList;
  CTreeListStaticCtrl m_wndStatic;
  CTreeListEditCtrl m_wndEdit;
  CTreeListComboCtrl m_wndCombo;
  CTreeListHeaderCtrl m_wndHeader;
  CTreeListTipCtrl m_wndTip;
  CBitmap m_bmpBkBitmap;
  CBitmap m_bmpBkDisable;
  CImageList m_imgCheck;
  CImageList m_imgLock;
  CImageList m_imgTree;
  CImageList* m_pImageList = nullptr;
  DWORD m_dwState = TLS_OFFSCREEN;
  std::vector<CTreeListColumnInfo*> m_arColumns;
  std::vector<int> m_arShows;
  std::vector<int> m_arSorts;
  std::vector<CTreeListItem*> m_arSelects;
  int m_nSelectColumn = -1;
  int m_nItemHeight = 0;
  CTreeListItem* m_pRootItem = nullptr;
  CTreeListItem* m_pFocusItem = nullptr;
  int m_nModifyColumn = -1;
  CTreeListItem* m_pModifyItem = nullptr;
  CTreeListItem* m_pUpdateItem = nullptr;
  CTLCDragWnd* m_pDragWnd = nullptr;  // owned while the rows are dragged
  CTLCDropWnd* m_pDropWnd = nullptr;
  CPoint m_ptDragStart;   // client point of the press that began the drag
  CPoint m_ptDragOffset;  // where the layered drag image lies from the pointer
  CTreeListItem* m_pTargetItem = nullptr;
  CTreeListCtrl* m_pTargetWnd = nullptr;
  CTreeListItem* m_pHoverItem = nullptr;
  int m_nHoverItem = -1;
  std::vector<int> m_arMultiSelectColumns;

 protected:
  void PreSubclassWindow() override;
  BOOL CreateChildren();

  // Structure
  CTreeListItem* InsertItemNew(LPCWSTR text, CTreeListItem* parent);
  CTreeListItem* InsertItemFirst(LPCWSTR text, CTreeListItem* parent);
  CTreeListItem* InsertItemNext(LPCWSTR text, CTreeListItem* parent, CTreeListItem* after);
  CTreeListItem* NewItem(LPCWSTR text, CTreeListItem* parent);
  void InsertItemX(CTreeListItem* item);
  void StatChildAdd(CTreeListItem* item, int n, int v);
  void StatChildDel(CTreeListItem* item, int n, int v);
  void StatExpand(CTreeListItem* item);
  void StatCollapse(CTreeListItem* item);
  void DeleteItemX(CTreeListItem* item);
  void DeleteItemFast(CTreeListItem* item);
  void ForgetItem(CTreeListItem* item);
  BOOL Expand(CTreeListItem* item, int code, int column);
  void SetAllChildStatus(CTreeListItem* item, DWORD add, DWORD remove);
  void Repaint();

  // Painting
  void DrawCtrl(CDC* dc);
  void DrawBkgnd(CDC* dc, const CRect& clip);
  void DrawBkgndBmp(CDC* dc, const CRect& clip, CBitmap* bitmap);
  void DrawItems(CDC* dc, const CRect& clip);
  void DrawGrid(CDC* dc, const CRect& row);
  void DrawItem(CDC* dc, const CRect& row, CTreeListItem* item);
  void DrawItemBkgnd(CDC* dc, const CRect& row, CTreeListItem* item);
  void DrawItemExclude(CDC* dc, const CRect& row, CTreeListItem* item);
  void DrawItemTree(CDC* dc, const CRect& cell, CTreeListItem* item, int column);
  void DrawItemMain(CDC* dc, const CRect& cell, CTreeListItem* item, int column);
  void DrawItemList(CDC* dc, const CRect& cell, CTreeListItem* item, int column);
  void DrawItemTreeLine(CDC* dc, const CRect& clip, const CRect& cell, DWORD parts);
  void DrawItemTreeButton(CDC* dc, const CRect& clip, const CRect& cell, int kind);
  void DrawItemSlots(CDC* dc, const CRect& clip, CRect& slot, CTreeListItem* item, BOOL tree);
  void DrawItemTreeText(CDC* dc, const CRect& cell, CTreeListItem* item, int column, int x);
  void DrawItemListText(CDC* dc, const CRect& cell, CTreeListItem* item, int column);
  void DrawItemText(CDC* dc, const CRect& fill, const CRect& text, CTreeListItem* item, int column);
  COLORREF RowColor(int row);
  int ColumnLeft(int column);  // sum of the widths before it in the display order; -1 when hidden
  int SlotsWidth(CTreeListItem* item, BOOL tree);

  // Messages
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  void OnEnable(BOOL enable);
  LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
  LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
  void OnSize(UINT type, int cx, int cy);
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
  void OnDestroy();

  // Hit testing of one cell
  CTreeListItem* HitTestTree(CPoint point, UINT* flags, LPRECT partRect, const CRect& cell, CTreeListItem* item);
  CTreeListItem* HitTestMain(CPoint point, UINT* flags, LPRECT partRect, const CRect& cell, CTreeListItem* item);
  CTreeListItem* HitTestList(CPoint point, UINT* flags, LPRECT partRect, const CRect& cell, CTreeListItem* item);
  CTreeListItem* HitTestSlots(CPoint point, UINT* flags, LPRECT partRect, const CRect& cell, CTreeListItem* item,
                              BOOL tree);
  // The shown columns in display order, without entries outside the column list.
  std::vector<int> ShownColumns() const;
  void SetPartCursor(UINT flags);

  // Mouse and focus
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  LRESULT OnRButtonDownMessage(WPARAM wParam, LPARAM lParam);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnMButtonDown(UINT flags, CPoint point);
  void OnSetFocus(CWnd* old);
  void OnKillFocus(CWnd* next);

  // Dragging rows: a press on a row, the moves, the release (a drop) or a cancel.
  BOOL BeginDraging(int x, int y);
  BOOL DoDraging(int x, int y);
  BOOL EndDraging(int x, int y);
  BOOL EndDraging();
  void OnTimer(UINT_PTR id);
  void OnCancelMode();
  // A control going away ends the drag it takes part in, as the source or as the target.
  void EndDragOnDestroy();

  // In-place modification
  BOOL BeginControl(CTreeListItem* item, int column);
  BOOL BeginStatic(CTreeListItem* item, int column, CRect rect);
  BOOL BeginEdit(CTreeListItem* item, int column, CRect rect);
  BOOL BeginCombo(CTreeListItem* item, int column, CRect rect);
  BOOL BeginStaticOrEdit(CWnd* control, BOOL edit, CTreeListItem* item, int column, CRect rect);
  BOOL CancelControl();
  BOOL RestoreControl(CTreeListItem* item, int column);
  BOOL CellChanged(int column);
  void RestoreTexts(BOOL all);
  void EndModify(int outcome);
  // Ends an open modification without a word to the parent (the control or the row is going).
  void DropModify();

  // The normal and bold cell fonts of one paint, made from the parent's font.
  CFont* m_pPaintFonts[2] = {nullptr, nullptr};
  // Set while the drag image paints the rows: only what is dragged, in the selection's colours.
  BOOL m_bDragPicture = FALSE;
  friend class CTLCDragWnd;
};
