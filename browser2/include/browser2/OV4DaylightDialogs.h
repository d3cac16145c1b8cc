#pragma once
// The dialogs of a daylight opening: how the opening is placed (a vertical opening by a base
// point, its size and a direction, or three corners), and the size of a vertical opening, kept as
// the drawing's default in its storage (metres there, drawing units in the dialog). The ground
// plane's dialog (height and material of the environment's ground plane) and the plug-in's
// material, whose image maps stay cached.
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>
#include <nkt/wide_string.h>

#include "ov3objects/material.h"

class COv3Environment;

#define OV4_DAYLIGHT_INSERT_TYPE_TEMPLATE 12065
#define OV4_DAYLIGHT_OPENING_SIZE_TEMPLATE 12066
#define OV4_GROUND_PLANE_TEMPLATE 12071

class COV4DaylightSourceInsertTypeDLG : public COV4Dialog {
 public:
  enum { kFirstType = 2781 };
  explicit COV4DaylightSourceInsertTypeDLG(CWnd* parent = nullptr);
  void DoDataExchange(CDataExchange* dx) override;
  void ShowHelp() override;
  // 0 a vertical opening, 1 three corners.
  int GetInsertType() const { return m_iInsertType; }

 private:
  int m_iInsertType = 0;
};

class COV4DaylightOpeningSizeDlg : public COV4Dialog {
 public:
  enum { kHeight = 2221, kWidth = 4345, kPickHeight = 2120, kPickWidth = 2130 };
  explicit COV4DaylightOpeningSizeDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void ShowHelp() override;
  // Drawing units.
  double GetHeight() const { return m_dHeight; }
  double GetWidth() const { return m_dWidth; }

 private:
  // Hides the dialog while the user gives a distance; the value changes only when one was given.
  void PickDistance(const WCHAR* prompt, double& value);
  double m_dHeight = 0.6;
  double m_dWidth = 0.6;
  COV4RealNumberEdit m_editHeight, m_editWidth;
};

class COV4Material : public COv3Material {
 public:
  COV4Material() { SetDontCacheBitmaps(0); }
};

class COV4GroundPlaneDlg : public COV4Dialog {
 public:
  enum { kHeight = 2221, kPreview = 8240, kMaterial = 8241, kLibrary = 8242, kChooseMaterial = 2120, kClear = 2621 };
  // Reads the environment's ground-plane height and material (none: string 35 in both fields).
  explicit COV4GroundPlaneDlg(COv3Environment* environment, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // A material that does not load keeps the dialog open (string 275); else the environment takes
  // height and material (empty for none).
  void OnOK() override;
  void ShowHelp() override;
  double GetHeight() const { return m_dHeight; }
  const CNKTString& GetLibrary() const { return m_strLibrary; }
  const CNKTString& GetMaterial() const { return m_strMaterial; }

 private:
  // The material's thumbnail, or an empty preview.
  void UpdatePreview();
  void ChooseMaterial();
  void Clear();
  COv3Environment* m_pEnvironment = nullptr;
  double m_dHeight = 0;
  CNKTString m_strLibrary, m_strMaterial;
  COV4RealNumberEdit m_editHeight;
};
