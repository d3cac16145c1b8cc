// Dragging rows between two tree lists of one parent, as a person does it with the mouse: what
// each place under the pointer answers, the parents' say, the timers of the target, the drag
// image and the drop arrow, and controls that go away in the middle of a drag.
#include "tree_list_fixture.h"
#include "tree_list_person.h"

#include <browser2/TLCDragWnd.h>
#include <win32/layered.h>

#include <cstdio>
#include <unistd.h>

#include "ov_test_files.h"
#include "png_picture.h"

namespace {

struct DropNotice {
  UINT code;
  HWND from;
  CTreeListItem* item;
};

struct DropLog {
  std::vector<DropNotice> notices;
  std::map<std::pair<HWND, UINT>, LRESULT> answers;
  bool Has(HWND from, UINT code) const {
    for (const auto& n : notices)
      if (n.from == from && n.code == code) return true;
    return false;
  }
  int Index(HWND from, UINT code) const {
    for (size_t i = 0; i < notices.size(); ++i)
      if (notices[i].from == from && notices[i].code == code) return int(i);
    return -1;
  }
};

DropLog*& drop_log() {
  static DropLog* log = nullptr;
  return log;
}

LRESULT CALLBACK drop_parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY && drop_log()) {
    const auto* nm = reinterpret_cast<const NMTREELISTDROP*>(lp);
    const UINT code = nm->hdr.code;
    if (code == TLN_DRAGENTER || code == TLN_DRAGLEAVE || code == TLN_DRAGOVER || code == TLN_DROP ||
        code == TVN_BEGINDRAG) {
      drop_log()->notices.push_back({code, nm->hdr.hwndFrom, nm->pItem});
      auto it = drop_log()->answers.find({nm->hdr.hwndFrom, code});
      return it == drop_log()->answers.end() ? 0 : it->second;
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

// Two lists side by side on one parent: A (the source, rows A1..A3) and B (a branch B1 with two
// children, then B2..B29, enough to scroll, its page ending in a row cut by the bottom edge).
class TreeListDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drop_log() = &log_;
    parent_ = ov_test_owner_window(u"TreeListDragParent", drop_parent_proc, WS_POPUP | WS_VISIBLE, 640, 300);
    ASSERT_TRUE(parent_);
    a_ = Make(CRect(10, 10, 260, 210), 1001);
    b_ = Make(CRect(300, 10, 550, 220), 1002);  // its last row on a page shows only its top
    for (LPCWSTR t : {u"A1", u"A2", u"A3"}) aItems_.push_back(a_->InsertItem(t));
    b1_ = b_->InsertItem(u"B1");
    b_->InsertItem(u"B1a", b1_);
    b_->InsertItem(u"B1b", b1_);
    for (int i = 2; i < 30; ++i) {
      std::u16string name = u"B";
      for (char ch : std::to_string(i)) name += char16_t(ch);
      bItems_.push_back(b_->InsertItem(name.c_str()));
    }
    SetForegroundWindow(parent_);
  }
  void TearDown() override {
    ovw::script_clear();
    ovw::clock_set_test_mode(false);
    a_.reset();
    b_.reset();
    drop_log() = nullptr;
    DestroyWindow(parent_);
  }
  std::unique_ptr<CTreeListCtrl> Make(const CRect& r, UINT id) {
    auto t = std::make_unique<CTreeListCtrl>();
    EXPECT_TRUE(t->Create(WS_CHILD | WS_VISIBLE, r, CWnd::FromHandle(parent_), id));
    t->SetStyle(TLC_TREELIST | TLC_DRAG | TLC_DROP | TLC_DROPROOT | TLC_MULTIPLESELECT);
    t->InsertColumn(u"Name", TLF_DEFAULT, 200);
    return t;
  }
  // A screen point in a row of a list, `dx` from the row's left edge.
  POINT Row(CTreeListCtrl& t, CTreeListItem* item, int dx = 40) {
    CRect r;
    EXPECT_TRUE(t.GetItemRect(item, &r));
    POINT p{r.left + dx, (r.top + r.bottom) / 2};
    ClientToScreen(t.m_hWnd, &p);
    return p;
  }
  // A point just inside the top of a row: the last row of a page may show only its top.
  POINT RowTop(CTreeListCtrl& t, CTreeListItem* item) {
    CRect r;
    EXPECT_TRUE(t.GetItemRect(item, &r));
    POINT p{r.left + 40, r.top + 1};
    ClientToScreen(t.m_hWnd, &p);
    return p;
  }
  POINT Below(CTreeListCtrl& t) {
    POINT p{40, 190};
    ClientToScreen(t.m_hWnd, &p);
    return p;
  }
  static ovw::PointerAt At(POINT p) { return ovw::at_screen(p.x, p.y); }
  void Person() { tree_list_person(parent_); }
  static void Finish(bool ok) {
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);  // the process's windows and lists go with it
  }
  bool PlainDragRuns() {
    ovw::set_layered_windows_available(false);
    StartDrag();
    CTLCDragWnd* image = a_->m_pDragWnd;
    if (!image || image->m_bLayered || (image->GetExStyle() & WS_EX_LAYERED)) return false;
    CRect client, placed;
    a_->GetClientRect(&client);
    image->GetWindowRect(&placed);
    const POINT pointer = Row(*a_, aItems_[1], 120);
    if (placed.Width() != client.Width() || placed.Height() != a_->GetItemHeight() || placed.left != pointer.x + 20 ||
        placed.top != pointer.y + 4)
      return false;
    ovw::script_pointer_move(At(Row(*b_, bItems_[0], 190)));
    Person();
    CTLCDropWnd* mark = a_->m_pDropWnd;
    return mark && mark->IsWindowVisible() && !mark->m_bLayered && ovw::layered_window_alpha(mark->m_hWnd) == -1;
  }
  // Presses on A1 and moves well away from the press within A, so the drag runs with its windows.
  void StartDrag() {
    ovw::script_pointer_press(At(Row(*a_, aItems_[0], 20)));
    ovw::script_pointer_move(At(Row(*a_, aItems_[1], 120)));
    Person();
    ASSERT_TRUE(a_->GetState(TLS_DRAG));
  }

  HWND parent_ = nullptr;
  DropLog log_;
  std::unique_ptr<CTreeListCtrl> a_, b_;
  std::vector<CTreeListItem*> aItems_, bItems_;
  CTreeListItem* b1_ = nullptr;
};

