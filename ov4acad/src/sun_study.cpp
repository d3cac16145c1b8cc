// Sun studies as inserts of the hidden block "OV3_SUN_STUDY", one per study, their settings in the
// insert's "Orvista3" keyed values.
#include "ov4acad/sun_study.h"

#include "acdbads.h"
#include "aced.h"
#include "hidden_block.h"
#include "host_parts.h"
#include "ov3/memory.h"

#include <cstring>

namespace {

const WCHAR kBlock[] = u"OV3_SUN_STUDY";
const WCHAR kLayer[] = u"OV3_UTIL";
constexpr int kCreationKey = 1000;
constexpr uint32_t kDefaultCompressor = 0x32337669;  // "iv32"

// Group 1070 is the 16-bit integer of extended data, hence the cast. The compressor code needs 32
// bits and is written as group 1071 instead.
resbuf* integer(int v) { return acutBuildList(1070, short(v), RTNONE); }
resbuf* real(double v) { return acutBuildList(1040, v, RTNONE); }
// Two integers travel as one 3D point with z = 0: {640, 480} becomes (640, 480, 0). A double holds
// every int32_t exactly, so read_size gets the same numbers back.
resbuf* size(const int32_t* s) {
  const double p[3] = {double(s[0]), double(s[1]), 0};
  return acutBuildList(1010, p, RTNONE);
}

// Truncated towards zero and held to the int range (NaN gives 0): sizes and settings come from
// drawings written elsewhere.
int to_int(double v) {
  // Only NaN differs from itself. This test and the two range tests must come before the cast,
  // because converting an out-of-range double to int is undefined. 12.9 gives 12 and -3.7 gives
  // -3.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

// The current render document's setting of a key (0 without a document's store).
double doc(int key) {
  const ov4::HostParts& parts = ov4::host_parts();
  // The slot is tested because it may be empty; the settings that default to the document's then
  // default to 0.
  return parts.doc_real ? parts.doc_real(key, 0) : 0.0;
}

void read_int(int key, resbuf* chain, int32_t* out, int dflt) {
  int v = dflt;
  ac_xd_get_int(key, chain, &v, dflt);
  *out = v;
}

void read_size(int key, resbuf* chain, int32_t* out) {
  // The default handed over for a missing size, which comes out as -1 x -1 and so differs from any
  // real size.
  static const double kNone[3] = {-1, -1, 0};
  double p[3];
  ac_xd_get_point(key, chain, p, kNone);
  out[0] = to_int(p[0]);
  out[1] = to_int(p[1]);
}

}  // namespace

// Fills the settings only: entity and next are left to the caller, and the chain is not released.
// Each key must keep the number and the kind of value that write_sun_study uses for it, or stored
// studies no longer read back.
void ov4::read_sun_study(resbuf* chain, ac_sun_study* s) {
  read_int(6000, chain, &s->flags, 4);
  ac_xd_get_wstring(6001, chain, s->base_file, u"", 512);
  ac_xd_get_wstring(6002, chain, s->image_format, u"", 512);
  ac_xd_get_wstring(6003, chain, s->output_kind, u"", 512);
  ac_xd_get_wstring(6004, chain, s->name, u"", 512);
  read_int(6005, chain, &s->kind, 1);
  read_int(6006, chain, &s->sky_mode, 1);
  read_int(6007, chain, &s->start, 420);
  read_int(6008, chain, &s->end, 840);
  read_int(6009, chain, &s->date, 180);
  read_int(6010, chain, &s->frame_count, 12);
  read_int(6011, chain, &s->time_step, 60);
  read_int(6012, chain, &s->day_step, 30);
  ac_xd_get_float(6013, chain, &s->fraction, 0);
  read_int(6020, chain, &s->frames_per_second, 15);
  int compressor = int(kDefaultCompressor);
  // Read as a 32-bit value through a signed int, then cast back to unsigned, so all bits of the
  // code survive.
  ac_xd_get_long(6021, chain, &compressor, int(kDefaultCompressor));
  s->compressor = uint32_t(compressor);
  read_int(6022, chain, &s->video_quality, 10000);
  read_size(6030, chain, s->image_size);
  read_size(6031, chain, s->second_size);
  // From here on many defaults come from the current render document, so a study without these
  // keys takes over the document's settings. The doc() calls run even when the key is present, as
  // they are plain arguments.
  read_int(6032, chain, &s->rt_flags, to_int(doc(1300)));
  read_int(6033, chain, &s->rt_quality, to_int(doc(1325)));
  read_int(6034, chain, &s->rt_reflections, to_int(doc(1304)));
  read_int(6035, chain, &s->rt_refractions, to_int(doc(1305)));
  ac_xd_get_float(6036, chain, &s->rt_noise, doc(1320));
  ac_xd_get_float(6037, chain, &s->rt_f_stop, doc(1326));
  ac_xd_get_float(6038, chain, &s->rt_focal_distance, doc(1327));
  ac_xd_get_float(6040, chain, &s->exposure[0], doc(1060));
  ac_xd_get_float(6041, chain, &s->exposure[1], doc(1061));
  ac_xd_get_float(6042, chain, &s->exposure[2], doc(1308));
  read_int(6050, chain, &s->radiosity_steps, 100);
  ac_xd_get_float(6051, chain, &s->colour_bleed, doc(1206));
  // A drawing written elsewhere may hold any numbers: the frames, the steps, the day and the two
  // times are held to their ranges, which the frames' times are computed from.
  const auto clamp = [](int32_t& v, int lo, int hi) { v = v < lo ? lo : v > hi ? hi : v; };
  // Runs after all reads, so it covers defaults as well as stored values. A frame count of 5000
  // becomes 1440, and a time step of 0 becomes 1. Fields not listed here keep whatever number the
  // drawing held.
  clamp(s->frame_count, 1, 1440);
  clamp(s->time_step, 1, 1440);
  clamp(s->day_step, 1, 365);
  clamp(s->date, 0, 364);
  clamp(s->start, 0, 1440);
  clamp(s->end, 0, 1440);
  clamp(s->frames_per_second, 1, 60);
  clamp(s->radiosity_steps, 1, 100000);
}

void ov4::write_sun_study(resbuf* chain, const ac_sun_study* s) {
  ac_xd_set(6000, chain, integer(s->flags));
  ac_xd_set_string(6001, chain, s->base_file);
  ac_xd_set_string(6002, chain, s->image_format);
  ac_xd_set_string(6003, chain, s->output_kind);
  ac_xd_set_string(6004, chain, s->name);
  ac_xd_set(6005, chain, integer(s->kind));
  ac_xd_set(6006, chain, integer(s->sky_mode));
  ac_xd_set(6007, chain, integer(s->start));
  ac_xd_set(6008, chain, integer(s->end));
  ac_xd_set(6009, chain, integer(s->date));
  ac_xd_set(6010, chain, integer(s->frame_count));
  ac_xd_set(6011, chain, integer(s->time_step));
  ac_xd_set(6012, chain, integer(s->day_step));
  ac_xd_set(6013, chain, real(s->fraction));
  ac_xd_set(6020, chain, integer(s->frames_per_second));
  ac_xd_set(6021, chain, acutBuildList(1071, int32_t(s->compressor), RTNONE));
  ac_xd_set(6022, chain, integer(s->video_quality));
  ac_xd_set(6030, chain, size(s->image_size));
  ac_xd_set(6031, chain, size(s->second_size));
  ac_xd_set(6032, chain, integer(s->rt_flags));
  ac_xd_set(6033, chain, integer(s->rt_quality));
  ac_xd_set(6034, chain, integer(s->rt_reflections));
  ac_xd_set(6035, chain, integer(s->rt_refractions));
  ac_xd_set(6036, chain, real(s->rt_noise));
  ac_xd_set(6037, chain, real(s->rt_f_stop));
  ac_xd_set(6038, chain, real(s->rt_focal_distance));
  // The three exposure values take the consecutive keys 6040, 6041 and 6042.
  for (int i = 0; i < 3; ++i) ac_xd_set(6040 + i, chain, real(s->exposure[i]));
  ac_xd_set(6050, chain, integer(s->radiosity_steps));
  ac_xd_set(6051, chain, real(s->colour_bleed));
}

ac_sun_study* ac_list_sun_studies(void) {
  resbuf* filter = acutBuildList(RTDXF0, u"INSERT", 2, kBlock, RTNONE);
  ads_name ss;
  // "_X" searches the whole drawing without asking the user. A drawing without studies ends here
  // too, so a null result means either no studies or a failed search.
  const int found = acedSSGet(u"_X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (found != RTNORM) return nullptr;
  // Preset to 0, so the loop does nothing if the length cannot be read.
  int32_t n = 0;
  acedSSLength(ss, &n);
  ac_sun_study* head = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    ads_name en;
    if (acedSSName(ss, i, en) != RTNORM) continue;
    // The application list is passed because extended data is returned only for the applications
    // asked for.
    resbuf* chain = acdbEntGetX(en, RegappRb());
    if (!chain) continue;
    auto* s = static_cast<ac_sun_study*>(ov_calloc(1, sizeof(ac_sun_study)));
    if (!s) {
      acutRelRb(chain);
      // Out of memory ends the loop, but the selection set is still freed and the studies read so
      // far are returned.
      break;
    }
    ov4::read_sun_study(chain, s);
    acutRelRb(chain);
    s->entity[0] = en[0];
    s->entity[1] = en[1];
    // Each study goes in front of the earlier ones, so inserts selected as A, B, C are listed as
    // C, B, A. The caller gets the nodes, which come from ov_calloc.
    s->next = head;
    head = s;
  }
  acedSSFree(ss);
  return head;
}

int ac_make_sun_study_insert(ads_name entity) {
  // The block definition has to exist before an insert can refer to it.
  if (!ov4::make_hidden_block(kBlock, kCreationKey)) return 0;
  static const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  resbuf* insert = acutBuildList(RTDXF0, u"INSERT", 8, kLayer, 2, kBlock, 10, origin, 210, z, RTNONE);
  const int made = insert && acdbEntMake(insert) == RTNORM;
  acutRelRb(insert);
  // acdbEntLast names the newest entity, so it must directly follow the successful acdbEntMake.
  // The insert carries no settings yet.
  return made && acdbEntLast(entity) == RTNORM ? 1 : 0;
}

// study->entity must name an existing insert, as set by ac_list_sun_studies or ac_new_sun_study.
// The entity's data is read, the study's values are set in that chain, and the whole chain is
// handed back with acdbEntMod.
int ac_update_sun_study(ac_sun_study* study) {
  if (!study) return 0;
  resbuf* chain = acdbEntGetX(study->entity, RegappRb());
  if (!chain) return 0;
  ov4::write_sun_study(chain, study);
  const int written = acdbEntMod(chain) == RTNORM;
  acutRelRb(chain);
  return written ? 1 : 0;
}

int ac_new_sun_study(ac_sun_study* study) {
  if (!study) return 0;
  ads_name en;
  if (!ac_make_sun_study_insert(en)) return 0;
  // The name is stored first because ac_update_sun_study finds the new insert through it. If no
  // insert could be made, the study is left as it was.
  study->entity[0] = en[0];
  study->entity[1] = en[1];
  return ac_update_sun_study(study);
}
