// The real-number edit in drawing units inside the CAD host with the plug-in started: lengths shown
// and read as the host shows them, and shown anew when UNITS changes the drawing's units.
#include <acdbads.h>
#include <aced.h>
#include <acdocman.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4RealNumberEdit.h>
#include <browser2/OV4UnitsHandler.h>
#include <win32/user_script.h>

#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <memory>
#include <string>

namespace {

class PlugInToolkit : public COv4AcToolkit {
 public:
  COv4AcDoc* AllocateNewDocument() override { return new COV4Doc; }
};

class DrawingUnitsEdit : public scenetest::SceneObjects {
 protected:
  void BringUp() {
    open();
    app = std::make_unique<ov4test::AppObject>(std::vector<std::pair<int, std::u16string>>{}, false);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
    start(new PlugInToolkit);
    // The drawing taken up, so that its commands' ends reach every sink.
    ASSERT_NE(g_pOV4->GetDocumentManager(), nullptr);
    g_pOV4->GetDocumentManager()->MarkDocumentInitialized(curDoc());
  }
  void TearDown() override {
    ovw::script_clear();
    app.reset();
    scenetest::SceneObjects::TearDown();
  }
  std::unique_ptr<ov4test::AppObject> app;
};

void set_short(const ACHAR* name, int value) {
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = short(value);
  ASSERT_EQ(acedSetVar(name, &rb), RTNORM);
}

void answer(double v) {
  ovw::CadAnswer a;
  a.kind = ovw::CadAnswer::Real;
  a.v[0] = v;
  ovw::script_cad_answer(a);
}

// What a person types into the field, ended by Enter.
void type(CNKTNumberEdit& edit, const std::u16string& text) {
  CWnd* inner = edit.GetInnerEdit();
  ASSERT_NE(inner, nullptr);
  inner->SetFocus();
  inner->SendMessage(EM_SETSEL, 0, -1);
  for (char16_t c : text) inner->SendMessage(WM_CHAR, WPARAM(c), 1);
  inner->SendMessage(WM_CHAR, WPARAM(13), 1);
}

std::u16string shown(CWnd& edit) {
  CString text;
  edit.GetWindowText(text);
  return text.str();
}

}  // namespace

TEST_F(DrawingUnitsEdit, LengthsFollowTheDrawingsUnits) {
  BringUp();
  set_short(u"LUNITS", 4);  // architectural, to a sixteenth
  COV4UnitsHandler* handler = g_pOV4->GetUnitsHandler();
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(handler->GetCount(), 0u);
  {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"Lengths", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200),
                                nullptr, 0));
    COV4RealNumberEdit first, second, plain;
    int row = 10;
    for (COV4RealNumberEdit* edit : {&first, &second, &plain}) {
      ASSERT_TRUE(edit->Create(WS_CHILD | WS_VISIBLE, CRect(10, row, 130, row + 22), &parent, UINT(row)));
      row += 40;
    }
    first.SetUseAcadUnits(TRUE);
    second.SetUseAcadUnits(TRUE);
    first.SetUseAcadUnits(TRUE);  // listed once
    EXPECT_EQ(handler->GetCount(), 2u);
    for (COV4RealNumberEdit* edit : {&first, &second, &plain}) edit->SetValue(18, false);
    EXPECT_EQ(shown(first), u"1'-6\"");
    EXPECT_EQ(shown(plain), u"18");

    first.SetValue(5, false);
    type(first, u"1'6\"");
    EXPECT_EQ(first.GetValue(), 18);
    EXPECT_EQ(shown(first), u"1'-6\"");
    type(first, u"2.5");  // a plain number is still read
    EXPECT_EQ(first.GetValue(), 2.5);
    type(first, u"+=1'");  // arithmetic with a length: one foot more
    EXPECT_EQ(first.GetValue(), 14.5);
    first.SetValue(18, false);

    // UNITS to decimal with 4 places: every edit in drawing units shows its value anew.
    answer(2);
    answer(4);
    ASSERT_EQ(acedCommand(RTSTR, u"UNITS", RTSTR, u"\\", RTSTR, u"\\", RTNONE), RTNORM);
    EXPECT_EQ(shown(first), u"18.0000");
    EXPECT_EQ(shown(second), u"18.0000");
    EXPECT_EQ(shown(plain), u"18");

    // Off, the edit leaves the list and formats as the library does.
    second.SetUseAcadUnits(FALSE);
    EXPECT_EQ(handler->GetCount(), 1u);
    second.SetValue(18.5, false);
    EXPECT_EQ(shown(second), u"18.5");
    second.SetUseAcadUnits(TRUE);
    parent.DestroyWindow();
  }
  EXPECT_EQ(handler->GetCount(), 0u);  // the closed edits left no stale entries
}
