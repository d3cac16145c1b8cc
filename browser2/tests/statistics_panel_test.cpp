// The statistics panel: its thirty figures' names, topics and texts, the tree it lists them in,
// and its refresh on the lazy timer.
#include <acdocman.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4StatisticsManager.h>
#include <browser2/OV4View.h>
#include <gtest/gtest.h>
#include <nkt/diagnostics.h>
#include <win32/clock.h>
#include <win32/crt.h>

#include "ov4_fixture.h"
#include "ov_test_env.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// CNKTString widens the decimal digits so that they can be joined to the u16string names the tests
// expect.
std::u16string Num(int n) { return std::u16string(CNKTString(std::to_string(n).c_str()).Wide()); }

// Topic names start at 41050 for topic 1 and end at 41054 for topic 5; a figure's name sits at
// 41099 plus its id, so figure 1 is 41100 and figure 30 is 41129.
std::vector<std::pair<int, std::u16string>> Table() {
  std::vector<std::pair<int, std::u16string>> t = {{41000, u"Statistics"}, {41001, u"Name"},     {41002, u"Value"},
                                                   {41050, u"Scene"},      {41051, u"Memory"},   {41052, u"Ray trace"},
                                                   {41053, u"Radiosity"},  {41054, u"Unused"}};
  for (int id = 1; id <= 30; ++id) t.emplace_back(41099 + id, u"Figure " + Num(id));
  return t;
}

std::u16string U(const CString& s) { return std::u16string(LPCWSTR(s)); }

// Every field of the three records holds a value of its own, so a figure that reads the wrong
// field shows it.
OV4StatisticSources Sources() {
  OV4StatisticSources s;
  // The first three values are byte counts that show the cut to whole kilobytes: 2048 reads 2Kb,
  // 1023 reads 0Kb and 10245 reads 10Kb.
  s.doc = {2048, 1023, 10 * 1024 + 5, 11, 12, 13, 14};
  s.rad = {21, 22, 23, 24, 25, 26, 27, 28, 29};
  s.rt = {{100, 250, 31, 32, 33, 34, 35}, 5 * 1024};
  // The stamps are start and end pairs, ray trace first: 3725 s is 1 h 2 min 5 s and reads
  // 0:01:02:05. An end of 0 below marks a run still going, which is timed up to now.
  s.times[0] = 1000, s.times[1] = 1000 + 3725;  // a finished ray trace of 3725 s
  s.times[2] = 5000, s.times[3] = 0;            // a radiosity run started 61 s before now
  return s;
}
// Handed to the formatter as the present time, so the running radiosity time stays fixed: 5061 -
// 5000 is 61 s, which reads 0:00:01:01.
constexpr int64_t kNow = 5061;

// The list of registered figures belongs to the class, not to a panel, so it can outlast a test;
// registering only when it is empty lets tests run in any order.
void EnsureRegistered() {
  if (COV4StatisticsManager::RegisteredStatistics().empty()) COV4StatisticsManager::RegisterAllStatistics();
}

TEST(Statistics, EachFigureHasItsNameTopicAndTextFromItsField) {
  ov4test::AppObject app(Table());
  struct Row {
    int id, zone;
    const char16_t* text;
  };
  // The topic changes after ids 9, 17 and 26. Figures 13, 15 and 17 read N/A even with the sources
  // present.
  const Row rows[] = {
      {1, 1, u"11"},      {2, 1, u"12"},        {3, 1, u"13"},    {4, 1, u"14"},          {5, 1, u"21"},
      {6, 1, u"22"},      {7, 1, u"23"},        {8, 1, u"24"},    {9, 1, u"47"},          {10, 2, u"2Kb"},
      {11, 2, u"0Kb"},    {12, 2, u"5Kb"},      {13, 2, u"N/A"},  {14, 2, u"10Kb"},       {15, 2, u"N/A"},
      {16, 2, u"12672Kb"}, {17, 2, u"N/A"},     {18, 3, u"0:01:02:05"}, {19, 3, u"100"},  {20, 3, u"250"},
      {21, 3, u"31"},     {22, 3, u"32"},       {23, 3, u"35"},   {24, 3, u"2"},          {25, 3, u"3"},
      {26, 3, u"33"},     {27, 4, u"0:00:01:01"}, {28, 4, u"26"}, {29, 4, u"27"},         {30, 4, u"28"},
  };
  const OV4StatisticSources sources = Sources();
  for (const Row& row : rows) {
    const COV4Statistic figure(row.id);
    EXPECT_EQ(figure.GetID(), row.id);
    EXPECT_EQ(figure.GetZone(), row.zone) << row.id;
    EXPECT_EQ(U(figure.GetName()), u"Figure " + Num(row.id));
    EXPECT_EQ(U(OV4FormatStatistic(row.id, &sources, kNow)), std::u16string(row.text)) << row.id;
    // Without a document or view every figure is unavailable.
    EXPECT_EQ(U(OV4FormatStatistic(row.id, nullptr, kNow)), u"N/A") << row.id;
  }
  EXPECT_EQ(U(COV4Statistic::GetZoneName(1)), u"Scene");
  EXPECT_EQ(U(COV4Statistic::GetZoneName(4)), u"Radiosity");
  // Ids past the last figure fall into topic 5, which none of the thirty figures uses.
  for (int id : {31, 33}) EXPECT_EQ(COV4Statistic::ZoneForId(id), 5);
}

