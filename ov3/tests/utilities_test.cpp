/*
 * Checks the small helpers the rest of the library leans on: waiting on a state variable, building
 * a frame around a direction, reading facts out of 4 x 4 transforms, laying out a box's corners
 * and faces, and owning blocks through a linked list. Most tests feed a table of hand-worked cases
 * to one function, with expect_vec, dot and transform doing the shared arithmetic. The tests keep
 * their data local, except that the clock's test mode and the installed exception handler outlive
 * the calls that set them.
 */
#include "ov3/doc_free_list.h"
#include "ov3/geometry_utils.h"
#include "ov3/memory.h"
#include "ov3/thread_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Compares as many components as the list has, so got must hold at least that many. The index has
// already advanced when the message is built, hence i - 1.
void expect_vec(const double* got, std::initializer_list<double> want, double tolerance = 1e-12) {
  int i = 0;
  for (double w : want) EXPECT_NEAR(got[i++], w, tolerance) << "component " << i - 1;
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Row-major 4 x 4 with the linear part L and translation t.
std::vector<double> transform(std::initializer_list<double> linear, std::initializer_list<double> t = {0, 0, 0}) {
  std::vector<double> l(linear), tr(t);
  // The translation lands in elements 3, 7 and 11, so points are column vectors and the images of
  // the axes are the columns of L.
  return {l[0], l[1], l[2], tr[0], l[3], l[4], l[5], tr[1], l[6], l[7], l[8], tr[2], 0, 0, 0, 1};
}

TEST(StateWait, ReturnsOnceAnotherThreadSetsTheAwaitedValue) {
  struct Case { int initial, mask, final_value; };
  // Mask 0 waits for the value zero, and another mask for a value sharing a bit with it: 1 & 2 is
  // 0, so the second case waits until 3 is stored. The store may come before the waiter's first
  // look, and the result is the same.
  for (const Case c : {Case{5, 0, 0}, Case{1, 2, 3}, Case{0, 0xffffff, 0x10}}) {
    int state = c.initial;
    int seen = -1;
    std::thread waiter([&] { seen = ov_wait_for_state_variable_ex(&state, 1, c.mask); });
    std::atomic_ref<int>(state).store(c.final_value);
    // The join must precede the check, since seen is a plain int written by the waiter.
    waiter.join();
    EXPECT_EQ(seen, c.final_value) << "mask " << c.mask;
  }
}

TEST(StateWait, SatisfiedVariableReturnsWithoutSleeping) {
  ovw::clock_set_test_mode(true);
  const uint64_t before = ovw::clock_now_ms();
  int zero = 0, flagged = 0x40;
  EXPECT_EQ(ov_wait_for_state_variable_ex(&zero, 1000, 0), 0);
  EXPECT_EQ(ov_wait_for_state_variable(&flagged), 0x40);
  // Both variables met their condition at the start, so the test clock must not have moved.
  EXPECT_EQ(ovw::clock_now_ms(), before);
}

TEST(MakeAxes, GivesARightHandedFramePerpendicularToTheDirection) {
  struct Case { double d[3]; double tolerance; double a[3]; double b[3]; };
  // In each row a x b gives the direction scaled to unit length, which fixes the order of the two
  // axes. For (0, 0, -1), a = (-1, 0, 0) and b = (0, 1, 0).
  const Case cases[] = {
      {{0, 0, 1}, 1e-6, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -1}, 1e-6, {-1, 0, 0}, {0, 1, 0}},
      {{1, 0, 0}, 1e-6, {0, 1, 0}, {0, 0, 1}},
      // x and y below the tolerance: the frame is built from z and x.
      {{1e-5, 0, 1}, 1e-4, {1 / std::sqrt(1 + 1e-10), 0, -1e-5 / std::sqrt(1 + 1e-10)}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    double a[3], b[3];
    ov_make_axes(c.d, a, b, c.tolerance);
    expect_vec(a, {c.a[0], c.a[1], c.a[2]}, 1e-9);
    expect_vec(b, {c.b[0], c.b[1], c.b[2]}, 1e-9);
  }
  // A direction with no zero component. The dot products show unit length and right angles only;
  // handedness rests on the table above.
  const double s = 1 / std::sqrt(3.0);
  const double d[3] = {s, -s, s};
  double a[3], b[3];
  ov_make_axes(d, a, b, 1e-6);
  EXPECT_NEAR(dot(a, a), 1, 1e-12);
  EXPECT_NEAR(dot(b, b), 1, 1e-12);
  EXPECT_NEAR(dot(a, d), 0, 1e-12);
  EXPECT_NEAR(dot(b, d), 0, 1e-12);
  EXPECT_NEAR(dot(a, b), 0, 1e-12);
}

TEST(Transforms, VectorTimesRowsMayOverwriteItsInput) {
  const double rows[3][3] = {{1, 2, 3}, {0, 1, 0}, {-1, 0, 2}};
  double v[3] = {2, 3, 4};
  // Input and output are the same array, so all three sums must come from the old values. If x =
  // -2 were stored first, y would become -2 * 2 + 3 = -1 instead of 7.
  ov_transform_vector3(v, rows, v);
  expect_vec(v, {2 - 4, 4 + 3, 6 + 8});
}

TEST(Transforms, MirroringIsDetectedWhateverTheTranslation) {
  struct Case { std::vector<double> m; int reverses; };
  const double c = std::cos(0.7), s = std::sin(0.7);
  // The expected answer is 1 exactly where the determinant of the linear part is negative: 2 * -3
  // * 4 = -24 reverses, while two negated axes give +1.
  const Case cases[] = {
      {transform({1, 0, 0, 0, 1, 0, 0, 0, 1}), 0},
      {transform({-1, 0, 0, 0, 1, 0, 0, 0, 1}), 1},
      {transform({c, -s, 0, s, c, 0, 0, 0, 1}, {5, -3, 2}), 0},
      {transform({2, 0, 0, 0, -3, 0, 0, 0, 4}, {1, 1, 1}), 1},
      {transform({-1, 0, 0, 0, -1, 0, 0, 0, 1}), 0},  // a half turn, not a mirror
      {transform({0, 1, 0, 1, 0, 0, 0, 0, 1}), 1},   // x and y exchanged
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ov_transform_reverses_normals(cases[i].m.data()), cases[i].reverses) << i;
}

TEST(Transforms, InverseScaleIsPerImageOfEachAxis) {
  double out[3];
  ov_transform_get_inverse_scale(transform({2, 0, 0, 0, 2, 0, 0, 0, 2}, {7, 8, 9}).data(), out);
  expect_vec(out, {0.5, 0.5, 0.5});
  // A quarter turn about z after scaling by (2, 3, 4): the axes' images keep their lengths.
  ov_transform_get_inverse_scale(transform({0, -3, 0, 2, 0, 0, 0, 0, 4}).data(), out);
  expect_vec(out, {0.5, 1.0 / 3, 0.25});
  // The y axis collapses to zero length, and its inverse scale is reported as 0 rather than
  // infinity.
  ov_transform_get_inverse_scale(transform({1, 0, 0, 0, 0, 0, 0, 0, 1}).data(), out);
  expect_vec(out, {1, 0, 1});
}

TEST(Transforms, RAndTScalesRowsAndKeepsTheFourthRow) {
  std::vector<double> m = transform({2, 0, 0, 0, 4, 0, 0, 0, 8}, {2, 4, 8});
  m[12] = 9, m[13] = 8, m[14] = 7, m[15] = 6;
  double first[16], second[16];
  // Each of the first three rows is divided by its scale, translation included: (0, 4, 0, 4)
  // becomes (0, 1, 0, 1). The second matrix is the first with those rows times 10.
  EXPECT_EQ(ov_transform_make_r_and_t(m.data(), first, second, 10.0), 1);
  const double want_first[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 9, 8, 7, 6};
  const double want_second[16] = {10, 0, 0, 10, 0, 10, 0, 10, 0, 0, 10, 10, 9, 8, 7, 6};
  for (int i = 0; i < 16; ++i) {
    EXPECT_DOUBLE_EQ(first[i], want_first[i]) << i;
    EXPECT_DOUBLE_EQ(second[i], want_second[i]) << i;
  }
}

TEST(BoundingBox, CornersInOrderAndFacesWoundOutward) {
  // Minimum x, y, z come first, then maximum x, y, z, which is why the maximum plane of an axis is
  // at axis + 3 below.
  const double box[6] = {0, 1, 2, 10, 20, 30};
  double corners[8][3];
  EXPECT_EQ(ov_get_bounding_box_points(box, corners), 1);
  const double want[8][3] = {{0, 1, 2},   {10, 1, 2},   {10, 20, 2},  {0, 20, 2},
                             {0, 1, 30},  {10, 1, 30},  {10, 20, 30}, {0, 20, 30}};
  for (int i = 0; i < 8; ++i) expect_vec(corners[i], {want[i][0], want[i][1], want[i][2]});

  double sides[24][3];
  EXPECT_EQ(ov_get_bounding_box_sides(box, sides), 1);
  // bottom, top, front, right, back, left: the axis each lies on, and whether on the maximum side.
  const struct { int axis; bool at_max; } faces[6] = {{2, false}, {2, true}, {1, false}, {0, true}, {1, true}, {0, false}};
  for (int f = 0; f < 6; ++f) {
    const double* p = sides[4 * f];
    const int axis = faces[f].axis;
    const double plane = box[axis + (faces[f].at_max ? 3 : 0)];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sides[4 * f + k][axis], plane) << "face " << f;
    // Counter-clockwise seen from outside: the winding's normal points away from the box.
    const double* q = sides[4 * f + 1];
    const double* r = sides[4 * f + 2];
    const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double v[3] = {r[0] - q[0], r[1] - q[1], r[2] - q[2]};
    // Cross product of two successive edges. On a minimum face the outward direction is negative
    // along the axis, so the sign is flipped before the test.
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    EXPECT_GT(faces[f].at_max ? n[axis] : -n[axis], 0) << "face " << f;
  }
}