// The answer for each place, with the parents' say: 0 refused, 1 nothing here, 2 onto the row,
// 3 below the rows.
TEST_F(TreeListDragTest, EachPlaceUnderThePointerAnswersTheDragTable) {
  a_->SetStyle(a_->GetStyle() | TLC_DROPTHIS);
  a_->SelectItem(aItems_[0]);
  struct Case {
    const char* what;
    CTreeListCtrl* target;
    POINT at;
    LRESULT overAnswer;
    DWORD dropRoot;
    int result;
    CTreeListItem* item;
  } cases[] = {
      {"own selected row", a_.get(), Row(*a_, aItems_[0]), 0, TLC_DROPROOT, 1, aItems_[0]},
      {"own other row", a_.get(), Row(*a_, aItems_[2]), 0, TLC_DROPROOT, 2, aItems_[2]},
      {"own empty area, top-level anchor", a_.get(), Below(*a_), 0, TLC_DROPROOT, 1, nullptr},
      {"foreign row", b_.get(), Row(*b_, b1_), 0, TLC_DROPROOT, 2, b1_},
      {"foreign row refused", b_.get(), Row(*b_, b1_), -1, TLC_DROPROOT, 0, b1_},
      {"foreign empty area", b_.get(), POINT{0, 0}, 0, TLC_DROPROOT, 3, nullptr},
      {"foreign empty area, no root drops", b_.get(), POINT{0, 0}, 0, 0, 0, nullptr},
  };
  // B's empty area: a short list.
  while (b_->GetCount() > 3) b_->DeleteItem(b_->GetNextItem(b_->GetRootItem(), TLGN_NEXT));
  cases[5].at = cases[6].at = Below(*b_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.target->SetStyle((c.target->GetStyle() & ~DWORD(TLC_DROPROOT)) | c.dropRoot);
    log_.answers[{c.target->m_hWnd, TLN_DRAGOVER}] = c.overAnswer;
    CTreeListItem* item = reinterpret_cast<CTreeListItem*>(1);
    EXPECT_EQ(c.target->DragOver(a_.get(), c.at.x, c.at.y, &item), c.result);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(c.target->GetTargetItem(), c.result == 2 ? c.item : nullptr);
  }
  // A list without drops refuses everything and is never entered.
  b_->SetStyle(b_->GetStyle() & ~DWORD(TLC_DROP));
  log_.notices.clear();
  EXPECT_FALSE(b_->DragEnter(a_.get()));
  EXPECT_FALSE(log_.Has(b_->m_hWnd, TLN_DRAGENTER));
  const POINT p = Row(*b_, b1_);
  EXPECT_EQ(b_->DragOver(a_.get(), p.x, p.y, nullptr), 0);
}

