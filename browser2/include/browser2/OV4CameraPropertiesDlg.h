#pragma once
// The properties of one camera entity: name, visibility, eye and target (drawing units), lens
// length and field of view kept in step, roll, its own environment, and its render settings
// edited in the render settings sheet over a private document and view "Camera" that live as
// long as the dialog. OK writes every field back under a lock of the drawing.
#include <browser2/OV4Dialog.h>
#include <browser2/OV4RealNumberEdit.h>

#include <dbmain.h>

#include <memory>

class COV4Doc;
class COV4View;

#define OV4_CAMERA_PROPERTIES_TEMPLATE 12032

class COV4CameraPropertiesDlg : public COV4Dialog {
 public:
  enum {
    kName = 8085,
    kLens = 8037,
    kAngle = 2213,
    kEyeX = 8086,
    kEyeY = 8087,
    kEyeZ = 8088,
    kTargetX = 2212,
    kTargetY = 8035,
    kTargetZ = 8036,
    kRotation = 8179,
    kVisible = 4334,
    kOverride = 8089,
    kEnvironment = 8090,
    kRenderSettings = 2120,
    kNameLabel = 8233,
  };
  // Reads the camera; an id that does not open as a camera leaves the fields as made, and OK
  // then writes nothing and ends the dialog as cancelled.
  COV4CameraPropertiesDlg(AcDbObjectId camera, CWnd* parent = nullptr);
  ~COV4CameraPropertiesDlg() override;
  COV4CameraPropertiesDlg(const COV4CameraPropertiesDlg&) = delete;
  COV4CameraPropertiesDlg& operator=(const COV4CameraPropertiesDlg&) = delete;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void ShowHelp() override;

  // The private view and document the render settings sheet edits.
  COV4View* GetCameraView() const { return m_pView.get(); }
  COV4Doc* GetCameraDocument() const { return m_pDoc.get(); }

 private:
  BOOL ReadCamera();
  void FillEnvironmentList();
  void EnableControls();
  void ShowRenderSettings();

  AcDbObjectId m_camera;
  std::unique_ptr<COV4Doc> m_pDoc;
  std::unique_ptr<COV4View> m_pView;  // declared after the document: deleted before it
  CString m_strName;
  double m_dLens = 0;
  double m_dAngle = 0;
  double m_eye[3] = {0, 0, 0};
  double m_target[3] = {0, 0, 0};
  double m_dRotation = 0;
  BOOL m_bVisible = FALSE;
  BOOL m_bOverride = FALSE;
  BOOL m_bWalkabout = FALSE;
  BOOL m_bExterior = FALSE;
  int m_iSaveType = 0;  // counted from 1
  CString m_strSaveName;
  int m_iEnvironmentCode = 0;
  // What the camera held when read: settings the view keeps only as floats, and the lens pair,
  // are written back as read while nobody changed them.
  double m_dReadNoise = 0, m_dReadFStop = 0;
  double m_dSyncedLens = 0, m_dSyncedAngle = 0;
  BOOL m_bRead = FALSE;
  COV4RealNumberEdit m_editLens, m_editAngle, m_editRotation;
  COV4RealNumberEdit m_editPoints[6];
};
