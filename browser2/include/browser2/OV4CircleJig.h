#pragma once
// A circle dragged around a fixed centre: the user shows a radius (a decal's cylindrical or
// spherical placement asks for its radius this way). The circle joins the drawing only when the
// caller asks to keep it.
#include <afxwin.h>

#include "dbjig.h"

class AcDbCircle;

class COV4CircleJig : public AcEdJig {
 public:
  COV4CircleJig(const AcGePoint3d& centre, int keepCircle);
  ~COV4CircleJig() override;
  COV4CircleJig(const COV4CircleJig&) = delete;
  COV4CircleJig& operator=(const COV4CircleJig&) = delete;

  // Runs the drag; the caller reads the radius afterwards (a cancelled drag keeps the radius of the
  // last sample).
  void doIt();
  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override;
  double GetRadius() const { return m_radius; }
  // How the last drag ended (kNormal for a pick, kCancel for a cancel).
  DragStatus GetStatus() const { return m_status; }

 private:
  AcGePoint3d m_centre;
  double m_radius = 0.0;
  DragStatus m_status = kCancel;
  AcDbCircle* m_pCircle = nullptr;
  int m_keepCircle = 0;
  int m_dragCount = 0;
  bool m_appended = false;  // the drawing owns the circle
};
