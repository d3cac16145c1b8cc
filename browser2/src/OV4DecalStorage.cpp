// A decal's storage on an entity: the decal record list that the render host's ov3_getdecals gives
// and ov3_setdecals takes, one record of 27 items a decal, read and written by position.
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4Decal.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/Utility.h>

#include <aced.h>

#include <cmath>
#include <cstring>

namespace {

// The type of each item of a record, in order.
constexpr short kItemCodes[OV4_DECAL_RECORD_ITEMS] = {
    RTSTR,  RTSHORT, RT3DPOINT, RT3DPOINT, RT3DPOINT, RTREAL, RTREAL, RTREAL,    RTREAL,
    RTREAL, RTREAL,  RTSHORT,   RTREAL,    RTREAL,    RTREAL, RTREAL, RTSHORT,   RTSHORT,
    RT3DPOINT, RTREAL, RTREAL,  RTREAL,    RTREAL,    RT3DPOINT, RTREAL, RTREAL, RTREAL};

// Said on the command line when the host refused a page's decals.
constexpr int kStoreRefused = 12083;

bool entity_name(AcDbObjectId entity, ads_name& name) {
  return !entity.isNull() && acdbGetAdsName(name, entity) == Acad::eOk;
}

// Runs the host's function on the entity with the argument chain behind it (taken over); the
// answer, or null with failed set when the call did not succeed.
resbuf* invoke(const WCHAR* function, const ads_name entity, resbuf* arguments, bool& failed) {
  resbuf* call = acutBuildList(RTSTR, function, RTENAME, entity, RTNONE);
  call->rbnext->rbnext = arguments;
  resbuf* answer = nullptr;
  failed = acedInvoke(call, &answer) < 0;
  acutRelRb(call);
  if (failed) {
    acutRelRb(answer);
    return nullptr;
  }
  return answer;
}

BOOL store(AcDbObjectId entity, const resbuf* records) {
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  ads_name name;
  if (!entity_name(entity, name)) return FALSE;
  resbuf* arguments;
  if (records) {
    // The records go wrapped in one list.
    arguments = acutNewRb(RTLB);
    arguments->rbnext = DuplicateResbuf(records);
    AppendResbuf(arguments, acutNewRb(RTLE));
  } else {
    arguments = acutNewRb(RTNIL);
  }
  bool failed = false;
  resbuf* answer = invoke(u"ov3_setdecals", name, arguments, failed);
  // The host answers T when it took the list; its refusals come back as nil.
  const BOOL stored = !failed && answer && answer->restype == RTT;
  acutRelRb(answer);
  return stored;
}

void set_real(resbuf*& node, double value) {
  node->resval.rreal = value;
  node = node->rbnext;
}

void set_short(resbuf*& node, int value) {
  node->resval.rint = short(value);
  node = node->rbnext;
}

void set_point(resbuf*& node, const double p[3]) {
  for (int i = 0; i < 3; ++i) node->resval.rpoint[i] = p[i];
  node = node->rbnext;
}

void set_colour(resbuf*& node, const float c[3]) {
  const double p[3] = {c[0], c[1], c[2]};
  set_point(node, p);
}

void colour_of(const resbuf* node, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = float(node->resval.rpoint[i]);
}

}  // namespace

resbuf* COV4Decal::GetDecalList(AcDbObjectId entity) {
  OV4_TRACE();
  CAcadDocLock lock;
  if (lock.Failed()) return nullptr;
  ads_name name;
  if (!entity_name(entity, name)) return nullptr;
  bool failed = false;
  resbuf* answer = invoke(u"ov3_getdecals", name, nullptr, failed);
  if (!answer || answer->restype == RTNIL) {
    acutRelRb(answer);
    return nullptr;
  }
  // The answer comes as one list of records: the records are what is inside it.
  if (answer->restype == RTLB && answer->rbnext && answer->rbnext->restype == RTLB) {
    resbuf* records = answer->rbnext;
    answer->rbnext = nullptr;
    acutRelRb(answer);
    resbuf* beforeLast = records;
    while (beforeLast->rbnext && beforeLast->rbnext->rbnext) beforeLast = beforeLast->rbnext;
    if (beforeLast->rbnext && beforeLast->rbnext->restype == RTLE) {
      acutRelRb(beforeLast->rbnext);
      beforeLast->rbnext = nullptr;
    }
    return records;
  }
  return answer;
}

