// The tree list at the object managers' scale: 100,000 expanded items (100 groups of 10 zones of
// 100 objects), random row lookups by the counted descent, one paint of a 40-row page, and a range
// selection over 10,000 rows.
#include <benchmark/benchmark.h>
#include <browser2/TreeListCtrl.h>

#include <memory>
#include <random>

namespace {

// Answers every notification with 0 itself; all other messages get the default handling.
LRESULT CALLBACK quiet_parent(HWND h, UINT m, WPARAM w, LPARAM l) {
  return m == WM_NOTIFY ? 0 : DefWindowProcW(h, m, w, l);
}

struct Tree {
  HWND parent = nullptr;
  std::unique_ptr<CTreeListCtrl> tree;
  Tree(int groups, int zones, int objects) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = quiet_parent;
    wc.lpszClassName = u"TreeListBenchParent";
    // A second Tree registers the same class name again; that call fails, but the result is
    // ignored because the first registration still serves CreateWindowExW.
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, u"TreeListBenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 500, 700, nullptr,
                             nullptr, nullptr, nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -11;
    SendMessageW(parent, WM_SETFONT, reinterpret_cast<WPARAM>(CreateFontIndirectW(&lf)), FALSE);
    tree = std::make_unique<CTreeListCtrl>();
    tree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 40 * 16), CWnd::FromHandle(parent), 1);
    tree->SetStyle(0x376777F9);  // the object manager's tree
    tree->InsertColumn(u"Name", TLF_DEFAULT, 200);
    tree->InsertColumn(u"Value", TLF_DEFAULT, 100);
    for (int g = 0; g < groups; ++g) {
      CTreeListItem* group = tree->InsertItem(u"group");
      tree->Expand(group, TLE_EXPAND);
      for (int z = 0; z < zones; ++z) {
        CTreeListItem* zone = tree->InsertItem(u"zone", group);
        tree->Expand(zone, TLE_EXPAND);
        for (int o = 0; o < objects; ++o) tree->SetItemText(tree->InsertItem(u"object", zone), u"12.5", 1);
      }
    }
  }
  ~Tree() {
    // The list goes first: DestroyWindow also destroys child windows, and the member itself would
    // only be released after this body, when its window had already gone.
    tree.reset();
    DestroyWindow(parent);
  }
};

// Built on the first call and shared by the benchmarks below, so scroll position and selection
// carry over between them. It holds 100 groups + 1,000 zones + 100,000 objects = 101,100 items.
Tree& big() {
  static Tree t(100, 10, 100);
  return t;
}

void BM_BuildExpandedTree(benchmark::State& state) {
  for (auto _ : state) {
    // The tree dies at the end of each pass, so the time covers teardown as well as building.
    Tree t(100, 10, 100);
    benchmark::DoNotOptimize(t.tree->GetVisibleCount());
  }
}
BENCHMARK(BM_BuildExpandedTree)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RowLookups(benchmark::State& state) {
  CTreeListCtrl& tree = *big().tree;
  const int rows = tree.GetVisibleCount();
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> row(0, rows - 1);
  for (auto _ : state) {
    // With a million lookups per pass, the milliseconds reported read as nanoseconds per lookup,
    // drawing the random row included.
    for (int i = 0; i < 1000000; ++i) benchmark::DoNotOptimize(tree.GetFirstShowItem(row(rng)));
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_RowLookups)->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State& state) {
  CTreeListCtrl& tree = *big().tree;
  tree.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  // RDW_UPDATENOW paints before the call returns, which keeps the painting inside the timed pass.
  for (auto _ : state) tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

void BM_SelectRange(benchmark::State& state) {
  CTreeListCtrl& tree = *big().tree;
  for (auto _ : state) {
    tree.SelectItem(tree.GetTreeListItem(20000), 0, TRUE);
    // Both ends count: 20000 to 29999 is 10,000 rows.
    tree.SelectRange(tree.GetTreeListItem(29999));
    benchmark::DoNotOptimize(tree.GetSelectedCount());
  }
}
BENCHMARK(BM_SelectRange)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
