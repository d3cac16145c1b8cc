// The settings variables of ov4_getvar and ov4_setvar, by code range, and the AutoLISP error exit.
#include <browser2/OV4Variables.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4EnvironmentStorage.h>
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4ObjectManager.h>
#include <browser2/Utility.h>

#include <acdocman.h>
#include <aced.h>
#include <nkt/file_utils.h>
#include <nkt/registry.h>
#include <ov3objects/image_map.h>
#include <ov3objects/scene.h>

#include <cmath>
#include <numbers>

// Reads and sets numbered settings for AutoLISP and reports the outcome as a Lisp value. GetVar
// and SetVar take an argument chain that starts with a short integer code and route it by range:
// 1500 to 1599 work on the current drawing's environment, 1600 to 1699 on the user's registry
// values, and the rest goes to the ov3 functions. Drawing codes are handled on a scratch document
// that is loaded from the stored environment and, after an accepted change, written back to it.
// Successful sets then notify the event sinks or refresh what depends on the code.
int LispError(const WCHAR* message) {
  acutPrintf(u"\n\nOrvista: ");
  acutPrintf(u"%s", message ? message : u"");
  acutPrintf(u"\n");
  acedRetVoid();
  return RTERROR;
}

// Returns only the first value of a result chain to AutoLISP. The chain stays the caller's, who
// still has to release it; an empty chain returns nil.
int OV4RetFirstValue(const resbuf* chain) {
  if (!chain) return acedRetNil();
  // The end of the first value: its own item, or the list's closing item.
  const resbuf* last = chain;
  // depth counts open lists. A plain value stops at once with depth 0; for the list (1 2) the
  // items RTLB, 1, 2, RTLE give depths 1, 1, 1, 0, so last ends on the closing item. A chain that
  // ends early stops the loop as well.
  for (int depth = 0;; last = last->rbnext) {
    if (last->restype == RTLB) {
      ++depth;
    } else if (last->restype == RTLE) {
      --depth;
    } else if (last->restype == RTDOTE && last->rbnext) {
      last = last->rbnext;  // a dotted pair ends with its second value
      --depth;
    }
    if (depth <= 0 || !last->rbnext) break;
  }
  resbuf* rest = last->rbnext;
  // The chain is cut behind the first value so that acedRetVal sees nothing more, and joined again
  // right after the call. Without the second step the caller's release would miss the rest of the
  // chain.
  const_cast<resbuf*>(last)->rbnext = nullptr;
  const int r = acedRetVal(chain);
  const_cast<resbuf*>(last)->rbnext = rest;
  return r;
}

