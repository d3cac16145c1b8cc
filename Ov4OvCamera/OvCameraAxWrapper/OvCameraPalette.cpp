// The camera in the Properties palette: categories, display names, which rows show and are
// editable, the choices of a property, the X, Y and Z rows of a point, the display texts of the UI
// plug-in and the environments of the camera's drawing.
#include "OvCamera.h"

#include "wrapper_log.h"

#include <acdbads.h>
#include <aced.h>
#include <adscodes.h>

#include <string>
#include <vector>

namespace {
constexpr char kSource[] = "Ov4OvCamera\\OvCameraAxWrapper\\OvCameraPalette.cpp";

// Display names by DISPID; 0x401 is the host object's.
const struct {
  // DISPIDs 2 and 3 have no entry because they are the points. The order of the entries does not
  // matter, as GetDisplayName scans the whole table, but a DISPID may appear once at most.
  DISPID dispid;
  UINT text;
} kDisplayNames[] = {
    {1, 10701},  {4, 10702},  {5, 10703},  {6, 10704},  {7, 1266},   {8, 1267},   {9, 1275},   {10, 10705},
    {11, 10706}, {12, 1276},  {13, 1271},  {14, 1268},  {15, 1272},  {16, 1273},  {17, 1260},  {18, 1279},
    {19, 1263},  {20, 1269},  {0x401, 10700}, {21, 1261}, {22, 1262}, {23, 1280}, {24, 1264}, {25, 1259},
    {26, 1281},  {27, 1277},  {28, 1278},  {29, 10707}, {30, 10708}, {31, 10709}, {32, 10710}, {33, 10711},
    {34, 10712}, {35, 10713}, {36, 10714}, {37, 10715}, {38, 10716}, {39, 10717}, {40, 1211},
};

// Properties offered as a two-way choice with the values 0 and 1. DISPID 26 also has two choices
// but uses texts of its own, so it is handled apart.
bool is_flag(DISPID id) {
  for (DISPID f : {6, 12, 17, 19, 21, 22, 23, 24, 27, 28, 29, 31, 40})
    if (f == id) return true;
  return false;
}

// The DISPIDs whose choice values the object gives itself.
bool has_own_values(DISPID id) {
  // Must name the same DISPIDs for which GetPredefinedStrings builds a list: the flags plus 9, 10,
  // 13, 25, 26 and 30. If one is added there alone, its picked cookie goes to the property map
  // instead of becoming a value here.
  return id == 6 || id == 9 || id == 10 || id == 12 || id == 13 || id == 17 || id == 19 || (id >= 21 && id <= 31) ||
         id == 40;
}

}  // namespace

// Joins string literals at compile time, so the argument must itself be a literal: "Editable"
// becomes "COvCamera::Editable".
#define TRACE_METHOD(name) OVWRAP_TRACE("COvCamera::" name, kSource)

// The gap from 29 to 31 and DISPID 39 are left out on purpose of the test: MapPropertyToCategory
// puts the matching ones in category 0, and ShowProperty hides them while the camera's override
// flag is zero.
bool COvCamera::IsDispIdRaytraceSetting(DISPID id) { return (id >= 7 && id <= 28) || (id >= 32 && id <= 38) || id == 40; }

const WCHAR* COvCamera::InternalString(UINT) { return u"???"; }

// Calls a function the plug-in has registered under a name with the host, so there is no link-time
// dependency on the plug-in. Any failure ends in the fallback text.
const WCHAR* COvCamera::OV4String(UINT id) {
  TRACE_METHOD("OV4String");
  resbuf* args = acutBuildList(RTSTR, u"internal_ov4_getstring", RTLONG, int(id), 0);
  resbuf* result = nullptr;
  const int status = acedInvoke(args, &result);
  acutRelRb(args);
  // The tests run from left to right, so result is known to be non-null before its fields are
  // read. A call that failed or answered with another type may still have handed over a list,
  // which is released before leaving.
  if (status != RTNORM || !result || result->restype != RTSTR || !result->resval.rstring) {
    if (result) acutRelRb(result);
    return InternalString(id);
  }
  const WCHAR* text = result->resval.rstring;
  size_t n = 0;
  // Copies at most 259 characters, so a text of 300 is cut to its first 259 and the terminator
  // still fits.
  for (; text[n] && n < 259; ++n) m_text[n] = text[n];
  m_text[n] = 0;
  // Released after the copy, because text points into this list.
  acutRelRb(result);
  return m_text;
}

