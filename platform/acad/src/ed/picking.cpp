// Picking on a drawing's window: its pixels in the world, the entity under a point (looked for
// inside block references too) and the entities shown highlighted.
#include "ed_internal.h"

#include "aced_pick.h"

#include <win32/user.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace ovacad;

namespace {

// The pick box's half size in pixels, as the host's default PICKBOX.
constexpr double kPickBox = 3;

// Answers null both for no document and for a document without a window, so callers have one value
// to test.
HWND view_window(const DocState* d) { return d && d->doc ? d->doc->window() : nullptr; }

// Falls back to 2 when CVPORT cannot be read or is not a short. acedGetWinNum hands this number
// out and acedCoordFromPixelToWorld compares against it, so both must take it from here.
int current_viewport_number(const DocState*) {
  resbuf rb{};
  return acedGetVar(u"CVPORT", &rb) == RTNORM && rb.restype == RTSHORT ? rb.resval.rint : 2;
}

// What one pick looks at: the point in display coordinates and the box around it.
struct Pick {
  AcGeMatrix3d toDisplay;
  double x = 0, y = 0, tolerance = 0;

  // Entity coordinates go to the world first and to the display second. The z of the result is
  // carried along, but the tests below read only x and y.
  AcGePoint3d shown(const AcGeMatrix3d& toWorld, const AcGePoint3d& p) const { return toDisplay.apply(toWorld.apply(p)); }
  // Projects the pick onto the segment and measures to the nearest point of it. For a segment
  // (0,0) to (10,0) and a pick at (12,1), t is 1.2, clamped to 1, and the distance is sqrt(4 + 1),
  // about 2.24. Without the clamp the endless line would be hit. A segment of no length keeps t at
  // 0 and is tested as a point.
  bool near_segment(const AcGePoint3d& a, const AcGePoint3d& b) const {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
    return std::sqrt(ex * ex + ey * ey) <= tolerance;
  }
  bool near_path(const AcGeMatrix3d& toWorld, const std::vector<AcGePoint3d>& points, bool closed) const {
    if (points.size() == 1) return near_segment(shown(toWorld, points[0]), shown(toWorld, points[0]));
    // A closed path gets one more segment, joined by the modulo: four points give 0-1, 1-2, 2-3
    // and 3-0. Adding to i instead of subtracting from size() keeps an empty path from wrapping
    // round.
    for (size_t i = 0; i + 1 < points.size() + (closed ? 1 : 0); ++i)
      if (near_segment(shown(toWorld, points[i]), shown(toWorld, points[(i + 1) % points.size()]))) return true;
    return false;
  }
  // All eight corners are transformed because after a rotation any of them can be the outermost on
  // the display. The bits of c choose the side for x, y and z: 5 takes the largest x, the smallest
  // y and the largest z.
  bool inside_box(const AcGeMatrix3d& toWorld, const AcDbExtents& box) const {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int c = 0; c < 8; ++c) {
      const AcGePoint3d corner((c & 1 ? box.maxPoint() : box.minPoint()).x, (c & 2 ? box.maxPoint() : box.minPoint()).y,
                               (c & 4 ? box.maxPoint() : box.minPoint()).z);
      const AcGePoint3d s = shown(toWorld, corner);
      lo[0] = std::min(lo[0], s.x), lo[1] = std::min(lo[1], s.y);
      hi[0] = std::max(hi[0], s.x), hi[1] = std::max(hi[1], s.y);
    }
    return x >= lo[0] - tolerance && x <= hi[0] + tolerance && y >= lo[1] - tolerance && y <= hi[1] + tolerance;
  }
};

// Tells whether the plane's coordinates can be used as they are. A missing group 210 counts as
// plain, while (0, 0, -1) does not, and such entities are tested by their box in hits_itself.
bool plain_normal(const Groups& g) {
  const Group* n = find_group(g, 210);
  return !n || (std::fabs(n->p()[0]) < 1e-12 && std::fabs(n->p()[1]) < 1e-12 && n->p()[2] > 0);
}

