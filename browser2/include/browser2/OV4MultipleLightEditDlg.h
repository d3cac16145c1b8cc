#pragma once
// Several lights of a drawing edited at once: the dialog shows what every light shares and leaves
// blank what differs; a blank field or an indeterminate box leaves each light's own value, anything
// set is written to every light on OK, each light stored back on its entity. Cancel writes nothing.
#include <browser2/OV4BitmapButton.h>
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>

#include "dbmain.h"

#include <vector>

class COV4Light;

#define OV4_MULTIPLE_LIGHT_TEMPLATE 12083

struct LMED_INFO {
  COV4Light* light = nullptr;  // owned by the dialog
  AcDbObjectId id;
};

class COV4MultipleLightEditDlg : public COV4Dialog {
  DECLARE_DYNAMIC(COV4MultipleLightEditDlg)

 public:
  enum {
    kDimmer = 8256,
    kBeamFactor = 8257,
    kBeamLabel = 1014,
    kLampColor = 8255,
    kLampSwatch = 2120,
    kFilterSwatch = 2121,
    kOn = 4334,
    kVisible = 4335,
    kMaterial = 8253,
    kMaterialButton = 8254,
    kMaterialLabel = 8258,
    kMaterialLabel2 = 8265,
  };
  explicit COV4MultipleLightEditDlg(CWnd* parent = nullptr);
  ~COV4MultipleLightEditDlg() override;

  // Loads the light of the entity for the current drawing: 1 added, 0 when it does not load.
  int AddLight(AcDbObjectId id);
  int LightCount() const { return int(m_lights.size()); }

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void ShowHelp() override;

  void OnLampColor();
  void OnColorFilter();
  void OnMaterial();

 private:
  void CheckBoxFor(int id, int (COV4Light::*read)());
  std::vector<LMED_INFO> m_lights;  // in the order added
  COV4RealNumberEdit m_dimmer, m_beam, m_kelvin;
  COV4ColorPickerButton m_lampSwatch, m_filterSwatch;
};

// The command's editor of several lights: the dialog over the lights that load, IDOK when accepted.
int OV4RunMultipleLightEditDialog(const std::vector<AcDbObjectId>& lights, CWnd* parent);
