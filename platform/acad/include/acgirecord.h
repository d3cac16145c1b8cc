#pragma once
// The host's regeneration as a record: every entity of a drawing's model space drawn through the
// drawing protocol (world draw, then, when the entity asks for it, the viewport draw of each
// viewport) into a geometry that keeps what it is given: the primitives in world coordinates with
// the trait colour they were drawn in. REGEN regenerates the current drawing so; tests read what
// was drawn.
#include "acgi.h"

#include <string>
#include <vector>

// A viewport of the drawing window: its number and its corners in display coordinates (pixels,
// y upwards), which a drawable reads with getViewportDcCorners.
struct OvRegenViewport {
  int number = 2;
  AcGePoint2d lowerLeft, upperRight;
};

// One primitive as it was drawn.
struct OvDrawnPrimitive {
  // "polyline" (its points), "arc" (a three-point arc: start, a point on it, end), "circle" (centre,
  // radius and normal; a circle through three points is kept as its centre form), "centre-arc"
  // (centre, radius, normal, start vector and sweep), "polygon", "mesh", "shell" (their points),
  // "text", "xline", "ray", "pline", "ellipse", "polypoint", "edge", "dots", "image" (their
  // position), "nested" (a nested drawable, which is noted and not drawn into) and the viewport
  // geometry's "polyline-eye", "polygon-eye", "polyline-dc", "polygon-dc", "polypoint-dc",
  // "image-dc" and "owner-draw-dc", whose points are kept as given.
  std::string kind;
  Adesk::UInt16 color = 0;  // the trait colour when it was drawn
  std::vector<AcGePoint3d> points;
  double radius = 0;
  double sweep = 0;
  AcGeVector3d normal, start;
  AcDbObjectId entity;  // the entity being drawn
  int viewport = 0;     // 0 under the world draw, else the viewport's number
};

// The viewports REGEN draws in, in order. Until set: one viewport (number 2) of the current
// drawing window's client size, or 1024 by 768 without a window.
void ovacad_set_regen_viewports(const std::vector<OvRegenViewport>& viewports);
std::vector<OvRegenViewport> ovacad_regen_viewports();
// Regenerates the model space of a database in the viewports: each visible entity that is not
// erased gets its attributes set and is world-drawn, then viewport-drawn in each viewport when
// its world draw asks for it. What was drawn is appended to out.
void ovacad_regen(AcDbDatabase* db, const std::vector<OvRegenViewport>& viewports, std::vector<OvDrawnPrimitive>& out);
// What the last REGEN command drew.
const std::vector<OvDrawnPrimitive>& ovacad_regen_record();
