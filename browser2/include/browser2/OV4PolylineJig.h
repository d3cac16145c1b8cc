#pragma once
// The outline drawn from a first point: the user picks the corners one after the other and ends
// with an empty answer or "Close"; the outline is a closed lightweight polyline at the first
// point's height, not in any drawing, owned by the jig.
#include <afxwin.h>

#include "dbjig.h"

class COV4PolylineJig : public AcEdJig {
 public:
  COV4PolylineJig(const AcGePoint3d& first, BOOL flag);
  ~COV4PolylineJig() override;
  COV4PolylineJig(const COV4PolylineJig&) = delete;
  COV4PolylineJig& operator=(const COV4PolylineJig&) = delete;

  // TRUE when an outline of three or more corners was closed; FALSE when the user cancelled.
  BOOL doIt();
  AcDbPolyline* GetPolyline() { return m_pPolyline; }

  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override { return m_pPolyline; }

 private:
  AcDbPolyline* m_pPolyline = nullptr;
  AcGePoint3d m_last, m_pointer;
};