// ---- Categories ---------------------------------------------------------------------------------

HRESULT COvCamera::MapPropertyToCategory(DISPID dispID, PROPCAT* ppropcat) {
  TRACE_METHOD("MapPropertyToCategory");
  if (!ppropcat) return E_POINTER;
  // DISPID 6 is no raytrace setting but is shown among them. A DISPID that no branch names, such
  // as 31, is left to the property map.
  if (IsDispIdRaytraceSetting(dispID) || dispID == 6) *ppropcat = 0;
  else if (dispID == 29 || dispID == 30) *ppropcat = 1;
  else if (dispID == 1) *ppropcat = -12;
  else if (dispID == 2 || dispID == 3 || dispID == 4 || dispID == 5 || dispID == 39) *ppropcat = -25;
  else return AcOpmMapPropertyToCategory(GetOPMPropertyMap(), dispID, ppropcat);
  return S_OK;
}

// Names the object's own categories 0 and 1 and refuses the others that MapPropertyToCategory can
// return. SysAllocString makes a copy, so the caller's string survives the next look-up.
HRESULT COvCamera::GetCategoryName(PROPCAT propcat, LCID, BSTR* pbstrName) {
  TRACE_METHOD("GetCategoryName");
  if (!pbstrName) return E_POINTER;
  if (propcat != 0 && propcat != 1) return E_INVALIDARG;
  *pbstrName = SysAllocString(OV4String(propcat == 0 ? 10720 : 10721));
  return S_OK;
}

// ---- Names, visibility, editing -----------------------------------------------------------------

HRESULT COvCamera::GetDisplayName(DISPID dispID, BSTR* propName) {
  TRACE_METHOD("GetDisplayName");
  if (!propName) return E_POINTER;
  *propName = nullptr;  // the points and unknown members: no name of the object's own
  // The loop does not stop at a match. A second entry for the same DISPID would allocate another
  // string and lose the first.
  for (const auto& d : kDisplayNames)
    if (d.dispid == dispID) *propName = SysAllocString(OV4String(d.text));
  return S_OK;
}

HRESULT COvCamera::Editable(DISPID dispID, BOOL* bEditable) {
  TRACE_METHOD("Editable");
  if (!bEditable) return E_POINTER;
  // Held to the end of the method, so each return below releases it.
  AcAxDocLock lock(m_objId);
  if (lock.lockStatus() != Acad::eOk) return E_ACCESSDENIED;
  ov4_OvCamera* camera = nullptr;
  if (acdbOpenObject(camera, m_objId, AcDb::kForRead) == Acad::eOk) {
    int walkabout = 0;
    camera->IsCurrentWalkaboutCamera(walkabout);
    // Closed before any answer is given, so the entity is not open while the map helper runs.
    camera->close();
    if (dispID == 1) {
      *bEditable = walkabout ? FALSE : TRUE;
      return S_OK;
    }
  }
  // Reached for DISPIDs other than 1, and for 1 too when the entity does not open.
  return AcOpmEditable(GetOPMPropertyMap(), dispID, bEditable);
}

// Reads everything the rules need in one opening, closes the entity and then applies the rules in
// order. The first rule that answers wins.
HRESULT COvCamera::ShowProperty(DISPID dispID, BOOL* pShow) {
  TRACE_METHOD("ShowProperty");
  if (!pShow) return E_POINTER;
  AcAxDocLock lock(m_objId);
  if (lock.lockStatus() != Acad::eOk) return E_ACCESSDENIED;
  ov4_OvCamera* camera = nullptr;
  if (acdbOpenObject(camera, m_objId, AcDb::kForRead) != Acad::eOk)
    return AcOpmShowProperty(GetOPMPropertyMap(), dispID, pShow);
  // The statuses of the accessors below are not examined, so these zeros are what the rules see if
  // one leaves its argument unwritten.
  int environmentOverride = 0, walkabout = 0, softShadows = 0, dof = 0, overrides = 0;
  short renderMethod = 0, quality = 0;
  camera->EnvironmentOverride(environmentOverride);
  camera->IsCurrentWalkaboutCamera(walkabout);
  camera->SoftShadows(softShadows);
  camera->DOF(dof);
  camera->RenderMethod(renderMethod);
  camera->Quality(quality);
  camera->override(overrides);
  camera->close();
  auto answer = [&](bool shown) {
    *pShow = shown ? TRUE : FALSE;
    return S_OK;
  };
  if (dispID == 30) return answer(environmentOverride != 0);
  if (dispID == 29 || dispID == 6) return answer(!walkabout);
  // From here to the quality test the rules can hide a row but not show it; a row that passes
  // still meets the override test. DISPID 20 with depth of field on and quality 2 passes them all,
  // yet stays hidden while overrides is 0.
  if (dispID == 18 && !softShadows) return answer(false);
  if (dispID == 20 && !dof) return answer(false);
  if (dispID == 24 && renderMethod != 1) return answer(false);
  // Covers 18 and 20 as well, so those two need both their own switch and a quality of at least 2.
  if (dispID >= 17 && dispID <= 23 && quality <= 1) return answer(false);
  // Must follow the narrower rules: placed earlier, it would show every raytrace row as soon as
  // the override flag is set.
  if (IsDispIdRaytraceSetting(dispID)) return answer(overrides != 0);
  return AcOpmShowProperty(GetOPMPropertyMap(), dispID, pShow);
}

