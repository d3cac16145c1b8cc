#pragma once
// The mapping page of the object-properties sheet: mapping type, origin, scale along three axes
// (optionally locked together), the reference plane and the rotation about it, for any number of
// entities; the origin, the plane and a frame of three points can be picked in the drawing.
#include <browser2/OV4ObjectPropertyPage.h>
#include <browser2/OV4RealNumberEdit.h>

#define OV4_MAPPING_TEMPLATE 12059
#define OV4_MAPPING_HELP u"Object_Properties/idh_object_properties_mapping"

class COV4MappingDialog : public COV4ObjectPropertyPage {
  DECLARE_DYNAMIC(COV4MappingDialog)
 public:
  enum {
    kType = 8091,
    kOffsetX = 8172,
    kScaleX = 8175,
    kScaleY = 8176,
    kRotation = 8179,
    kPlane = 8178,
    kAxisText = 8180,
    kPickOrigin = 2130,
    kScaleLock = 2141,
    kPick3Points = 2120,
  };
  static constexpr int kDiffers = 99;  // the type the differs entry stands for: left alone

  COV4MappingDialog();
  ~COV4MappingDialog() override;

  int AddEntity(AcDbObjectId id) {
    COV4ObjectPropertyPage::AddEntity(id);
    return 1;
  }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Each loads every entity and gives the first one's value: TRUE when all agree exactly.
  BOOL GetMappingType(int& type);
  BOOL GetMappingOffset(int index, double& value);
  BOOL GetMappingScale(int index, double& value);
  BOOL GetMappingZAxis(int index, double& value);
  BOOL GetMappingRotation(double& radians);

  static int MapTypeToComboPosition(int type);
  static int ComboPositionToMapType(int position);

  int ProcessExtraModalRequest(int controlId);
  BOOL DoPick3Points();
  BOOL IsScaleLocked() const;

  const double* ZAxis() const { return m_zAxis; }
  double Rotation() const { return m_dRotation; }

 private:
  // The first entity's value of one property and whether every entity agrees.
  template <typename Read>
  BOOL Common(Read read, double& value);
  void ApplyVisibility();
  void ShowAxis();
  void OnScaleLeft(int axis);
  BOOL PickOrigin();
  BOOL PickPlane();

  BOOL m_bInitializeFromDocument = TRUE;
  int m_iType = 0;
  int m_iPlane = 0;
  double m_offset[3] = {0, 0, 0};
  double m_scale[3] = {1, 1, 1};
  double m_dRotation = 0;  // degrees
  double m_zAxis[3] = {0, 0, 1};
  COV4RealNumberEdit m_editOffset[3];
  CNKTRealNumberEdit m_editScale[3];
  CNKTRealNumberEdit m_editRotation;
};
