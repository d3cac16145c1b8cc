// Randomized incremental trapezoidation of the polygon's segments (a query structure of point and
// segment nodes over the trapezoids), a walk over the trapezoids that adds a diagonal wherever a
// trapezoid joins two vertices not already joined, and the stack triangulation of each monotone
// piece. Every table access is checked against the caller's capacities: degenerate or crossing
// input can leave the structure inconsistent, and then the call stops with no triangles instead of
// reading past a table.
#include "ov4acad/triangulate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Absolute tolerance, not scaled to the coordinates. Points whose y differ by no more than this
// lie on the same horizontal, and x then decides their order.
constexpr double kEps = 1e-7;
constexpr double kInfinity = 1073741824.0;  // 2^30
// Used both for the side of a new segment that merge_above() works on and for
// tri_trapezoid::saved_side.
enum { kLeft = 1, kRight = 2 };
// How the walk entered a trapezoid: kFromUp means it came down from a neighbour above, kFromDown
// that it came up from one below.
enum { kFromUp = 1, kFromDown = 2 };

// Thrown by the table accessors, the allocators and the loop guards. triangulate_polygon() catches
// it, so the code in between needs no error paths of its own.
struct Abandon {};  // the structure cannot be trusted any further

bool fp_equal(double a, double b) { return std::fabs(a - b) <= kEps; }

}  // namespace

// Orders points by y, then by x, so that no two distinct vertices on one horizontal tie. For
// example (5, 1) is greater than (2, 1.00000005): the y values are within kEps and 5 > 2 decides.
// The x comparison has no tolerance, so two points can be "equal" by tri_equal_to() and still be
// ordered here.
bool tri_greater_than(const tri_point& a, const tri_point& b) {
  if (a.y > b.y + kEps) return true;
  if (a.y < b.y - kEps) return false;
  return a.x > b.x;
}
bool tri_equal_to(const tri_point& a, const tri_point& b) { return fp_equal(a.y, b.y) && fp_equal(a.x, b.x); }
bool tri_greater_equal(const tri_point& a, const tri_point& b) {
  if (a.y > b.y + kEps) return true;
  if (a.y < b.y - kEps) return false;
  return a.x >= b.x;
}
bool tri_less_than(const tri_point& a, const tri_point& b) {
  if (a.y < b.y - kEps) return true;
  if (a.y > b.y + kEps) return false;
  return a.x < b.x;
}