// ---- Choices ------------------------------------------------------------------------------------

HRESULT COvCamera::GetDisplayString(DISPID, BSTR*) {
  TRACE_METHOD("GetDisplayString");
  return E_NOTIMPL;
}

HRESULT COvCamera::MapPropertyToPage(DISPID dispID, CLSID* pClsid) {
  TRACE_METHOD("MapPropertyToPage");
  return AcOpmMapPropertyToPage(GetOPMPropertyMap(), dispID, pClsid);
}

HRESULT COvCamera::GetPredefinedStrings(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) {
  TRACE_METHOD("GetPredefinedStrings");
  if (!pCaStringsOut || !pCaCookiesOut) return E_POINTER;
  std::vector<std::u16string> texts;
  std::vector<DWORD> cookies;
  // Adds count texts with consecutive ids and numbers their cookies from 0: (1595, 5) fetches 1595
  // to 1599 with cookies 0 to 4. The ids of one list therefore have to stay adjacent and in the
  // order of the property's values.
  auto looked_up = [&](UINT first, UINT count) {
    for (UINT i = 0; i < count; ++i) {
      texts.push_back(OV4String(first + i));
      cookies.push_back(i);
    }
  };
  if (is_flag(dispID)) {
    // The text ids run against the values: 1546 belongs to 0 and 1545 to 1. Each text is copied
    // into its own string before the next look-up overwrites the shared buffer.
    texts = {OV4String(1546), OV4String(1545)};
    cookies = {0, 1};
  } else if (dispID == 26) {
    looked_up(1620, 2);
  } else if (dispID == 9) {
    looked_up(1595, 5);
  } else if (dispID == 13) {
    looked_up(1580, 5);
  } else if (dispID == 25) {
    looked_up(1587, 3);
  } else if (dispID == 10) {
    // Fixed names that need no plug-in. The position of each is the value stored, so a new one
    // belongs at the end.
    texts = {u"OVI", u"BMP", u"TIF", u"TGA", u"JPG", u"PNG"};
    cookies = {0, 1, 2, 3, 4, 5};
  } else if (dispID == 30) {
    // This list fills the output arrays itself, hence the direct return. If it fails, texts is
    // still empty and the property map answers below.
    if (GetEnvironmentsFromNOD(pCaStringsOut, pCaCookiesOut)) return S_OK;
  }
  if (texts.empty()) {
    CComModule* m = ovatl::module_of_server();
    return AcOpmGetPredefinedStrings(GetOPMPropertyMap(), dispID, pCaStringsOut, pCaCookiesOut,
                                     m ? m->GetModuleInstance() : nullptr);
  }
  return AcOpmFillCounted(texts.data(), cookies.data(), ULONG(texts.size()), pCaStringsOut, pCaCookiesOut) ? S_OK
                                                                                                       : E_OUTOFMEMORY;
}

