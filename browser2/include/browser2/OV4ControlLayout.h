#pragma once
// Rule-driven layout of a resizable panel's controls: each edge of a control follows an edge of
// the panel or of a control laid out before it, and a control that would overlap an earlier one
// is collapsed to an empty rectangle at the panel's top-left corner.
#include <afxwin.h>

#include <vector>

// How one edge follows its reference: type 1 keeps its offset, 2 scales its distance with the
// reference's size, 3 keeps the control's width (right edge), 4 its height (bottom edge); any
// other type puts the edge at 0. The reference is a control id, 0 the panel itself; its edge is
// 1 left, 2 top, 3 right, 4 bottom, 5 the horizontal centre, 6 the vertical centre.
struct OV4LayoutEdgeRule {
  int type;
  int reference;
  int referenceEdge;
};

// One row of a panel's layout table: the control, then its left, top, right and bottom edges.
struct OV4LayoutRule {
  int control;
  OV4LayoutEdgeRule edges[4];
};

class COV4ControlLayout {
 public:
  COV4ControlLayout() = default;
  ~COV4ControlLayout() { Clear(); }
  COV4ControlLayout(const COV4ControlLayout&) = delete;
  COV4ControlLayout& operator=(const COV4ControlLayout&) = delete;

  // Takes the panel, the reference rectangle (the panel's client rectangle when null) and the
  // controls' present rectangles in the panel's client coordinates; forgets earlier rules.
  BOOL Init(HWND dialog, const RECT* area, const OV4LayoutRule* rules, int count);
  // Computes every control's rectangle for the panel's present size and moves the controls.
  void Apply();
  void Clear();

  struct Result {
    int control = 0;
    RECT rect{};
    BOOL overlaps = FALSE;  // takes part in the overlap test
    BOOL collapsed = FALSE;
  };
  const std::vector<Result>& Results() const { return m_results; }

 private:
  struct Item {
    OV4LayoutRule rule;
    RECT initial;
  };
  // The edge of the rectangle (1-6); 0 for an unknown edge.
  static int EdgeOf(const RECT& r, int edge);
  // The item's initial and new rectangles of a reference, when the reference is 0, the item
  // itself or an item computed before it.
  bool Reference(int item, int reference, RECT& initial, RECT& now) const;
  int ComputeEdge(int item, int side) const;

  HWND m_hDialog = nullptr;
  RECT m_area{};
  std::vector<Item> m_items;
  std::vector<Result> m_results;
  int m_computedCount = 0;
};