// Whether the entity itself (not what a reference holds) shows under the pick: lines, light
// polylines and circles by their outline, anything else by its box.
bool hits_itself(const Pick& pick, const AcGeMatrix3d& toWorld, AcDbEntity* ent) {
  const Groups& g = ent->impl()->data;
  const std::string type = dxf_name_of(ent);
  if (type == "LINE") return pick.near_path(toWorld, {group_point(g, 10), group_point(g, 11)}, false);
  if (type == "LWPOLYLINE" && plain_normal(g)) {
    // The vertices hold x and y only, so the one elevation in group 38 gives z to all of them.
    const double elevation = group_real(g, 38);
    std::vector<AcGePoint3d> points;
    for (const Group& v : g)
      if (v.code == 10) points.emplace_back(v.p()[0], v.p()[1], elevation);
    if (!points.empty()) return pick.near_path(toWorld, points, (group_int(g, 70) & 1) != 0);
  }
  if (type == "CIRCLE" && plain_normal(g)) {
    const AcGePoint3d c = group_point(g, 10);
    const double r = group_real(g, 40);
    std::vector<AcGePoint3d> points;
    // The outline is 72 chords of 5 degrees. A chord's middle lies about 0.1 percent of the radius
    // inside the true circle, so a radius of 100 is off by less than 0.1 unit.
    for (int i = 0; i < 72; ++i) points.emplace_back(c.x + r * std::cos(i * M_PI / 36), c.y + r * std::sin(i * M_PI / 36), c.z);
    return pick.near_path(toWorld, points, true);
  }
  AcDbExtents box;
  return ent->getGeomExtents(box) == Acad::eOk && pick.inside_box(toWorld, box);
}

struct Found {
  Stub* entity = nullptr;
  // Transform of the block that holds the entity, not of the entity itself; identity for one held
  // directly by the space.
  AcGeMatrix3d toWorld;
  std::vector<Stub*> containers;  // innermost first
};

// The last drawn of the block's entities under the pick, looked for inside the references it
// holds; containers are the references passed on the way.
bool pick_in(const Pick& pick, Stub* block, const AcGeMatrix3d& toWorld, std::vector<Stub*>& path, Found& found,
             int depth) {
  if (depth > 32) return false;  // a block that holds itself
  const auto& children = block->obj->impl()->children;
  // Backwards, since later children are drawn over earlier ones and the topmost should win.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Stub* s = *it;
    auto* ent = AcDbEntity::cast(s->obj);
    if (!ent || s->obj->impl()->erased) continue;
    if (auto* ref = AcDbBlockReference::cast(ent)) {
      Stub* inner = ref->blockTableRecord().stub();
      if (!inner || !inner->obj) continue;
      // Put in front so the innermost reference comes first: B inside A inside the space gives B,
      // A. The erase after a miss takes the same element off again, which the next sibling's path
      // depends on.
      path.insert(path.begin(), s);
      // The reference's own transform stands on the right and so applies first, then those of the
      // blocks around it.
      if (pick_in(pick, inner, toWorld * ref->blockTransform(), path, found, depth + 1)) return true;
      path.erase(path.begin());
      continue;
    }
    // An old-style polyline is picked at its vertex: the one that starts the segment under the
    // pick (its container is the polyline, as the host's nested pick answers).
    if (dxf_name_of(ent) == "POLYLINE" && !(group_int(ent->impl()->data, 70) & (16 | 64))) {
      std::vector<Stub*> vertices;
      std::vector<AcGePoint3d> points;
      for (Stub* v : s->obj->impl()->children)
        if (!v->obj->impl()->erased) {
          // Both lists grow together and skip erased vertices, so one index serves the point and
          // its vertex.
          vertices.push_back(v);
          points.push_back(group_point(v->obj->impl()->data, 10));
        }
      const bool closed = (group_int(ent->impl()->data, 70) & 1) != 0;
      for (size_t i = 0; i < points.size(); ++i) {
        // An open polyline has no segment after its last vertex. A lone vertex is still tested, as
        // a segment from itself to itself.
        if (i + 1 == points.size() && !closed && points.size() > 1) break;
        const AcGePoint3d& a = points[i];
        const AcGePoint3d& b = points[(i + 1) % points.size()];
        if (pick.near_segment(pick.shown(toWorld, a), pick.shown(toWorld, b))) {
          found.entity = vertices[i];
          found.toWorld = toWorld;
          found.containers = path;
          return true;
        }
      }
      continue;
    }
    if (hits_itself(pick, toWorld, ent)) {
      found.entity = s;
      found.toWorld = toWorld;
      found.containers = path;
      return true;
    }
  }
  return false;
}

struct Highlights {
  std::mutex mu;
  std::vector<AcDbObjectId> ids;
};
Highlights& highlights() {
  static Highlights h;
  return h;
}

}  // namespace

