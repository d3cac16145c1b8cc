#pragma once
// The product's page of the host's OPTIONS dialog: the plug-in's user settings, read when the page
// opens and written on the dialog's OK; Cancel puts back the library paths the page and the library
// folders dialog wrote while it was open. The tab hook brings the page to the front while the
// plug-in's options command runs the dialog.
#include <aduitab.h>
#include <afxcmn.h>
#include <browser2/OV4BitmapButton.h>
#include <nkt/list_box_ex.h>
#include <nkt/wide_string.h>

// The registry keys of the page and its settings dialogs (all per user).
#define OV4_OPTIONS_SETTINGS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings"
#define OV4_OPTIONS_CAMERAS_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\Settings\\Cameras"
#define OV4_OPTIONS_LIBRARY_PATHS_KEY u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Paths"
#define OV4_OPTIONS_LIBRARY_SETTINGS_KEY u"Software\\Halvek\\Orvista Libraries\\Version 1.0\\Settings"
#define OV4_OPTIONS_WORKER_KEY u"Software\\Halvek\\Slice Runner\\Version 1.0"
#define OV4_OPTIONS_VERSION_KEY u"Software\\Halvek\\Orvista\\Version 4.0\\"
// The same keys by the short names the page's code uses.
namespace ov4options {
inline constexpr const WCHAR* S = OV4_OPTIONS_SETTINGS_KEY;
inline constexpr const WCHAR* SC = OV4_OPTIONS_CAMERAS_KEY;
inline constexpr const WCHAR* LP = OV4_OPTIONS_LIBRARY_PATHS_KEY;
inline constexpr const WCHAR* LS = OV4_OPTIONS_LIBRARY_SETTINGS_KEY;
inline constexpr const WCHAR* W = OV4_OPTIONS_WORKER_KEY;
inline constexpr const WCHAR* V = OV4_OPTIONS_VERSION_KEY;
}  // namespace ov4options

// The language the user chose ("1033" when none is stored), as a number (0 for a text that is none).
int OV4ReadLanguageID();
// A per-user DWORD read with its default, which is written at once when the value is absent.
DWORD OV4ReadOrCreateUserDWORD(const WCHAR* key, const WCHAR* name, DWORD defaultValue);

// The button bar of the page's folder list, with the localized tooltips 3800 to 3803.
class COV4ListBoxExBuddy : public CListBoxExBuddy {
 public:
  void GetButtonTip(int index, WCHAR* text) override;
};

class COV4OptionsDLG : public CAcUiTabChildDialog {
  DECLARE_DYNAMIC(COV4OptionsDLG)
  DECLARE_MESSAGE_MAP()
 public:
  enum { IDD = 12041 };
  explicit COV4OptionsDLG(CWnd* parent = nullptr);
  ~COV4OptionsDLG() override;

  BOOL OnInitDialog() override;
  void OnMainDialogOK() override;
  void OnMainDialogCancel() override;
  void OnMainDialogHelp() override;

  void SetDirty(int dirty);
  int IsDirty() const { return m_bDirty; }
  int EnableNetworkSlave(int enable);
  int DisplayPathBrowser();
  BOOL SavePathBrowserInfo();
  int SetupThumbnailDetail(int quality);
  int SetupDefaultUnitsType(int index);
  int SetupDefaultPaperUnitsType(int index);
  int SetupViewModeOthers(int mode);
  int SetupViewModeFolders(int mode);
  int SetupViewModeLibraries(int mode);
  int SetupViewModeCombo(UINT mode, CComboBox* combo);
  int GetViewModeFromViewCombo(CComboBox* combo);
  int CopyLanguageMenuFiles(int language);
  int CopyLanguageTextFiles(int language);

  // The tab hook (WH_CBT) of the options command, its timer and the tab switch.
  static LRESULT CALLBACK SwitchHookProc(int code, WPARAM wParam, LPARAM lParam);
  static void CALLBACK TabWaitTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
  static void OnTabsCreated(CWnd* tabControl);
  static HHOOK m_hSwitchHook;
  // The tab control the hook found (a handle: the window may go while the timer waits).
  static HWND m_hTabControl;
  enum { kTabTimer = 1006 };

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  int UnitsSelection(const CComboBox& combo, DWORD stored) const;
  void OnCheckAutocadCommand();
  void OnCheckDosCommand();
  void OnCheckDropSounds();
  void OnCheckRenderingFinishedSound();
  void OnCheckDirtyOnly();
  void OnChangeDirtyOnly();
  void OnSelchangeDirtyOnly();
  void OnSelchangeComboPathType();
  void OnBnClickedButtonColorPlantBackground();
  void SetupSounds();
  void OnButtonCommands();
  void OnBnClickedButtonDirectoriesAdvanced();
  void OnButtonDialogDefaults();
  void OnButtonColors();
  void OnCheckWalkabout() {}
  void OnHelp();
  BOOL OnHelpInfo(HELPINFO* info);

  CNKTDirectoryListBox m_listPaths;
  COV4ListBoxExBuddy m_buddy;
  COV4ColorPickerButton m_plantBackground;
  CComboBox m_comboThumbnail, m_comboUnits, m_comboPaperUnits, m_comboOthers, m_comboFolders, m_comboLibraries,
      m_comboPathType;

  int m_bCompletionAcadCommand = 0;
  int m_bCloseDockers = 0;
  int m_bSwitchLayouts = 1;
  int m_bCompletionDOSCommand = 0;
  int m_bDropSounds = 0;
  int m_bRenderFinishedSound = 0;
  int m_bNetworkSlave = 0;
  UINT m_nMaxObjectsForProps = 0;
  UINT m_nRadiosityUpdate = 0;
  UINT m_nRaytraceUpdate = 0;

  // What the page read at opening, for OK's untouched combos and for Cancel.
  DWORD m_dwStoredUnits = 0, m_dwStoredPaperUnits = 0;
  int m_nStoredThumbnailQuality = 3;
  CNKTString m_strLibrarySnapshot, m_strSearchSnapshot, m_strUserLibraries, m_strInternalLibraries,
      m_strDefaultLibraries;
  DWORD m_dwMaxRecursiveSearchDepth = 0;
  bool m_bHaveSearchDepth = false;

  int m_nPathType = 0;
  int m_bDirty = 0;
  int m_nLanguageAtOpening = 1033;
  bool m_bFilling = false;
};
