#pragma once
// The plug-in's clipping plane: a reference of the block "clipping_plane" tagged by the scene-object
// layer, made from two picked points (position and normal direction) and then turned by the user
// about the first; its clipping-plane zone and its properties dialog (name, on switch).
#include <browser2/OV4Dialog.h>
#include <nkt/wide_string.h>

#include "dbmain.h"
#include "ov4acobjects/clip_plane.h"

#include <string>

#define OV4_CLIPPING_PLANE_EXPORT __attribute__((visibility("default")))
#define OV4_CLIPPING_PLANE_PROPERTIES_TEMPLATE 102

class COV4Doc;

class OV4_CLIPPING_PLANE_EXPORT COV4ClippingPlane : public COv4AcClipPlane {
 public:
  explicit COV4ClippingPlane(COV4Doc* doc);
  ~COV4ClippingPlane() override;

  // Model space; with a first point (UCS) the plane is made from it, else the point is asked.
  // Always 1.
  int PickAndInsert(const WCHAR* zone, const double* firstPoint);
  // Asks the second point and makes the plane through the first (UCS).
  void InsertClippingPlane(const WCHAR* zone, const double firstPoint[3]);
  // The drawing's "clipping_plane" block, inserted from the installation's support drawing when
  // missing; null when it cannot be had.
  void GetClipPlaneBlockDefId(AcDbObjectId& out);
  // The properties dialog: true when the user accepted and name and on switch were set.
  bool Edit(CWnd* parent);
};

// A world point as the command line reads it ("*x,y,z"): independent of the locale, each
// coordinate as short as reads back to the same value.
std::u16string OV4WorldPointText(const double p[3]);

class COV4ClippingPlanePropertiesDlg : public COV4Dialog {
 public:
  enum { kName = 8085, kOn = 4334 };
  COV4ClippingPlanePropertiesDlg(const WCHAR* name, int on, CWnd* parent = nullptr);
  ~COV4ClippingPlanePropertiesDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void ShowHelp() override;
  const CNKTString& Name() const { return m_strName; }
  int On() const { return m_iOn; }

 private:
  CNKTString m_strName;
  int m_iOn = 0;
};
