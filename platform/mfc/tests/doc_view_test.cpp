// Documents and views in the frames of a multiple-document program.
#include <afxmdi.h>
#include <gtest/gtest.h>
#include <win32/messagebox.h>

#include "ov_test_files.h"

namespace {

int g_liveDocuments = 0;
std::vector<std::u16string> g_heard;  // what the views and documents did, in order

// A document of one line of text, read and written through the archive.
class CSketchDoc : public CDocument {
  DECLARE_DYNCREATE(CSketchDoc)
  DECLARE_MESSAGE_MAP()
 public:
  CSketchDoc() { ++g_liveDocuments; }
  ~CSketchDoc() override { --g_liveDocuments; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.Write(m_text.data(), UINT(m_text.size()));
    } else {
      char buf[256];
      const UINT n = ar.Read(buf, sizeof buf);
      m_text.assign(buf, n);
    }
  }
  std::string m_text;

 protected:
  void OnRedraw() { g_heard.push_back(u"document redraw " + std::u16string(GetTitle())); }
  void OnShared() { g_heard.push_back(u"document shared"); }
};
IMPLEMENT_DYNCREATE(CSketchDoc, CDocument)
BEGIN_MESSAGE_MAP(CSketchDoc, CDocument)
  ON_COMMAND(40001, OnRedraw)
  ON_COMMAND(40002, OnShared)
END_MESSAGE_MAP()

class CSketchView : public CView {
  DECLARE_DYNCREATE(CSketchView)
  DECLARE_MESSAGE_MAP()
 public:
  void OnDraw(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(10, 20, 30));
  }
  void OnInitialUpdate() override {
    g_heard.push_back(u"initial update");
    CView::OnInitialUpdate();
  }
  void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override {
    if (GetDocument()) g_heard.push_back((activate ? u"activate " : u"deactivate ") + std::u16string(GetDocument()->GetTitle()));
    CView::OnActivateView(activate, activateView, deactiveView);
  }

  BOOL m_sharedAllowed = TRUE;

 protected:
  void OnShared() { g_heard.push_back(u"view shared"); }
  void OnUpdateShared(CCmdUI* ui) {
    ui->Enable(m_sharedAllowed);
    ui->SetCheck(1);
  }
};
IMPLEMENT_DYNCREATE(CSketchView, CView)
BEGIN_MESSAGE_MAP(CSketchView, CView)
  ON_COMMAND(40002, OnShared)
  ON_UPDATE_COMMAND_UI(40002, OnUpdateShared)
END_MESSAGE_MAP()

std::u16string text_of(HWND window) {
  WCHAR buf[256] = {};
  GetWindowTextW(window, buf, 256);
  return buf;
}

class DocumentFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AfxGetResourceHandle();
    AfxSetResourceHandle(LoadLibraryW(u"ovmfctestres"));
    g_heard.clear();
    ovw::msgbox_clear();
    main_ = new CMDIFrameWnd;
    ASSERT_TRUE(main_->LoadFrame(300));
    main_->MoveWindow(0, 0, 800, 600);
    main_->ShowWindow(SW_SHOW);
    templ_ = new CMultiDocTemplate(301, RUNTIME_CLASS(CSketchDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CSketchView));
    docs_.AddDocTemplate(templ_);
    for (const char* name : {"a.skt", "b.skt", "c.skt"}) {
      const std::string text = std::string("text of ") + name;
      ov_test::save(ov_test::host(name), std::vector<unsigned char>(text.begin(), text.end()));
    }
  }
  void TearDown() override {
    docs_.CloseAllDocuments(FALSE);
    main_->DestroyWindow();
    delete main_;
    AfxSetResourceHandle(saved_);
  }
  CSketchDoc* Open(const char* name) {
    return dynamic_cast<CSketchDoc*>(docs_.OpenDocumentFile(ov_test::win(name).c_str()));
  }
  void Command(UINT id) { main_->SendMessage(WM_COMMAND, id); }

  HINSTANCE saved_ = nullptr;
  CMDIFrameWnd* main_ = nullptr;
  CMultiDocTemplate* templ_ = nullptr;
  CDocManager docs_;
};

