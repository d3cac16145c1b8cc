#pragma once
// The object-properties sheet: the render properties of any number of selected entities on its
// pages (main, meshing, mapping, self-luminance; with exactly one entity also decals and waves).
// Each page shows a value only where every entity agrees, and on OK writes, entity by entity, only
// what the user settled; a page never shown writes nothing, and Cancel writes nothing.
#include <browser2/OV4ObjectPropertyPage.h>

#include <vector>

#define OV4_MAIN_OBJPROP_TEMPLATE 12106

// The help topic of the sheet and of its main page.
#define OV4_OBJECT_PROPERTIES_HELP u"Object_Properties/idh_object_properties"

// The material assignment and the render flags.
class COV4MainObjPropPageDlg : public COV4ObjectPropertyPage {
 public:
  enum {
    kAssignment = 8293,
    kTransparency = 8297,
    kBrowse = 2130,
    kMaterialText = 1003,
  };
  // The flag check boxes and their bits.
  struct FlagBox {
    int id;
    int bit;
  };
  static constexpr int kFlagBoxes = 9;
  static const FlagBox kFlags[kFlagBoxes];
  static constexpr int kCheckNeedsSolid = 4338;  // only while transparency position 1 is chosen

  COV4MainObjPropPageDlg();
  ~COV4MainObjPropPageDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int AssignmentIndex() const { return m_iAssignment; }
  int TransparencyChoice() const { return m_iTransparency; }
  int CheckState(int index) const { return m_check[index]; }

 private:
  void LoadEntities();
  void Browse();
  void ReadControls();
  void EnableControls();
  void ShowState();

  int m_iAssignment = 1;
  int m_iTransparency = 0;
  WCHAR m_library[260] = {};
  WCHAR m_material[260] = {};
  WCHAR m_display[530] = {};
  int m_check[kFlagBoxes] = {};
};

class COV4MeshingDlg;
class COV4MappingDialog;
class COV4SelfLuminanceDlg;
class COV4DecalDLG;
class COV4WavesDLG;

class COV4ObjectPropertiesDlg : public CPropertySheet {
  DECLARE_DYNAMIC(COV4ObjectPropertiesDlg)
 public:
  COV4ObjectPropertiesDlg(const WCHAR* caption, CWnd* parent, int startPage);
  ~COV4ObjectPropertiesDlg() override;
  COV4ObjectPropertiesDlg(const COV4ObjectPropertiesDlg&) = delete;
  COV4ObjectPropertiesDlg& operator=(const COV4ObjectPropertiesDlg&) = delete;

  // Appends the id; false (nothing added) when it is in the list already.
  bool AddObjectId(AcDbObjectId id);
  // False without ids; otherwise adds the pages and hands every page its ids.
  bool AddPages();
  int ObjectCount() const { return int(m_ids.size()); }

  // After the framework made the sheet and its start page: the small icon, the tab texts, the
  // start page.
  virtual BOOL OnInitDialog();
  // While a page asks for points in the drawing: the sheet steps aside, the drawing takes the
  // input, and the sheet comes back.
  void HideForExtraModal();
  void ShowAfterExtraModal();

  COV4MainObjPropPageDlg* MainPage() const { return m_pMain; }
  COV4MeshingDlg* MeshingPage() const { return m_pMeshing; }
  COV4MappingDialog* MappingPage() const { return m_pMapping; }
  COV4SelfLuminanceDlg* SelfLuminancePage() const { return m_pSelfLuminance; }
  COV4DecalDLG* DecalPage() const { return m_pDecals; }
  COV4WavesDLG* WavePage() const { return m_pWaves; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<AcDbObjectId> m_ids;
  COV4MainObjPropPageDlg* m_pMain;
  COV4MeshingDlg* m_pMeshing;
  COV4MappingDialog* m_pMapping;
  COV4SelfLuminanceDlg* m_pSelfLuminance;
  COV4DecalDLG* m_pDecals;
  COV4WavesDLG* m_pWaves;
  int m_iStartPage;
  CWnd* m_pParent;
};

// The sheet as the object commands open it: caption string 1000, the ids, the pages, a modal run.
// IDOK when accepted.
int OV4RunObjectPropertiesSheet(const std::vector<AcDbObjectId>& objects, int firstPage, CWnd* parent);