TEST(Statistics, AViewThatNeverTracedAndEqualStampsReadNotAvailable) {
  OV4StatisticSources s = Sources();
  s.rt.rays[0] = 0;  // no pixel traced yet
  // An end of 0 would otherwise mean a run still going, timed from 0 to now; equal stamps take
  // precedence and read N/A.
  s.times[0] = s.times[1] = 0;
  s.times[2] = s.times[3] = 7000;
  for (int id : {18, 24, 25, 27}) EXPECT_EQ(U(OV4FormatStatistic(id, &s, kNow)), u"N/A") << id;
  // Kilobytes are whole and rounded toward zero, negative ones too.
  s.doc.memory_bytes = -1023;
  // -1023 / 1024 is 0 in integer division, whereas a right shift by ten would typically give -1.
  EXPECT_EQ(U(OV4FormatStatistic(10, &s, kNow)), u"0Kb");
}

struct Panel {
  // Takes ownership of the panel passed in. The checks are EXPECT because the fatal ASSERT macros
  // return from the function, which a constructor does not allow.
  explicit Panel(COV4StatisticsManager* made) : panel(made) {
    EXPECT_TRUE(parent.CreateEx(0, nullptr, u"dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 500), nullptr, 0));
    EXPECT_TRUE(panel->Create(OV4_STATISTICS_MANAGER_TEMPLATE, &parent));
  }
  // The panel goes first, while its parent window still exists; destroying the parent first would
  // take the child window away from under a live panel object.
  ~Panel() {
    panel.reset();
    parent.DestroyWindow();
  }
  // The figures under each topic, as (topic, name, value) rows in tree order.
  std::vector<std::vector<std::u16string>> Rows() {
    std::vector<std::vector<std::u16string>> rows;
    CObjectTreeList& tree = panel->Tree();
    CTreeListItem* root = tree.GetRootItem();
    // The tree has three levels, root, topic and figure, so a topic without figures adds no row.
    for (CTreeListItem* zone = tree.GetChildItem(root); zone; zone = tree.GetNextSiblingItem(zone))
      for (CTreeListItem* item = tree.GetChildItem(zone); item; item = tree.GetNextSiblingItem(item))
        rows.push_back({tree.GetItemText(zone, 0), tree.GetItemText(item, 0), tree.GetItemText(item, 1)});
    return rows;
  }
  CWnd parent;
  std::unique_ptr<COV4StatisticsManager> panel;
};

TEST(StatisticsPanel, WithoutADrawingAllThirtyFiguresAreListedUnderFourTopicsAsNotAvailable) {
  ov4test::AppObject app(Table());
  ASSERT_EQ(acDocManagerPtr()->documentCount(), 0);
  EnsureRegistered();
  // Declared after app and therefore destroyed before it, so the panel does not outlive the
  // application object.
  Panel p(new COV4StatisticsManager);
  CObjectTreeList& tree = p.panel->Tree();
  ASSERT_TRUE(tree.m_hWnd);
  EXPECT_EQ(std::u16string(tree.GetItemText(tree.GetRootItem(), 0)), u"Statistics");
  const auto rows = p.Rows();
  ASSERT_EQ(rows.size(), 30u);
  // Rows in tree order must also be in id order, row 0 being figure 1. Topics count from 1, hence
  // the empty entry at index 0.
  for (size_t n = 0; n < rows.size(); ++n) {
    const int id = int(n) + 1;
    const std::u16string topics[] = {u"", u"Scene", u"Memory", u"Ray trace", u"Radiosity"};
    EXPECT_EQ(rows[n][0], topics[COV4Statistic::ZoneForId(id)]);
    EXPECT_EQ(rows[n][1], u"Figure " + Num(id));
    EXPECT_EQ(rows[n][2], u"N/A");
  }
  // The tree fills the panel below a three-pixel margin.
  p.panel->MoveWindow(0, 0, 240, 320);
  CRect r, client;
  tree.GetWindowRect(&r);
  // GetWindowRect answers in screen coordinates; converted to the panel's own, the top edge is the
  // margin itself.
  p.panel->ScreenToClient(&r);
  p.panel->GetClientRect(&client);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right, client.right);
  EXPECT_EQ(r.bottom, client.bottom);
}

// Notes the tick of each refresh instead of refreshing, so the test sees when the timer acted and
// not merely how often.
class CountingPanel : public COV4StatisticsManager {
 public:
  void UpdateStatistics() override { ticks.push_back(tick); }
  std::vector<int> ticks;
  int tick = 0;
};

TEST(StatisticsPanel, TheLazyTimerRefreshesOnExactlyTheTicksTheGeneratorDraws) {
  ov4test::AppObject app(Table());
  // This has to come before both crt_srand calls: a first seeding inside the timer loop would
  // replace 4242 and the draws would no longer match.
  NKTRandomOneIn(1);  // the process's one seeding happens here or has happened before
  auto* counting = new CountingPanel;
  Panel p(counting);
  crt_srand(4242);
  // The prediction takes one draw per tick and expects a refresh when it falls in the lowest
  // fifth, about 40 of 200 ticks. It holds only while OnLazyTimer also uses exactly one draw per
  // call.
  std::vector<int> expected;
  for (int tick = 0; tick < 200; ++tick)
    if (crt_rand() < CRT_RAND_MAX / 5) expected.push_back(tick);
  // The same seed again replays the sequence the prediction was made from.
  crt_srand(4242);
  for (counting->tick = 0; counting->tick < 200; ++counting->tick) counting->OnLazyTimer();
  EXPECT_EQ(counting->ticks, expected);
  // Guards against a match between two empty or nearly empty lists.
  EXPECT_GT(expected.size(), 20u);
}

}  // namespace
