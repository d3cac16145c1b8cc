#pragma once
// The insertion-height dialog as the insertion code uses it: shown for a point picked at z = 0,
// answered with OK or Cancel, with a special height when the user chose one. Each kind (0 light,
// 1 content object, 2 camera, 3 plant) has a per-user switch that turns the dialog off.
//
// The dialog's own page (its floors and heights) comes with the object-property dialogs; this one
// asks the user the dialog's question through a message box, which offers no special height.
#include <afxwin.h>

class COV4InsertHeightDLG {
 public:
  explicit COV4InsertHeightDLG(CWnd* parent = nullptr) : m_pParent(parent) {}
  virtual ~COV4InsertHeightDLG() = default;
  void SetType(int kind) { m_iType = kind; }
  int Type() const { return m_iType; }
  // TRUE when the kind's setting ("ShowLightElevation", "ShowRPCElevation", "ShowCameraElevation",
  // "ShowPlantElevation", default 1) is 0.
  static BOOL GetDontShowElevation(int kind);
  // TRUE with the height when the user chose a special height.
  BOOL SpecialHeight(double* out) const;
  virtual INT_PTR DoModal();

 private:
  CWnd* m_pParent = nullptr;
  int m_iType = 0;
  BOOL m_bSpecial = FALSE;
  double m_dSpecial = 0;
};
