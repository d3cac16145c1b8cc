// Lightweight polylines made in code: vertices added one by one (each a 10 with its 42), the
// count (90) kept with them, and the closed flag (70 bit 1).
#include "db_internal.h"

using namespace ovacad;

Acad::ErrorStatus AcDbPolyline::addVertexAt(unsigned int index, const AcGePoint2d& pt, double bulge) {
  assertWriteEnabled();
  Groups& g = impl()->data;
  unsigned n = 0;
  size_t at = g.size();
  for (size_t i = 0; i < g.size(); ++i)
    if (g[i].code == 10 && n++ == index) at = i;
  if (index > n) return Acad::eInvalidIndex;
  const Group added[] = {Group::point(10, pt.x, pt.y, 0, 2), Group::real(42, bulge)};
  g.insert(g.begin() + ptrdiff_t(at), std::begin(added), std::end(added));
  if (Group* count = find_group(g, 90)) count->setInt(n + 1);
  else {
    // The count goes before the first vertex, where readers look for it.
    size_t first = 0;
    while (first < g.size() && g[first].code != 10) ++first;
    g.insert(g.begin() + ptrdiff_t(first), Group::integer(90, n + 1));
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setClosed(bool closed) {
  assertWriteEnabled();
  Groups& g = impl()->data;
  Group* flags = find_group(g, 70);
  if (!flags) {
    size_t first = 0;
    while (first < g.size() && g[first].code != 10 && g[first].code != 90) ++first;
    g.insert(g.begin() + ptrdiff_t(first), Group::integer(70, 0));
    flags = &g[first];
  }
  flags->setInt(closed ? (flags->i() | 1) : (flags->i() & ~int64_t(1)));
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setElevation(double elevation) {
  assertWriteEnabled();
  Groups& g = impl()->data;
  if (Group* x = find_group(g, 38)) {
    *x = Group::real(38, elevation);
    return Acad::eOk;
  }
  // Before the vertices, with the polyline's other own groups.
  size_t first = 0;
  while (first < g.size() && g[first].code != 10) ++first;
  g.insert(g.begin() + ptrdiff_t(first), Group::real(38, elevation));
  return Acad::eOk;
}
