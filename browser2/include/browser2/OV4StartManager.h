#pragma once
// The start page (manager kind 11): on a dark grey page the language's two heading pictures, twelve
// link buttons that start the product's common tasks or open its web pages, and the box that
// decides whether the page shows when the product starts. The page keeps its height and scrolls
// vertically when the panel is shorter.
#include <browser2/OV4Docker.h>
#include <browser2/OV4HyperlinkButton.h>
#include <nkt/bitmap.h>

#define OV4_START_MANAGER_TEMPLATE 12094

// What the start page asks of the content browser panel: its library buttons' handlers.
class IOV4ContentBrowserLibraries {
 public:
  virtual ~IOV4ContentBrowserLibraries() = default;
  virtual void OnButtonMaterials() = 0;
  virtual void OnButtonLights() = 0;
  virtual void OnButtonPlants() = 0;
};

// The change of the scroll position a scroll code asks for (codes of WM_VSCROLL; thumb is the
// message's position), with extent the page's height less the panel's; 0 for other codes.
int OV4StartPageScrollChange(int code, int thumb, int position, int extent);

class COV4StartManager : public COV4Docker {
  DECLARE_MESSAGE_MAP()
 public:
  enum {
    kMaterials = 2120, kLights = 2121, kPlants = 2122, kEnvironments = 2123, kRenderSettings = 2124,
    kLoadModel = 8077, kRender = 2126, kSaveImage = 8316, kWebSite = 2128, kUpdates = 2129, kNewsgroup = 2130,
    kOtherProduct = 2131, kShowAtStart = 8279
  };
  static const int kButtons[12];
  static constexpr COLORREF kPageColor = RGB(74, 74, 74);

  explicit COV4StartManager(CWnd* parent = nullptr);
  ~COV4StartManager() override;
  static COV4Docker* Make(AcApDocument* document);
  static void RegisterManagerKind();

  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void ShowHelp() override;
  BOOL IsDocumentIndependent() override { return TRUE; }
  void AdjustPanelRect(RECT* area) override;
  void OnPreferencesChanged() override;

  int ScrollPosition() const { return m_nScrollPos; }
  const RECT& PageRect() const { return m_pageRect; }
  BOOL HasTasksHeading() const { return m_tasks.GetSafeHandle() != nullptr; }
  BOOL HasLinksHeading() const { return m_links.GetSafeHandle() != nullptr; }

 protected:
  int OnCreate(LPCREATESTRUCTW create);
  void OnSize(UINT type, int cx, int cy);
  BOOL OnEraseBkgnd(CDC*) { return FALSE; }
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  void OnContextMenu(CWnd*, CPoint) {}
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  void OnPaint();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void OnButton(int id);
  COV4HyperlinkButton& Button(int index) { return m_buttons[index]; }

  COV4HyperlinkButton m_buttons[12];
  CButton m_showAtStart;
  CNKTBitmap m_tasks, m_links;
  int m_nPageHeight = 0;
  int m_nScrollPos = 0;
  RECT m_pageRect{};
  CBrush m_pageBrush;
};
