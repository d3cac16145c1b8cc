/*
 * Gives the camera's tests their common ground: it finds the module beside the running test
 * binary, loads and unloads it around each fixture test, and turns a camera's state into one
 * comparable string. A round-trip test alters a camera with change_all, files it, reads it back
 * and compares the two through describe. The labels and their order in describe are also relied on
 * by the record tests, which build expected lines by hand and cut lines at " override=", so both
 * sides must change together.
 */
#pragma once
// Helpers of the camera's tests: the module loaded through the host, a camera's every value as
// one line, hand-made drawing-file records.
#include "acad_test_util.h"
#include "ov4_OvCamera.h"

#include <rxregsvc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

namespace camtest {

// Takes the directory from the executable's own path, so the tests do not depend on the working
// directory. readlink adds no terminator and returns -1 on failure, hence the explicit length; a
// failure gives an empty string.
inline std::string bin_dir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string p(buf, n > 0 ? size_t(n) : 0);
  return p.substr(0, p.rfind('/'));
}
// The module by the name the host knows it under; the resolver finds libHVX-OvCameraDb18.so.
inline std::string module_host_path() { return bin_dir() + "/HVX-OvCameraDb18.dbx"; }
// Returns by value: a c_str() taken straight from the call lasts only to the end of that full
// expression, so keep the string in a variable for longer use.
inline std::u16string module_path() { return acadtest::wpath(module_host_path()); }

inline std::string owned(WCHAR* s) {
  std::string r = s ? utf16_to_utf8(s) : "<none>";
  free(s);
  return r;
}

// Every value a camera keeps, in one line, so that two cameras compare as strings.
inline std::string describe(ov4_OvCamera* c, bool withOverride = true) {
  using acadtest::n6;
  AcGePoint3d eye, target;
  AcGeVector3d up;
  double angle = 0, noise = 0, fstop = 0, brj = 0, bfj = 0, residual = 0, bleeding = 0;
  short cx = 0, cy = 0, proj = 0, st = 0, q = 0, br = 0, bf = 0, samples = 0, rm = 0, brs = 0, bfs = 0, steps = 0;
  int ov = 0, sidr = 0, soft = 0, dof = 0, blr = 0, blf = 0, ca = 0, rl = 0, walk = 0, interior = 0, alpha = 0,
      dist = 0, mat = 0, eo = 0, vis = 0, dis = 0, code = 0, dormant = 0;
  WCHAR* name = nullptr;
  WCHAR* saveName = nullptr;
  // The getters assert the open mode, so a camera that lives in a database must be open for read
  // here, or they throw AcRxAbort.
  c->camera(eye), c->target(target), c->normal(up), c->angle(angle), c->Name(name), c->SaveName(saveName);
  c->override(ov), c->cx(cx), c->cy(cy), c->projection(proj), c->SaveType(st), c->SaveImageDuringRender(sidr);
  c->Quality(q), c->Noise(noise), c->BouncesReflection(br), c->BouncesRefraction(bf), c->SoftShadows(soft);
  c->Samples(samples), c->DOF(dof), c->FStop(fstop), c->BlurryReflections(blr), c->BlurryRefractions(blf);
  c->Caustics(ca), c->RecalculateLights(rl), c->RenderMethod(rm), c->IsCurrentWalkaboutCamera(walk);
  c->IsInterior(interior), c->SaveAlphaChannel(alpha), c->SaveDistanceChannel(dist), c->SaveMaterialChannel(mat);
  c->EnvironmentOverride(eo), c->Visible(vis), c->InternallyDisabled(dis), c->EnvironmentCode(code);
  c->BlurryReflectionSamples(brs), c->BlurryReflectionJitter(brj), c->BlurryRefractionSamples(bfs);
  c->BlurryRefractionJitter(bfj), c->RadiositySteps(steps), c->TargetResidual(residual), c->ColorBleeding(bleeding);
  c->Dormant(dormant);
  std::string s = "name=" + owned(name) + " eye=" + n6(eye.x) + "," + n6(eye.y) + "," + n6(eye.z) + " target=" +
                  n6(target.x) + "," + n6(target.y) + "," + n6(target.z) + " up=" + n6(up.x) + "," + n6(up.y) + "," +
                  n6(up.z) + " angle=" + n6(angle);
  // Override does not survive filing: a camera with 1 reads back as 0. Round-trip comparisons
  // therefore pass false to leave it out.
  if (withOverride) s += " override=" + std::to_string(ov);
  // Shorts, ints and doubles all pass through double, which holds the integer values exactly, so
  // one loop can format them.
  for (auto [k, v] : std::initializer_list<std::pair<const char*, double>>{
           {"cx", cx}, {"cy", cy}, {"proj", proj}, {"savetype", st}, {"sidr", sidr}, {"quality", q}, {"noise", noise},
           {"br", br}, {"bf", bf}, {"soft", soft}, {"samples", samples}, {"dof", dof}, {"fstop", fstop}, {"blr", blr},
           {"blf", blf}, {"caustics", ca}, {"recalc", rl}, {"method", rm}, {"walk", walk}, {"interior", interior},
           {"alpha", alpha}, {"dist", dist}, {"mat", mat}, {"eo", eo}, {"visible", vis}, {"disabled", dis},
           {"envcode", code}, {"brs", brs}, {"brj", brj}, {"bfs", bfs}, {"bfj", bfj}, {"steps", steps},
           {"residual", residual}, {"bleeding", bleeding}, {"dormant", dormant}})
    s += std::string(" ") + k + "=" + n6(v);
  return s + " savename=" + owned(saveName);
}

// Changes every setting away from its default.
inline void change_all(ov4_OvCamera* c, int salt) {
  // salt shifts only cx, cy, noise and the environment code, so cameras changed with different
  // salts differ: salt 1 gives 801, 601, 1.05 and -13. Name, points, up vector and angle stay as
  // they were. A camera in a database must be open for write.
  c->setOverride(1), c->setCx(short(800 + salt)), c->setCy(short(600 + salt)), c->setProjection(2);
  c->setSaveType(3), c->setSaveName(u"C:\\out\\shot.png"), c->setSaveImageDuringRender(1), c->setQuality(4);
  c->setNoise(0.05 + salt), c->setBouncesReflection(6), c->setBouncesRefraction(7), c->setSoftShadows(0);
  c->setSamples(9), c->setDOF(1), c->setFStop(8.0), c->setBlurryReflections(0), c->setBlurryRefractions(0);
  c->setCaustics(0), c->setRecalculateLights(1), c->setRenderMethod(2), c->setIsCurrentWalkaboutCamera(1);
  c->setIsInterior(1), c->setSaveAlphaChannel(0), c->setSaveDistanceChannel(0), c->setSaveMaterialChannel(0);
  c->setEnvironmentOverride(1), c->setVisible(0), c->setInternallyDisabled(1), c->setEnvironmentCode(-12 - salt);
  c->setBlurryReflectionSamples(5), c->setBlurryReflectionJitter(0.3), c->setBlurryRefractionSamples(6);
  c->setBlurryRefractionJitter(0.4), c->setRadiositySteps(250), c->setTargetResidual(0.02);
  c->setColorBleeding(0.75), c->SetDormant(1);
}

// The module loaded and initialised by the host, unloaded at the end.
class CameraModule : public ::testing::Test {
 protected:
  // A failed load is fatal, so the test body is skipped; TearDown is still called.
  void SetUp() override { ASSERT_TRUE(acrxLoadModule(module_path().c_str(), false)); }
  void TearDown() override { acrxUnloadModule(module_path().c_str()); }
};

}  // namespace camtest