namespace {

// The first argument is the code and the second the value; null means that no value was given.
const resbuf* value_of(const resbuf* args) { return args ? args->rbnext : nullptr; }
// The type tests are strict: an integer 1 is not taken where a real 1.0 is expected, nor the other
// way round. Each accepts null and answers false.
bool is_short(const resbuf* v) { return v && v->restype == RTSHORT; }
bool is_real(const resbuf* v) { return v && v->restype == RTREAL; }
bool is_string(const resbuf* v) { return v && v->restype == RTSTR && v->resval.rstring; }
// A point given in AutoLISP comes as a 3D point (three numbers) or as a point.
bool is_point(const resbuf* v) { return v && (v->restype == RTPOINT || v->restype == RT3DPOINT); }

// Null without an application object, so each caller tests the result before it notifies.
COV4EventSinkManager* sinks() { return g_pOV4 ? g_pOV4->GetEventSinkManager() : nullptr; }

// ---- User settings ----

enum class UserKind { Flag, Integer, String };
// The kind decides both how a value is stored, as a DWORD or as a string, and which AutoLISP type
// a set accepts. The name is the registry value under OV4_SETTINGS_KEY.
struct UserVariable {
  int code;
  const WCHAR* name;
  UserKind kind;
};
// A new entry needs a code from 1600 to 1699, since GetVar and SetVar send only that range here,
// and a code of its own, since the search stops at the first match.
const UserVariable kUserVariables[] = {
    {1600, u"ShowStartDockerAtStartup", UserKind::Flag},     {1601, u"UseDroppingSounds", UserKind::Flag},
    {1602, u"UseRenderFinishedSound", UserKind::Flag},       {1605, u"AttachSound", UserKind::String},
    {1606, u"DropSound", UserKind::String},                  {1607, u"RenderCompleteSound", UserKind::String},
    {1620, u"IsCompletionACADCommand", UserKind::Flag},      {1621, u"IsCompletionDOSCommand", UserKind::Flag},
    {1625, u"CompletionAcadCommand", UserKind::String},      {1626, u"CompletionDOSCommand", UserKind::String},
    {1627, u"IncludeFilenameForDOSCommand", UserKind::Flag}, {1640, u"RadiosityUpdate", UserKind::Integer},
    {1641, u"RaytraceUpdate", UserKind::Integer},            {1642, u"RealTimeExposureUpdate", UserKind::Flag},
    {1650, u"DefaultUnitsType", UserKind::Integer},          {1651, u"PaperUnits", UserKind::Integer},
    {1652, u"MaxSelectedForProps", UserKind::Integer},       {1653, u"ShowFloorOneAsGround", UserKind::Flag},
    {1660, u"ViewModeFolders", UserKind::Integer},           {1661, u"ViewModeLibraries", UserKind::Integer},
    {1662, u"ViewModeOthers", UserKind::Integer},
};

// Codes in the gaps, such as 1603, give null, which ends as nil in AutoLISP.
const UserVariable* user_variable(int code) {
  for (const UserVariable& v : kUserVariables)
    if (v.code == code) return &v;
  return nullptr;
}

// ---- Drawing settings ----

// What the drawing functions work on: the current environment applied to a scratch document.
struct EnvironmentScratch {
  AcApDocument* doc = nullptr;
  AcDbObjectId id;
  COV4Doc document;
  COV4EnvironmentExtensions hdr;
  // This pointer and the next are obtained from the document member above and are not released
  // here. A copy of the struct would still point to what came from the first one's document, so it
  // is passed by reference.
  COv3GlobalReflectedEnv* reflected = nullptr;
  COv3BackgroundImageMap* image = nullptr;
};

// True guarantees that doc, reflected and image are set, and the read and write functions below
// use them without testing. It fails without a current document, a manager, a valid environment id
// or a stored object of the expected class.
bool load_environment(EnvironmentScratch& s) {
  s.doc = acDocManagerPtr()->curDocument();
  COV4EnvironmentManager* manager = g_pOV4 && s.doc ? g_pOV4->GetEnvironmentManager(s.doc) : nullptr;
  if (!manager) return false;
  manager->GetCurrentEnvironment(s.id);
  if (s.id.isNull() || !s.id.isValid()) return false;
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, s.id, AcDb::kForRead) != Acad::eOk) return false;
  COV4EnvironmentStorage* storage = COV4EnvironmentStorage::cast(object);
  // What the storage cannot apply stays at the scratch document's defaults.
  if (storage) storage->WriteToDocument(&s.document, &s.hdr);
  // The object is closed before the class test can return, so it does not stay open on either
  // path. From here on the work is done on the scratch copy.
  object->close();
  if (!storage) return false;
  s.reflected = s.document.ReflectedEnvironment();
  s.image = s.reflected ? s.reflected->BackgroundImageMap() : nullptr;
  return s.document.Environment() && s.reflected && s.image;
}

// The components go from float to double, so a stored 0.1 comes back as about 0.1000000015.
int ret_point(const float p[3]) {
  const ads_point point = {p[0], p[1], p[2]};
  return acedRetPoint(point);
}
// The reverse step narrows doubles to floats; the caller must have checked that the item is a
// point.
void to_floats(const resbuf* v, float out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = float(v->resval.rpoint[k]);
}
// Both bounds are included.
bool in_range(const resbuf* v, double low, double high) {
  return is_real(v) && v->resval.rreal >= low && v->resval.rreal <= high;
}

