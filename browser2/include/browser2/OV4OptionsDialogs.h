#pragma once
// The settings dialogs of the options page: library folders, colours and language, completion
// commands, message defaults and sounds. Each stores its values on its own OK.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Dialog.h>
#include <nkt/number_edit.h>

class COV4AdvancedDirectoriesDlg : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  enum { IDD = 12084 };
  explicit COV4AdvancedDirectoriesDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void ShowHelp() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void Browse(int edit, int titleId);
  void OnBnClickedBrowseUser() { Browse(8259, 3200); }
  void OnBnClickedBrowseInternal() { Browse(8260, 3201); }
  void OnBnClickedBrowseDefault() { Browse(8261, 3202); }
  void OnBnClickedBrowseOutput();
  void OnBnClickedDrawingFolder();
  void OnBnClickedChosenFolder();
  void OnBnClickedDefaults();
  void OnBnClickedOk();

  CNKTIntegerNumberEdit m_depth;
};

class COV4ColorsDlg : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  enum { IDD = 12107 };
  explicit COV4ColorsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void ShowHelp() override;
  void OnOK() override;

  // The colours by button, 8304 to 8311.
  int GetColor(int button) const { return button >= 8304 && button <= 8311 ? m_colors[button - 8304] : 0; }
  void SetColor(int button, int index) {
    if (button >= 8304 && button <= 8311) m_colors[button - 8304] = index;
  }
  int GetLanguage() const { return m_language; }
  void SetLanguage(int language) { m_language = language; }
  int GetAbbreviateTabNames() const { return m_abbreviate; }
  void SetAbbreviateTabNames(int on) { m_abbreviate = on; }
  int GetHighlightTreeItems() const { return m_highlight; }
  void SetHighlightTreeItems(int on) { m_highlight = on; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnColorButton(UINT id);
  void OnColor8304() { OnColorButton(8304); }
  void OnColor8305() { OnColorButton(8305); }
  void OnColor8306() { OnColorButton(8306); }
  void OnColor8307() { OnColorButton(8307); }
  void OnColor8308() { OnColorButton(8308); }
  void OnColor8309() { OnColorButton(8309); }
  void OnColor8310() { OnColorButton(8310); }
  void OnColor8311() { OnColorButton(8311); }
  void FillLanguages();

  COV4ColorPickerButton m_buttons[8];
  CComboBox m_languages;
  int m_colors[8] = {};
  int m_language = 1033;
  int m_abbreviate = 1;
  int m_highlight = 1;
};

class COV4CommandsDlg : public COV4Dialog {
 public:
  enum { IDD = 12045 };
  explicit COV4CommandsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void ShowHelp() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  CString m_acadCommand, m_dosCommand;
  int m_includeFileName = 0;
};

// The message defaults by check box, in the order the options page reads them.
class COV4DialogDefaultsDlg : public COV4Dialog {
 public:
  enum { IDD = 12102 };
  static constexpr int kSwitches = 11;
  explicit COV4DialogDefaultsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void ShowHelp() override;
  int GetValue(int i) const { return i >= 0 && i < kSwitches ? m_values[i] : 0; }
  void SetValue(int i, int v) {
    if (i >= 0 && i < kSwitches) m_values[i] = v;
  }
  // The check box of each value: AlwaysAskForDaylightMode, ShowCameraElevation, ShowLightElevation,
  // ShowPlantElevation, ShowRPCElevation, ShowSeasonChangedMessage, AssignMaterialToMessage,
  // LoadModelLoseRadiosityMessage, ShowStartManager, ShowZoneChangedMessage, asking for the scale.
  static const int kControls[kSwitches];

 protected:
  int m_values[kSwitches] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

class COV4SoundsDlg : public COV4Dialog {
  DECLARE_MESSAGE_MAP()
 public:
  enum { IDD = 12043 };
  explicit COV4SoundsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void ShowHelp() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void Browse(int kind);
  void Play(int kind);
  void OnBrowseRenderingComplete() { Browse(0); }
  void OnBrowseAttach() { Browse(1); }
  void OnBrowseDrop() { Browse(2); }
  void OnButtonPlayRenderingComplete() { Play(0); }
  void OnButtonPlayAttach() { Play(1); }
  void OnButtonPlayDrop() { Play(2); }
  void OnDefaults();

  CString m_files[3];  // by sound kind
  COV4BitmapButton m_play[3];
};

// The page's handlers of the colours and the message defaults: the values are read, the dialog run
// and, after OK, written. The dialog's result.
INT_PTR OV4RunColorsDialog();
INT_PTR OV4RunDialogDefaults();