BOOL COV4Decal::SetDecalList(AcDbObjectId entity, const resbuf* records) {
  OV4_TRACE();
  return records ? store(entity, records) : FALSE;
}

BOOL COV4Decal::ClearDecals(AcDbObjectId entity) {
  OV4_TRACE();
  return store(entity, nullptr);
}

BOOL COV4Decal::FindListBeginMarker(resbuf*& node) {
  while (node && node->restype != RTLB) node = node->rbnext;
  return node != nullptr;
}

resbuf* COV4Decal::GetDecalInfoAtIndex(resbuf* records, int index) {
  OV4_TRACE();
  if (!records || index < 0) return nullptr;
  resbuf* node = records;
  for (int i = 0;; ++i) {
    if (!FindListBeginMarker(node)) return nullptr;
    if (i == index) return node;
    // On past this record's end.
    while (node && node->restype != RTLE) node = node->rbnext;
    if (!node) return nullptr;
    node = node->rbnext;
  }
}

resbuf* COV4Decal::CreateNewDecalResbuf(resbuf* records) {
  OV4_TRACE();
  // acutNewRb gives zeroed values: a record whose projection is unknown still has every item set.
  resbuf* begin = acutNewRb(RTLB);
  resbuf* tail = begin;
  for (short code : kItemCodes) {
    tail->rbnext = acutNewRb(code);
    tail = tail->rbnext;
  }
  tail->rbnext = acutNewRb(RTLE);
  if (records) AppendResbuf(records, begin);
  return begin;
}

void COV4Decal::WriteRecord(resbuf* begin) {
  if (!HasRecordShape(begin)) return;
  resbuf* node = begin->rbnext;
  WCHAR file[OV3_IMAGE_MAP_NAME_CHARS] = {};
  FileName(file);
  if (node->resval.rstring) acutDelString(node->resval.rstring);
  node->resval.rstring = DuplicateAcutString(file);
  node = node->rbnext;
  const int projection = Projection();
  if (projection >= 1 && projection <= 3) node->resval.rint = short(projection - 1);
  node = node->rbnext;
  double origin[3], across[3], up[3];
  Origin(origin), AcrossVector(across), UpVector(up);
  set_point(node, origin);
  set_point(node, across);
  set_point(node, up);
  if (projection == 1) {
    set_real(node, 0), set_real(node, 0), set_real(node, Width()), set_real(node, Height());
  } else if (projection == 2) {
    set_real(node, AzimuthStart()), set_real(node, 0), set_real(node, AzimuthStop()), set_real(node, Height());
  } else {
    set_real(node, AzimuthStart()), set_real(node, AltitudeStart()), set_real(node, AzimuthStop());
    set_real(node, AltitudeStop());
  }
  set_real(node, Strength());
  set_real(node, Bump());
  set_short(node, Flags());
  set_real(node, Radius());
  set_real(node, std::sqrt(1.0 - double(kDr())));
  set_real(node, kt());
  set_real(node, kDt());
  set_short(node, MaskType());
  set_short(node, MaskFlags());
  float colour[3];
  MaskColor(colour);
  set_colour(node, colour);
  set_real(node, MaskRange());
  set_real(node, MaskBlur());
  set_real(node, kSh());
  set_real(node, nSh());
  ColorSh(colour);
  set_colour(node, colour);
  set_real(node, Ior());
  set_real(node, Atten());
  set_real(node, Luminance());
}

BOOL COV4Decal::HasRecordShape(const resbuf* begin) {
  if (!begin || begin->restype != RTLB) return FALSE;
  const resbuf* node = begin->rbnext;
  for (int i = 0; i < OV4_DECAL_RECORD_ITEMS; ++i, node = node->rbnext)
    if (!node || node->restype != kItemCodes[i]) return FALSE;
  return node && node->restype == RTLE;
}

