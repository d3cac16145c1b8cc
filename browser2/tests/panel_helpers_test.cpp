// The panels' shared helpers: the radius jig in the CAD stand-in, the rule-driven layout of a
// panel's controls, and the same-value test of a property over several objects.
#include <browser2/OV4CircleJig.h>
#include <browser2/OV4ControlLayout.h>
#include <browser2/OV4DropTooltip.h>
#include <browser2/OV4SameValueCollector.h>

#include "acdocman.h"
#include "ov4_fixture.h"

#include <win32/commctrl.h>
#include <win32/tooltip_tracking.h>
#include <win32/user.h>
#include <win32/user_script.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The jig with the answers of its samples recorded.
class RecordingCircleJig : public COV4CircleJig {
 public:
  using COV4CircleJig::COV4CircleJig;
  DragStatus sampler() override {
    const DragStatus status = COV4CircleJig::sampler();
    samples.push_back(status);
    return status;
  }
  std::vector<DragStatus> samples;
};

class CircleJig : public ::testing::Test {
 protected:
  CircleJig() : app({{50700, u"Radius: "}}, false) {}
  void SetUp() override { ASSERT_EQ(acDocManagerPtr()->appContextNewDocument(nullptr), Acad::eOk); }
  void TearDown() override {
    ovw::script_clear();
    while (acDocManagerPtr()->documentCount()) acDocManagerPtr()->closeDocument(curDoc());
  }
  static void answers(const std::string& text) {
    std::string error;
    ASSERT_TRUE(ovacad_queue_answers(text, error)) << error;
  }
  static std::vector<AcDbObjectId> entities() {
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, curDoc()->database()->currentSpaceId(), AcDb::kForRead), Acad::eOk);
    if (!space) return {};
    const auto all = space->entityIds();
    std::vector<AcDbObjectId> ids(all.begin(), all.end());
    space->close();
    return ids;
  }
  ov4test::AppObject app;
};