// Opening reads the file into a new document shown in a new child frame with its view; the main
// window takes the template's menu and the document's title, and gives them back when it closes.
TEST_F(DocumentFrames, OpenShowsTheDocumentInItsOwnFrameUntilItCloses) {
  HMENU frameMenu = GetMenu(main_->m_hWnd);
  CSketchDoc* a = Open("a.skt");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_text, "text of a.skt");
  EXPECT_EQ(std::u16string(a->GetTitle()), u"a.skt");
  EXPECT_EQ(std::u16string(a->GetPathName()), ov_test::win("a.skt"));
  CMDIChildWnd* frame = main_->MDIGetActive();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(GetParent(frame->m_hWnd), main_->m_hWndMDIClient);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(frame->GetActiveDocument(), a);
  EXPECT_EQ(text_of(frame->m_hWnd), u"a.skt");
  EXPECT_EQ(text_of(main_->m_hWnd), u"Sketch Pad - a.skt");
  EXPECT_EQ(GetMenu(main_->m_hWnd), templ_->m_hMenuShared);
  EXPECT_NE(templ_->m_hMenuShared, frameMenu);
  EXPECT_EQ((std::vector<std::u16string>{u"initial update", u"activate a.skt"}), g_heard);
  // The view fills its frame and draws the document.
  CView* view = frame->GetActiveView();
  CRect inFrame, ofView;
  frame->GetClientRect(&inFrame);
  view->GetClientRect(&ofView);
  EXPECT_GT(ofView.Width(), 0);
  EXPECT_LE(ofView.Width(), inFrame.Width());
  view->UpdateWindow();

  frame->SendMessage(WM_CLOSE);
  EXPECT_EQ(g_liveDocuments, 0);
  EXPECT_EQ(main_->MDIGetActive(), nullptr);
  EXPECT_EQ(GetMenu(main_->m_hWnd), frameMenu);
  EXPECT_EQ(text_of(main_->m_hWnd), u"Sketch Pad");
}

// A path already open (in any case) activates that document's frame instead of opening it again.
TEST_F(DocumentFrames, OpeningAnOpenPathActivatesItsFrame) {
  CSketchDoc* a = Open("a.skt");
  CSketchDoc* b = Open("b.skt");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(main_->GetActiveDocument(), b);
  g_heard.clear();
  std::u16string upper = ov_test::win("a.skt");
  for (auto& c : upper) c = char16_t(toupper(c));
  EXPECT_EQ(docs_.OpenDocumentFile(upper.c_str()), a);
  EXPECT_EQ(docs_.GetOpenDocumentCount(), 2);
  EXPECT_EQ(main_->MDIGetChildren().size(), 2u);
  EXPECT_EQ(main_->GetActiveDocument(), a);
  EXPECT_EQ((std::vector<std::u16string>{u"deactivate b.skt", u"activate a.skt"}), g_heard);
  EXPECT_EQ(text_of(main_->m_hWnd), u"Sketch Pad - a.skt");
  // The same through the template itself.
  EXPECT_EQ(templ_->OpenDocumentFile(ov_test::win("b.skt").c_str()), b);
  EXPECT_EQ(main_->GetActiveDocument(), b);
}

// A file that cannot be opened leaves no document and no frame, and says so.
TEST_F(DocumentFrames, AFileThatCannotBeOpenedLeavesNothingBehind) {
  EXPECT_EQ(Open("missing.skt"), nullptr);
  EXPECT_EQ(g_liveDocuments, 0);
  EXPECT_EQ(docs_.GetOpenDocumentCount(), 0);
  EXPECT_TRUE(main_->MDIGetChildren().empty());
  ASSERT_EQ(ovw::msgbox_log().size(), 1u);
}

// New window shows the active document in a second frame; the frames number their captions, and
// the document closes only with its last frame.
TEST_F(DocumentFrames, NewWindowAndClosingFramesOfOneDocument) {
  CSketchDoc* a = Open("a.skt");
  ASSERT_NE(a, nullptr);
  CMDIChildWnd* first = main_->MDIGetActive();
  Command(ID_WINDOW_NEW);
  CMDIChildWnd* second = main_->MDIGetActive();
  ASSERT_NE(second, first);
  EXPECT_EQ(second->GetActiveDocument(), a);
  EXPECT_EQ(text_of(first->m_hWnd), u"a.skt:1");
  EXPECT_EQ(text_of(second->m_hWnd), u"a.skt:2");
  int views = 0;
  for (POSITION p = a->GetFirstViewPosition(); p; a->GetNextView(p)) ++views;
  EXPECT_EQ(views, 2);

  second->SendMessage(WM_CLOSE);
  EXPECT_EQ(g_liveDocuments, 1);
  EXPECT_EQ(main_->MDIGetActive(), first);
  EXPECT_EQ(text_of(first->m_hWnd), u"a.skt");
  first->SendMessage(WM_CLOSE);
  EXPECT_EQ(g_liveDocuments, 0);
}

// A modified document asks before its last frame closes: Cancel keeps it, No lets it go unsaved.
TEST_F(DocumentFrames, ClosingAModifiedDocumentAsks) {
  CSketchDoc* a = Open("a.skt");
  ASSERT_NE(a, nullptr);
  a->SetModifiedFlag();
  ovw::msgbox_push_answer(IDCANCEL);
  main_->MDIGetActive()->SendMessage(WM_CLOSE);
  EXPECT_EQ(g_liveDocuments, 1);
  ovw::msgbox_push_answer(IDNO);
  main_->MDIGetActive()->SendMessage(WM_CLOSE);
  EXPECT_EQ(g_liveDocuments, 0);
  ASSERT_EQ(ovw::msgbox_log().size(), 2u);
  EXPECT_EQ(ovw::msgbox_log()[0].type & 0xF, UINT(MB_YESNOCANCEL));
  EXPECT_EQ(ov_test::load(ov_test::host("a.skt")).size(), std::string("text of a.skt").size());
}

