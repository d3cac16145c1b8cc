#pragma once
// The outline drawn vertex by vertex from a first point in the current view, with a segment
// following the pointer; a vertex that makes the outline cross itself is refused, because the
// outline is triangulated later. The outline ends with other input (an empty answer or a text);
// Esc gives it up. The polyline lies in the plane of the view through the first point. Appended,
// it belongs to the drawing; otherwise the jig deletes it, so a caller uses it before then.
#include <afxwin.h>

#include "dbjig.h"

class COV4PolylineJig : public AcEdJig {
 public:
  COV4PolylineJig(const AcGePoint3d& start, bool append);
  ~COV4PolylineJig() override;
  COV4PolylineJig(const COV4PolylineJig&) = delete;
  COV4PolylineJig& operator=(const COV4PolylineJig&) = delete;

  // TRUE when an outline was made (it may hold fewer than three vertices).
  BOOL doIt();
  AcDbPolyline* GetPolyline() { return m_pPolyline; }

  DragStatus sampler() override;
  Adesk::Boolean update() override;
  AcDbEntity* entity() const override { return m_pPolyline; }

  // The point sampled last by any outline jig of the process (the origin before the first).
  static AcGePoint3d& LastSampledPoint();

 private:
  void AddVertex(const AcGePoint3d& world);
  AcDbPolyline* m_pPolyline = nullptr;
  AcGePoint3d m_current, m_last;
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  bool m_done = false;
  bool m_append;
  bool m_appended = false;
};
