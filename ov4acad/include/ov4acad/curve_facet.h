#pragma once
// Curve faceting: the face pipeline gives curves no usable surface, so the face reader offers
// every shell entity here first. Lightweight and 2D polylines, circles and arcs are read from the
// drawing and meshed the way the CAD program shades them: wide polylines as bands, thick curves as
// walls with caps, circles as disks and cylinders. Each result is one temporary mesh for the pass's
// mesh callback.
#include "ov4acad/face_mesh.h"

#include "dbmain.h"

#include <cstdint>

// Curve flags.
enum : uint32_t {
  AC_CURVE_CLOSED = 0x2,
  AC_CURVE_SPLIT_WALLS = 0x4,  // the side walls share no vertices between segments
};
// Segment start and end flags.
enum : uint32_t {
  AC_SEG_ZERO_WIDTH = 0x1,  // the width at that end is 0
  AC_SEG_CAP = 0x2,         // a cap closes that end
  AC_SEG_ARC = 0x4,         // start flags only: the segment is a piece of an arc
};

struct ac_curve_segment {
  uint32_t start_flags;
  uint32_t end_flags;
  double start_left[3], start_right[3], end_left[3], end_right[3];  // the band's outline in the curve's plane
  double start_width, end_width;
  struct ac_curve_segment* next;
  struct ac_curve_segment* prev;
};
struct ac_curve {
  uint32_t flags;    // AC_CURVE_*
  double thickness;  // along the normal; may be negative
  double normal[3];  // the entity's extrusion direction
  struct ac_curve_segment* first;
};

// Segments per full circle from FACETRES (f below 0.5 counts as 0.5): 16 at 0.5, 80 at 10. Set at
// the start of each faceting step from the working drawing.
int ac_curve_segments_from_facetres(double facetres);
void ac_set_curve_segments(int n);
int ac_curve_segments(void);

// 1 when the entity was taken (meshed, or taken without geometry), 0 when the face reader is to
// mesh its faces from the face file itself. Kind code 1 (a line) answers 0 at once.
int ac_facet_curve_entity(struct ac_translate_ctx* ctx, ac_mesh_callback callback, int kind);

// The readers: a curve record, null when the entity cannot be opened as that kind, or
// ac_curve_no_geometry() when it has fewer than 2 usable vertices or a value that is not finite.
struct ac_curve* ac_read_lwpolyline(AcDbObjectId id, int n);
struct ac_curve* ac_read_2d_polyline(AcDbObjectId id, int n);
struct ac_curve* ac_curve_no_geometry(void);

struct ac_curve_segment* ac_curve_add_line(struct ac_curve* curve, struct ac_curve_segment* prev, const double start[3],
                                           const double end[3], double w0, double w1);
// Returns the last sub-segment.
struct ac_curve_segment* ac_curve_add_arc(struct ac_curve* curve, struct ac_curve_segment* prev, double bulge,
                                          const double start[3], const double centre[3], int n, double w0, double w1);
void ac_curve_join_segments(struct ac_curve* curve);
// The mesh in render coordinates (the context's current transform); null when it cannot be made.
struct ac_face_mesh* ac_curve_to_mesh(struct ac_curve* curve, struct ac_translate_ctx* ctx);
void ac_curve_free(struct ac_curve* curve);

// Answer 0 when the entity cannot be opened as that kind, else 1 (also when nothing was made).
int ac_facet_circle(AcDbObjectId id, int n, struct ac_translate_ctx* ctx, ac_mesh_callback callback);
int ac_facet_arc(AcDbObjectId id, int n, struct ac_translate_ctx* ctx, ac_mesh_callback callback);

// Strip of c quads between the rows starting at s1 and s2 (closed: one more quad back to the
// rows' starts), each triangle a face group of its own.
int ac_mesh_add_strip(struct ac_face_mesh* mesh, int32_t s1, int32_t s2, int32_t c, int closed);

// The largest number of layers (or rings) a circle or arc of a segments gets: the mesh's vertex
// count stays within 32 bits.
int64_t ac_curve_layer_cap(int64_t a);

// What the module keeps between entities (the point list), released at unload.
void ac_free_curve_records(void);
