/*
 * Fills a document storage with known values and turns one into text, so that a test can compare
 * two storages as strings. The fill goes through the setters, with two plug-in states built from
 * seed bytes, and the text is read back through the matching getters. A field missing from either
 * side would let its loss go unnoticed, so a new filed field belongs in both. The fields that are
 * not filed stay out of the text and have a check of their own against their defaults. The
 * functions are inline so that several sources can include them.
 */
#pragma once
// A document storage with every filed field away from its default, and a text of every filed
// field, so that two objects compare field by field.
#include <browser2/OV4DocumentStorage.h>

#include <acdocman.h>

#include <cstring>
#include <sstream>
#include <string>

namespace storagetest {

// All sixteen bytes equal the seed, so the first byte alone tells two of these ids apart.
inline UUID uuid(uint8_t seed) {
  UUID u{};
  std::memset(&u, seed, sizeof u);
  return u;
}

// The data goes in with its length in bytes, so zero bytes inside it count and no terminator is
// added.
inline CPlugInState state(uint8_t seed, BOOL on, const std::string& data) {
  CPlugInState s(uuid(seed));
  s.SetOn(on);
  s.SetData(data.data(), DWORD(data.size()));
  return s;
}

// Floors [0, 2.8, 5.6] and [-3], two plug-in states, an HDR file and the render window
// (0.1, 0.2, 0.9, 0.8); the cameras are the two ids given (objects of the storage's drawing).
inline void fill(COV4DocumentStorage& s, AcDbObjectId walkabout, AcDbObjectId current) {
  s.SetAutoAntiAliasSensitivity(FALSE);
  s.SetForceReload(TRUE);
  s.SetRenderSelectedOnly(TRUE);
  s.SetRS_MaintainAspectRatio(FALSE);
  s.SetRS_SaveImageDuringRender(TRUE);
  s.SetDPI(300);
  s.SetWalkaboutCameraId(walkabout);
  s.SetCurrentCameraId(current);
  // Three different values, set in the order red, blue, green, so that swapped channels show in
  // the text.
  s.SetWalkaboutBackgroundRed(11);
  s.SetWalkaboutBackgroundBlue(22);
  s.SetWalkaboutBackgroundGreen(33);
  s.SetWalkaboutShowPlanarBackground(FALSE);
  s.SetWalkaboutBrightness(-4);
  s.SetNewEnvironmentCode(7);
  s.SetHDRBackgroundRotation(45.5);
  s.SetHDRBackgroundTransparency(0.25);
  s.SetHDRBackgroundOn(TRUE);
  // Plain ASCII, because the text form narrows each character to a single byte.
  s.SetHDRBackgroundFilename(u"C:\\Skies\\Dusk sky.hdr");
  s.SetHDRBackgroundBrightness(1.5);
  s.SetHDRBackgroundContrast(0.75);
  s.SetHDRBackgroundToneOperator(3);
  s.SetHDRBackgroundProjection(4);
  s.SetHDRIDomeHandle(u"2A7");
  s.SetHDRBackgroundLuminosityIndex(5);
  s.SetHDRBackgroundBlurSamples(16);
  s.SetHDRBackgroundBlurAmount(0.125);
  s.SetRadiosityTargetResidual(0.02);
  s.SetDolly(0.3);
  s.SetOrbitUpDown(6);
  s.SetOrbitLeftRight(7);
  s.SetWalk(0.8);
  s.SetTurn(9);
  s.SetLookUp(10);
  s.SetPanMultiplier(2);
  s.SetRenderWindow(0.1, 0.2, 0.9, 0.8);
  s.SetCurrentFloor(2);
  s.SetHeightForNewFloors(2.8);
  // Levels are appended, so any already in the storage must go first; otherwise filling the same
  // storage twice would leave six upper levels instead of three.
  s.RemoveAllUpperLevels();
  s.RemoveAllLowerLevels();
  for (double l : {0.0, 2.8, 5.6}) s.AddUpperFloorLevel(l);
  s.AddLowerFloorLevel(-3);
  s.SetLayerFilter(u"A-*");
  // Read back through GetLayerFilterShowFrozen, despite the different spelling.
  s.SetLayerFilderShowFrozen(TRUE);
  s.SetProjection(1);
  s.SetAutoCADViewportScale(0);
  s.SetDaylightHeight(1.2);
  s.SetDaylightWidth(0.9);
  s.SetBackground(0.5f);
  s.SetDaylightMode(3);
  // The length 10 keeps the zero byte after "glow"; without it the string would end at 4
  // characters. The 300 bytes of the second state exceed what a one-byte length can hold, which
  // would leave 44. One state is on and the other off.
  const CPlugInState a = state(0xA1, TRUE, std::string("glow\0state", 10)), b = state(0xB2, FALSE, std::string(300, 'x'));
  s.AddOrChangePlugInRecord(&a);
  s.AddOrChangePlugInRecord(&b);
}

// Every filed field, one a line; the cameras as the handles of the ids they resolve to in the
// current drawing.
inline std::string filed_fields(const COV4DocumentStorage& s) {
  std::ostringstream o;
  // A null pointer gives an empty text. Only the low byte of each character survives, so names
  // that differ beyond it would look the same.
  auto text = [](const WCHAR* w) {
    std::string t;
    for (; w && *w; ++w) t += char(*w);
    return t;
  };
  // Seventeen significant digits tell any two different doubles apart; the stream's default of six
  // would hide small losses.
  o.precision(17);
  o << "aa " << s.GetAutoAntiAliasSensitivity() << " reload " << s.ForceReload() << " selected "
    << s.GetRenderSelectedOnly() << " aspect " << s.GetRS_MaintainAspectRatio() << " save "
    << s.GetRS_SaveImageDuringRender() << " dpi " << s.GetDPI() << "\n";
  // Handles stay with an object when its drawing is saved and reopened, while object ids hold only
  // for the session, so handles are what can be compared.
  o << "walkabout " << s.GetWalkaboutCameraId().handle().value() << " current " << s.GetCurrentCameraId().handle().value()
    << "\n";
  o << "rgb " << s.GetWalkaboutBackgroundRed() << " " << s.GetWalkaboutBackgroundBlue() << " "
    << s.GetWalkaboutBackgroundGreen() << " planar " << s.GetWalkaboutShowPlanarBackground() << " bright "
    << s.GetWalkaboutBrightness() << " env " << s.GetNewEnvironmentCode() << "\n";
  o << "hdr " << s.GetHDRBackgroundRotation() << " " << s.GetHDRBackgroundTransparency() << " "
    << s.GetHDRBackgroundOn() << " " << text(s.GetHDRBackgroundFilename()) << " " << s.GetHDRBackgroundBrightness()
    << " " << s.GetHDRBackgroundContrast() << " " << s.GetHDRBackgroundToneOperator() << " "
    << s.GetHDRBackgroundProjection() << " " << text(s.GetHDRIDomeHandle()) << " "
    << s.GetHDRBackgroundLuminosityIndex() << " " << s.GetHDRBackgroundBlurSamples() << " "
    << s.GetHDRBackgroundBlurAmount() << "\n";
  o << "residual " << s.RadiosityTargetResidual() << " steps " << s.GetDolly() << " " << s.GetOrbitUpDown() << " "
    << s.GetOrbitLeftRight() << " " << s.GetWalk() << " " << s.GetTurn() << " " << s.GetLookUp() << " "
    << s.GetPanMultiplier() << "\n";
  double l, t, r, b;
  s.GetRenderWindow(&l, &t, &r, &b);
  o << "window " << l << " " << t << " " << r << " " << b << "\n";
  o << "floor " << s.GetCurrentFloor() << " height " << s.GetHeightForNewFloors() << " upper";
  // Levels are written in index order, so the same levels in another order make a different text.
  for (int i = 0; i < s.GetUpperFloors(); ++i) o << " " << s.GetUpperFloorLevel(i);
  o << " lower";
  for (int i = 0; i < s.GetLowerFloors(); ++i) o << " " << s.GetLowerFloorLevel(i);
  o << "\n";
  o << "layers " << text(s.GetLayerFilter()) << " " << s.GetLayerFilterShowFrozen() << " projection "
    << s.GetProjection() << " scale " << s.GetAutoCADViewportScale() << " daylight " << s.GetDaylightHeight() << " "
    << s.GetDaylightWidth() << " background " << s.GetBackground() << " mode " << s.DaylightMode() << "\n";
  // The order of the states counts in the comparison too. One byte is enough for the id, as the
  // ids made here repeat it: 0xA1 prints as 161 and 0xB2 as 178. The data is written by its size,
  // zero bytes included.
  for (int i = 0; i < s.GetPlugStateCount(); ++i) {
    const CPlugInState* st = s.GetPlugInState(i);
    o << "state " << int(reinterpret_cast<const uint8_t*>(&st->Uuid())[0]) << " on " << st->On() << " "
      << std::string(reinterpret_cast<const char*>(st->Data()), st->BufferSize()) << "\n";
  }
  // The text can contain a zero byte from the plug-in data, so compare it as a std::string; a
  // comparison through c_str would stop there.
  return o.str();
}

// The memory-only fields are at their defaults.
inline bool memory_fields_at_defaults(const COV4DocumentStorage& s) {
  return s.GetViewportResolutionHeight() == 480 && !s.IgnoreChanges() && !s.GetLoadedForRadiosity() &&
         s.GetHDRBackgroundView() == nullptr;
}

}  // namespace storagetest