// The value of a drawing code returned to AutoLISP; FALSE for no setting or a failing getter.
BOOL read_drawing(int code, EnvironmentScratch& s) {
  const COV4EnvironmentExtensions& h = s.hdr;
  COv3GlobalReflectedEnv* r = s.reflected;
  COv3BackgroundImageMap* m = s.image;
  // The buffer starts at zero, so a component that a getter does not fill is returned as 0. The
  // fourth place serves the projection angles.
  float p[4] = {};
  // A getter that fills a buffer answers 1 or more.
  auto point = [&](int got) { return got >= 1 ? (ret_point(p), TRUE) : FALSE; };
  switch (code) {
    case 1500: acedRetStr(h.m_strFilename.Wide()); return TRUE;
    case 1501: acedRetReal(double(h.m_iProjection)); return TRUE;
    case 1502: acedRetReal(h.m_dRotation * 180.0 / std::numbers::pi); return TRUE;
    // Radians are stored and degrees returned: half of pi gives 90.
    case 1503: acedRetReal(h.m_dTransparency); return TRUE;
    case 1504: acedRetInt(h.m_iToneOperator); return TRUE;
    case 1505: acedRetReal(h.m_dBrightness); return TRUE;
    case 1506: acedRetReal(h.m_dContrast); return TRUE;
    case 1507: acedRetInt(h.m_iLuminosityIndex); return TRUE;
    case 1508: acedRetInt(h.m_iBlurSamples); return TRUE;
    case 1509: acedRetReal(h.m_dBlurAmount); return TRUE;
    case 1520: acedRetInt(r->BackgroundColorMode()); return TRUE;
    case 1521: return point(r->BackgroundColor(p));
    case 1522: return point(r->BackgroundLowerColor(p));
    case 1523: return point(r->BackgroundMiddleColor(p));
    case 1524: return point(r->BackgroundGradientColorAngles(p));
    case 1530: acedRetInt(r->CloudsOn()); return TRUE;
    case 1531: acedRetInt(r->CloudSeed()); return TRUE;
    case 1532: acedRetReal(r->CloudRotation()); return TRUE;
    case 1533: acedRetInt(r->CloudFlags()); return TRUE;
    case 1534: return point(r->CloudSheetScale(p));
    case 1535: return point(r->CloudSheetColor(p));
    case 1536: acedRetReal(r->CloudSheetDensity()); return TRUE;
    case 1537: acedRetReal(r->CloudSheetTransparency()); return TRUE;
    case 1538: acedRetReal(r->CloudSheetHorizon()); return TRUE;
    case 1539: return point(r->Cloud3DScale(p));
    case 1540: return point(r->Cloud3DColor(p));
    case 1541: acedRetReal(r->Cloud3DScaleV()); return TRUE;
    case 1542: acedRetInt(r->Cloud3DNumber()); return TRUE;
    case 1550: acedRetInt(r->BackgroundImageOn()); return TRUE;
    case 1551: {
      WCHAR name[OV3_IMAGE_MAP_NAME_CHARS] = {};
      // A getter answering less than 1 leaves the name unset, so nothing is returned to AutoLISP
      // and the caller supplies nil.
      if (m->FileName(name) < 1) return FALSE;
      acedRetStr(name);
      return TRUE;
    }
    case 1552: acedRetInt(m->MaskType()); return TRUE;
    case 1553: acedRetInt(m->MaskFlags()); return TRUE;
    case 1554: return point(m->MaskColor(p));
    case 1555: acedRetInt(m->Flags()); return TRUE;
    case 1556: acedRetInt(m->Projection()); return TRUE;
    case 1557: acedRetReal(m->Opacity()); return TRUE;
    case 1558:
    case 1559:
      if (m->PlanarScale(p) < 1) return FALSE;
      // 1558 returns p[0] and 1559 p[1], the two parts of the planar scale.
      acedRetReal(p[code - 1558]);
      return TRUE;
    case 1560:
      // The z of the point carries nothing.
      return point(m->PlanarOffset(p));
    case 1561: return point(m->CylindricalProjectionAngles(p));
    case 1562:
      if (m->CylindricalProjectionAngles(p) < 1) return FALSE;
      // The angles getter fills four values: 1561 returns the first three as a point and this code
      // the fourth. 1563 and 1564 divide the spherical angles in the same way.
      acedRetReal(p[3]);
      return TRUE;
    case 1563: return point(m->SphericalProjectionAngles(p));
    case 1564:
      if (m->SphericalProjectionAngles(p) < 1) return FALSE;
      acedRetReal(p[3]);
      return TRUE;
    default: return FALSE;
  }
}