// Saving writes the document through its archive to its path.
TEST_F(DocumentFrames, SaveWritesThroughTheArchive) {
  CSketchDoc* a = Open("a.skt");
  ASSERT_NE(a, nullptr);
  a->m_text = "changed";
  a->SetModifiedFlag();
  Command(ID_FILE_SAVE);
  EXPECT_FALSE(a->IsModified());
  const auto bytes = ov_test::load(ov_test::host("a.skt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "changed");
}

// Commands reach the active view first, then its document; with no frame open nobody takes them.
TEST_F(DocumentFrames, CommandsGoToTheActiveViewThenItsDocument) {
  Open("a.skt");
  Open("b.skt");
  g_heard.clear();
  Command(40001);
  Command(40002);
  EXPECT_EQ((std::vector<std::u16string>{u"document redraw b.skt", u"view shared"}), g_heard);
  docs_.CloseAllDocuments(FALSE);
  g_heard.clear();
  Command(40001);
  EXPECT_TRUE(g_heard.empty());
}

// Opening a menu brings its items up to date: the active view's update handler decides, other
// items are enabled exactly when someone takes their command.
TEST_F(DocumentFrames, MenuItemsFollowTheCommandRoute) {
  Open("a.skt");
  HMENU bar = GetMenu(main_->m_hWnd);
  HMENU file = GetSubMenu(bar, 0), view = GetSubMenu(bar, 1);
  auto* sketch = static_cast<CSketchView*>(main_->GetActiveView());
  sketch->m_sharedAllowed = FALSE;
  main_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  main_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 1);
  EXPECT_FALSE(GetMenuState(file, ID_FILE_SAVE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(file, ID_FILE_PRINT, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(view, 40002, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(view, 40002, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(g_heard.empty() || g_heard.back() != u"view shared");  // updating runs no command
  sketch->m_sharedAllowed = TRUE;
  main_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 1);
  EXPECT_FALSE(GetMenuState(view, 40002, MF_BYCOMMAND) & MF_GRAYED);
}

// Cascade stacks the frames from the corner with the active one on top and furthest in; tiling
// lays them side by side inside the client area without overlap.
TEST_F(DocumentFrames, CascadeAndTile) {
  Open("a.skt");
  Open("b.skt");
  Open("c.skt");
  RECT client{};
  GetClientRect(main_->m_hWndMDIClient, &client);
  auto rect_of = [&](CMDIChildWnd* frame) {
    RECT r{};
    GetWindowRect(frame->m_hWnd, &r);
    MapWindowPoints(nullptr, main_->m_hWndMDIClient, reinterpret_cast<POINT*>(&r), 2);
    return CRect(r);
  };
  Command(ID_WINDOW_CASCADE);
  const auto& frames = main_->MDIGetChildren();  // active first
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(rect_of(frames[2]).left, 0);
  EXPECT_GT(rect_of(frames[1]).left, rect_of(frames[2]).left);
  EXPECT_GT(rect_of(frames[0]).top, rect_of(frames[1]).top);

  Command(ID_WINDOW_TILE_HORZ);
  for (size_t i = 0; i < frames.size(); ++i) {
    const CRect r = rect_of(frames[i]);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
    for (size_t j = i + 1; j < frames.size(); ++j) {
      const CRect o = rect_of(frames[j]);
      const bool apart = r.right <= o.left || o.right <= r.left || r.bottom <= o.top || o.bottom <= r.top;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
  // The main frame's client shrinks to what it holds: the MDI client fills it.
  RECT whole{}, outer{};
  main_->GetClientRect(&whole);
  GetWindowRect(main_->m_hWndMDIClient, &outer);
  EXPECT_EQ(outer.right - outer.left, whole.right);
  EXPECT_EQ(outer.bottom - outer.top, whole.bottom);
}

// A view's own scroll bars: the limit is the range less the page.
TEST_F(DocumentFrames, ViewScrollBars) {
  Open("a.skt");
  CView* view = main_->GetActiveView();
  ASSERT_NE(view, nullptr);
  view->ModifyStyle(0, WS_HSCROLL | WS_VSCROLL);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMin = 0;
  info.nMax = 1000;
  info.nPage = 300;
  view->SetScrollInfo(SB_VERT, &info);
  EXPECT_EQ(view->GetScrollLimit(SB_VERT), 701);
  view->SetScrollPos(SB_VERT, 650);
  EXPECT_EQ(view->GetScrollPos(SB_VERT), 650);
  view->SetScrollPos(SB_VERT, 900);
  EXPECT_EQ(view->GetScrollPos(SB_VERT), 701);
}

}  // namespace
