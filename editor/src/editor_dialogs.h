#pragma once
// The editor's modal dialogs: the exposure dialog over a view's image, the About box and the print
// size dialog asked before printing.
#include <afxwin.h>
#include <nkt/number_edit.h>

class COv3View;
class COV4_EditorView;

// Template ids.
#define IDD_ABOUTBOX 100
#define IDD_EXPOSURE 132
#define IDD_PRINT_SIZE 147

// Tone mapping of the active image: tone operator, brightness, contrast and indirect, shown live on
// the image while live update is on. Cancel (or closing the window) puts back what the view had
// when the dialog opened.
class CExposureDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  CExposureDialog(COv3View* toolkitView, COV4_EditorView* view, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Hands the four values to the toolkit view; with redraw the image window shows the result.
  void Apply(bool redraw);

  int m_nToneOperator = 1;  // 1 high dynamic range, 0 general purpose
  float m_fBrightness = 0.0f;
  float m_fContrast = 0.5f;
  float m_fIndirect = 1.0f;
  int m_nOriginalToneOperator = 1;
  float m_fOriginalBrightness = 0.0f;
  float m_fOriginalContrast = 0.5f;
  float m_fOriginalIndirect = 1.0f;
  bool m_bLiveUpdate = true;
  COv3View* m_pToolkitView = nullptr;
  COV4_EditorView* m_pView = nullptr;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnToneOperatorChange();
  void OnBrightnessKillFocus() { TakeEdit(m_brightnessEdit, m_fBrightness); }
  void OnContrastKillFocus() { TakeEdit(m_contrastEdit, m_fContrast); }
  void OnIndirectKillFocus() { TakeEdit(m_indirectEdit, m_fIndirect); }
  void OnLiveUpdate() { m_bLiveUpdate = !m_bLiveUpdate; }
  void OnApply();
  void OnDefaults();
  void OnHelpButton();
  BOOL OnHelpInfo(HELPINFO* info);

 private:
  void TakeEdit(CNKTRealNumberEdit& edit, float& value);
  // The edits and the combo box show the four values.
  void ShowValues();
  // Each value from its edit, or its value at opening when the edit is blank.
  void ReadEdits();

  CNKTRealNumberEdit m_brightnessEdit, m_contrastEdit, m_indirectEdit;
  CComboBox m_toneOperatorCombo;
};

// The About box: the program's build date in the user's short date form after control 1022's text.
class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* parent = nullptr) : CDialog(UINT(IDD_ABOUTBOX), parent) {}
  BOOL OnInitDialog() override;

  CStatic m_version;  // control 1022
 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

// The build date as the compiler writes it ("Oct 16 2009", month names without regard to case, an
// unknown month read as January) in the user's short date form; empty when it cannot be read.
CString EditorShortBuildDate(const char* compilerDate);

// The unit factors of the print size: the figure shown for one inch.
double PrintUnitFactor(int units);

// The printed size of an image: pixels, resolution, the size in inches and the unit the two size
// edits show it in.
class CPrintSizeDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  CPrintSizeDialog(int imageWidth, int imageHeight, int resolution, double printWidth, double printHeight, int units,
                   CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nImageWidth, m_nImageHeight;
  int m_nResolution;
  double m_dPrintWidth, m_dPrintHeight;  // inches
  int m_nUnits;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnUnitsChange();
  void OnResolutionKillFocus();

 private:
  CNKTRealNumberEdit m_widthEdit, m_heightEdit;
  CNKTIntegerNumberEdit m_resolutionEdit;
  CComboBox m_unitsCombo;
  double m_dOpenedWidth = 0.0, m_dOpenedHeight = 0.0;  // the size when the dialog opened, inches
};