// An .hdr or .ovi picture that exists.
bool is_hdr_file(const WCHAR* path) {
  // The extension is compared without a dot and without regard to case.
  const CNKTString extension = NKTGetFileExtension(path);
  return (extension.CompareNoCase(u"hdr") == 0 || extension.CompareNoCase(u"ovi") == 0) && NKTIsExistingFile(path);
}

// The value applied to the record or through the toolkit's setter (which answers 1 or more);
// FALSE for no setting, a value of another type or out of its range.
BOOL write_drawing(int code, const resbuf* v, EnvironmentScratch& s) {
  // Only the scratch document and its record are changed here. A value that is refused therefore
  // leaves the drawing as it was, and one that is accepted reaches it when SetDrawingVariable
  // stores the scratch.
  COV4EnvironmentExtensions& h = s.hdr;
  COv3GlobalReflectedEnv* r = s.reflected;
  COv3BackgroundImageMap* m = s.image;
  float p[4] = {};
  auto ok = [](int answer) { return answer >= 1 ? TRUE : FALSE; };
  // The three helpers that follow test the AutoLISP type before they convert the value and call
  // the setter, so a value of the wrong type does not reach the toolkit.
  auto with_point = [&](auto setter) {
    if (!is_point(v)) return FALSE;
    to_floats(v, p);
    return ok(setter(p));
  };
  auto with_real = [&](auto setter) { return is_real(v) ? ok(setter(float(v->resval.rreal))) : FALSE; };
  auto with_short = [&](auto setter) { return is_short(v) ? ok(setter(int(v->resval.rint))) : FALSE; };
  // The record has no setter that could refuse a value, so the range is checked here and the field
  // keeps its old value on FALSE.
  auto set_real = [&](double& field, double low, double high) {
    if (!in_range(v, low, high)) return FALSE;
    field = v->resval.rreal;
    return TRUE;
  };
  // The integer HDR codes take any short integer (decisions.md).
  auto set_short = [&](int& field) {
    if (!is_short(v)) return FALSE;
    field = v->resval.rint;
    return TRUE;
  };
  // A part of a pair or quadruple: the whole read, the part replaced, the whole written back.
  auto partial = [&](auto get, auto set, int first, int count) {
    // One component comes as a real and several as a point, which carries three.
    if (count == 1 ? !is_real(v) : !is_point(v)) return FALSE;
    // The read must succeed first: the write stores the whole buffer, and without the read the
    // untouched parts would be stored as zeros.
    if (get(p) < 1) return FALSE;
    // For 1562, first is 3 and count is 1: p[3] takes the new real while p[0] to p[2] keep what
    // was just read. For 1561, first is 0 and count is 3, and p[3] is kept.
    for (int k = 0; k < count; ++k) p[first + k] = float(count == 1 ? v->resval.rreal : v->resval.rpoint[k]);
    return ok(set(p));
  };
  switch (code) {
    case 1500:
      // The file has to exist when the value is set; a path to a missing picture or one of another
      // type is refused.
      if (!is_string(v) || !is_hdr_file(v->resval.rstring)) return FALSE;
      h.m_strFilename = v->resval.rstring;
      return TRUE;
    case 1501: return set_short(h.m_iProjection);
    case 1502:
      if (!in_range(v, 0.0, 360.0)) return FALSE;
      // Degrees are given and radians stored, the reverse of the getter: 90 becomes about 1.5708.
      h.m_dRotation = v->resval.rreal * std::numbers::pi / 180.0;
      return TRUE;
    case 1503: return set_real(h.m_dTransparency, 0.0, 1.0);
    case 1504: return set_short(h.m_iToneOperator);
    case 1505: return set_real(h.m_dBrightness, -5.0, 5.0);
    // The lower bound keeps a contrast of zero out.
    case 1506: return set_real(h.m_dContrast, 0.0001, 1.0);
    case 1507: return set_short(h.m_iLuminosityIndex);
    case 1508: return set_short(h.m_iBlurSamples);
    case 1509: return set_real(h.m_dBlurAmount, 0.0, 1.0);
    case 1520: return with_short([&](int x) { return r->SetBackgroundColorMode(x); });
    case 1521: return with_point([&](float* x) { return r->SetBackgroundColor(x); });
    case 1522: return with_point([&](float* x) { return r->SetBackgroundLowerColor(x); });
    case 1523: return with_point([&](float* x) { return r->SetBackgroundMiddleColor(x); });
    case 1524: return with_point([&](float* x) { return r->SetBackgroundGradientColorAngles(x); });
    case 1530: return with_short([&](int x) { return r->SetCloudsOn(x); });
    case 1531: return with_short([&](int x) { return r->SetCloudSeed(x); });
    case 1532: return with_real([&](float x) { return r->SetCloudRotation(x); });
    case 1533: return with_short([&](int x) { return r->SetCloudFlags(x); });
    case 1534: return with_point([&](float* x) { return r->SetCloudSheetScale(x); });
    case 1535: return with_point([&](float* x) { return r->SetCloudSheetColor(x); });
    case 1536: return with_real([&](float x) { return r->SetCloudSheetDensity(x); });
    case 1537: return with_real([&](float x) { return r->SetCloudSheetTransparency(x); });
    case 1538: return with_real([&](float x) { return r->SetCloudSheetHorizon(x); });
    case 1539: return with_point([&](float* x) { return r->SetCloud3DScale(x); });
    case 1540: return with_point([&](float* x) { return r->SetCloud3DColor(x); });
    case 1541: return with_real([&](float x) { return r->SetCloud3DScaleV(x); });
    case 1542: return with_short([&](int x) { return r->SetCloud3DNumber(x); });
    case 1550: return with_short([&](int x) { return r->SetBackgroundImageOn(x); });
    case 1551: return is_string(v) ? ok(m->SetFileName(v->resval.rstring)) : FALSE;
    case 1552: return with_short([&](int x) { return m->SetMaskType(x); });
    case 1553: return with_short([&](int x) { return m->SetMaskFlags(x); });
    case 1554: return with_point([&](float* x) { return m->SetMaskColor(x); });
    case 1555: return with_short([&](int x) { return m->SetFlags(x); });
    case 1556: return with_short([&](int x) { return m->SetProjection(x); });
    case 1557: return with_real([&](float x) { return m->SetOpacity(x); });
    case 1558:
    case 1559:
      // The code itself picks the part: 1558 gives index 0 and 1559 index 1.
      return partial([&](float* x) { return m->PlanarScale(x); }, [&](float* x) { return m->SetPlanarScale(x); },
                     code - 1558, 1);
    case 1560:
      // Both offsets are replaced together, so no read comes first; the z of the given point is
      // ignored.
      if (!is_point(v)) return FALSE;
      p[0] = float(v->resval.rpoint[0]);
      p[1] = float(v->resval.rpoint[1]);
      return ok(m->SetPlanarOffset(p));
    case 1561:
      return partial([&](float* x) { return m->CylindricalProjectionAngles(x); },
                     [&](float* x) { return m->SetCylindricalProjectionAngles(x); }, 0, 3);
    case 1562:
      return partial([&](float* x) { return m->CylindricalProjectionAngles(x); },
                     [&](float* x) { return m->SetCylindricalProjectionAngles(x); }, 3, 1);
    case 1563:
      return partial([&](float* x) { return m->SphericalProjectionAngles(x); },
                     [&](float* x) { return m->SetSphericalProjectionAngles(x); }, 0, 3);
    case 1564:
      return partial([&](float* x) { return m->SphericalProjectionAngles(x); },
                     [&](float* x) { return m->SetSphericalProjectionAngles(x); }, 3, 1);
    default: return FALSE;
  }
}