namespace {

// Twice the signed area of the triangle, positive when v0, v1, v2 turn counterclockwise: (0,0),
// (1,0), (0,1) gives 1.
double cross(const tri_point& v0, const tri_point& v1, const tri_point& v2) {
  return (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
}

// Works entirely in the caller's tables and owns none of them. Entries are numbered from 1; in a
// neighbour or segment link, 0 or -1 means "none", which is why the code tests links with > 0. A
// segment number also names a vertex: vertex i is the first point of segment i. The work must run
// in order: build_trapezoids(), split_monotone(), triangulate_monotones().
class Triangulator {
 public:
  Triangulator(tri_context* c, int n) : c_(c), n_(n) {}

  // The tables do not move during a call, so a reference from an accessor stays valid while new
  // entries are allocated.
  tri_node& node(int i) {
    if (i < 0 || i >= 8 * c_->capacity) throw Abandon{};
    return c_->nodes[i];
  }
  tri_trapezoid& trap(int i) {
    if (i < 0 || i >= 4 * c_->capacity) throw Abandon{};
    return c_->trapezoids[i];
  }
  // Bounded by the segments of this call, not by the capacity, so entries left from a larger
  // earlier polygon cannot be reached. Index 0 is accepted and reads the blank entry that run()
  // clears.
  tri_segment& seg(int i) {
    if (i < 0 || i > n_) throw Abandon{};
    return c_->segments[i];
  }
  tri_chain_element& chain(int i) {
    if (i < 0 || i >= 4 * c_->capacity) throw Abandon{};
    return c_->chain[i];
  }
  tri_vertex_chain& vert(int i) {
    if (i < 0 || i > n_) throw Abandon{};
    return c_->vertices[i];
  }

  // Hands out the next entry, cleared, because the table may hold data from an earlier call.
  // Numbering starts at 1, so a zero link cannot be mistaken for a real node.
  int new_node() {
    if (c_->next_node >= 8 * c_->capacity) {
      std::fputs("newnode: Query-table overflow\n", stderr);
      throw Abandon{};
    }
    int i = c_->next_node++;
    c_->nodes[i] = tri_node{};
    return i;
  }
  int new_trap() {
    if (c_->next_trapezoid >= 4 * c_->capacity) {
      std::fputs("newtrap: Trapezoid-table overflow\n", stderr);
      throw Abandon{};
    }
    int i = c_->next_trapezoid++;
    c_->trapezoids[i] = tri_trapezoid{};
    c_->trapezoids[i].state = TRI_VALID;
    return i;
  }

  // Fisher-Yates over 1..n with the C library's rand().
  void shuffle_segments(std::vector<int>& perm) {
    perm.assign(n_ + 1, 0);
    for (int i = 1; i <= n_; ++i) perm[i] = i;
    // With n = 4 and i = 3, r is 0 or 1, so entry 3 swaps with itself or with entry 4. At i = n
    // the modulus is 1 and the entry stays where it is.
    for (int i = 1; i <= n_; ++i) {
      int r = std::rand() % (n_ - i + 1);
      std::swap(perm[i], perm[i + r]);
    }
    // Points into a vector that lives in run(), so the pointer must be cleared before control
    // returns to the caller.
    c_->permutation = perm.data();
    c_->next_permutation = 1;
  }
  // Has no bounds check: build_trapezoids() draws exactly n_ times, once for the first segment and
  // once for each later one.
  int choose_segment() { return c_->permutation[c_->next_permutation++]; }

  // True when v lies strictly left of the segment seen as running upwards, whichever way it is
  // stored. From (0,0) to (0,2), the point (-1,1) gives an area of 2 and is left.
  bool left_of_segment(int segnum, const tri_point& v) {
    tri_segment& s = seg(segnum);
    const tri_point& upper = tri_greater_than(s.second, s.first) ? s.second : s.first;
    const tri_point& lower = tri_greater_than(s.second, s.first) ? s.first : s.second;
    double area;
    // Level with an endpoint, the x values are compared directly, because the cross product comes
    // close to zero near that endpoint and its sign would be unreliable. Equal x counts as right.
    if (fp_equal(s.second.y, v.y))
      area = v.x < s.second.x ? 1.0 : -1.0;
    else if (fp_equal(s.first.y, v.y))
      area = v.x < s.first.x ? 1.0 : -1.0;
    else
      area = cross(lower, upper, v);
    return area > 0.0;
  }

  // Neighbouring segments share a vertex: the previous one ends at this one's first point. If it
  // is already inserted, that point has already split a trapezoid and must not split another.
  bool inserted_before(int segnum) { return seg(seg(segnum).previous).inserted != 0; }
  bool inserted_after(int segnum) { return seg(seg(segnum).next).inserted != 0; }

  // Builds the structure for the first segment: the root tests its upper end, then its lower end,
  // then the segment itself, giving four leaves. In point nodes the left child is above and the
  // right one below; in segment nodes they are the left and right sides. find_region() and the
  // splits depend on this convention.
  int start_query(int segnum) {
    tri_segment& s = seg(segnum);
    const tri_point hi = tri_greater_than(s.first, s.second) ? s.first : s.second;
    const tri_point lo = tri_greater_than(s.first, s.second) ? s.second : s.first;
    int i1 = new_node();
    node(i1).kind = TRI_POINT_NODE;
    node(i1).point = hi;
    int i2 = new_node();
    node(i1).left = i2;  // above
    node(i2).kind = TRI_LEAF;
    node(i2).parent = i1;
    int i3 = new_node();
    node(i1).right = i3;  // below
    node(i3).kind = TRI_POINT_NODE;
    node(i3).point = lo;
    node(i3).parent = i1;
    int i4 = new_node();
    node(i3).right = i4;
    node(i4).kind = TRI_LEAF;
    node(i4).parent = i3;
    int i5 = new_node();
    node(i3).left = i5;
    node(i5).kind = TRI_SEGMENT_NODE;
    node(i5).segment = segnum;
    node(i5).parent = i3;
    int i6 = new_node();
    node(i5).left = i6;
    node(i6).kind = TRI_LEAF;
    node(i6).parent = i5;
    int i7 = new_node();
    node(i5).right = i7;
    node(i7).kind = TRI_LEAF;
    node(i7).parent = i5;

    // t1 lies left of the segment, t2 right of it, t3 below and t4 above. Sides with no segment
    // keep the 0 from new_trap(), which is how is_inside() recognises unbounded trapezoids.
    int t1 = new_trap(), t2 = new_trap(), t3 = new_trap(), t4 = new_trap();
    trap(t1).upper = trap(t2).upper = trap(t4).lower = hi;
    trap(t1).lower = trap(t2).lower = trap(t3).upper = lo;
    trap(t4).upper = {kInfinity, kInfinity};
    trap(t3).lower = {-kInfinity, -kInfinity};
    trap(t1).right_segment = trap(t2).left_segment = segnum;
    trap(t1).up0 = trap(t2).up0 = t4;
    trap(t1).down0 = trap(t2).down0 = t3;
    trap(t4).down0 = trap(t3).up0 = t1;
    trap(t4).down1 = trap(t3).up1 = t2;
    trap(t1).leaf = i6;
    trap(t2).leaf = i7;
    trap(t3).leaf = i4;
    trap(t4).leaf = i2;
    node(i2).trapezoid = t4;
    node(i4).trapezoid = t3;
    node(i6).trapezoid = t1;
    node(i7).trapezoid = t2;
    s.inserted = 1;
    return i1;
  }

  // The trapezoid holding v (other the segment's other end, deciding ties).
  int find_region(const tri_point& v, const tri_point& other, int root) {
    // Walks down from root, which may be a node deep in the structure if update_roots() has moved
    // the segment's start there. The guard ends the walk if links form a cycle.
    int r = root;
    for (int guard = 0; guard <= 8 * c_->capacity; ++guard) {
      tri_node& q = node(r);
      switch (q.kind) {
        case TRI_LEAF:
          return q.trapezoid;
        case TRI_POINT_NODE:
          // A vertex that is already a node lies on the border of two regions. The other end of
          // the segment picks the one the segment runs into: above if that end is higher,
          // otherwise below.
          if (tri_greater_than(v, q.point))
            r = q.left;
          else if (tri_equal_to(v, q.point))
            r = tri_greater_than(other, q.point) ? q.left : q.right;
          else
            r = q.right;
          break;
        case TRI_SEGMENT_NODE: {
          tri_segment& s = seg(q.segment);
          // When v is an end of this node's segment, two segments meet there and v itself is on
          // neither side. The other end of the segment being placed decides, by x alone if the two
          // ends are level.
          if (tri_equal_to(v, s.first) || tri_equal_to(v, s.second)) {
            if (fp_equal(v.y, other.y))
              r = other.x < v.x ? q.left : q.right;
            else
              r = left_of_segment(q.segment, other) ? q.left : q.right;
          } else {
            r = left_of_segment(q.segment, v) ? q.left : q.right;
          }
          break;
        }
        default:
          std::fputs("find_region: query structure has a node of no known kind\n", stderr);
          return -1;
      }
    }
    throw Abandon{};
  }

  // Threading cuts every trapezoid the segment crosses, so stacked pieces on one side can end up
  // between the same two segments. This follows one side down from tfirst to tlast and absorbs
  // such a piece into the one above it. kLeft follows pieces with segnum as their right border,
  // kRight those with it as their left.
  void merge_above(int segnum, int tfirst, int tlast, int side) {
    int t = tfirst;
    for (int guard = 0; t > 0 && tri_greater_equal(trap(t).lower, trap(tlast).lower); ++guard) {
      if (guard > 4 * c_->capacity) throw Abandon{};
      int tnext = 0;
      bool cond;
      if (side == kLeft)
        cond = ((tnext = trap(t).down0) > 0 && trap(tnext).right_segment == segnum) ||
               ((tnext = trap(t).down1) > 0 && trap(tnext).right_segment == segnum);
      else
        cond = ((tnext = trap(t).down0) > 0 && trap(tnext).left_segment == segnum) ||
               ((tnext = trap(t).down1) > 0 && trap(tnext).left_segment == segnum);
      if (cond && trap(t).left_segment == trap(tnext).left_segment &&
          trap(t).right_segment == trap(tnext).right_segment) {
        // The absorbed piece's parent now leads to t's leaf, so that leaf can have two parents.
        // Later splits rewrite a leaf node in place, and both parents then see the change.
        int parent = node(trap(tnext).leaf).parent;
        if (node(parent).left == trap(tnext).leaf)
          node(parent).left = trap(t).leaf;
        else
          node(parent).right = trap(t).leaf;
        // t takes over the lower neighbours, and their upward links must follow, or the walk would
        // lead back into a dead trapezoid.
        if ((trap(t).down0 = trap(tnext).down0) > 0) {
          tri_trapezoid& d = trap(trap(t).down0);
          if (d.up0 == tnext)
            d.up0 = t;
          else if (d.up1 == tnext)
            d.up1 = t;
        }
        if ((trap(t).down1 = trap(tnext).down1) > 0) {
          tri_trapezoid& d = trap(trap(t).down1);
          if (d.up0 == tnext)
            d.up0 = t;
          else if (d.up1 == tnext)
            d.up1 = t;
        }
        trap(t).lower = trap(tnext).lower;
        // The entry stays in the table, but is_inside() rejects it as a start. t does not advance
        // here, so the next piece down can be absorbed as well.
        trap(tnext).state = TRI_MERGED;
      } else {
        t = tnext;
      }
    }
  }

  // Splits the trapezoid holding p by a horizontal through p; answers the (upper, lower) pair.
  void split_at_point(int tu, int tl, const tri_point& p, int segnum) {
    // The copy comes first because tl inherits the lower neighbours and both side segments, and
    // the lines below overwrite tu's downward links.
    trap(tl) = trap(tu);
    trap(tu).lower = trap(tl).upper = p;
    trap(tu).down0 = tl;
    trap(tu).down1 = 0;
    trap(tl).up0 = tu;
    trap(tl).up1 = 0;
    // The old lower neighbours still name tu as the trapezoid above them; tl has taken its place.
    for (int d : {trap(tl).down0, trap(tl).down1}) {
      if (d <= 0) continue;
      if (trap(d).up0 == tu) trap(d).up0 = tl;
      if (trap(d).up1 == tu) trap(d).up1 = tl;
    }
    int i1 = new_node(), i2 = new_node();
    // The leaf becomes a point node in place, so parents and stored root0/root1 values that name
    // it remain valid. It must be read before tu receives its new leaf.
    int sk = trap(tu).leaf;
    node(sk).kind = TRI_POINT_NODE;
    node(sk).point = p;
    node(sk).segment = segnum;
    node(sk).left = i1;  // above
    node(sk).right = i2;
    node(i1).kind = TRI_LEAF;
    node(i1).trapezoid = tu;
    node(i1).parent = sk;
    node(i2).kind = TRI_LEAF;
    node(i2).trapezoid = tl;
    node(i2).parent = sk;
    trap(tu).leaf = i1;
    trap(tl).leaf = i2;
  }

  // The upper neighbours of t and its new right half tn as the segment passes between them.
  void fix_upper(int t, int tn, const tri_point& lower_end) {
    // On entry tn is a copy of t, so both carry the same upward links. Two upper neighbours mean
    // that one_below() or the two-neighbour branch of add_segment() linked the halves above to t:
    // up0 is on the left, up1 on the right.
    if (trap(t).up0 > 0 && trap(t).up1 > 0) {  // continuing a chain from above
      if (trap(t).saved_up > 0) {               // three upper neighbours
        // The saved neighbour is the one that linking the halves pushed out. With kLeft it stood
        // to the right, so the order from left to right is up0, up1, saved: t keeps the first and
        // tn takes the other two. Otherwise the order is saved, up0, up1, and t takes two.
        if (trap(t).saved_side == kLeft) {
          trap(tn).up0 = trap(t).up1;
          trap(t).up1 = -1;
          trap(tn).up1 = trap(t).saved_up;
          trap(trap(t).up0).down0 = t;
          trap(trap(tn).up0).down0 = tn;
          trap(trap(tn).up1).down0 = tn;
        } else {
          trap(tn).up1 = -1;
          trap(tn).up0 = trap(t).up1;
          trap(t).up1 = trap(t).up0;
          trap(t).up0 = trap(t).saved_up;
          trap(trap(t).up0).down0 = t;
          trap(trap(t).up1).down0 = t;
          trap(trap(tn).up0).down0 = tn;
        }
        // tn was copied from t, so both hold the saved value; left behind, it would be taken for a
        // third neighbour at a later split.
        trap(t).saved_up = trap(tn).saved_up = 0;
      } else {
        trap(tn).up0 = trap(t).up1;
        trap(t).up1 = trap(tn).up1 = -1;
        trap(trap(tn).up0).down0 = tn;
      }
    } else {  // a fresh segment or an upward cusp
      int tmp_u = trap(t).up0;
      int td0, td1;
      // The trapezoid above already has two lower neighbours, so another segment already hangs
      // from this vertex.
      if ((td0 = trap(tmp_u).down0) > 0 && (td1 = trap(tmp_u).down1) > 0) {
        // If the lower end is not left of that other segment, the new one runs to its right and t
        // is the wedge between them. The wedge comes to a point at the top and has no upper
        // neighbour, so tn becomes down1 above. Otherwise tn is the wedge and t becomes down0.
        if (trap(td0).right_segment > 0 && !left_of_segment(trap(td0).right_segment, lower_end)) {
          trap(t).up0 = trap(t).up1 = trap(tn).up1 = -1;
          trap(trap(tn).up0).down1 = tn;
        } else {
          trap(tn).up0 = trap(tn).up1 = trap(t).up1 = -1;
          trap(trap(t).up0).down0 = t;
        }
      } else {
        trap(trap(t).up0).down0 = t;
        trap(trap(t).up0).down1 = tn;
      }
    }
  }

  // False when the threading met a trapezoid with nothing below.
  bool add_segment(int segnum) {
    // A working copy, so the ends can be put upper first without changing the polygon's direction
    // in the table. The search roots belong to the ends and are swapped with them.
    tri_segment s = seg(segnum);
    bool swapped = false;
    if (tri_greater_than(s.second, s.first)) {
      std::swap(s.first, s.second);
      std::swap(s.root0, s.root1);
      swapped = true;
    }
    int tfirst, tlast;
    bool tribot = false;
    // After a swap the upper end is the segment's second point, which it shares with the next
    // segment rather than the previous one. If that neighbour is not in yet, the point is new and
    // splits its trapezoid; the segment then starts in the lower part.
    if (swapped ? !inserted_after(segnum) : !inserted_before(segnum)) {
      int tu = find_region(s.first, s.second, s.root0);
      int tl = new_trap();
      split_at_point(tu, tl, s.first, segnum);
      tfirst = tl;
    } else {
      tfirst = find_region(s.first, s.second, s.root0);
    }
    if (swapped ? !inserted_before(segnum) : !inserted_after(segnum)) {
      int tu = find_region(s.second, s.first, s.root1);
      int tl = new_trap();
      split_at_point(tu, tl, s.second, segnum);
      // The segment stops at this point, so the last trapezoid it crosses is the part above the
      // split.
      tlast = tu;
    } else {
      tlast = find_region(s.second, s.first, s.root1);
      // Another segment already ends here, so the two may close a wedge that comes to a point at
      // the bottom.
      tribot = true;
    }

    bool ok = true;
    int t = tfirst, tfirstr = 0, tlastr = 0;
    // Goes down trapezoid by trapezoid, cutting each into a left part, which keeps the number t,
    // and a new right part tn. It ends below tlast's lower point or when a link of 0 or -1 says
    // there is nothing further.
    for (int guard = 0; t > 0 && tri_greater_equal(trap(t).lower, trap(tlast).lower); ++guard) {
      if (guard > 4 * c_->capacity) throw Abandon{};
      int sk = trap(t).leaf;
      int i1 = new_node(), i2 = new_node();
      node(sk).kind = TRI_SEGMENT_NODE;
      node(sk).segment = segnum;
      node(sk).left = i1;
      node(sk).right = i2;
      node(i1).kind = TRI_LEAF;
      node(i1).trapezoid = t;
      node(i1).parent = sk;
      int tn = new_trap();
      node(i2).kind = TRI_LEAF;
      node(i2).trapezoid = tn;
      node(i2).parent = sk;
      // The first and last right halves are remembered because the merge on the right needs its
      // own range; tfirst and tlast now name left halves.
      if (t == tfirst) tfirstr = tn;
      if (tri_equal_to(trap(t).lower, trap(tlast).lower)) tlastr = tn;
      // Must come before any relinking: tn starts with t's neighbours and borders, and fix_upper()
      // and the branches below change just what differs.
      trap(tn) = trap(t);
      trap(t).leaf = i1;
      trap(tn).leaf = i2;
      // t moves on to the next trapezoid before the new borders are written at the end of the
      // pass.
      int t_sav = t, tn_sav = tn;

      bool at_bottom = fp_equal(trap(t).lower.y, trap(tlast).lower.y) &&
                       fp_equal(trap(t).lower.x, trap(tlast).lower.x) && tribot;
      // The segment should continue downwards but there is no trapezoid to enter. The pass stops,
      // and the false result makes run() return -1.
      if (trap(t).down0 <= 0 && trap(t).down1 <= 0) {
        std::fputs("add_segment: error\n", stderr);
        ok = false;
        break;
      } else if (trap(t).down0 > 0 && trap(t).down1 <= 0) {
        fix_upper(t, tn, s.second);
        t = one_below(segnum, t, tn, trap(t).down0, at_bottom, swapped, s.first, true);
      } else if (trap(t).down0 <= 0 && trap(t).down1 > 0) {
        fix_upper(t, tn, s.second);
        t = one_below(segnum, t, tn, trap(t).down1, at_bottom, swapped, s.first, false);
      } else {
        // With two lower neighbours, the segment's x at the height of the lower point tells which
        // one it enters. From (0,10) to (4,2) at y = 6, f is 0.5 and x is 2; if the lower point is
        // at x = 3, the segment passes left of it into down0.
        bool through_d0;
        // Level with the upper end, x is compared directly. For a level segment the formula below
        // would divide by about zero.
        if (fp_equal(trap(t).lower.y, s.first.y)) {
          through_d0 = trap(t).lower.x > s.first.x;
        } else {
          tri_point at;
          at.y = trap(t).lower.y;
          double f = (at.y - s.first.y) / (s.second.y - s.first.y);
          at.x = s.first.x + f * (s.second.x - s.first.x);
          through_d0 = tri_less_than(at, trap(t).lower);
        }
        fix_upper(t, tn, s.second);
        int d0 = trap(t).down0, d1 = trap(t).down1, tnext;
        // The segment ends at the vertex between the two lower neighbours, so each half keeps one
        // of them and the descent ends.
        if (at_bottom) {
          trap(d0).up0 = t;
          trap(d0).up1 = -1;
          trap(d1).up0 = tn;
          trap(d1).up1 = -1;
          trap(tn).down0 = d1;
          trap(t).down1 = trap(tn).down1 = -1;
          tnext = -1;
        } else if (through_d0) {
          // The segment enters the left neighbour, so tn still borders both lower trapezoids
          // through its copied links, while t borders just d0. The other branch is the mirror
          // image, with t bordering both.
          trap(d0).up0 = t;
          trap(d0).up1 = tn;
          trap(d1).up0 = tn;
          trap(d1).up1 = -1;
          trap(t).down1 = -1;
          tnext = d0;
        } else {
          trap(d0).up0 = t;
          trap(d0).up1 = -1;
          trap(d1).up0 = t;
          trap(d1).up1 = tn;
          trap(tn).down0 = d1;
          trap(tn).down1 = -1;
          tnext = d1;
        }
        t = tnext;
      }
      // Set last on purpose. For a cusp, fix_upper() may read the right border of t itself and
      // needs the old segment there; with segnum already written it would test the new segment
      // against its own end and choose the wrong half.
      trap(t_sav).right_segment = trap(tn_sav).left_segment = segnum;
    }
    // Merging waits until the whole segment is threaded, since the comparison of borders needs the
    // final left and right segments of the pieces.
    merge_above(segnum, tfirst, tlast, kLeft);
    merge_above(segnum, tfirstr, tlastr, kRight);
    // Written to the table, not to the local copy, because inserted_before(), inserted_after() and
    // update_roots() read it there.
    seg(segnum).inserted = 1;
    return ok;
  }

  // The step below t when it has a single lower neighbour d; answers the next trapezoid.
  int one_below(int segnum, int t, int tn, int d, bool at_bottom, bool swapped, const tri_point& upper_end,
                bool is_d0) {
    if (at_bottom) {  // the bottom is a triangle
      // The neighbour sharing the lower end: after a swap the lower end is the segment's first
      // point, shared with the previous segment. If the upper end lies left of that neighbour, the
      // wedge between them is tn, and it has nothing below. Otherwise the wedge is t.
      int tmptriseg = swapped ? seg(segnum).previous : seg(segnum).next;
      if (tmptriseg > 0 && left_of_segment(tmptriseg, upper_end)) {
        trap(is_d0 ? trap(t).down0 : trap(t).down1).up0 = t;
        trap(tn).down0 = trap(tn).down1 = -1;
      } else {
        trap(is_d0 ? trap(tn).down0 : trap(tn).down1).up1 = tn;
        trap(t).down0 = trap(t).down1 = -1;
      }
    } else {
      tri_trapezoid& below = trap(d);
      // Both upward links are in use and are about to be replaced by the two halves. The neighbour
      // that is not t would be lost, so it is stored with the side t was on, for fix_upper() to
      // place when this trapezoid is cut in the next pass.
      if (below.up0 > 0 && below.up1 > 0) {
        if (below.up0 == t) {
          below.saved_up = below.up1;
          below.saved_side = kLeft;
        } else {
          below.saved_up = below.up0;
          below.saved_side = kRight;
        }
      }
      below.up0 = t;
      below.up1 = tn;
    }
    // Read after the links are changed: when t is the wedge this is -1 and the loop in
    // add_segment() stops.
    return is_d0 ? trap(t).down0 : trap(t).down1;
  }

  // Moves the start of both searches down to the leaves now holding the segment's ends, which
  // shortens the next descent. The nodes can be split later, since a split turns the leaf into an
  // inner node under the same number.
  void update_roots(int segnum) {
    tri_segment& s = seg(segnum);
    if (s.inserted) return;
    int r0 = find_region(s.first, s.second, s.root0);
    s.root0 = trap(r0).leaf;
    int r1 = find_region(s.second, s.first, s.root1);
    s.root1 = trap(r1).leaf;
  }

  // How often log2 can be applied before the value drops below 1, less one. For 10 the values are
  // 3.32, 1.73, 0.79: three steps, so the result is 2.
  static int log_star(int n) {
    int i = 0;
    for (double v = n; v >= 1; ++i) v = std::log2(v);
    return i - 1;
  }
  // The number of segments in place after phase h: n divided by log2 applied h times to n, rounded
  // up. For n = 10 this gives 1, 4 and 6 for h = 0, 1 and 2. For h up to log_star(n) the divisor
  // is at least 1, so the result does not exceed n.
  static int phase_end(int n, int h) {
    double v = n;
    for (int i = 0; i < h; ++i) v = std::log2(v);
    return int(std::ceil(double(n) / v));
  }

  bool build_trapezoids() {
    bool ok = true;
    // The first segment is drawn here, which matches phase_end(n, 0) = 1. For n = 10 the phases
    // then insert segments 2 to 4 and 5 to 6, and the last loop 7 to 10.
    int root = start_query(choose_segment());
    for (int i = 1; i <= n_; ++i) seg(i).root0 = seg(i).root1 = root;
    int phases = log_star(n_);
    for (int h = 1; h <= phases; ++h) {
      for (int i = phase_end(n_, h - 1) + 1; i <= phase_end(n_, h); ++i) ok &= add_segment(choose_segment());
      // Relocating the remaining ends costs a pass over all segments, so it is done once per
      // phase, not after every insertion.
      for (int i = 1; i <= n_; ++i) update_roots(i);
    }
    for (int i = phase_end(n_, phases) + 1; i <= n_; ++i) ok &= add_segment(choose_segment());
    return ok;
  }

  // Looks for a place to start the walk, not for every interior trapezoid: it must be bounded on
  // both sides and be closed at the top or the bottom. The right border must run upwards, which
  // puts the interior on the left of the edges: counterclockwise outer contours and clockwise
  // holes.
  bool is_inside(int t) {
    tri_trapezoid& tr = trap(t);
    if (tr.state != TRI_VALID) return false;
    if (tr.left_segment <= 0 || tr.right_segment <= 0) return false;
    if ((tr.up0 <= 0 && tr.up1 <= 0) || (tr.down0 <= 0 && tr.down1 <= 0))
      return tri_greater_than(seg(tr.right_segment).second, seg(tr.right_segment).first);
    return false;
  }

  // Ranks the counterclockwise angle from a_end to b_end without inverse trigonometry. The key
  // falls steadily as the angle grows: 1 at 0 degrees, 0 at 90, -1 at 180, -2 at 270, and towards
  // -3 at a full turn.
  static double angle_key(const tri_point& from, const tri_point& a_end, const tri_point& b_end) {
    double ax = a_end.x - from.x, ay = a_end.y - from.y;
    double bx = b_end.x - from.x, by = b_end.y - from.y;
    double cosine = (ax * bx + ay * by) / std::sqrt(ax * ax + ay * ay) / std::sqrt(bx * bx + by * by);
    if (ax * by - bx * ay >= 0) return cosine;
    return -cosine - 2.0;
  }

  // A vertex touched by diagonals belongs to several polygons, one per slot. The largest key is
  // the smallest turn from a slot's outgoing edge to the diagonal, which selects the corner the
  // diagonal runs through. The start value -4 lies below every real key, and a zero-length edge
  // gives a NaN that does not win.
  int pick_slot(int v, int towards) {
    tri_vertex_chain& vp = vert(v);
    double best = -4.0;
    int slot = -1;
    for (int i = 0; i < 4; ++i) {
      if (vp.next_vertex[i] <= 0) continue;
      double key = angle_key(vp.point, vert(vp.next_vertex[i]).point, vert(towards).point);
      if (key > best) {
        best = key;
        slot = i;
      }
    }
    if (slot < 0) throw Abandon{};
    return slot;
  }

  // During the walk monotone_count is the highest polygon number in use, not a count; polygon 0
  // exists from the start.
  int new_monotone() {
    if (c_->monotone_count + 1 >= c_->capacity) throw Abandon{};
    return ++c_->monotone_count;
  }
  int new_chain_element() {
    if (c_->next_chain + 1 >= 4 * c_->capacity) throw Abandon{};
    return ++c_->next_chain;
  }

  // Adds the diagonal v0-v1: the chain of polygon mcur splits in two; answers the new polygon.
  int split_polygon(int mcur, int v0, int v1) {
    // On the ring 1-2-3-4, a diagonal from 1 to 3 adds elements 5 (vertex 1) and 6 (vertex 3).
    // Polygon mcur becomes 1-3-4 and the new one 5-2-6. So mcur keeps what follows v1 and the new
    // polygon what follows v0; callers swap v0 and v1 to choose which part keeps the old number.
    int mnew = new_monotone();
    int ip = pick_slot(v0, v1), iq = pick_slot(v1, v0);
    tri_vertex_chain& vp0 = vert(v0);
    tri_vertex_chain& vp1 = vert(v1);
    int p = vp0.position[ip], q = vp1.position[iq];
    int i = new_chain_element(), j = new_chain_element();
    chain(i).vertex = v0;
    chain(j).vertex = v1;
    chain(i).next = chain(p).next;
    chain(chain(p).next).previous = i;
    chain(i).previous = j;
    chain(j).next = i;
    chain(j).previous = chain(q).previous;
    chain(chain(q).previous).next = j;
    // Comes after the new elements are linked, because those steps still need p's old successor
    // and q's old predecessor.
    chain(p).next = q;
    chain(q).previous = p;
    int nf0 = vp0.next_free, nf1 = vp1.next_free;
    if (nf0 >= 4 || nf1 >= 4) throw Abandon{};
    // The old corner at v0 now leaves along the diagonal, and the new slot takes over its former
    // edge. At v1 the old corner keeps its outgoing edge, so just the new slot is filled in.
    vp0.next_vertex[ip] = v1;
    vp0.position[nf0] = i;
    vp0.next_vertex[nf0] = chain(chain(i).next).vertex;
    vp1.position[nf1] = j;
    vp1.next_vertex[nf1] = v0;
    vp0.next_free++;
    vp1.next_free++;
    // Any element of a ring will do as its starting point; p and i are certain to lie in different
    // polygons after the cut.
    c_->monotones[mcur] = p;
    c_->monotones[mnew] = i;
    return mnew;
  }

  struct Visit {
    // mcur is the polygon the walk is in, trnum the trapezoid to visit, from the one it came from
    // and dir the side it entered by.
    int mcur, trnum, from, dir;
  };

  // One trapezoid of the walk: adds its diagonal if any and queues its neighbours in the order
  // they are to be visited.
  void walk_one(const Visit& at, std::vector<Visit>& pending) {
    int trnum = at.trnum, from = at.from, dir = at.dir, mcur = at.mcur;
    // Callers queue neighbour links without testing them, so 0 and -1 arrive here and are dropped.
    // The visited mark makes sure a trapezoid adds no more than one diagonal.
    if (trnum <= 0 || trnum >= 4 * c_->capacity || c_->visited[trnum]) return;
    c_->visited[trnum] = 1;
    tri_trapezoid t = trap(trnum);
    std::vector<Visit> next;
    auto go = [&](int m, int tr, int d) { next.push_back({m, tr, trnum, d}); };
    int mnew;
    if (t.up0 <= 0 && t.up1 <= 0) {
      if (t.down0 > 0 && t.down1 > 0) {  // a triangle opening downwards
        // Interior left borders run downwards and right borders upwards. A left_segment number
        // therefore names the vertex at that border's top, and a right_segment number the one at
        // its bottom. Here the diagonal joins the cusp below to the apex above.
        int v0 = trap(t.down1).left_segment, v1 = t.left_segment;
        // The test on from, here and in the cases below, leaves the side the walk came from in
        // polygon mcur and gives the other side the new number. Mixing them up would cut later
        // diagonals into the wrong ring.
        if (from == t.down1) {
          mnew = split_polygon(mcur, v1, v0);
          go(mcur, t.down1, kFromUp);
          go(mnew, t.down0, kFromUp);
        } else {
          mnew = split_polygon(mcur, v0, v1);
          go(mcur, t.down0, kFromUp);
          go(mnew, t.down1, kFromUp);
        }
      } else {
        go(mcur, t.up0, kFromDown);
        go(mcur, t.up1, kFromDown);
        go(mcur, t.down0, kFromUp);
        go(mcur, t.down1, kFromUp);
      }
    } else if (t.down0 <= 0 && t.down1 <= 0) {
      if (t.up0 > 0 && t.up1 > 0) {  // a triangle opening upwards
        int v0 = t.right_segment, v1 = trap(t.up0).right_segment;
        if (from == t.up1) {
          mnew = split_polygon(mcur, v1, v0);
          go(mcur, t.up1, kFromDown);
          go(mnew, t.up0, kFromDown);
        } else {
          mnew = split_polygon(mcur, v0, v1);
          go(mcur, t.up0, kFromDown);
          go(mnew, t.up1, kFromDown);
        }
      } else {
        go(mcur, t.up0, kFromDown);
        go(mcur, t.up1, kFromDown);
        go(mcur, t.down0, kFromUp);
        go(mcur, t.down1, kFromUp);
      }
    } else if (t.up0 > 0 && t.up1 > 0) {
      if (t.down0 > 0 && t.down1 > 0) {  // cusps above and below
        int v0 = trap(t.down1).left_segment, v1 = trap(t.up0).right_segment;
        if ((dir == kFromDown && t.down1 == from) || (dir == kFromUp && t.up1 == from)) {
          mnew = split_polygon(mcur, v1, v0);
          go(mcur, t.up1, kFromDown);
          go(mcur, t.down1, kFromUp);
          go(mnew, t.up0, kFromDown);
          go(mnew, t.down0, kFromUp);
        } else {
          mnew = split_polygon(mcur, v0, v1);
          go(mcur, t.up0, kFromDown);
          go(mcur, t.down0, kFromUp);
          go(mnew, t.up1, kFromDown);
          go(mnew, t.down1, kFromUp);
        }
      } else if (tri_equal_to(t.lower, seg(t.left_segment).second)) {
        // Two neighbours above and one below, with the lower point at the bottom of the left
        // border. That vertex is the end of the left segment, hence the start of its next one. The
        // other branch has it on the right border, where right_segment names it directly.
        int v0 = trap(t.up0).right_segment, v1 = seg(t.left_segment).next;
        if (dir == kFromUp && t.up0 == from) {
          mnew = split_polygon(mcur, v1, v0);
          go(mcur, t.up0, kFromDown);
          go(mnew, t.down0, kFromUp);
          go(mnew, t.up1, kFromDown);
          go(mnew, t.down1, kFromUp);
        } else {
          mnew = split_polygon(mcur, v0, v1);
          go(mcur, t.up1, kFromDown);
          go(mcur, t.down0, kFromUp);
          go(mcur, t.down1, kFromUp);
          go(mnew, t.up0, kFromDown);
        }
      } else {
        int v0 = t.right_segment, v1 = trap(t.up0).right_segment;
        if (dir == kFromUp && t.up1 == from) {
          mnew = split_polygon(mcur, v1, v0);
          go(mcur, t.up1, kFromDown);
          go(mnew, t.down1, kFromUp);
          go(mnew, t.down0, kFromUp);
          go(mnew, t.up0, kFromDown);
        } else {
          mnew = split_polygon(mcur, v0, v1);
          go(mcur, t.up0, kFromDown);
          go(mcur, t.down0, kFromUp);
          go(mcur, t.down1, kFromUp);
          go(mnew, t.up1, kFromDown);
        }
      }
    } else {  // one trapezoid above
      if (t.down0 > 0 && t.down1 > 0) {  // a cusp above only
        // The mirror case: the cusp is below, and the test finds whether the upper point is on the
        // left border or the right.
        if (tri_equal_to(t.upper, seg(t.left_segment).first)) {
          int v0 = trap(t.down1).left_segment, v1 = t.left_segment;
          if (!(dir == kFromDown && t.down0 == from)) {
            mnew = split_polygon(mcur, v1, v0);
            go(mcur, t.up1, kFromDown);
            go(mcur, t.down1, kFromUp);
            go(mcur, t.up0, kFromDown);
            go(mnew, t.down0, kFromUp);
          } else {
            mnew = split_polygon(mcur, v0, v1);
            go(mcur, t.down0, kFromUp);
            go(mnew, t.up0, kFromDown);
            go(mnew, t.up1, kFromDown);
            go(mnew, t.down1, kFromUp);
          }
        } else {
          int v0 = trap(t.down1).left_segment, v1 = seg(t.right_segment).next;
          if (dir == kFromDown && t.down1 == from) {
            mnew = split_polygon(mcur, v1, v0);
            go(mcur, t.down1, kFromUp);
            go(mnew, t.up1, kFromDown);
            go(mnew, t.up0, kFromDown);
            go(mnew, t.down0, kFromUp);
          } else {
            mnew = split_polygon(mcur, v0, v1);
            go(mcur, t.up0, kFromDown);
            go(mcur, t.down0, kFromUp);
            go(mcur, t.up1, kFromDown);
            go(mnew, t.down1, kFromUp);
          }
        }
      } else if (tri_equal_to(t.upper, seg(t.left_segment).first) &&
                 tri_equal_to(t.lower, seg(t.right_segment).first)) {
        // The upper point is on the left border and the lower on the right, so the diagonal
        // crosses the trapezoid; the next case is the reverse. With both points on the same side
        // no diagonal is needed, and the walk passes through in the same polygon.
        int v0 = t.right_segment, v1 = t.left_segment;
        split_straight(mcur, v0, v1, t, dir, go);
      } else if (tri_equal_to(t.upper, seg(t.right_segment).second) &&
                 tri_equal_to(t.lower, seg(t.left_segment).second)) {
        int v0 = seg(t.right_segment).next, v1 = seg(t.left_segment).next;
        split_straight(mcur, v0, v1, t, dir, go);
      } else {
        go(mcur, t.up0, kFromDown);
        go(mcur, t.down0, kFromUp);
        go(mcur, t.up1, kFromDown);
        go(mcur, t.down1, kFromUp);
      }
    }
    // The walk is depth first in the order queued.
    for (auto it = next.rbegin(); it != next.rend(); ++it) pending.push_back(*it);
  }

  // The part on the side the walk entered from keeps mcur, and the part beyond the diagonal gets
  // the new number.
  template <class Go>
  void split_straight(int mcur, int v0, int v1, const tri_trapezoid& t, int dir, Go& go) {
    if (dir == kFromUp) {
      int mnew = split_polygon(mcur, v1, v0);
      go(mcur, t.up0, kFromDown);
      go(mcur, t.up1, kFromDown);
      go(mnew, t.down1, kFromUp);
      go(mnew, t.down0, kFromUp);
    } else {
      int mnew = split_polygon(mcur, v0, v1);
      go(mcur, t.down1, kFromUp);
      go(mcur, t.down0, kFromUp);
      go(mnew, t.up0, kFromDown);
      go(mnew, t.up1, kFromDown);
    }
  }

  // False when no trapezoid can start the walk.
  bool split_monotone() {
    // The walk relies on zeros: an empty next_vertex slot, an unmarked chain element and an
    // unvisited trapezoid are all 0.
    std::memset(c_->chain, 0, sizeof(tri_chain_element) * 4 * size_t(c_->capacity));
    std::memset(c_->vertices, 0, sizeof(tri_vertex_chain) * size_t(c_->capacity));
    std::memset(c_->monotones, 0, sizeof(int) * size_t(c_->capacity));
    std::memset(c_->visited, 0, sizeof(int) * 4 * size_t(c_->capacity));
    for (int i = 1; i <= n_; ++i) {
      // Chain elements 1 to n start as a copy of the contours, so element, vertex and segment
      // numbers agree at first. Elements added by diagonals are numbered from n + 1, and from then
      // on the vertex must be read from the element.
      chain(i).previous = seg(i).previous;
      chain(i).next = seg(i).next;
      chain(i).vertex = i;
      vert(i).point = seg(i).first;
      vert(i).next_vertex[0] = seg(i).next;
      vert(i).position[0] = i;
      vert(i).next_free = 1;
    }
    c_->next_chain = n_;
    c_->monotone_count = 0;
    c_->monotones[0] = 1;
    int start = 0;
    for (int i = 1; i < c_->next_trapezoid; ++i)
      if (is_inside(i)) {
        start = i;
        break;
      }
    if (start == 0) return false;
    // The start is walked as if entered from its first neighbour.
    std::vector<Visit> pending;
    if (trap(start).up0 > 0)
      pending.push_back({0, start, trap(start).up0, kFromUp});
    else if (trap(start).down0 > 0)
      pending.push_back({0, start, trap(start).down0, kFromDown});
    while (!pending.empty()) {
      Visit v = pending.back();
      pending.pop_back();
      walk_one(v, pending);
    }
    // Turns the highest polygon number into a count for triangulate_monotones().
    c_->monotone_count += 1;  // polygons 0 .. count - 1
    return true;
  }

  void emit(int a, int b, int c) {
    // Checked before writing, so the caller's array is not overrun even if the rings are
    // inconsistent. For a square with a triangular hole the limit is 7 + 2 - 2 = 7. The vertex
    // numbers written count from 1, like the points.
    if (c_->triangle_count >= max_triangles_) throw Abandon{};
    out_[c_->triangle_count][0] = a;
    out_[c_->triangle_count][1] = b;
    out_[c_->triangle_count][2] = c;
    c_->triangle_count++;
  }

  void triangulate_one(int posmax, bool left_single) {
    // rc is a stack of vertices still waiting for a triangle and ri its top index. One side of the
    // piece is a single edge, so the vertices are taken along the other side, from one end of that
    // edge to the other.
    std::vector<int> rc(size_t(n_) + 1);
    int ri, vpos, v, endv;
    if (!left_single) {
      // The long side starts at the top: the stack begins with the top vertex and its successor,
      // and the run ends at the vertex before the top. In the left_single case the top's successor
      // is the bottom, so the run starts there and ends at the top.
      rc[0] = chain(posmax).vertex;
      int tmp = chain(posmax).next;
      rc[1] = chain(tmp).vertex;
      vpos = chain(tmp).next;
      endv = chain(chain(posmax).previous).vertex;
    } else {
      int tmp = chain(posmax).next;
      rc[0] = chain(tmp).vertex;
      tmp = chain(tmp).next;
      rc[1] = chain(tmp).vertex;
      vpos = chain(tmp).next;
      endv = chain(posmax).vertex;
    }
    ri = 1;
    v = chain(vpos).vertex;
    for (int guard = 0; v != endv || ri > 1; ++guard) {
      if (guard > 3 * n_ + 3) throw Abandon{};
      if (ri > 0) {
        // A positive cross product means the corner at the top of the stack is convex and can be
        // cut off. With (0,2) and (-1,1) stacked and v = (0,0) it is 2, so the triangle is
        // written. v is not advanced, because removing the corner may expose another one.
        if (cross(vert(v).point, vert(rc[ri - 1]).point, vert(rc[ri]).point) > 0) {
          emit(rc[ri - 1], rc[ri], v);
          --ri;
        } else {
          if (ri + 1 > n_) throw Abandon{};
          rc[++ri] = v;
          vpos = chain(vpos).next;
          v = chain(vpos).vertex;
        }
      } else {
        // With one vertex on the stack there is no corner to test, so v is pushed unconditionally.
        rc[++ri] = v;
        vpos = chain(vpos).next;
        v = chain(vpos).vertex;
      }
    }
    // The loop ends at endv with two vertices left on the stack, and these three form the last
    // triangle.
    emit(rc[ri - 1], rc[ri], v);
  }

  void triangulate_monotones() {
    c_->triangle_count = 0;
    for (int i = 0; i < c_->monotone_count; ++i) {
      // One trip round the ring finds the highest element, the lowest point and the number of
      // vertices. The marks reveal a ring that an earlier polygon already covered, which is then
      // skipped.
      int start = c_->monotones[i];
      int vcount = 1;
      bool processed = false;
      int vfirst = chain(start).vertex;
      tri_point ymax = vert(vfirst).point, ymin = ymax;
      int posmax = start;
      chain(start).marked = 1;
      int p = chain(start).next;
      int v;
      while ((v = chain(p).vertex) != vfirst) {
        if (chain(p).marked) {
          processed = true;
          break;
        }
        chain(p).marked = 1;
        if (tri_greater_than(vert(v).point, ymax)) {
          ymax = vert(v).point;
          posmax = p;
        }
        if (tri_less_than(vert(v).point, ymin)) ymin = vert(v).point;
        p = chain(p).next;
        vcount++;
      }
      if (processed) continue;
      if (vcount == 3) {
        // The trip has come back to the first vertex, so p, its successor and its predecessor are
        // the three corners, in ring order.
        emit(chain(p).vertex, chain(chain(p).next).vertex, chain(chain(p).previous).vertex);
      } else if (vcount > 3) {
        // If the vertex after the top is also the lowest, that side is the single edge, and
        // triangulate_one() must take the other side.
        v = chain(chain(posmax).next).vertex;
        triangulate_one(posmax, tri_equal_to(vert(v).point, ymin));
      }
    }
  }

  int run(int contours, const int* counts, const double (*points)[2], int (*triangles)[3], int max_triangles) {
    out_ = triangles;
    max_triangles_ = max_triangles;
    int i = 1;
    for (int c = 0; c < contours; ++c) {
      // Contours lie one after another in points, from index 1. Counts of 4 and 3 give segments 1
      // to 4 and 5 to 7; segment 4 leads back to 1, and segment 5 has 7 as its previous one.
      int first = i, last = i + counts[c] - 1;
      for (int k = first; k <= last; ++k) {
        tri_segment& s = c_->segments[k];
        s = tri_segment{};
        int nxt = k == last ? first : k + 1;
        s.first = {points[k][0], points[k][1]};
        s.second = {points[nxt][0], points[nxt][1]};
        s.next = nxt;
        s.previous = k == first ? last : k - 1;
      }
      i = last + 1;
    }
    c_->segments[0] = tri_segment{};
    // Entry 0 stays blank in both tables and stands for "none". The other entries are cleared as
    // they are allocated, so clearing the whole table is not needed.
    c_->next_node = 1;
    c_->next_trapezoid = 1;
    std::memset(c_->nodes, 0, sizeof(tri_node));
    std::memset(c_->trapezoids, 0, sizeof(tri_trapezoid));
    std::vector<int> perm;
    shuffle_segments(perm);
    bool ok = build_trapezoids();
    if (!split_monotone()) {
      c_->permutation = nullptr;
      return -1;
    }
    triangulate_monotones();
    // perm is destroyed on return, while the context lives on in the caller's hands.
    c_->permutation = nullptr;
    return ok ? 0 : -1;
  }

 private:
  // Borrowed from the caller, as is out_; neither is freed here.
  tri_context* c_;
  // Number of segments, which equals the number of vertices over all contours.
  int n_;
  int (*out_)[3] = nullptr;
  int max_triangles_ = 0;
};

}  // namespace

// Returns 0 on success and -1 on failure. Points are read from index 1, the triangles hold the
// same 1-based numbers, and ctx->triangle_count tells how many were written. The context's tables
// are scratch space that each call overwrites, so one context cannot serve two calls at the same
// time.
OV4_API int triangulate_polygon(tri_context* ctx, int contours, const int* counts, const double (*points)[2],
                                int (*triangles)[3]) {
  if (!ctx || !counts || !points || !triangles || contours <= 0) return -1;
  ctx->triangle_count = 0;
  if (ctx->capacity <= 0 || !ctx->nodes || !ctx->trapezoids || !ctx->segments || !ctx->chain || !ctx->vertices ||
      !ctx->monotones || !ctx->visited)
    return -1;
  long long total = 0;
  for (int c = 0; c < contours; ++c) {
    if (counts[c] < 3) return -1;
    total += counts[c];
    // One entry less than the capacity, because entry 0 is reserved. Testing inside the loop also
    // keeps the total within int range before it is converted below.
    if (total > ctx->capacity - 1) return -1;
  }
  // A polygon of v vertices and h holes has v + 2h - 2 triangles; never more are written.
  int max_triangles = int(total) + 2 * (contours - 1) - 2;
  Triangulator t(ctx, int(total));
  try {
    return t.run(contours, counts, points, triangles, max_triangles);
  } catch (const Abandon&) {
    // The permutation vector is already gone once the exception has left run(), so the pointer
    // must not survive. Zeroing the count discards triangles written before the stop.
    ctx->permutation = nullptr;
    ctx->triangle_count = 0;
    return -1;
  }
}