HRESULT COvCamera::GetPredefinedValue(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) {
  TRACE_METHOD("GetPredefinedValue");
  // Asked first, so DISPIDs without a list of their own reach the map helper without the lock or
  // the opening of the entity.
  if (!has_own_values(dispID)) return AcOpmGetPredefinedValue(GetOPMPropertyMap(), dispID, dwCookie, pVarOut);
  if (!pVarOut) return E_POINTER;
  AcAxDocLock lock(m_objId);
  if (lock.lockStatus() != Acad::eOk) return E_ACCESSDENIED;
  ov4_OvCamera* camera = nullptr;
  // A camera that does not open (erased, say) has no value to take.
  if (acdbOpenObject(camera, m_objId, AcDb::kForRead) != Acad::eOk) return E_ACCESSDENIED;
  // Nothing is read from the camera: opening it was just the proof that it still exists.
  camera->close();
  VariantClear(pVarOut);
  pVarOut->vt = VT_I2;
  // Keeps the low 16 bits as a signed number. Cookie 3 gives 3, and an environment code of -1,
  // which travels as 0xFFFFFFFF, comes back as -1.
  pVarOut->iVal = SHORT(dwCookie & 0xFFFF);
  return S_OK;
}

// ---- Environments -------------------------------------------------------------------------------

bool COvCamera::GetEnvironmentsFromNOD(CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) {
  TRACE_METHOD("GetEnvironmentsFromNOD");
  // The camera's own drawing, which need not be the current one.
  AcDbDatabase* db = m_objId.database();
  if (!db) return false;
  AcDbDictionary* nod = nullptr;
  if (acdbOpenObject(nod, db->namedObjectsDictionaryId(), AcDb::kForRead) != Acad::eOk) return false;
  AcDbObject* found = nullptr;
  if (nod->getAt(u"OV4ENVIRONMENTSTORAGEDICT", found, AcDb::kForRead) != Acad::eOk) {
    nod->close();
    return false;
  }
  AcDbDictionary* environments = AcDbDictionary::cast(found);
  // An entry of that name that is not a dictionary leaves environments null, so the object has to
  // be closed through found.
  if (!environments) {
    found->close();
    nod->close();
    return false;
  }
  std::vector<AcDbObjectId> entries;
  if (environments->numEntries() > 0) {
    AcDbDictionaryIterator* it = environments->newIterator();
    // Collects the ids alone, so that both dictionaries can be closed before the plug-in is called
    // for the names.
    for (; it && !it->done(); it->next()) entries.push_back(it->objectId());
    delete it;
  }
  environments->close();
  nod->close();
  if (entries.empty()) return false;
  std::vector<std::u16string> names(entries.size());
  std::vector<DWORD> codes(entries.size(), 0);
  bool anyNamed = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    int code = 0;
    // An entry that cannot be named keeps its place with a blank name and code 0, so names and
    // codes stay aligned by index.
    if (GetEnvironmentStorageName(entries[i], names[i], code)) codes[i] = DWORD(code), anyNamed = true;
    else names[i].clear();
  }
  // Without the UI plug-in nothing can be named: no list rather than a list of blanks.
  if (!anyNamed) return false;
  return AcOpmFillCounted(names.data(), codes.data(), ULONG(entries.size()), pCaStringsOut, pCaCookiesOut);
}

// Sends the entry's entity name to the plug-in and accepts a string followed by a number, whether
// wrapped in a list or not.
bool COvCamera::GetEnvironmentStorageName(const AcDbObjectId& entry, std::u16string& name, int& code) {
  TRACE_METHOD("GetEnvironmentStorageName");
  AcAxDocLock lock(m_objId);
  if (lock.lockStatus() != Acad::eOk) return false;
  ads_name ename;
  if (acdbGetAdsName(ename, entry) != Acad::eOk) return false;
  resbuf* args = acutBuildList(RTSTR, u"internal_ov4_getenvironmentstoragename", RTENAME, ename, 0);
  resbuf* result = nullptr;
  const int status = acedInvoke(args, &result);
  acutRelRb(args);
  // The answer is the list (name code); the host hands a code that fits 16 bits as a 16-bit integer.
  const resbuf* item = result && result->restype == RTLB ? result->rbnext : result;
  const resbuf* number = item ? item->rbnext : nullptr;
  // Each test guards the next, so no pointer is followed before it is known to be set. The outputs
  // are written below if all of them hold.
  const bool found = status == RTNORM && item && item->restype == RTSTR && item->resval.rstring && number &&
                     (number->restype == RTLONG || number->restype == RTSHORT);
  if (found) {
    name.assign(item->resval.rstring);
    if (name.size() > 259) name.resize(259);
    // The value sits in a different union member for each type, so the type decides which one to
    // read.
    code = number->restype == RTLONG ? int(number->resval.rlong) : int(number->resval.rint);
  }
  // Frees the whole chain from its head; item and number point into it and are not used
  // afterwards.
  if (result) acutRelRb(result);
  return found;
}