// The current drawing's lighting (kind 3) or planting (kind 4) manager rebuilds its tree.
void rebuild_object_tree(int kind) {
  // The application object, the docker manager, the list, the document or its record may be
  // absent; the call then does nothing.
  COV4DockerManager* dockers = g_pOV4 ? g_pOV4->GetDockerManager() : nullptr;
  COV4ObjectManagerList* list = dockers ? dockers->GetObjectManagerList(kind) : nullptr;
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if (COV4ObjectManager* manager = list && doc ? list->GetRecordForDocument(doc) : nullptr)
    manager->SetDirtyFlag(1, TRUE, FALSE);
}

}  // namespace

// A handler that answers TRUE has already set the AutoLISP return value. FALSE means that it has
// not, and nil is returned here. Only an argument that is not a short integer is an error; an
// unknown code gives nil and RTNORM.
int COV4Variables::GetVar(const resbuf* args) {
  OV4_TRACE();
  if (!is_short(args)) return LispError(u"Short integer expected");
  const int code = args->resval.rint;
  BOOL done = FALSE;
  if (code >= 1500 && code <= 1599)
    done = GetDrawingVariable(args);
  else if (code >= 1600 && code <= 1699)
    done = GetUserVariable(args);
  else
    done = GetHostVariable(args);
  if (!done) acedRetNil();
  return RTNORM;
}

