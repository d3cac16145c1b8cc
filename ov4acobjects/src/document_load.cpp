// The scene document's model: loaded from the drawing by the render host in toolkit-request mode,
// with the document's entity filter and zone factors, and whether a (re)load is due.
#include "ov4acobjects/document.h"

#include "library_state.h"
#include "ov3/document.h"
#include "ov3/light.h"
#include "ov3/radiosity_mesh.h"
#include "ov4acad/model_load.h"

using ov4ac::library;

namespace {

// The model-loading hooks ask the document whose model loads (none once it has gone).
int validate_entity(resbuf* data) {
  COv4AcDoc* target = library().load_target;
  return target ? target->ValidateEntity(data) : 1;
}
double apply_lighting_zone(resbuf* data) {
  COv4AcDoc* target = library().load_target;
  return target ? target->ApplyLightingZone(data) : -1.0;
}

constexpr int kLoaded = 0x1;
constexpr int kReloadRequests = 0x4 | 0x8 | 0x40;
constexpr int kLightsReload = 0x40;
constexpr int kLoadedThroughSceneObjects = 0x200;
constexpr int kDaylightMode2 = 0x2;

}  // namespace

int COv4AcDoc::LoadModel(OV4AC_LOAD_PROGRESS progress, void* user, int) {
  _OV3_DOCUMENT* core = Data();
  ac_force_reload(core, 0x44);
  ov4ac::LibraryState& state = library();
  state.load_target = this;
  install_host_entity_validator(validate_entity);
  install_host_apply_lighting_zone(apply_lighting_zone);
  core->radiosity_step = 0;
  if (core->render_method == 1) ov_reset_radiosity_mesh(core);
  state.load_progress = progress;
  if (RadiosityDaylightMode() == 2) core->daylight |= kDaylightMode2;
  else core->daylight &= ~kDaylightMode2;
  ov_set_sun_and_sky(core);
  ac_set_toolkit_request(1);
  const int result = acad_load_model(core, 0, 0, reinterpret_cast<intptr_t>(user));
  ov_document_set_flags(core, kLoadedThroughSceneObjects, true);
  ac_set_toolkit_request(0);
  return result;
}

int COv4AcDoc::ValidateEntity(resbuf*) { return 1; }
double COv4AcDoc::ApplyLightingZone(resbuf*) { return -1.0; }

int COv4AcDoc::LoadRequired() {
  const int flags = ov_document_flags(Data());
  if (!(flags & kLoaded)) return 2;
  return (flags & kReloadRequests) ? 1 : 0;
}

int COv4AcDoc::SetLightsDirty() {
  ov_document_set_flags(Data(), kLightsReload, true);
  return 1;
}