// Answers 0 for a point outside the client area. The right and bottom edges are excluded: a client
// 800 wide takes x from 0 to 799.
int acedGetWinNum(int ptx, int pty) {
  const DocState* d = current_doc();
  const HWND view = view_window(d);
  if (!view || !IsWindow(view)) return 0;
  RECT client{};
  GetClientRect(view, &client);
  if (ptx < client.left || ptx >= client.right || pty < client.top || pty >= client.bottom) return 0;
  return current_viewport_number(d);
}

// Only the current viewport's number is accepted, and world is written only on success.
BOOL acedCoordFromPixelToWorld(int windnum, POINT pixel, ads_point world) {
  const DocState* d = current_doc();
  const HWND view = view_window(d);
  if (!world || !view || windnum <= 0 || windnum != current_viewport_number(d)) return FALSE;
  RECT client{};
  GetClientRect(view, &client);
  const AcGePoint3d p = pixel_to_world(d, client, pixel.x, pixel.y);
  world[0] = p.x, world[1] = p.y, world[2] = p.z;
  return TRUE;
}

int acedNEntSelP(const ACHAR* prompt, ads_name entres, ads_point ptres, int pickflag, ads_matrix xformres,
                 resbuf** refstkres) {
  // Cleared before any check, so the caller finds a null chain after a failure too.
  if (refstkres) *refstkres = nullptr;
  if (!entres || !ptres) return RTERROR;
  DocState* d = current_doc();
  if (!d) return RTERROR;
  if (!pickflag) {
    // Asked: the scriptable user names the entity, as a pick of the layout.
    if (const int r = acedEntSel(prompt, entres, ptres); r != RTNORM) return r;
    // An asked pick names an entity of the layout itself, so its transform is the identity and the
    // chain stays null.
    if (xformres)
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) xformres[i][j] = i == j ? 1 : 0;
    return RTNORM;
  }
  const HWND view = view_window(d);
  RECT client{};
  if (view) GetClientRect(view, &client);
  const double height = client.bottom - client.top;
  Pick pick;
  // The test runs in display coordinates, so the point given in the user coordinate system goes to
  // the world and from there to the display.
  pick.toDisplay = display_to_world(d).inverse();
  const AcGePoint3d shown = pick.toDisplay.apply(ucs_to_world(d->ucs, AcGePoint3d(ptres[0], ptres[1], ptres[2])));
  pick.x = shown.x, pick.y = shown.y;
  // Turns pixels into drawing units: a view 100 units high in a window of 500 pixels has 0.2 units
  // a pixel, so the tolerance is 0.6. With no window height the view counts as 100 pixels high.
  pick.tolerance = kPickBox * (height > 0 ? d->viewSize / height : d->viewSize / 100);
  Stub* space = d->db->currentSpaceId().stub();
  if (!space) return RTERROR;
  Found found;
  std::vector<Stub*> path;
  if (!pick_in(pick, space, AcGeMatrix3d::kIdentity, path, found, 0)) return RTERROR;
  ename_of(found.entity, entres);
  if (xformres)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) xformres[i][j] = found.toWorld.entry[i][j];
  if (refstkres && !found.containers.empty()) {
    resbuf* head = nullptr;
    // tail points at the link to fill next, which keeps the order innermost first without a
    // special case for the head. The finished list is the caller's to release.
    resbuf** tail = &head;
    for (Stub* s : found.containers) {
      ads_name name;
      ename_of(s, name);
      *tail = acutNewRb(RTENAME);
      std::memcpy((*tail)->resval.rlname, name, sizeof name);
      tail = &(*tail)->rbnext;
    }
    *refstkres = head;
  }
  return RTNORM;
}

std::vector<AcDbObjectId> ovacad_highlighted_entities() {
  Highlights& h = highlights();
  std::lock_guard<std::mutex> g(h.mu);
  return h.ids;
}

namespace ovacad {

// An entity is held at most once however often it is switched on, so a single off clears it.
// Switching off one that is not held changes nothing.
void set_entity_highlight(Stub* s, bool on) {
  Highlights& h = highlights();
  std::lock_guard<std::mutex> g(h.mu);
  const AcDbObjectId id(s);
  auto it = std::find(h.ids.begin(), h.ids.end(), id);
  if (on && it == h.ids.end()) h.ids.push_back(id);
  if (!on && it != h.ids.end()) h.ids.erase(it);
}

}  // namespace ovacad