// AutoLISP gets T when the value was stored and nil when the code, the type or the range was
// refused or the storing failed. Here the handlers return no Lisp value themselves.
int COV4Variables::SetVar(const resbuf* args) {
  OV4_TRACE();
  if (!is_short(args)) return LispError(u"Short integer expected");
  const int code = args->resval.rint;
  BOOL done = FALSE;
  if (code >= 1500 && code <= 1599)
    done = SetDrawingVariable(args);
  else if (code >= 1600 && code <= 1699)
    done = SetUserVariable(args);
  else
    done = SetHostVariable(args);
  if (done)
    acedRetT();
  else
    acedRetNil();
  return RTNORM;
}

// The caller has checked that the first argument is a short integer, so its number is read without
// a test.
BOOL COV4Variables::GetUserVariable(const resbuf* args) {
  OV4_TRACE();
  const UserVariable* variable = user_variable(args->resval.rint);
  if (!variable) return FALSE;
  CNKTRegistry registry;
  // No default here: an absent value reads nil.
  if (variable->kind == UserKind::String) {
    CNKTString text;
    if (!registry.ReadString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, variable->name, text)) return FALSE;
    acedRetStr(text.Wide());
    return TRUE;
  }
  DWORD value = 0;
  if (!registry.ReadDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, variable->name, value)) return FALSE;
  // The conversion back to int restores negative numbers: -1 is stored as 0xFFFFFFFF and read as
  // -1. A flag stored as 0 reads nil, just as an absent one does, though this function answers
  // TRUE for the first and FALSE for the second.
  if (variable->kind == UserKind::Integer)
    acedRetInt(int(value));
  else if (value)
    acedRetT();
  else
    acedRetNil();
  return TRUE;
}

BOOL COV4Variables::SetUserVariable(const resbuf* args) {
  OV4_TRACE();
  const UserVariable* variable = user_variable(args->resval.rint);
  const resbuf* v = value_of(args);
  // A call without a value is refused. An explicit nil is an item of its own, so it passes and
  // stores 0 for a flag.
  if (!variable || !v) return FALSE;
  CNKTRegistry registry;
  bool written = false;
  switch (variable->kind) {
    // Only T stores 1.
    case UserKind::Flag:
      written = registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, variable->name, v->restype == RTT ? 1 : 0);
      break;
    case UserKind::Integer:
      // The type test comes first, so a value of another type writes nothing and leaves written
      // false.
      written = is_short(v) &&
                registry.WriteDWORD(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, variable->name, DWORD(int(v->resval.rint)));
      break;
    case UserKind::String:
      written = is_string(v) && registry.WriteString(HKEY_CURRENT_USER, OV4_SETTINGS_KEY, variable->name, v->resval.rstring);
      break;
  }
  if (!written) return FALSE;
  // The sinks are told only after the write succeeded, so what they read from the registry is the
  // new value.
  if (COV4EventSinkManager* manager = sinks()) manager->OnPreferencesChanged();
  return TRUE;
}

