#pragma once
// Triangulation of plane polygons with holes without any library: a randomized incremental
// trapezoidation, its split into monotone polygons and the triangulation of each. All working
// tables belong to the caller (a record of capacity n holds polygons of at most n - 1 vertices);
// a call allocates only the segment permutation and one stack per monotone polygon.
// Vertex and segment numbers count from 1; diagnostics go to the standard error stream.
#include <cstdint>

#define OV4_API extern "C" __attribute__((visibility("default")))

struct tri_point {
  double x, y;
};

enum { TRI_SEGMENT_NODE = 1, TRI_POINT_NODE = 2, TRI_LEAF = 3 };

// A node of the query structure. For a point node left is above, for a segment node the left side.
struct tri_node {
  int kind;
  int segment;
  tri_point point;
  int trapezoid;
  int parent;
  int left, right;
};

enum { TRI_VALID = 1, TRI_MERGED = 2 };

// Segments and neighbours of 0 or less mean none (unbounded).
struct tri_trapezoid {
  int left_segment, right_segment;
  tri_point upper, lower;
  int up0, up1, down0, down1;
  int leaf;
  int saved_up, saved_side;
  int state;
};

struct tri_segment {
  tri_point first, second;
  int inserted;
  int root0, root1;
  int next, previous;
};

struct tri_chain_element {
  int vertex, next, previous, marked;
};

struct tri_vertex_chain {
  tri_point point;
  int next_vertex[4];
  int position[4];
  int next_free;
};

// The working record; the caller points every table at storage of the stated size.
struct tri_context {
  int32_t capacity;              // n
  tri_node* nodes;               // 8n
  tri_trapezoid* trapezoids;     // 4n
  tri_segment* segments;         // n
  int next_node, next_trapezoid;
  tri_chain_element* chain;      // 4n
  tri_vertex_chain* vertices;    // n
  int* monotones;                // n
  int* visited;                  // 4n
  int next_chain, triangle_count, monotone_count, next_permutation;
  int* permutation;              // set during a call
};

// points[k] is vertex k (entry 0 is not read); contours follow each other, the outer one
// counter-clockwise, holes clockwise. triangles needs room for (vertices + 2 * (contours - 1) - 2)
// triples, never more are written. 0 with triangles (their count in triangle_count); -1 with none
// for too small a record, a contour of fewer than 3 vertices, a table overflow, an inconsistent
// structure or no starting trapezoid; -1 with the triangles of what was built when a segment could
// not be threaded (crossing or degenerate outlines).
OV4_API int triangulate_polygon(tri_context* ctx, int contours, const int* counts, const double (*points)[2],
                                int (*triangles)[3]);
