#pragma once
// The in-place controls that a tree-list cell is modified with: a read-only static box, an edit box
// and a drop-down list, each a hidden child of the tree list until a modification opens it.
#include <afxwin.h>

class CTreeListCtrl;

class CTreeListStaticCtrl : public CStatic {
  DECLARE_MESSAGE_MAP()
 public:
  // The arrow keys stop here: a read-only box has nothing to move through.
  BOOL PreTranslateMessage(MSG* msg) override;
  CTreeListCtrl* m_pTreeListCtrl = nullptr;

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnPaint();
  void OnKillFocus(CWnd* next);
};

class CTreeListEditCtrl : public CEdit {
  DECLARE_MESSAGE_MAP()
 public:
  CTreeListCtrl* m_pTreeListCtrl = nullptr;

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnKillFocus(CWnd* next);
};

class CTreeListComboCtrl : public CComboBox {
  DECLARE_MESSAGE_MAP()
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"COMBOBOX", u"", style, rect, parent, id);
  }
  CTreeListCtrl* m_pTreeListCtrl = nullptr;

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  void OnKillFocus(CWnd* next);
};