TEST_F(TreeListDragTest, AClickWithoutMotionLeavesAndDropsNothing) {
  ovw::script_pointer_click(At(Row(*a_, aItems_[0])));
  Person();
  EXPECT_TRUE(log_.Has(a_->m_hWnd, TVN_BEGINDRAG));
  EXPECT_TRUE(log_.Has(a_->m_hWnd, TLN_DRAGLEAVE));
  EXPECT_FALSE(log_.Has(a_->m_hWnd, TLN_DROP));
  EXPECT_FALSE(a_->GetState(TLS_DRAG));
}

TEST_F(TreeListDragTest, TheParentMayForbidTheDrag) {
  log_.answers[{a_->m_hWnd, TVN_BEGINDRAG}] = -1;
  ovw::script_pointer_press(At(Row(*a_, aItems_[0])));
  Person();
  EXPECT_FALSE(a_->GetState(TLS_DRAG));
  ovw::script_pointer_release(At(Row(*a_, aItems_[0])));
  Person();
}

// Within the drag distance nothing is made; over B the drag enters B; moving on to A leaves B
// first; the drop onto a row of B names the row, and B's timers stop with it.
TEST_F(TreeListDragTest, MovesEnterAndLeaveTargetsAndTheDropNamesTheRow) {
  ovw::clock_set_test_mode(true);
  const POINT start = Row(*a_, aItems_[0], 20);
  ovw::script_pointer_press(At(start));
  ovw::script_pointer_move(At(POINT{start.x + 3, start.y + 3}));
  Person();
  ASSERT_TRUE(a_->GetState(TLS_DRAG));
  EXPECT_EQ(a_->m_pDragWnd, nullptr);
  ovw::script_pointer_move(At(Row(*b_, bItems_[0])));
  Person();
  ASSERT_NE(a_->m_pDragWnd, nullptr);
  EXPECT_TRUE(log_.Has(b_->m_hWnd, TLN_DRAGENTER));
  EXPECT_EQ(a_->m_pTargetWnd, b_.get());
  EXPECT_EQ(b_->GetTargetItem(), bItems_[0]);
  EXPECT_EQ(GetCursor(), a_->m_hDrop);

  log_.notices.clear();
  ovw::script_pointer_move(At(Row(*a_, aItems_[2])));
  Person();
  const int left = log_.Index(b_->m_hWnd, TLN_DRAGLEAVE), entered = log_.Index(a_->m_hWnd, TLN_DRAGENTER);
  ASSERT_GE(left, 0);
  ASSERT_GE(entered, 0);
  EXPECT_LT(left, entered);
  EXPECT_EQ(b_->GetTargetItem(), nullptr);
  EXPECT_EQ(GetCursor(), a_->m_hArrow);  // its own rows take no drop of its own rows

  // Back over B's last visible row, and dropped there: nothing scrolls afterwards.
  const int top = b_->GetTopIndex();
  CTreeListItem* last = b_->GetVisibleItem(top + b_->GetCountPerPage() - 1);
  ASSERT_NE(last, nullptr);
  ovw::script_pointer_move(At(RowTop(*b_, last)));
  ovw::script_pointer_release(At(RowTop(*b_, last)));
  Person();
  const int drop = log_.Index(b_->m_hWnd, TLN_DROP);
  ASSERT_GE(drop, 0);
  EXPECT_EQ(log_.notices[size_t(drop)].item, last);
  EXPECT_EQ(a_->m_pDragWnd, nullptr);
  EXPECT_EQ(a_->m_pDropWnd, nullptr);
  EXPECT_FALSE(a_->GetState(TLS_DRAG));
  ovw::script_wait(2000);
  Person();
  EXPECT_EQ(b_->GetTopIndex(), top);
  EXPECT_EQ(b_->GetTargetItem(), nullptr);
  EXPECT_EQ(b_->GetHoverItem(), nullptr);
}

