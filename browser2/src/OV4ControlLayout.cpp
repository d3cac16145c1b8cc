// The panels' rule-driven layout.
#include <browser2/OV4ControlLayout.h>

#include <algorithm>

namespace {

// Recomputes the rectangles of a dialog's controls from one rule per edge. Init records where each
// control starts, in the dialog's client coordinates; Apply then computes new rectangles in rule
// order, collapses controls that would overlap an earlier one, and moves the windows last. Rule
// order matters twice: an edge can follow only its own control or an earlier one, and the earlier
// control wins an overlap. Each Apply starts again from the initial rectangles, so rounding does
// not build up over repeated resizing.
enum { kLeft, kTop, kRight, kBottom };

LONG& side_of(RECT& r, int side) {
  switch (side) {
    case kLeft: return r.left;
    case kTop: return r.top;
    case kRight: return r.right;
    default: return r.bottom;
  }
}

// Two rectangles share some area (an empty one shares none).
bool intersect(const RECT& a, const RECT& b) {
  // The comparisons are strict, so rectangles that only touch, such as 0 to 10 and 10 to 20, do
  // not intersect.
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

BOOL COV4ControlLayout::Init(HWND dialog, const RECT* area, const OV4LayoutRule* rules, int count) {
  Clear();
  m_hDialog = dialog;
  RECT client{};
  GetClientRect(dialog, &client);
  m_area = area ? *area : client;
  for (int i = 0; rules && i < count; ++i) {
    // A rule for control 0 moves no window; it starts from the client rectangle and can serve as a
    // guide for later rules.
    Item item{rules[i], client};
    if (rules[i].control != 0) {
      item.initial = RECT{};
      if (HWND control = GetDlgItem(dialog, rules[i].control)) {
        GetWindowRect(control, &item.initial);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&item.initial), 2);
      }
    }
    m_items.push_back(item);
  }
  return TRUE;
}

void COV4ControlLayout::Clear() {
  m_items.clear();
  m_results.clear();
  m_computedCount = 0;
}

// Codes 1 to 4 are the sides, 5 and 6 the horizontal and vertical centres. Another code gives 0
// both before and after, so a type 1 edge using it stays where it was.
int COV4ControlLayout::EdgeOf(const RECT& r, int edge) {
  switch (edge) {
    case 1: return r.left;
    case 2: return r.top;
    case 3: return r.right;
    case 4: return r.bottom;
    case 5: return (r.left + r.right) / 2;
    case 6: return (r.top + r.bottom) / 2;
  }
  return 0;
}

bool COV4ControlLayout::Reference(int item, int reference, RECT& initial, RECT& now) const {
  if (reference == 0) {
    // Reference 0 compares the area fixed by Init with the client rectangle as it is now.
    initial = m_area;
    GetClientRect(m_hDialog, &now);
    return true;
  }
  // Only the control itself or one laid out before it has its new rectangle; a rule naming a
  // later or unknown control leaves the edge where it was.
  for (int i = 0; i < m_computedCount && i <= item; ++i) {
    if (m_items[size_t(i)].rule.control != reference) continue;
    initial = m_items[size_t(i)].initial;
    now = m_results[size_t(i)].rect;
    return true;
  }
  return false;
}

// Type 1 shifts the edge by as much as the reference edge moved: 50 becomes 110 when the reference
// goes from 200 to 260. Type 2 scales the distance from the reference edge: 50 from an edge that
// stays at 0 becomes 75 when the reference grows from 200 to 300. Types 3 and 4 keep the initial
// width or height.
int COV4ControlLayout::ComputeEdge(int item, int side) const {
  const Item& it = m_items[size_t(item)];
  const RECT& own = m_results[size_t(item)].rect;
  RECT initial = it.initial;
  const int e = side_of(initial, side);
  const OV4LayoutEdgeRule& rule = it.rule.edges[side];
  switch (rule.type) {
    case 1:
    case 2: {
      RECT refInitial{}, refNow{};
      if (!Reference(item, rule.reference, refInitial, refNow)) return e;
      const int before = EdgeOf(refInitial, rule.referenceEdge), after = EdgeOf(refNow, rule.referenceEdge);
      if (rule.type == 1) return e + after - before;
      const bool horizontal = side == kLeft || side == kRight;
      long long sizeBefore = horizontal ? refInitial.right - refInitial.left : refInitial.bottom - refInitial.top;
      const long long sizeNow = horizontal ? refNow.right - refNow.left : refNow.bottom - refNow.top;
      // Keeps the division below defined when the reference started out empty.
      if (sizeBefore <= 0) sizeBefore = 1;
      return int((static_cast<long long>(e) - before) * sizeNow / sizeBefore + after);
    }
    // Reads the left edge already computed in this pass, which works for a right edge because
    // Apply goes left, top, right, bottom.
    case 3: return own.left + (it.initial.right - it.initial.left);
    case 4: return own.top + (it.initial.bottom - it.initial.top);
  }
  return 0;
}

void COV4ControlLayout::Apply() {
  if (!m_hDialog) return;
  if (m_results.size() != m_items.size()) m_results.assign(m_items.size(), Result{});
  m_computedCount = 0;
  for (int i = 0; i < int(m_items.size()); ++i) {
    Result& r = m_results[size_t(i)];
    r = Result{};
    r.control = m_items[size_t(i)].rule.control;
    r.rect = m_items[size_t(i)].initial;  // edges not yet computed read as they were
    // Raised before the edges are computed so that a rule can refer to its own control.
    m_computedCount = i + 1;
    for (int side = kLeft; side <= kBottom; ++side) side_of(r.rect, side) = ComputeEdge(i, side);
    HWND control = r.control ? GetDlgItem(m_hDialog, r.control) : nullptr;
    // Only visible controls without WS_CLIPSIBLINGS take part in the overlap test.
    r.overlaps = control && IsWindowVisible(control) && !(GetWindowLongW(control, GWL_STYLE) & WS_CLIPSIBLINGS);
  }
  for (size_t i = 0; i < m_results.size(); ++i) {
    Result& r = m_results[i];
    if (!r.overlaps) continue;
    for (size_t j = 0; j < i; ++j) {
      const Result& earlier = m_results[j];
      // A control that has itself been collapsed no longer takes space from later ones.
      if (earlier.overlaps && !earlier.collapsed && intersect(r.rect, earlier.rect)) {
        r.collapsed = TRUE;
        r.rect = RECT{};
        break;
      }
    }
  }
  for (const Result& r : m_results) {
    HWND control = r.control ? GetDlgItem(m_hDialog, r.control) : nullptr;
    if (!control) continue;
    SetWindowPos(control, nullptr, r.rect.left, r.rect.top, r.rect.right - r.rect.left, r.rect.bottom - r.rect.top,
                 SWP_NOZORDER | SWP_NOCOPYBITS);
  }
}