// Reading loads a scratch copy each time and stores nothing back.
BOOL COV4Variables::GetDrawingVariable(const resbuf* args) {
  OV4_TRACE();
  EnvironmentScratch scratch;
  if (!load_environment(scratch)) return FALSE;
  // The lock is held until the function returns.
  CAcadDocLock lock(scratch.doc);
  if (lock.Failed()) return FALSE;
  return read_drawing(args->resval.rint, scratch);
}

// Loads the whole environment, changes one setting and stores the whole again, so the settings not
// addressed by the code go back as they were loaded.
BOOL COV4Variables::SetDrawingVariable(const resbuf* args) {
  OV4_TRACE();
  const resbuf* v = value_of(args);
  if (!v) return FALSE;
  EnvironmentScratch scratch;
  if (!load_environment(scratch)) return FALSE;
  CAcadDocLock lock(scratch.doc);
  // A refused value returns before the stored object is opened for writing.
  if (lock.Failed() || !write_drawing(args->resval.rint, v, scratch)) return FALSE;
  AcDbObject* object = nullptr;
  if (acdbOpenAcDbObject(object, scratch.id, AcDb::kForWrite) != Acad::eOk) return FALSE;
  COV4EnvironmentStorage* storage = COV4EnvironmentStorage::cast(object);
  // The names are seen from the storage: ReadFromDocument takes the scratch document's settings
  // into the stored object, the counterpart of WriteToDocument in load_environment.
  if (storage) storage->ReadFromDocument(&scratch.document, &scratch.hdr);
  object->close();
  if (!storage) return FALSE;
  // The notice comes after close, so a sink that opens the environment does not find it still open
  // for writing.
  if (COV4EventSinkManager* manager = sinks()) manager->OnEnvironmentSettingsChanged(scratch.doc);
  return TRUE;
}

// The whole argument chain, code included, is passed on to ov3_getvar. The result belongs to this
// function and is released after its first value has been returned to AutoLISP.
BOOL COV4Variables::GetHostVariable(const resbuf* args) {
  OV4_TRACE();
  resbuf* result = InvokeLisp(u"ov3_getvar", const_cast<resbuf*>(args));
  if (!result) return FALSE;
  OV4RetFirstValue(result);
  acutRelRb(result);
  return TRUE;
}

BOOL COV4Variables::SetHostVariable(const resbuf* args) {
  OV4_TRACE();
  resbuf* result = InvokeLisp(u"ov3_setvar", const_cast<resbuf*>(args));
  // Success is read from the first item before the chain is released, because the item is gone
  // afterwards.
  const bool written = result && result->restype == RTT;
  acutRelRb(result);
  if (!written) return FALSE;
  // The answer is ignored on purpose of the result: a code without a follow-up was still set, so
  // AutoLISP gets T.
  OnHostVariableSet(args->resval.rint);
  return TRUE;
}

// Carries a changed ov3 setting on to whatever in this program depends on it. The ranges do not
// overlap, so the order of the tests does not matter; a code between them, such as 1340, needs no
// follow-up and gives FALSE.
BOOL COV4Variables::OnHostVariableSet(int code) {
  OV4_TRACE();
  AcApDocument* doc = acDocManagerPtr()->curDocument();
  if ((code >= 1001 && code <= 1002) || (code >= 3000 && code <= 3100)) {
    OV4PropertyRefresh();
  } else if (code >= 1010 && code <= 1327) {
    if (COV4EventSinkManager* manager = sinks()) manager->OnRaytraceSettingsChanged(doc);
  } else if (code >= 1350 && code <= 1441) {
    // These codes change environment settings on the ov3 side, so the drawing's current
    // environment is stored anew.
    OV4StoreCurrentEnvironment(doc);
  } else if (code == 1700) {
    if (COV4EventSinkManager* manager = sinks()) manager->OnPreferencesChanged();
  } else if (code >= 2000 && code <= 2999) {
    // Codes 2000 to 2999 rebuild the lighting tree, and 3200 to 3218 below the planting tree.
    rebuild_object_tree(3);
  } else if (code >= 3200 && code <= 3218) {
    rebuild_object_tree(4);
  } else {
    return FALSE;
  }
  return TRUE;
}