// ---- The X, Y and Z rows of the points ----------------------------------------------------------

namespace {
// The coordinate of a point variant (three doubles).
double coordinate(const VARIANT& point, LONG index) {
  double d = 0;
  LONG lo = 0;
  // The lower bound need not be 0. In an array that starts at 1, index 2 is found at position 3.
  SafeArrayGetLBound(point.parray, 1, &lo);
  LONG at = lo + index;
  SafeArrayGetElement(point.parray, &at, &d);
  return d;
}
}  // namespace

// The cookie is the coordinate, 0 for X, 1 for Y and 2 for Z, as GetElementStrings hands them out.
HRESULT COvCamera::GetElementValue(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) {
  TRACE_METHOD("GetElementValue");
  if (dispID != 2 && dispID != 3) return E_NOTIMPL;
  if (!pVarOut) return E_POINTER;
  if (dwCookie > 2) return E_INVALIDARG;
  VARIANT point;
  VariantInit(&point);
  const HRESULT hr = dispID == 2 ? get_camera(&point) : get_target(&point);
  if (FAILED(hr)) return hr;
  // Taken before the point is cleared, since VariantClear destroys the array that holds it.
  const double value = coordinate(point, LONG(dwCookie));
  VariantClear(&point);
  VariantClear(pVarOut);
  pVarOut->vt = VT_R8;
  pVarOut->dblVal = value;
  return S_OK;
}

// Reads the whole point, replaces one coordinate and writes the point back. With (1, 2, 3), cookie
// 1 and the value 5, the setter receives (1, 5, 3).
HRESULT COvCamera::SetElementValue(DISPID dispID, DWORD dwCookie, VARIANT VarIn) {
  TRACE_METHOD("SetElementValue");
  if (dispID != 2 && dispID != 3) return E_NOTIMPL;
  if (dwCookie > 2) return E_INVALIDARG;
  VARIANT number;
  VariantInit(&number);
  // Converted before the camera is touched: the text "2.5" can become 2.5, while input that is no
  // number is refused with the point unchanged.
  if (FAILED(VariantChangeType(&number, &VarIn, 0, VT_R8))) return E_INVALIDARG;
  VARIANT point;
  VariantInit(&point);
  const HRESULT hr = dispID == 2 ? get_camera(&point) : get_target(&point);
  if (FAILED(hr)) return hr;
  LONG lo = 0;
  SafeArrayGetLBound(point.parray, 1, &lo);
  LONG at = lo + LONG(dwCookie);
  SafeArrayPutElement(point.parray, &at, &number.dblVal);
  if (dispID == 2) put_camera(point);
  else put_target(point);
  // The array belongs to this method, which passed it to the setter as an input, so it is freed
  // here.
  VariantClear(&point);
  return S_OK;
}

HRESULT COvCamera::GetElementStrings(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) {
  TRACE_METHOD("GetElementStrings");
  if (dispID != 2 && dispID != 3) return E_NOTIMPL;
  if (!pCaStringsOut || !pCaCookiesOut) return E_POINTER;
  // Each point has three consecutive text ids: 10730 to 10732 for DISPID 2 and 10733 to 10735 for
  // DISPID 3.
  const UINT first = dispID == 2 ? 10730 : 10733;
  const std::u16string texts[3] = {OV4String(first), OV4String(first + 1), OV4String(first + 2)};
  const DWORD cookies[3] = {0, 1, 2};
  return AcOpmFillCounted(texts, cookies, 3, pCaStringsOut, pCaCookiesOut) ? S_OK : E_OUTOFMEMORY;
}

HRESULT COvCamera::GetElementGrouping(DISPID dispID, short* groupingNumber) {
  TRACE_METHOD("GetElementGrouping");
  if (dispID != 2 && dispID != 3) return E_NOTIMPL;
  if (!groupingNumber) return E_POINTER;
  *groupingNumber = 0;
  return S_OK;
}

// The count matches the three cookies of GetElementStrings, and has to change along with them.
HRESULT COvCamera::GetGroupCount(DISPID dispID, LONG* nGroupCnt) {
  TRACE_METHOD("GetGroupCount");
  if (dispID != 2 && dispID != 3) return E_NOTIMPL;
  if (!nGroupCnt) return E_POINTER;
  *nGroupCnt = 3;
  return S_OK;
}