// The radius is the distance of the pick from the centre; a sample at the previous point changes
// nothing; without keeping, the drawing gains nothing, with it the circle stays as dragged.
TEST_F(CircleJig, TheRadiusFollowsThePointerAndTheCircleStaysOnlyWhenKept) {
  const size_t before = entities().size();
  {
    answers("move 11,2,0\nmove 11,2,0\npoint 13,5,0\n");
    RecordingCircleJig jig(AcGePoint3d(10, 1, 0), 0);
    EXPECT_EQ(jig.GetRadius(), 0.0);
    jig.doIt();
    EXPECT_EQ(std::u16string(jig.dispPrompt()), u"Radius: ");
    EXPECT_DOUBLE_EQ(jig.GetRadius(), 5.0);
    ASSERT_GE(jig.samples.size(), 3u);
    EXPECT_EQ(jig.samples[0], AcEdJig::kNormal);
    EXPECT_EQ(jig.samples[1], AcEdJig::kNoChange);
    EXPECT_EQ(jig.samples.back(), AcEdJig::kNormal);
  }
  EXPECT_EQ(entities().size(), before);

  // A cancel keeps the radius of the last sample.
  answers("move 10,4,0\ncancel\n");
  COV4CircleJig cancelled(AcGePoint3d(10, 1, 0), 0);
  cancelled.doIt();
  EXPECT_DOUBLE_EQ(cancelled.GetRadius(), 3.0);

  answers("point 4,6,1\n");
  COV4CircleJig kept(AcGePoint3d(1, 2, 1), 1);
  kept.doIt();
  const std::vector<AcDbObjectId> after = entities();
  ASSERT_EQ(after.size(), before + 1);
  AcDbCircle* circle = nullptr;
  ASSERT_EQ(acdbOpenObject(circle, after.back(), AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(circle->center().isEqualTo(AcGePoint3d(1, 2, 1)));
  EXPECT_DOUBLE_EQ(circle->radius(), 5.0);
  circle->close();
}

// A panel of 100 by 100 pixels with its controls, laid out again at 200 by 150.
class ControlLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
  }
  void TearDown() override { DestroyWindow(panel); }
  void control(int id, RECT r, DWORD style = 0) {
    ASSERT_NE(CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, panel, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr),
              nullptr);
  }
  RECT where(int id) const {
    RECT r{};
    GetWindowRect(GetDlgItem(panel, id), &r);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  HWND panel = nullptr;
};

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Edges that scale with the panel, keep their distance to its far edges or to an earlier control,
// keep the control's size; a later control that would overlap an earlier one collapses unless it
// clips its siblings; a rule naming a later or unknown control leaves that edge where it was.
TEST_F(ControlLayout, EdgesFollowTheirRulesAndOverlapsCollapse) {
  control(10, {30, 10, 50, 20});
  control(11, {70, 40, 90, 50});
  control(12, {40, 60, 60, 70});
  control(13, {30, 10, 50, 20});
  control(14, {30, 10, 50, 20}, WS_CLIPSIBLINGS);
  control(15, {0, 80, 10, 90});
  control(16, {95, 80, 100, 90});
  const OV4LayoutRule rules[] = {
      {10, {{2, 0, 1}, {1, 0, 2}, {3, 0, 0}, {4, 0, 0}}},       // scales from the panel's left, keeps its size
      {11, {{1, 0, 3}, {1, 0, 4}, {1, 0, 3}, {1, 0, 4}}},       // keeps its distance to the bottom right
      {12, {{1, 0, 1}, {1, 0, 2}, {1, 11, 1}, {1, 0, 2}}},      // its right edge keeps its distance to 11
      {13, {{1, 10, 1}, {1, 10, 2}, {1, 10, 3}, {1, 10, 4}}},   // over 10: collapses
      {14, {{1, 10, 1}, {1, 10, 2}, {1, 10, 3}, {1, 10, 4}}},   // over 10, clipping its siblings
      {15, {{1, 16, 1}, {1, 0, 2}, {1, 999, 3}, {1, 0, 2}}},    // a later and an unknown reference
      {16, {{1, 0, 3}, {1, 0, 2}, {1, 0, 3}, {1, 0, 2}}},
  };
  COV4ControlLayout layout;
  ASSERT_TRUE(layout.Init(panel, nullptr, rules, int(std::size(rules))));
  SetWindowPos(panel, nullptr, 0, 0, 200, 150, SWP_NOZORDER | SWP_NOMOVE);
  layout.Apply();
  const struct {
    int id;
    RECT expected;
  } cases[] = {
      {10, {60, 10, 80, 20}},  {11, {170, 90, 190, 100}}, {12, {40, 60, 160, 70}}, {13, {0, 0, 0, 0}},
      {14, {60, 10, 80, 20}},  {15, {0, 80, 10, 90}},     {16, {195, 80, 200, 90}},
  };
  for (const auto& c : cases) EXPECT_TRUE(same(where(c.id), c.expected)) << c.id << ": " << text(where(c.id));
  ASSERT_EQ(layout.Results().size(), std::size(rules));
  EXPECT_TRUE(layout.Results()[3].collapsed);
  EXPECT_FALSE(layout.Results()[4].collapsed);
  EXPECT_FALSE(layout.Results()[4].overlaps);

  // A reference rectangle of its own: the panel counted 100 wide, now 200, doubles the distance
  // from the reference edge.
  const OV4LayoutRule scaled[] = {{12, {{2, 0, 1}, {1, 0, 2}, {3, 0, 0}, {4, 0, 0}}}};
  const RECT area{0, 0, 100, 150};
  SetWindowPos(GetDlgItem(panel, 12), nullptr, 40, 60, 20, 10, SWP_NOZORDER);
  ASSERT_TRUE(layout.Init(panel, &area, scaled, 1));
  layout.Apply();
  EXPECT_TRUE(same(where(12), RECT{80, 60, 100, 70})) << text(where(12));
}

