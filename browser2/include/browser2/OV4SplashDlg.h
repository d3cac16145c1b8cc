#pragma once
// The splash window shown while the plug-in starts (and, modal, by a command): the splash picture
// with the version texts painted on it, and now and then a banner that slides in from the right
// and runs the update check when clicked.
#include <browser2/OV4Dialog.h>

#include <memory>

// What the banner asks of the update check.
class IOV4SplashUpdateCheck {
 public:
  virtual ~IOV4SplashUpdateCheck() = default;
  virtual BOOL IsEnabled() = 0;
  virtual BOOL Check() = 0;
  virtual BOOL IsNewBuildAvailable() = 0;
  virtual CString GetButtonCaption() = 0;
};

#define OV4_SPLASH_TEMPLATE 12039
#define OV4_SPLASH_BANNER 1026
#define OV4_SPLASH_SLIDE_TIMER 2
// The host's question whether a window keeps the focus.
#define WM_ACAD_KEEPFOCUS 28929

class COV4SplashDlg : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  // The update check (not owned) is asked when the banner is tried; without one the plug-in's own
  // update check is.
  explicit COV4SplashDlg(CWnd* parent = nullptr, IOV4SplashUpdateCheck* updateCheck = nullptr);
  ~COV4SplashDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

  BOOL IsBannerActive() const { return m_bBanner; }
  double SlideTime() const { return m_slideTime; }
  // The composed lines A to E as they are painted.
  const CString& Line(int index) const { return m_lines[index]; }
  // The build date as the user's short date.
  static CString FormatBuildDate(const char* compilerDate);

 protected:
  // About one start in five tries the banner.
  virtual BOOL WantsBanner();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnPaint();
  void OnTimer(UINT_PTR id);
  void OnLButtonDown(UINT flags, CPoint point);
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  LRESULT onAcadKeepFocus(WPARAM, LPARAM);

 private:
  void TryBanner();
  void DrawSplash(CDC* target);
  CRect ClientOnScreen();

  static constexpr int kStatics = 11;
  CStatic m_statics[kStatics];
  HBITMAP m_hSplash = nullptr;
  // A: product and version, B: version type, C: build, D: language, E: the line of 1019.
  CString m_lines[10];
  CString m_bannerText;
  CBrush m_brush;
  CFont m_bannerFont;
  BOOL m_bBanner = FALSE;
  double m_slideTime = 0;
  IOV4SplashUpdateCheck* m_pUpdateCheck;
  std::unique_ptr<IOV4SplashUpdateCheck> m_ownUpdateCheck;
};
