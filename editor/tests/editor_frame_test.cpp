// The main window's bars: tool bar states, tooltips and prompts, the bar layout kept, its picture.
#include <win32/gdi.h>

#include "editor_fixture.h"
#include "png_picture.h"
#include "resource.h"

namespace editor_test {
namespace {

// The tool bar follows the command route: New and the edit commands stay disabled, Open and Help
// are there; with an image open, Save and Print are too.
TEST_F(EditorInstallation, ToolBarButtonsFollowTheCommands) {
  ImageLayout layout;
  make_ovi("hall.ovi", layout);
  ASSERT_TRUE(Start());
  CToolBar& bar = Main()->ToolBar();
  Main()->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  auto enabled = [&](UINT id) { return bar.IsButtonEnabled(bar.CommandToIndex(id)); };
  EXPECT_FALSE(enabled(ID_FILE_NEW));
  EXPECT_TRUE(enabled(ID_FILE_OPEN));
  EXPECT_FALSE(enabled(ID_FILE_SAVE));
  EXPECT_FALSE(enabled(ID_EDIT_COPY));
  EXPECT_TRUE(enabled(ID_HELP));
  ASSERT_NE(Open("hall.ovi"), nullptr);
  Main()->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(enabled(ID_FILE_SAVE));
  EXPECT_FALSE(enabled(ID_FILE_NEW));
  EXPECT_FALSE(enabled(ID_EDIT_PASTE));
}

// Resting on a button shows the localized tooltip (the text after the line feed) and puts the prompt
// (before it) in the status bar; leaving the buttons brings back the idle prompt.
TEST_F(EditorInstallation, ToolTipsAndPromptsAreLocalized) {
  ASSERT_TRUE(Start());
  CToolBar& bar = Main()->ToolBar();
  CRect open;
  bar.GetItemRect(bar.CommandToIndex(ID_FILE_OPEN), &open);
  bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(open.left + 3, open.top + 3));
  EXPECT_EQ(std::u16string(bar.ShownTip()), u"Open");
  EXPECT_EQ(std::u16string(Main()->StatusBar().GetPaneText(0)), u"Open an existing image");
  bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(open.right + 400, open.top + 3));
  EXPECT_TRUE(bar.ShownTip().IsEmpty());
  EXPECT_EQ(std::u16string(Main()->StatusBar().GetPaneText(0)), u"Ready");
}

// The placement of the main window is kept and comes back at the next start.
TEST_F(EditorInstallation, PlacementIsRestored) {
  ASSERT_TRUE(Start());
  Main()->MoveWindow(40, 30, 700, 500);
  Stop();
  ASSERT_TRUE(Start({}, false));
  CRect r;
  Main()->GetWindowRect(&r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.Width(), 700);
  EXPECT_EQ(r.Height(), 500);
}

// The main window with an image open: tool bar above, status bar below, the effects bar on the left
// and the image's window with its picture in the client area.
TEST_F(EditorInstallation, TheMainWindowsPicture) {
  ImageLayout layout;
  layout.width = 120;
  layout.height = 80;
  layout.planes = OV3_IMAGE_DISTANCE_PLANE;
  make_ovi("hall.ovi", layout);
  ASSERT_TRUE(Start());
  ASSERT_NE(Open("hall.ovi"), nullptr);
  Main()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const std::string png = ov_test::sandbox("editor.png");
  ASSERT_TRUE(ovw::save_png(Main()->m_hWnd, png));
  const Picture pic = read_png(png);
  CRect client;
  Main()->GetClientRect(&client);
  ASSERT_EQ(pic.w, client.Width());
  ASSERT_EQ(pic.h, client.Height());
  // Places in the main window's client area.
  auto inside_of = [&](CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(&r);
    Main()->ScreenToClient(&r);
    return r;
  };
  CRect tool = inside_of(Main()->ToolBar()), status = inside_of(Main()->StatusBar()), effects = inside_of(Main()->EffectsBar());
  EXPECT_LT(tool.bottom, status.top);
  EXPECT_LE(effects.right, inside_of(*ActiveView()).left);
  // The bars' face and the picture's colours.
  EXPECT_EQ(pic.at(tool.left + 40, tool.top + 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(pic.at(status.left + 2, status.top + 1), GetSysColor(COLOR_BTNFACE));
  CRect view = inside_of(*ActiveView());
  const COLORREF middle = pic.at(view.left + view.Width() / 2, view.top + view.Height() / 2);
  EXPECT_NE(middle, RGB(0, 0, 0));
  EXPECT_NE(middle, GetSysColor(COLOR_BTNFACE));
}

}  // namespace
}  // namespace editor_test
