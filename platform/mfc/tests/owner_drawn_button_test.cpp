// A button that draws itself: subclassed as the framework creates it, its parent's WM_DRAWITEM and
// its click reach it first, and a click it answers FALSE for reaches the parent too.
#include <afxwin.h>
#include <gtest/gtest.h>


namespace {

class SelfDrawn : public CButton {
  DECLARE_MESSAGE_MAP()

 public:
  int subclassed = 0, drawn = 0, clicks = 0;
  UINT drawnType = 0;

 protected:
  void PreSubclassWindow() override {
    ++subclassed;
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
  }
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++drawn;
    drawnType = item->CtlType;
  }
  BOOL OnClicked() {
    ++clicks;
    return FALSE;
  }
};

BEGIN_MESSAGE_MAP(SelfDrawn, CButton)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

// Hears the button's click through its own map, after the button has had it.
class Holder : public CWnd {
  DECLARE_MESSAGE_MAP()

 public:
  int heard = 0;
  void OnGo() { ++heard; }
};

BEGIN_MESSAGE_MAP(Holder, CWnd)
  ON_BN_CLICKED(77, OnGo)
END_MESSAGE_MAP()

}  // namespace

TEST(OwnerDrawnButton, CreatedSubclassedDrawnAndClicked) {
  Holder holder;
  ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  SelfDrawn button;
  ASSERT_TRUE(button.Create(u"Go", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40), &holder, 77));
  EXPECT_EQ(button.subclassed, 1);
  EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, UINT(BS_OWNERDRAW));
  button.Invalidate();
  button.UpdateWindow();
  EXPECT_GE(button.drawn, 1);
  EXPECT_EQ(button.drawnType, UINT(ODT_BUTTON));
  button.SendMessage(BM_CLICK);
  EXPECT_EQ(button.clicks, 1);
  EXPECT_EQ(holder.heard, 1);
  button.DestroyWindow();
  holder.DestroyWindow();
}
