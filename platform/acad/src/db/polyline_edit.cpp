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

namespace {
// The group index of the vertex (its 10), g.size() when there is none.
size_t vertex_group(const Groups& g, unsigned int index) {
  unsigned n = 0;
  for (size_t i = 0; i < g.size(); ++i)
    if (g[i].code == 10 && n++ == index) return i;
  return g.size();
}
}  // namespace

Acad::ErrorStatus AcDbPolyline::removeVertexAt(unsigned int index) {
  assertWriteEnabled();
  Groups& g = impl()->data;
  const size_t at = vertex_group(g, index);
  if (at == g.size()) return Acad::eInvalidIndex;
  // The vertex's own groups (bulge, widths) follow it up to the next vertex.
  size_t end = at + 1;
  while (end < g.size() && (g[end].code == 40 || g[end].code == 41 || g[end].code == 42 || g[end].code == 91)) ++end;
  g.erase(g.begin() + ptrdiff_t(at), g.begin() + ptrdiff_t(end));
  if (Group* count = find_group(g, 90)) count->setInt(count->i() - 1);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setPointAt(unsigned int index, const AcGePoint2d& pt) {
  assertWriteEnabled();
  Groups& g = impl()->data;
  const size_t at = vertex_group(g, index);
  if (at == g.size()) return Acad::eInvalidIndex;
  g[at] = Group::point(10, pt.x, pt.y, 0, 2);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbPolyline::setNormal(const AcGeVector3d& normal) {
  assertWriteEnabled();
  if (normal.length() == 0) return Acad::eInvalidInput;
  const AcGeVector3d n = normal.normal();
  Groups& g = impl()->data;
  if (Group* x = find_group(g, 210)) {
    *x = Group::point(210, n.x, n.y, n.z);
    return Acad::eOk;
  }
  g.push_back(Group::point(210, n.x, n.y, n.z));
  return Acad::eOk;
}
