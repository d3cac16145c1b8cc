#pragma once
// Several plants of a drawing edited at once: factors for their diameters and pruning, their level
// of detail, type and on switch, and new random seeds. What the plants share is shown; what differs
// and is left alone keeps each plant's own value. OK stores every plant; Cancel writes nothing.
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>

#include "dbmain.h"

#include <vector>

class COV4PlantInstance;

#define OV4_MULTIPLE_PLANT_TEMPLATE 12082

struct PMED_INFO {
  COV4PlantInstance* plant = nullptr;  // owned by the dialog
  AcDbObjectId id;
};

class COV4MultiplePlantEditDlg : public COV4Dialog {
 public:
  enum { kDiameter = 8251, kPruning = 2212, kLOD = 8252, kType = 8250, kOn = 4334, kBrowse = 3, kNewSeeds = 1006 };
  explicit COV4MultiplePlantEditDlg(CWnd* parent = nullptr);
  ~COV4MultiplePlantEditDlg() override;

  // Loads the plant of the block reference for the current drawing: 1 added, 0 when it does not load.
  int AddPlant(AcDbObjectId id);
  int PlantCount() const { return int(m_plants.size()); }
  // The plants being edited, in the order added (seeds given by the button live here until OK).
  COV4PlantInstance* Plant(int i) const { return m_plants[size_t(i)].plant; }

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void ShowHelp() override;
  void OnBnClickedBrowse();
  virtual void OnBnClickedNewSeeds();

 private:
  void InitializeLOD();
  void InitializeType();
  void InitializePruning();
  void InitializeDiameter();
  void InitializeOnOff();
  void EnableDisableControls();
  std::vector<PMED_INFO> m_plants;
  COV4RealNumberEdit m_diameter, m_pruning;
};

// The command's editor of several plants: the dialog over the plants that load, IDOK when accepted.
int OV4RunMultiplePlantEditDialog(const std::vector<AcDbObjectId>& plants, CWnd* parent);
