#pragma once
// A report list whose cells in one column are chosen from a drop-down list opened in place over
// the cell: the first click on a row selects it, the next on its action column opens the row's
// actions; closing the drop-down commits the choice through the list's end-of-edit notification,
// Escape cancels it.
#include <afxwin.h>

#include <vector>

// The drop-down over a cell. It deletes itself when its window goes.
class CInPlaceList : public CComboBox {
  DECLARE_MESSAGE_MAP()
 public:
  enum { kId = 106 };
  CInPlaceList(int item, int column, const std::vector<CString>* choices, int selection);
  ~CInPlaceList() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnKillFocus(CWnd* next);
  LRESULT OnCharMessage(WPARAM wParam, LPARAM lParam);
  void OnCloseUp();
  void PostNcDestroy() override;

  int m_iItem;
  int m_iSubItem;
  std::vector<CString> m_choices;
  int m_nSel;
  BOOL m_bESC = FALSE;
};

class CComboListCtrl : public CListCtrl {
  DECLARE_MESSAGE_MAP()
 public:
  enum { kColumn = 2 };
  CComboListCtrl();
  ~CComboListCtrl() override;
  // The row under the point, its column through column (when given); -1 when no cell is hit.
  int HitTestEx(const POINT& point, int* column) const;
  // The drop-down over the cell; null when the row cannot be shown or the column does not exist.
  CInPlaceList* OpenInPlaceList(int item, int column, const std::vector<CString>& choices, int selection);
  // The drop-down open now, or null.
  HWND InPlaceList() const { return ::IsWindow(m_hInPlace) ? m_hInPlace : nullptr; }
  // Takes the open drop-down away without committing it.
  void CloseInPlaceList();

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  LRESULT OnScroll(WPARAM wParam, LPARAM lParam);
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);
  // The header's count of columns and their display order.
  std::vector<int> ColumnOrder() const;

  HWND m_hInPlace = nullptr;
};