BOOL COV4Decal::ReadRecord(const resbuf* begin) {
  // Another shape is refused before anything is taken from it.
  if (!HasRecordShape(begin)) return FALSE;
  const resbuf* items[OV4_DECAL_RECORD_ITEMS];
  const resbuf* node = begin->rbnext;
  for (int i = 0; i < OV4_DECAL_RECORD_ITEMS; ++i, node = node->rbnext) items[i] = node;

  SetFileName(items[0]->resval.rstring ? items[0]->resval.rstring : u"");
  const int code = items[1]->resval.rint;
  if (code >= 0 && code <= 2) SetProjection(code + 1);
  SetOrigin(items[2]->resval.rpoint);
  double across[3] = {items[3]->resval.rpoint[0], items[3]->resval.rpoint[1], items[3]->resval.rpoint[2]};
  double up[3] = {items[4]->resval.rpoint[0], items[4]->resval.rpoint[1], items[4]->resval.rpoint[2]};
  SetAcrossVector(across);
  SetUpVector(up);
  const double a = items[5]->resval.rreal, b = items[6]->resval.rreal, c = items[7]->resval.rreal,
               d = items[8]->resval.rreal;
  const int projection = Projection();
  if (projection == 1) {
    SetWidth(c);
    SetHeight(d);
    SetAzimuthStart(0), SetAzimuthStop(0), SetAltitudeStart(0), SetAltitudeStop(0);
  } else if (projection == 2) {
    SetAzimuthStart(float(a));
    SetAzimuthStop(float(c));
    SetHeight(d);
    SetAltitudeStart(0), SetAltitudeStop(0);
  } else {
    SetAzimuthStart(float(a)), SetAltitudeStart(float(b)), SetAzimuthStop(float(c)), SetAltitudeStop(float(d));
    SetWidth(0), SetHeight(0);
  }
  SetStrength(float(items[9]->resval.rreal));
  SetBump(float(items[10]->resval.rreal));
  SetFlags(items[11]->resval.rint);
  SetRadius(items[12]->resval.rreal);
  const float v = float(items[13]->resval.rreal);
  SetkDr(1.0f - v * v);
  Setkt(float(items[14]->resval.rreal));
  SetkDt(float(items[15]->resval.rreal));
  SetMaskType(items[16]->resval.rint);
  SetMaskFlags(items[17]->resval.rint);
  float colour[3];
  colour_of(items[18], colour);
  SetMaskColor(colour);
  SetMaskRange(float(items[19]->resval.rreal));
  SetMaskBlur(float(items[20]->resval.rreal));
  SetkSh(float(items[21]->resval.rreal));
  SetnSh(float(items[22]->resval.rreal));
  colour_of(items[23], colour);
  SetColorSh(colour);
  SetIor(float(items[24]->resval.rreal));
  SetAtten(float(items[25]->resval.rreal));
  SetLuminance(float(items[26]->resval.rreal));
  return TRUE;
}

int COV4Decal::Load(AcDbObjectId entity, int index) {
  OV4_TRACE();
  resbuf* chain = GetDecalList(entity);
  if (!chain) return 0;
  const resbuf* begin = GetDecalInfoAtIndex(chain, index);
  const BOOL read = begin && ReadRecord(begin);
  acutRelRb(chain);
  return read ? 1 : 0;
}

int COV4Decal::Save(AcDbObjectId entity, int index, BOOL append) {
  OV4_TRACE();
  resbuf* chain = GetDecalList(entity);
  resbuf* target;
  if (chain) {
    target = append ? nullptr : GetDecalInfoAtIndex(chain, index);
    // A record of another shape is not written into: the decal goes to the end.
    if (!target || !HasRecordShape(target)) target = CreateNewDecalResbuf(chain);
  } else {
    target = chain = CreateNewDecalResbuf(nullptr);
  }
  WriteRecord(target);
  const BOOL stored = SetDecalList(entity, chain);
  acutRelRb(chain);
  return stored;
}

BOOL COV4Decal::StoreDecals(AcDbObjectId entity, const std::vector<COV4Decal>& decals) {
  OV4_TRACE();
  if (decals.empty()) return ClearDecals(entity);
  resbuf* chain = nullptr;
  for (const COV4Decal& decal : decals) {
    resbuf* record = CreateNewDecalResbuf(chain);
    if (!chain) chain = record;
    // The toolkit's getters are not const: write from a copy.
    COV4Decal copy(decal);
    copy.WriteRecord(record);
  }
  const BOOL stored = SetDecalList(entity, chain);
  acutRelRb(chain);
  if (!stored) acutPrintf(u"\n%s\n", OV4Text(kStoreRefused));
  return stored;
}

int OV4AttachDecal(AcDbObjectId entity, const WCHAR* image, int projection, HWND view) {
  OV4_TRACE();
  COV4Decal decal;
  decal.SetFileName(image);
  decal.SetProjection(projection);
  if (!decal.PickLocation()) return 0;
  if (decal.Edit(view, TRUE) <= 0) return 0;
  return decal.Save(entity, 0, TRUE);
}
