// The billboard rectangle's vectors, the clipping plane's defaults, and waves turned into the core's
// wave records in core units and linked under an entity.
#include "ov3/document.h"
#include "ov3/waves.h"
#include "ov3objects/billboard_wave.h"
#include "ov3objects/document.h"
#include "ov3objects/entity.h"
#include "ov3objects/toolkit.h"
#include "ov3objects/view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A new plane has no size, its up vector is +Z and its across vector +X. These reads come before
// any setter has run, so they show what the constructor leaves.
TEST(ViewDependentPlane, DefaultsAndUnitVectors) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3ViewDependentPlane plane(&doc);
  double v[3];
  plane.UpVector(v);
  EXPECT_EQ(0.0, v[0]);
  EXPECT_EQ(1.0, v[2]);
  plane.AcrossVector(v);
  EXPECT_EQ(1.0, v[0]);
  EXPECT_EQ(0.0, plane.Width());
  EXPECT_EQ(0.0, plane.Height());

  // Setter and getter are held as member pointers so that directions and positions share one loop.
  // A direction is divided by its length: {3, -4, 0} has length 5 and reads back as {0.6, -0.8,
  // 0}. A zero vector has no length to divide by and stays zero.
  struct Case {
    int (COv3ViewDependentPlane::*set)(const double*);
    int (COv3ViewDependentPlane::*get)(double*);
    double in[3];
    double want[3];
  } cases[] = {{&COv3ViewDependentPlane::SetUpVector, &COv3ViewDependentPlane::UpVector, {0, 0, 2}, {0, 0, 1}},
               {&COv3ViewDependentPlane::SetAcrossVector, &COv3ViewDependentPlane::AcrossVector, {0, 0, 0}, {0, 0, 0}},
               {&COv3ViewDependentPlane::SetAcrossVector, &COv3ViewDependentPlane::AcrossVector, {3, -4, 0}, {0.6, -0.8, 0}},
               // Positions are kept as given.
               {&COv3ViewDependentPlane::SetOrigin, &COv3ViewDependentPlane::Origin, {3, -4, 0}, {3, -4, 0}},
               {&COv3ViewDependentPlane::SetOffset, &COv3ViewDependentPlane::Offset, {0, 0, 2}, {0, 0, 2}}};
  for (const Case& c : cases) {
    // The setter answers 1 for the zero vector too, so its result does not tell whether a
    // direction is usable.
    EXPECT_EQ(1, (plane.*c.set)(c.in));
    (plane.*c.get)(v);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(c.want[a], v[a], 1e-15) << c.in[0] << " " << a;
  }
}

TEST(ClippingPlane, ANewPlaneIsXEqualsZeroWithoutANext) {
  COv3ClippingPlane plane;
  double e[4];
  plane.PlaneEquation(e);
  EXPECT_EQ(1.0, e[0]);
  EXPECT_EQ(0.0, e[1] + e[2] + e[3]);
  EXPECT_EQ(nullptr, plane.Next());
}

// The core's frequency is one over the wavelength in core units: at scale 2, a wavelength of 5e-10
// becomes 1e-9 and gives 1e9. Zero, negative and very short wavelengths end at 1e12 instead.
TEST(Wave, CoreRecordsInCoreUnits) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  ASSERT_EQ(1, doc.SetScale(2.0));
  struct Case {
    float wavelength;
    double frequency;
    double tolerance;
  } cases[] = {{0.3f, 1.0 / 0.6, 1e-6},  // the float 0.3 widened: within float rounding
               {0.0f, 1e12, 0.0},
               {-1.0f, 1e12, 0.0},       // no negative spatial frequency
               {4e-11f, 1e12, 0.0},      // 8e-11 core units: below the smallest wavelength told apart
               {5e-10f, 1.0 / (2 * double(5e-10f)), 1e-12}};
  for (const Case& c : cases) {
    COv3Wave wave;
    EXPECT_EQ(0.3f, static_cast<float>(wave.Wavelength()));
    wave.SetWavelength(c.wavelength);
    auto* record = static_cast<_OV3_WAVE*>(wave.LoadWaveInternal(&doc));
    ASSERT_NE(nullptr, record);
    // The tolerance is relative to the expected frequency, so 0.0 demands exactly 1e12.
    EXPECT_NEAR(c.frequency, record->frequency, c.tolerance * c.frequency) << c.wavelength;
  }

  COv3Wave wave;
  const double at[3] = {1.0, -2.0, 0.25};
  wave.SetLocation(at);
  wave.SetAmplitude(0.2f);
  wave.SetDamping(0.25f);
  wave.SetPhase(1.5f);
  auto* record = static_cast<_OV3_WAVE*>(wave.LoadWaveInternal(&doc));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(nullptr, record->next);
  EXPECT_EQ(0, record->kind);
  // The centre is scaled by 2 on each axis, while amplitude and phase pass unchanged. Damping is
  // turned round: decay is 1 - 0.25 = 0.75.
  EXPECT_EQ(2.0, record->center[0]);
  EXPECT_EQ(-4.0, record->center[1]);
  EXPECT_EQ(0.5, record->center[2]);
  EXPECT_EQ(0.2f, record->amplitude);
  EXPECT_EQ(0.75f, record->decay);
  EXPECT_EQ(1.5f, record->phase);
  EXPECT_EQ(nullptr, wave.LoadWaveInternal(nullptr));
}

TEST(Wave, NamesAreCutAndEntitiesLinkTheirWaves) {
  COv3Toolkit toolkit;
  COv3Doc doc;
  COv3Wave first, second;
  // 300 characters are more than the 256 WCHAR buffer below can take; 255 of them and the
  // terminator fill it exactly.
  const std::u16string long_name(300, u'w');
  first.SetName(long_name.c_str());
  WCHAR name[256];
  first.Name(name);
  EXPECT_EQ(std::u16string(255, u'w'), std::u16string(name));

  COv3Entity entity(&doc);
  ASSERT_EQ(1, entity.AddWave(&first));
  ASSERT_EQ(1, entity.AddWave(&second));
  // The second wave has to join the chain of the node made for the first, so the count stays at
  // one.
  int nodes = 0;
  _OV3_PRIM_ATTR* node = nullptr;
  for (_OV3_PRIM_ATTR* n = entity.PropertyList(); n; n = n->next)
    if (n->kind == 4) ++nodes, node = n;
  ASSERT_EQ(1, nodes);  // one wave node holds the entity's chain, newest first
  auto* waves = reinterpret_cast<_OV3_PRIM_ATTR_WAVES*>(node)->waves;
  ASSERT_NE(nullptr, waves);
  ASSERT_NE(nullptr, waves->next);
  EXPECT_EQ(nullptr, waves->next->next);

  COv3Entity loose;  // without a document there is no pool for the record
  EXPECT_EQ(0, loose.AddWave(&first));
  EXPECT_EQ(0, entity.AddWave(nullptr));
}

}  // namespace
