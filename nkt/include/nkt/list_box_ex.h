#pragma once
// Editable, reorderable lists of text entries: CListBoxEx edits an entry in place (F2, a double
// click, or a new empty entry at the end) with an optional browse button, and moves entries by
// dragging or Alt with the arrow keys; CNKTDirectoryListBox browses for a folder; CListBoxExBuddy
// is the small bar above or beside the list with a caption and the New, Delete, Move Up and Move
// Down buttons.
#include <afxdraglist.h>
#include <nkt/in_place_controls.h>

// Item data that shows an entry as "--- Last Item" (the four characters of the marker).
#define NKT_LISTBOXEX_LAST_ITEM 0x45424558
// The edit style bit that asks for the browse button beside the edit.
#define NKT_LISTBOXEX_BROWSE 0x4000

class CListBoxEx : public CDragListBox {
  DECLARE_DYNCREATE(CListBoxEx)
  DECLARE_MESSAGE_MAP()
 public:
  CListBoxEx() = default;
  ~CListBoxEx() override;

  // May the entry be edited.
  virtual BOOL CanEdit(int index);
  // Before an edit closes; for a normal end the answer decides whether the text is taken.
  virtual BOOL OnEndEdit(int index, BOOL cancelled);
  // The browse button was clicked while the entry is edited.
  virtual void OnBrowse(int index);
  virtual void OnDeleteItem(int index);
  virtual void OnItemDeleted();

  // A different style makes the edit controls again (when the window exists).
  void SetEditStyle(DWORD style);
  DWORD GetEditStyle() const { return m_dwEditStyle; }
  HWND GetEditWindow() const { return m_pEdit ? m_pEdit->m_hWnd : nullptr; }
  HWND GetButtonWindow() const { return m_pButton ? m_pButton->m_hWnd : nullptr; }
  int GetEditingIndex() const { return m_nEditing; }
  void AllowEditing(BOOL allow) { m_bEditingAllowed = allow; }
  void AllowReordering(BOOL allow) { m_bReorderingAllowed = allow; }

  // Opens the edit on the entry (-1: the last selection; past the end: a new empty entry).
  void BeginEdit(int index);
  void BeginEditNew() { BeginEdit(GetCount()); }
  // Closes the edit: an empty text deletes the entry; otherwise, unless cancelled, the text is taken.
  void EndEdit(BOOL cancel);
  // The open edit's text, which takes the focus.
  void SetEditText(const WCHAR* text);

  void DeleteItem(int index);
  void DeleteSelected();
  void ReplaceItem(int index, const WCHAR* text, DWORD_PTR data);
  void SetItemText(int index, const WCHAR* text);
  void SwapItems(int a, int b);
  void MoveUp(int index);
  void MoveDown(int index);

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void DrawItem(LPDRAWITEMSTRUCT draw);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);
  void DrawInsert(int index) override;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  int OnCreate(LPCREATESTRUCTW cs);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnLButtonDown(UINT flags, CPoint at);
  void OnLButtonDblClk(UINT flags, CPoint at);
  LRESULT OnSysKeyDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnInPlaceReport(const NKTInPlaceReport& report);
  void CreateEditControls();
  void Select(int index);
  int ItemUnder(CPoint client) const;
  void InvertMark(int index);

  DWORD m_dwEditStyle = NKT_LISTBOXEX_BROWSE;
  CInPlaceEdit* m_pEdit = nullptr;
  RECT m_editRect{};
  CInPlaceButton* m_pButton = nullptr;
  RECT m_buttonRect{};
  int m_nLastSelection = -1;
  int m_nEditing = -1;
  BOOL m_bEditingAllowed = TRUE;
  BOOL m_bReorderingAllowed = TRUE;
  bool m_bCreating = false;  // made by Create: the set-up waits for WM_CREATE
};

class CNKTDirectoryListBox : public CListBoxEx {
  DECLARE_DYNCREATE(CNKTDirectoryListBox)
 public:
  CNKTDirectoryListBox();
  ~CNKTDirectoryListBox() override;
  // The shell's folder chooser; a chosen folder goes into the open edit.
  void OnBrowse(int index) override;
};

class CListBoxExBuddy : public CWnd {
  DECLARE_DYNAMIC(CListBoxExBuddy)
  DECLARE_MESSAGE_MAP()
 public:
  CListBoxExBuddy();
  ~CListBoxExBuddy() override;
  // The tooltip of button index (0 New, 1 Delete, 2 Move Up, 3 Move Down) into text, which has
  // room for 80 characters with the terminator; other indexes write nothing.
  virtual void GetButtonTip(int index, WCHAR* text);
  BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The list the buttons act on; set by the owner once both windows exist.
  void SetListBox(CListBoxEx* list) { m_pListBox = list; }
  CListBoxEx* GetListBox() const { return m_pListBox; }
  HBITMAP GetButtonPicture() const { return m_hPicture; }
  HWND GetToolTipWindow() const { return m_tip.m_hWnd; }
  RECT GetButtonRect(int index) const { return index >= 0 && index < 4 ? m_buttons[index] : RECT{}; }
  int GetHotButton() const { return m_nHot; }

 protected:
  void PreSubclassWindow() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  int OnCreate(LPCREATESTRUCTW cs);
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnMouseMove(UINT flags, CPoint at);
  LRESULT OnNcMouseMove(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(UINT flags, CPoint at);
  void OnLButtonUp(UINT flags, CPoint at);
  void Layout(int cx, int cy);
  void CreateTips();
  void SetTools();
  int ButtonAt(POINT client) const;
  void SetHot(int hot);
  void RepaintButton(int index);
  void Act(int button);

  CListBoxEx* m_pListBox = nullptr;
  HBITMAP m_hPicture = nullptr;
  int m_nHot = 4;
  BOOL m_bPressed = FALSE;
  RECT m_buttons[4] = {};
  BOOL m_bCaptured = FALSE;
  CToolTipCtrl m_tip;
};