// No values is no common value; values equal only within a tolerance differ; texts differ by case.
TEST(SameValueCollector, OnlyExactlyEqualValuesAreTheSame) {
  COV4SameValueCollector c;
  EXPECT_FALSE(c.IsSameValue());
  EXPECT_FALSE(c.IsSameString());
  const struct {
    std::vector<double> values;
    BOOL same;
  } cases[] = {{{2.5}, TRUE}, {{1.0, 1.0, 1.0}, TRUE}, {{1.0, 1.0 + 1e-12}, FALSE}, {{0.0, -0.0}, TRUE}};
  for (const auto& k : cases) {
    c.Reset();
    for (double v : k.values) c.AddValue(v);
    EXPECT_EQ(c.IsSameValue(), k.same) << k.values.size();
    if (k.same) EXPECT_EQ(c.GetValue(), k.values.front());
  }
  c.Reset();
  c.AddString(u"Brick");
  c.AddString(u"Brick");
  ASSERT_TRUE(c.IsSameString());
  EXPECT_EQ(std::u16string(c.GetString().Wide()), u"Brick");
  c.AddString(u"brick");
  EXPECT_FALSE(c.IsSameString());
  EXPECT_EQ(std::u16string(c.GetString().Wide()), u"Brick");  // the last common text stays
}

// The tool messages a tip window receives, by message.
std::map<UINT, int> g_tipMessages;
WNDPROC g_tipProc = nullptr;
LRESULT CALLBACK counting_tip_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == TTM_TRACKACTIVATE || m == TTM_TRACKPOSITION || m == TTM_UPDATETIPTEXTW) ++g_tipMessages[m];
  return CallWindowProcW(g_tipProc, h, m, w, l);
}

// The tip shows its text where it is placed while active; a setter given the value it has sends
// nothing, a text differing in case only is a new text; the focus stays where it was; a second
// Create keeps the first window.
TEST(DropTooltip, SettersSendOnlyChangesAndTheFocusStays) {
  HWND owner = CreateWindowExW(0, u"Edit", u"", WS_POPUP | WS_VISIBLE, 10, 10, 100, 20, nullptr, nullptr, nullptr, nullptr);
  SetFocus(owner);
  COV4DropTooltip tip;
  ASSERT_TRUE(tip.Create());
  HWND window = tip.GetSafeHwnd();
  EXPECT_FALSE(tip.Create());
  EXPECT_EQ(tip.GetSafeHwnd(), window);
  WCHAR kind[64] = {}, title[64] = {};
  GetClassNameW(window, kind, 64);
  GetWindowTextW(window, title, 64);
  EXPECT_EQ(std::u16string(kind), u"tooltips_class32");
  EXPECT_EQ(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0), 1);
  g_tipMessages.clear();
  g_tipProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_tip_proc)));

  tip.SetText(CNKTString(u"LINE on Walls"));
  tip.SetText(CNKTString(u"LINE on Walls"));
  tip.SetPosition(POINT{300, 250});
  tip.SetPosition(POINT{300, 250});
  tip.Activate(true);
  tip.Activate(true);
  EXPECT_EQ(GetFocus(), owner);
  EXPECT_EQ(g_tipMessages, (std::map<UINT, int>{{TTM_UPDATETIPTEXTW, 1}, {TTM_TRACKPOSITION, 1}, {TTM_TRACKACTIVATE, 1}}));
  EXPECT_TRUE(IsWindowVisible(window));
  GetWindowTextW(window, title, 64);
  EXPECT_EQ(std::u16string(title), u"LINE on Walls");
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 250);

  tip.SetText(CNKTString(u"line on walls"));
  EXPECT_EQ(g_tipMessages[TTM_UPDATETIPTEXTW], 2);
  GetWindowTextW(window, title, 64);
  EXPECT_EQ(std::u16string(title), u"line on walls");
  tip.Activate(false);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(tip.IsActive());
  EXPECT_EQ(std::u16string(tip.GetText().Wide()), u"line on walls");
  EXPECT_EQ(GetFocus(), owner);
  DestroyWindow(owner);
}

}  // namespace