TEST(DocFreeList, RemoveReplaceAndFreeKeepOwnershipStraight) {
  _OV3_DOC_FREE_NODE* head = nullptr;
  void* a = ov_malloc(16);
  void* b = ov_malloc(16);
  void* c = ov_malloc(16);
  void* d = ov_malloc(16);
  void* stranger = ov_malloc(16);
  EXPECT_EQ(ov_replace_doc_free_list(&head, stranger, a), 2);  // empty list: a is added
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->block, a);
  // New blocks go to the front, which leaves a behind b and makes the removal below unlink a node
  // other than the head.
  EXPECT_EQ(ov_add_doc_free_list(&head, b), 1);
  EXPECT_EQ(head->block, b);

  // A block that is not listed gives 0 and stays the caller's, so stranger is still valid and is
  // freed by hand at the end.
  EXPECT_EQ(ov_remove_doc_free_list(&head, stranger, nullptr), 0);
  EXPECT_EQ(ov_remove_doc_free_list(&head, a, nullptr), 1);  // a is freed and unlinked
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->block, b);
  EXPECT_EQ(head->next, nullptr);

  EXPECT_EQ(ov_replace_doc_free_list(&head, b, c), 1);  // b is freed, c takes its node
  EXPECT_EQ(head->block, c);
  EXPECT_EQ(head->next, nullptr);
  // With a replacement given, the node stays and holds d, and c is freed, as in the replace call
  // above.
  EXPECT_EQ(ov_remove_doc_free_list(&head, c, d), 1);
  EXPECT_EQ(head->block, d);

  EXPECT_EQ(ov_free_doc_free_list(&head), 1);  // the sanitizer reports any block left behind
  EXPECT_EQ(head, nullptr);
  ov_free(stranger);
}

// Only its address is used; no exception is raised here.
LONG WINAPI host_filter(EXCEPTION_POINTERS*) { return 0; }

TEST(RenderExceptionFilter, InstalledOnlyWhenTheHostGaveOne) {
  EXPECT_EQ(ov_set_render_exception_filter(), 0);
  EXPECT_EQ(ov_install_exception_handler(host_filter), 1);
  EXPECT_EQ(ov_set_render_exception_filter(), 1);
  // Passing null withdraws the handler, so later tests in the process do not inherit it. The first
  // check above likewise relies on none being installed.
  EXPECT_EQ(ov_install_exception_handler(nullptr), 1);
  EXPECT_EQ(ov_set_render_exception_filter(), 0);
}

}  // namespace
