#pragma once
// The controls the effects' settings dialogs share: a luminance histogram with a movable marker,
// a colour swatch button, report lists whose cells are edited in place, and their editors.
#include <afxwin.h>

#include <OV4PostProcessPlugIn.h>

#include <string>
#include <utility>
#include <vector>

// Sent by the histogram to its parent when the user clicks it (both parameters 0).
#define OV4PEP_HISTOGRAM_CLICKED 1810
#define OV4PEP_HISTOGRAM_ID 65519
#define OV4PEP_INPLACE_EDIT_ID 4660
#define OV4PEP_INPLACE_COMBO_ID 4661

class COV4ViewHistogram : public CWnd {
  DECLARE_DYNAMIC(COV4ViewHistogram)
  DECLARE_MESSAGE_MAP()

 public:
  COV4ViewHistogram() = default;
  bool Create(const char* title, const RECT& rect, CWnd* parent);
  void SetPhotometric(int on) { m_photometric = on; }
  // Counts the image's luminances into one bin per pixel column of the window.
  void Compute(const COV4PostEffectPlugIn* plugIn);
  void SetMarker(double position);
  double GetMarker() const { return m_marker; }
  const std::vector<int>& Bins() const { return m_bins; }

 protected:
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  void RepaintNow() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

  int m_photometric = 0;
  std::vector<int> m_bins;
  double m_marker = 0.9;
};

class COV4PepColorButton : public CButton {
 public:
  void SetColor(COLORREF colour);
  COLORREF GetColor() const { return m_colour; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;

 private:
  COLORREF m_colour = 0;
};

// A report list with single selection whose cells are edited in place: the kind of editor a cell
// gets is the list's answer to GetCellEditKind.
class COV4PepListCtrl : public CListCtrl {
  DECLARE_MESSAGE_MAP()

 public:
  // 0 an edit box, 1 a drop-down list, any other value no editing.
  virtual int GetCellEditKind(int row, int column) { return 2; }
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // The drop-down editor's entries, in order.
  std::vector<std::u16string> m_choices;

  // The editors, opened on a cell; null when the row cannot be shown.
  CEdit* OpenEdit(int row, int column);
  CComboBox* OpenCombo(int row, int column);

 protected:
  void OnClick(NMHDR* header, LRESULT* result);
  void OnEndLabelEdit(NMHDR* header, LRESULT* result);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // The cell's rectangle in view: scrolled into the client area, at most as wide as its column.
  bool CellRect(int row, int column, CRect& rect);
};

// A list whose editable cells are listed: those take the edit box, the others no editor.
class COV4PepCellListCtrl : public COV4PepListCtrl {
 public:
  int GetCellEditKind(int row, int column) override;
  void AddEditableCell(int row, int column) { m_cells.emplace_back(row, column); }

 private:
  std::vector<std::pair<int, int>> m_cells;
};

// The editors live from the click that opens them until they lose the focus; they tell the list's
// parent the end of the edit as the list's own label edit does (in the ANSI form), then delete
// themselves with their window.
class COV4PepInPlaceEdit : public CEdit {
 public:
  COV4PepInPlaceEdit(int row, int column, const std::u16string& text) : m_row(row), m_column(column), m_initial(text) {}
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { delete this; }

 private:
  void WidenToText();
  int m_row, m_column;
  std::u16string m_initial;
  bool m_cancelled = false;
};

class COV4PepInPlaceCombo : public CComboBox {
  DECLARE_MESSAGE_MAP()

 public:
  COV4PepInPlaceCombo(int row, int column, std::vector<std::u16string> choices)
      : m_row(row), m_column(column), m_choices(std::move(choices)) {}
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { delete this; }
  void OnCloseUp();

 private:
  int m_row, m_column;
  std::vector<std::u16string> m_choices;
  bool m_cancelled = false;
};