// Resting on a collapsed row opens it after a second (half a second where the drop is refused);
// resting on the last visible row scrolls a line each 200 ms until the list's end.
TEST_F(TreeListDragTest, ThePointerRestingOnATargetOpensAndScrolls) {
  ovw::clock_set_test_mode(true);
  StartDrag();
  ovw::script_pointer_move(At(Row(*b_, b1_)));
  Person();
  ovw::script_wait(999);
  Person();
  EXPECT_FALSE(b1_->GetState(TLIS_EXPANDED));
  ovw::script_wait(1);
  Person();
  EXPECT_TRUE(b1_->GetState(TLIS_EXPANDED));

  b_->Expand(b1_, TLE_COLLAPSE);
  log_.answers[{b_->m_hWnd, TLN_DRAGOVER}] = -1;
  ovw::script_pointer_move(At(Row(*b_, bItems_[0])));
  ovw::script_pointer_move(At(Row(*b_, b1_)));
  Person();
  ovw::script_wait(500);
  Person();
  EXPECT_TRUE(b1_->GetState(TLIS_EXPANDED));
  b_->Expand(b1_, TLE_COLLAPSE);
  log_.answers.clear();

  const int page = b_->GetCountPerPage(), rows = b_->GetVisibleCount();
  ASSERT_GT(rows, page);
  const POINT rest = RowTop(*b_, b_->GetVisibleItem(page - 1));
  ovw::script_pointer_move(At(rest));
  Person();
  EXPECT_EQ(b_->GetTopIndex(), 0);
  ovw::script_wait(200);
  Person();
  EXPECT_EQ(b_->GetTopIndex(), 1);
  ovw::script_wait(200);
  Person();
  EXPECT_EQ(b_->GetTopIndex(), 2);
  for (int i = 0; i < rows; ++i) ovw::script_wait(200);
  Person();
  const int end = b_->GetTopIndex();
  EXPECT_GE(end + page, rows);
  ovw::script_pointer_release(At(rest));
  Person();
}

// The layered image: nowhere opaque, its alpha falling from 160 at the pointer, unpainted pixels
// clear, colours premultiplied; the blue arrow on the screen points at the middle of B's row.
TEST_F(TreeListDragTest, TheDragImageAndTheDropArrowAreTranslucent) {
  StartDrag();
  ASSERT_NE(a_->m_pDragWnd, nullptr);
  ASSERT_TRUE(a_->m_pDragWnd->m_bLayered);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ovw::layered_window_pixels(a_->m_pDragWnd->m_hWnd, px, w, h));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 320);
  auto at = [&](int x, int y) { return px[size_t(y) * 320 + size_t(x)]; };
  // The section is bottom-up: its row 160 is the picture's row 159. The press was on the dragged
  // row, so the centre is painted.
  EXPECT_EQ(a_->m_pDragWnd->m_pBits[160 * 320 + 160] >> 24, 160u);
  EXPECT_EQ(at(160, 159) >> 24, 160u);
  for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 319}, {319, 319}}) EXPECT_EQ(at(x, y), 0u);
  int painted = 0;
  for (uint32_t p : px) {
    const uint32_t a = p >> 24;
    if (a == 0) continue;
    ++painted;
    ASSERT_LE((p >> 16) & 0xFF, a);
    ASSERT_LE((p >> 8) & 0xFF, a);
    ASSERT_LE(p & 0xFF, a);
  }
  EXPECT_GT(painted, 0);
  // A2's row lies one row below the press: not selected, so not painted.
  EXPECT_EQ(at(170, 160 + a_->GetItemHeight() + a_->GetItemHeight() / 2), 0u);

  // Over B's row, far right so that the image lies away from the arrow.
  const POINT over = Row(*b_, bItems_[0], 190);
  ovw::script_pointer_move(At(over));
  Person();
  ASSERT_NE(a_->m_pDropWnd, nullptr);
  ASSERT_TRUE(a_->m_pDropWnd->IsWindowVisible());
  EXPECT_EQ(ovw::layered_window_alpha(a_->m_pDropWnd->m_hWnd), 160);
  CRect row;
  b_->GetItemRect(bItems_[0], &row);
  POINT mark{0, (row.top + row.bottom) / 2};
  ClientToScreen(b_->m_hWnd, &mark);
  const std::string png = ov_test::sandbox("tree_list_drop_arrow.png");
  ASSERT_TRUE(ovw::save_screen_png(CRect(0, 0, 640, 300), png));
  const Picture pic = read_png(png);
  ASSERT_EQ(pic.w, 640);
  auto bluish = [&](int x, int y) {
    const COLORREF c = pic.at(x, y);
    return GetBValue(c) > GetRValue(c) + 60;
  };
  // The tip 3 left of and 1 above the row's middle; the arrow's body to its left.
  EXPECT_TRUE(bluish(mark.x - 6, mark.y - 1));
  EXPECT_TRUE(bluish(mark.x - 12, mark.y - 1));
  EXPECT_FALSE(bluish(mark.x - 2, mark.y - 1));
  EXPECT_FALSE(bluish(mark.x - 6, mark.y - 9));
  ovw::script_pointer_release(At(over));
  Person();
}

