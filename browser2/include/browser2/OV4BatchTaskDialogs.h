#pragma once
// The parameters of a batch job's radiosity task (steps, target residual, daylight mode) and of its
// render task (output name, image type, daylight mode and the image's extra channels). Each edits
// the task record it is bound to, and only on OK.
#include <browser2/OV4BatchStorage.h>
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>
#include <nkt/number_edit.h>

#define OV4_BATCH_RENDER_TASK_TEMPLATE 12061
#define OV4_BATCH_RADIOSITY_TASK_TEMPLATE 12062

class COV4BatchRadiosityTaskDlg : public COV4Dialog {
 public:
  // The radio group's first button is daylight mode 2, its second daylight mode 1.
  enum { kSteps = 8145, kResidual = 8202, kDaylightFirst = 2771, kDaylightSecond = 2781 };

  COV4BatchRadiosityTaskDlg(OV3_TASK* task, CWnd* parent = nullptr);
  ~COV4BatchRadiosityTaskDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void ShowHelp() override;

 private:
  OV3_TASK* m_pTask;
  CNKTIntegerNumberEdit m_editSteps;
  COV4RealNumberEdit m_editResidual;
};

class COV4BatchRenderTaskDlg : public COV4Dialog {
 public:
  enum {
    kName = 8199,
    kFileType = 8200,
    kDaylightFirst = 2772,
    kDaylightSecond = 2782,
    kAlpha = 4334,
    kDistance = 1015,
    kMaterialId = 8219,
  };

  COV4BatchRenderTaskDlg(OV3_TASK* task, CWnd* parent = nullptr);
  ~COV4BatchRenderTaskDlg() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void ShowHelp() override;

 private:
  // The channel boxes the selected image type can write.
  void EnableChannels();
  OV3_TASK* m_pTask;
};

// The section mask of a scheme file from its extension ("rs" 1, "ma" 2, "ex" 4, "en" 0x1000,
// "li" 0x20, "pl" 0x40, without regard to case); "sc" asks the scheme-options dialog, whose Cancel
// gives -1; any other extension 0.
int OV4SchemeTaskMask(const WCHAR* path, CWnd* parent);
