#pragma once
// The decal tab of the object-properties sheet, and the small dialog that moves a decal's edges to
// points picked in the drawing.
#include <browser2/OV4Decal.h>
#include <browser2/OV4DecalWaveBaseDLG.h>
#include <browser2/OV4Dialog.h>

#include <vector>

#define OV4_ADJUST_DECAL_TEMPLATE 12078

class COV4DecalDLG : public COV4DecalWaveBaseDLG {
 public:
  COV4DecalDLG();
  ~COV4DecalDLG() override;

  void Add() override;
  void EditLocation() override;
  int LoadFromObject() override;
  BOOL GetListHeader(int column, CString& text, int& width) override;
  BOOL GetObjectText(int index, CString& text, int column) override;
  int GetArraySize() override { return int(m_decals.size()); }
  int DoMoveUp(int index) override;
  int DoMoveDown(int index) override;
  int DoProperties(int index) override;
  int DoDelete(int index) override;
  // The page's decals as the entity's whole list, in one store; 0 when the host refused it (the
  // entity keeps its decals, and the command line says so).
  int SaveToObject() override;
  int DrawObject(int index, int highlight) override;
  int GetButtonTextCode(int code) override;
  const WCHAR* GetDialogName() override { return u"DECAL"; }
  // The projection the user chooses from the add button's menu: 1 planar, 2 cylindrical,
  // 3 spherical, 0 when the menu was dismissed.
  virtual int GetAddCode();

  std::vector<COV4Decal>& Decals() { return m_decals; }

 private:
  std::vector<COV4Decal> m_decals;
};

class COV4AdjustDecalDlg : public COV4Dialog {
 public:
  enum {
    kMove = 110,
    kRadius = 2122,
    kBottom = 2124,
    kTop = 2126,
    kLeft = 2121,
    kRight = 2125,
    kPick3 = 2120,
    kInvert = 2141,
  };
  static constexpr int kButtonCount = 8;
  static const int kButtonIds[kButtonCount];

  COV4AdjustDecalDlg(COV4Decal* decal, CWnd* parent);
  ~COV4AdjustDecalDlg() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void ShowHelp() override;
  void EnableDisableControls();
  void DrawDecal();

 protected:
  void OnBnClickedButtonMove();
  void OnBnClickedButtonRadius();
  void OnBnClickedButtonBottom() { AdjustEdge(kBottom); }
  void OnBnClickedButtonTop() { AdjustEdge(kTop); }
  void OnBnClickedButtonLeft() { AdjustEdge(kLeft); }
  void OnBnClickedButtonRight() { AdjustEdge(kRight); }
  void OnBnClickedButtonPick3();
  void OnBnClickedButtonInvert();

 private:
  // One edge moved to a point picked with its prompt, rubber-banded from the origin.
  void AdjustEdge(int button);
  // The decal's origin in the user coordinate system: the rubber band's base.
  void OriginInUcs(ads_point out);

  COV4Decal* m_pDecal;
  COV4BitmapButton m_buttons[kButtonCount];
};