TEST_F(TreeListDragTest, CancelModeEndsTheDragWithoutADrop) {
  StartDrag();
  ovw::script_pointer_move(At(Row(*b_, bItems_[0])));
  Person();
  ASSERT_EQ(a_->m_pTargetWnd, b_.get());
  log_.notices.clear();
  a_->SendMessage(WM_CANCELMODE);
  EXPECT_TRUE(log_.Has(b_->m_hWnd, TLN_DRAGLEAVE));
  EXPECT_EQ(a_->GetState(TLS_DRAG | TLS_CAPTURE), 0u);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(a_->m_pDragWnd, nullptr);
  EXPECT_EQ(a_->m_pDropWnd, nullptr);
  EXPECT_EQ(b_->GetTargetItem(), nullptr);
  ovw::script_pointer_release(At(Row(*b_, bItems_[0])));
  Person();
  EXPECT_FALSE(log_.Has(b_->m_hWnd, TLN_DROP));
}

// Without the layered-window functions (a process that never found them) the image is one row of
// the source as wide as its client area, 20 pixels right of and 4 below the pointer, and the arrow
// is opaque.
TEST_F(TreeListDragTest, WithoutLayeredWindowsTheImageIsARowStrip) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a process of its own, which has not found the functions before.
  EXPECT_EXIT(Finish(PlainDragRuns()), ::testing::ExitedWithCode(0), "");
}

// A target or a source that goes away ends the drag: nothing is left pointing at it.
TEST_F(TreeListDragTest, AControlGoingAwayEndsTheDrag) {
  StartDrag();
  ovw::script_pointer_move(At(Row(*b_, bItems_[0])));
  Person();
  ASSERT_EQ(a_->m_pTargetWnd, b_.get());
  b_.reset();
  EXPECT_EQ(a_->m_pTargetWnd, nullptr);
  EXPECT_FALSE(a_->GetState(TLS_DRAG));
  EXPECT_EQ(a_->m_pDragWnd, nullptr);

  b_ = Make(CRect(300, 10, 550, 210), 1002);
  b_->InsertItem(u"B1");
  StartDrag();
  ovw::script_pointer_move(At(Row(*b_, b_->GetRootItem())));
  Person();
  ASSERT_EQ(a_->m_pTargetWnd, b_.get());
  log_.notices.clear();
  HWND bWnd = b_->m_hWnd;
  a_.reset();
  EXPECT_TRUE(log_.Has(bWnd, TLN_DRAGLEAVE));
  EXPECT_EQ(b_->GetTargetItem(), nullptr);
}

TEST_F(TreeListDragTest, SiblingsTradePlacesAndMove) {
  CTreeListItem *x = aItems_[0], *y = aItems_[1], *z = aItems_[2];
  a_->ExchangeItem(x, y);  // the first with the second
  auto order = [&] {
    std::vector<CTreeListItem*> out;
    for (CTreeListItem* i = a_->GetRootItem(); i; i = a_->GetNextSiblingItem(i)) out.push_back(i);
    return out;
  };
  EXPECT_EQ(order(), (std::vector<CTreeListItem*>{y, x, z}));
  EXPECT_EQ(a_->GetRootItem(), y);
  a_->ExchangeItem(y, z);  // not neighbours
  EXPECT_EQ(order(), (std::vector<CTreeListItem*>{z, x, y}));
  a_->MoveAfterItem(z, y);
  EXPECT_EQ(order(), (std::vector<CTreeListItem*>{x, y, z}));
  a_->MoveAfterItem(z, nullptr);
  EXPECT_EQ(order(), (std::vector<CTreeListItem*>{z, x, y}));
  EXPECT_EQ(x->m_pNext, y);
  EXPECT_EQ(y->m_pPrev, x);
  EXPECT_EQ(y->m_pNext, nullptr);
  EXPECT_EQ(z->m_pPrev, nullptr);
}
