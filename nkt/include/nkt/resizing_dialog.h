/*
 * Keeps the controls' recorded rectangles and full captions, so that a resized dialog can be laid
 * out and its texts shortened again from the originals. The base class leaves the layout to
 * descendants: ArrangeControls is empty here, and because RecordControl and MoveControl take the
 * same arguments, an override can use one list of controls for both passes and choose by its flag.
 * The inline setters only store their values, so nothing on screen changes until other code reads
 * them. The section class adds a colour, an active flag and a link to its header.
 */
#pragma once
// Dialogs whose controls follow the dialog's size, and the collapsible section of the expanding
// scrolling dialog built on them.
#include <afxwin.h>
#include <nkt/section_controls.h>

#include <list>
#include <map>
#include <vector>

class CNKTResizingDialog : public CDialog {
 public:
  // Entries are held by value in a vector, so a pointer to one, or to its rect, is no longer valid
  // once the vector grows.
  struct URD_CTRL_INFO {
    UINT id;
    RECT rect;  // client coordinates at recording time; all zero when the control did not exist
  };

  CNKTResizingDialog(UINT templateId, CWnd* parent);
  CNKTResizingDialog(const WCHAR* templateName, CWnd* parent);
  ~CNKTResizingDialog() override;

  virtual void SetEraseWithDefault(BOOL erase) { m_bEraseWithDefault = erase; }
  virtual void SetResetClipAfterErase(BOOL reset) { m_bResetClipAfterErase = reset; }
  virtual void SetReplaceGroupBoxes(BOOL replace) { m_bReplaceGroupBoxes = replace; }
  virtual BOOL SetFullText(UINT id, const WCHAR* text);
  virtual void SetResizable(BOOL horizontal, BOOL vertical) {
    m_bHorizontal = horizontal;
    m_bVertical = vertical;
  }
  virtual const RECT* GetControlInfoRect(UINT id);
  // Only a width of exactly 0 means no; a negative result would count as yes.
  virtual BOOL CanTruncateText(CWnd* control) { return GetAvailableTextWidth(control) != 0; }
  virtual void EnableDisableControls() {}
  virtual void OnPreInitResizing() {}
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual int GetAvailableTextWidth(CWnd* control);
  virtual void ArrangeControls(BOOL record) { (void)record; }
  virtual void UpdateTruncatedText(UINT id);
  virtual void RecordControl(UINT id, int leftMode, BOOL keepTop, int rightMode, BOOL stretchBottom, int unused, int index);
  virtual void MoveControl(UINT id, int leftMode, BOOL keepTop, int rightMode, BOOL stretchBottom, int unused, int index);
  virtual void ShowControlIfWide(UINT id, int minWidth);

  BOOL OnInitDialog() override;
  void OnSize(UINT type, int cx, int cy);
  // The caption fitted to a width: shortened with "..." as far as needed, or empty.
  CString TruncateText(CWnd* control, const WCHAR* fullText, int width);

 protected:
  void OnSysCommand(UINT command, LPARAM lParam);
  LRESULT OnNcHitTest(CPoint point);
  void OnDestroy();
  BOOL OnToolTipText(UINT id, NMHDR* hdr, LRESULT* result);
  LRESULT OnAnswerOne(WPARAM, LPARAM) { return 1; }
  // The call is virtual, so a derived OnEraseBkgnd, such as the section's, runs without a
  // message-map entry of its own.
  BOOL OnEraseBkgndMessage(CDC* dc) { return OnEraseBkgnd(dc); }
  DECLARE_MESSAGE_MAP()

  std::vector<URD_CTRL_INFO> m_controls;
  // The map frees only its nodes: erasing or overwriting an entry does not release the text it
  // points to.
  std::map<UINT, WCHAR*> m_fullTexts;
  std::list<CNKTGroupBox*> m_groupBoxes;
  BOOL m_bEraseWithDefault = TRUE;
  BOOL m_bResetClipAfterErase = TRUE;
  RECT m_initialClient{};
  BOOL m_bHorizontal = TRUE;
  BOOL m_bVertical = TRUE;
  BOOL m_bReplaceGroupBoxes = FALSE;
};

class CNKTExpandingSectionDlg : public CNKTResizingDialog {
 public:
  CNKTExpandingSectionDlg(UINT templateId, CWnd* parent);
  ~CNKTExpandingSectionDlg() override;

  virtual void SetBackgroundColor(COLORREF color);
  virtual COLORREF GetBackgroundColor() const { return m_background; }
  virtual void SetActive(BOOL active) { m_bActive = active; }
  virtual void OnNotifySection1() {}
  virtual void OnNotifySection2() {}
  virtual void OnExpand(BOOL expand) { (void)expand; }
  // FALSE leaves the rectangle unwritten, so a caller must test the result before reading it.
  virtual BOOL GetSectionRect(RECT*) { return FALSE; }
  virtual void SetHeader(CNKTSectionHeader* header) { m_pHeader = header; }
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT type);

  void SetTitle(const WCHAR* text);
  CNKTSectionHeader* GetHeader() const { return m_pHeader; }
  BOOL IsActive() const { return m_bActive; }

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override { return CNKTResizingDialog::PreCreateWindow(cs); }
  BOOL OnInitDialog() override;
  // Enter and Esc reach OnOK and OnCancel, whose CDialog versions call EndDialog and would hide
  // the section; the empty bodies keep it open.
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnEraseBkgnd(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCTW cs);
  LRESULT OnChildFocus(WPARAM, LPARAM);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnEnable(BOOL enable);
  void OnKillFocus(CWnd* next);
  void OnContextMenu(CWnd*, CPoint) {}
  HBRUSH OnCtlColorMessage(CDC* dc, CWnd* control, UINT type) { return OnCtlColor(dc, control, type); }
  DECLARE_MESSAGE_MAP()

 private:
  // Being static, it has no object and must find the section through the window handle.
  static LRESULT child_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  COLORREF m_background = RGB(170, 170, 170);
  // Assigning m_background does not recolour an existing brush, so the two have to change
  // together.
  CBrush m_brush;
  CNKTSectionHeader* m_pHeader = nullptr;
  BOOL m_bActive = FALSE;
};
