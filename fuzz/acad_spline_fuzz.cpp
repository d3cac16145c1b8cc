// Splines of a DXF file on arbitrary text: every SPLINE read is measured, walked and asked for its
// direction, and a spline is rebuilt from its fit points and end tangents.
#include "db_internal.h"

namespace {
void exercise(AcDbSpline* s) {
  double end = 0, len = 0, u = 0;
  AcGePoint3d p;
  AcGeVector3d d;
  if (s->getEndParam(end) == Acad::eOk && s->getDistAtParam(end, len) == Acad::eOk &&
      s->getParamAtDist(len / 2, u) == Acad::eOk && s->getPointAtParam(u, p) == Acad::eOk) {
    s->getFirstDeriv(u, d);
    s->getFirstDeriv(p, d);
  }
  s->getEndPoint(p);
  AcGePoint3dArray fit;
  for (int i = 0; i < s->numFitPoints() && i < 64; ++i)
    if (s->getFitPointAt(i, p) == Acad::eOk) fit.push_back(p);
  if (fit.size() >= 2) {
    AcDbSpline again(fit, AcGeVector3d(1, 0, 0), AcGeVector3d(0, 0, 0));
    double e = 0, l = 0;
    if (again.getEndParam(e) == Acad::eOk) again.getDistAtParam(e, l);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  AcDbDatabase db(false);
  std::u16string message;
  if (ovacad::read_dxf(bytes, &db, message) != Acad::eOk) return 0;
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db.currentSpaceId(), AcDb::kForRead) != Acad::eOk) return 0;
  AcDbBlockTableRecordIterator* it = nullptr;
  ms->newIterator(it);
  ms->close();
  for (int n = 0; it && !it->done() && n < 32; it->step(), ++n) {
    AcDbSpline* s = nullptr;
    if (acdbOpenObject(s, it->current(), AcDb::kForRead) != Acad::eOk) continue;
    exercise(s);
    s->close();
  }
  delete it;
  return 0;
}
