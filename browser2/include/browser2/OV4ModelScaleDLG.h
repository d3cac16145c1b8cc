#pragma once
// The drawing's units (metres, millimetres, centimetres, inches, feet) and a multiplier, which
// together give the metres per drawing unit every length the renderer keeps is converted with.
#include <browser2/OV4Dialog.h>
#include <nkt/number_edit.h>

#define OV4_MODEL_SCALE_TEMPLATE 12049

class COV4ModelScaleDLG : public COV4Dialog {
 public:
  enum {
    kUnits = 8091,
    kMultiplier = 8138,
    kMakeDefault = 8139,
    kDontAsk = 4334,
  };

  explicit COV4ModelScaleDLG(CWnd* parent = nullptr);
  ~COV4ModelScaleDLG() override;

  // Only a choice closes the dialog: Cancel is disabled.
  void SetUserMustChoose() { m_bMustChoose = TRUE; }
  // The current drawing's units type from a combo position (1 to 4 as they are, any other 0),
  // its scale updated: 1, or 0 without a renderer document.
  static int SetUnitsType(int position);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void ShowHelp() override;

 private:
  int m_iUnits = 0;
  double m_dMultiplier = 1.0;
  BOOL m_bMustChoose = FALSE;
  CNKTRealNumberEdit m_editMultiplier;
};

// The model-scale step as the commands and the drawing load use it: the units type applied first
// when one is given (-1: none), Cancel disabled when the user must choose; the dialog's result.
int OV4RunModelScaleDialog(CWnd* parent, int unitsType, BOOL mustChoose);
