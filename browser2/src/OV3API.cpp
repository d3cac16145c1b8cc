// The previous version's interface over the render host's AutoLISP functions.
#include <browser2/OV3API.h>

#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4DocumentStorage.h>
#include <browser2/Utility.h>
#include <nkt/file_utils.h>

#include "acdbads.h"
#include "acdocman.h"
#include "aced.h"

#include <vector>

namespace {

// Render-host keys of the drawing.
constexpr unsigned kAutosaveMode = 1510;
constexpr unsigned kAutosaveName = 1511;
constexpr unsigned kPanMultiplier = 1133;
// Render-host keys of an entity.
constexpr unsigned kMaterialAssignment = 3010;
constexpr unsigned kMaterialLibrary = 3011;
constexpr unsigned kMaterialName = 3012;
constexpr unsigned kPlantLibrary = 3201;
constexpr unsigned kPlantName = 3202;
// The only assignment type for which GetByObjectMaterialAssignment goes on to read the library and
// name keys.
constexpr int kByObject = 3;

// The top-level values of an answer: a function's list answer comes wrapped in its list marks,
// and a list inside it counts as one value (its opening mark).
std::vector<const resbuf*> values_of(const resbuf* chain) {
  const resbuf* first = chain;
  const resbuf* stop = nullptr;
  if (chain && chain->restype == RTLB) {
    // Unwrap only when the marks enclose the whole answer.
    int depth = 0;
    // Finds the closing mark that matches the opening one. If the chain continues after it, the
    // answer is several values side by side and must not be unwrapped.
    const resbuf* p = chain;
    for (; p; p = p->rbnext)
      if (p->restype == RTLB) ++depth;
      else if (p->restype == RTLE && --depth == 0) break;
    if (p && !p->rbnext) first = chain->rbnext, stop = p;
  }
  // The result holds pointers into the caller's chain, not copies, so it must not be used after
  // that chain is released. An answer (1 (2 3) 4) gives three entries: 1, the inner opening mark
  // and 4.
  std::vector<const resbuf*> out;
  int depth = 0;
  for (const resbuf* q = first; q && q != stop; q = q->rbnext) {
    if (depth == 0) out.push_back(q);
    if (q->restype == RTLB) ++depth;
    else if (q->restype == RTLE && depth > 0) --depth;
  }
  return out;
}

// A null node, a node of another type and a null string pointer all give empty text, so callers
// need to test only for emptiness.
CNKTString text_of(const resbuf* r) {
  return r && r->restype == RTSTR && r->resval.rstring ? CNKTString(r->resval.rstring) : CNKTString();
}

// The first value of an answer as a variant: real, integer, text or 3D point; false for any other
// type, which leaves the variant as it was.
bool variant_of(const resbuf* chain, CNKTVariant& out) {
  const std::vector<const resbuf*> v = values_of(chain);
  if (v.empty()) return false;
  // Later values are ignored: (2.5 7) gives the real 2.5. When the first value is itself a list,
  // the node is its opening mark and the function returns false.
  const resbuf* r = v.front();
  switch (r->restype) {
    case RTREAL: out.SetDouble(r->resval.rreal); return true;
    case RTSHORT: out.SetInteger(r->resval.rint); return true;
    case RTLONG: out.SetInteger(r->resval.rlong); return true;
    case RTSTR: out.SetString(text_of(r)); return true;
    case RT3DPOINT: out.SetDoubleArray(r->resval.rpoint, 3); return true;
    default: return false;
  }
}

// The host value of the automatic-saving mode for the previous version's mode, and back.
int host_autosave_mode(int mode) {
  // The two numberings differ by swapping 1 with 5 and 3 with 4, while 0 and 2 stay the same. An
  // unknown mode is sent as 5, the host value of mode 1, so setting 9 and reading back gives 1.
  switch (mode) {
    case 0: return 0;
    case 1: return 5;
    case 2: return 2;
    case 3: return 4;
    case 4: return 3;
    case 5: return 1;
    default: return 5;
  }
}
int api_autosave_mode(int host) {
  // Must stay the inverse of host_autosave_mode. Host value 5 has no case of its own: it reaches
  // the default, which gives 1, as do unknown values.
  switch (host) {
    case 0: return 0;
    case 1: return 5;
    case 2: return 2;
    case 3: return 4;
    case 4: return 3;
    default: return 1;
  }
}

// A call list built by acutBuildList, released at the end of the scope.
struct Call {
  // Takes ownership of the chain. A Call must not be copied, because both copies would release the
  // same nodes.
  explicit Call(resbuf* list) : chain(list) {}
  ~Call() { acutRelRb(chain); }
  resbuf* chain;
};

// A keyed call with its value as one nested node holding a copy of the value chain.
resbuf* keyed_call(const WCHAR* function, const ads_name* entity, unsigned code, const resbuf* value) {
  // With an entity, its name goes between the function name and the key; without one, the key
  // follows the function name directly.
  resbuf* call = entity ? acutBuildList(RTSTR, function, RTENAME, *entity, RTSHORT, int(code), RTNONE)
                        : acutBuildList(RTSTR, function, RTSHORT, int(code), RTNONE);
  // The value may be a chain of any length and type, so it cannot be one of the typed arguments of
  // acutBuildList. It is duplicated because the call is released on its own, while the caller
  // keeps and frees the original.
  resbuf* node = acutNewRb(RTRESBUF);
  // The nested chain travels in the pointer-sized member and is freed with its node.
  node->resval.mnLongPtr = reinterpret_cast<int64_t>(DuplicateResbuf(value));
  AppendResbuf(call, node);
  return call;
}

}  // namespace

// Entry points test this before touching the document, since both m_pDocument and the global
// g_pOV4 can be null.
bool COV3API::Usable() const { return m_pDocument && g_pOV4 && !g_pOV4->NoDocumentsAvailable(); }

// Succeeds only when the host returns a non-negative status and also an answer. The output is
// cleared first, so a caller's holder has no stale pointer if the call throws. On success the
// caller owns the returned chain and must release it.
BOOL COV3API::SafeInvoke(const resbuf* call, resbuf** result) {
  *result = nullptr;
  try {
    if (acedInvoke(call, result) < 0) return FALSE;
  } catch (...) {
    return FALSE;
  }
  return *result != nullptr;
}

BOOL COV3API::internal_ov3_getvar(unsigned code, resbuf** result) {
  Call call(acutBuildList(RTSTR, u"ov3_getvar", RTSHORT, int(code), RTNONE));
  return SafeInvoke(call.chain, result);
}

BOOL COV3API::internal_ov3_setvar(unsigned code, const resbuf* value) {
  Call call(keyed_call(u"ov3_setvar", nullptr, code, value));
  CResbufPtr result;
  // The answer's content is dropped, but it must exist for the call to count as done, and the
  // holder is there to release it.
  return SafeInvoke(call.chain, result.GetAddressForOutput());
}

// On success the caller owns the answer, as with internal_ov3_getvar. No document is switched or
// locked here; the public methods do that first.
BOOL COV3API::internal_ov3_entget(const ads_name entity, unsigned code, resbuf** result) {
  Call call(acutBuildList(RTSTR, u"ov3_getent", RTENAME, entity, RTSHORT, int(code), RTNONE));
  return SafeInvoke(call.chain, result);
}

BOOL COV3API::internal_ov3_entset(const ads_name entity, unsigned code, const resbuf* value) {
  // An array parameter is really a pointer, so its address is not the pointer to ads_name that
  // keyed_call expects. The local copy supplies one.
  ads_name name;
  ads_name_set(entity, name);
  Call call(keyed_call(u"ov3_setent", &name, code, value));
  CResbufPtr result;
  return SafeInvoke(call.chain, result.GetAddressForOutput());
}

int COV3API::SetIgnoreChanges(int flag) {
  if (!Usable()) return 0;
  // The setters follow this order: switch to the document, lock it, and give up if the lock
  // failed. Locals are destroyed in reverse, so the answer and the call chain go before the lock,
  // and the lock before the switch.
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  Call call(acutBuildList(RTSTR, u"ov3_ignore_changes", RTSHORT, flag, RTNONE));
  CResbufPtr result;
  return SafeInvoke(call.chain, result.GetAddressForOutput()) ? 1 : 0;
}

int COV3API::GetViewportScale() {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(m_pDocument, FALSE);
  if (!storage) return 0;
  const int scale = storage->GetAutoCADViewportScale();
  // The storage object comes back open, so it has to be closed on each path once it is known not
  // to be null.
  storage->close();
  return scale;
}

void COV3API::SetViewportScale(int scale) {
  if (!Usable()) return;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return;
  COV4DocumentStorage* storage = g_pOV4->GetDocumentStorageObject(m_pDocument, FALSE);
  if (!storage) return;
  // The object must be upgraded before it is changed; if that is refused the scale stays as it
  // was, and the object is still closed. Only the low 16 bits are kept: 65537 is stored as 1 and
  // -1 as 65535.
  if (storage->upgradeOpen() == Acad::eOk) storage->SetAutoCADViewportScale(int(static_cast<unsigned short>(scale)));
  storage->close();
}

int COV3API::GetAutosaveMode() {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CNKTVariant value;
  // A failed read returns 0, which a caller cannot tell from mode 0.
  if (GetVar(kAutosaveMode, value) != 1) return 0;
  return api_autosave_mode(value.AsInteger());
}

void COV3API::SetAutosaveMode(int mode) {
  if (!Usable()) return;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return;
  // The value follows the key directly as a short, whereas internal_ov3_setvar would send it as a
  // nested node.
  Call call(acutBuildList(RTSTR, u"ov3_setvar", RTSHORT, int(kAutosaveMode), RTSHORT, host_autosave_mode(mode), RTNONE));
  CResbufPtr result;
  SafeInvoke(call.chain, result.GetAddressForOutput());
}

int COV3API::GetAutosaveName(CNKTString& name) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CResbufPtr result;
  // The drawing's own file name is used only when the host gives no answer. An answer whose first
  // value is not text counts as an empty name and does not fall back.
  if (internal_ov3_getvar(kAutosaveName, result.GetAddressForOutput())) {
    const std::vector<const resbuf*> v = values_of(result);
    name = NKTGetFileTitle(v.empty() ? u"" : text_of(v.front()).Wide());
  } else {
    name = NKTGetFileTitle(m_pDocument->fileName());
  }
  return 1;
}

void COV3API::SetAutosaveName(const CNKTString& name) {
  if (!Usable()) return;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return;
  Call call(acutBuildList(RTSTR, u"ov3_setvar", RTSHORT, int(kAutosaveName), RTSTR, name.Wide(), RTNONE));
  CResbufPtr result;
  SafeInvoke(call.chain, result.GetAddressForOutput());
}

namespace {

// A (material library) answer: both outputs filled from exactly two values, 1 when both are
// non-empty.
int material_pair(const resbuf* answer, CNKTString& library, CNKTString& material) {
  const std::vector<const resbuf*> v = values_of(answer);
  // Any other count leaves both outputs untouched. With two values both are overwritten, even if
  // one is empty and the result is 0.
  if (v.size() != 2) return 0;
  // The host puts the material before the library, the reverse of this function's parameters.
  material = text_of(v[0]);
  library = text_of(v[1]);
  return !material.IsEmpty() && !library.IsEmpty() ? 1 : 0;
}

}  // namespace

int COV3API::GetLayerMaterialAssignment(const CNKTString& layer, CNKTString& library, CNKTString& material) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  Call call(acutBuildList(RTSTR, u"ov3_getlayer", RTSTR, layer.Wide(), RTNONE));
  CResbufPtr result;
  if (!SafeInvoke(call.chain, result.GetAddressForOutput())) return 0;
  return material_pair(result, library, material);
}

int COV3API::SetLayerMaterialAssignment(const CNKTString& layer, const CNKTString& library, const CNKTString& material) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  // Material goes before library, the order in which material_pair reads them back. The method's
  // own parameters are the other way round, so take care when editing this list.
  Call call(acutBuildList(RTSTR, u"ov3_setlayer", RTSTR, layer.Wide(), RTSTR, material.Wide(), RTSTR, library.Wide(),
                          RTNONE));
  CResbufPtr result;
  return SafeInvoke(call.chain, result.GetAddressForOutput()) ? 1 : 0;
}

int COV3API::GetACIMaterialAssignment(int colour, CNKTString& library, CNKTString& material) {
  // Colour indexes run from 0 to 255; anything else is refused before the host is called, and the
  // outputs keep their values.
  if (!Usable() || colour < 0 || colour > 255) return 0;
  CAcadDocSwitch use(m_pDocument);
  Call call(acutBuildList(RTSTR, u"ov3_getcolor", RTSHORT, colour, RTNONE));
  CResbufPtr result;
  if (!SafeInvoke(call.chain, result.GetAddressForOutput())) return 0;
  return material_pair(result, library, material);
}

int COV3API::SetACIMaterialAssignment(int colour, const CNKTString& library, const CNKTString& material) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  // The same range as in GetACIMaterialAssignment, so what can be set can also be read.
  if (lock.Failed() || colour < 0 || colour > 255) return 0;
  Call call(acutBuildList(RTSTR, u"ov3_setcolor", RTSHORT, colour, RTSTR, material.Wide(), RTSTR, library.Wide(), RTNONE));
  CResbufPtr result;
  return SafeInvoke(call.chain, result.GetAddressForOutput()) ? 1 : 0;
}

int COV3API::GetByObjectMaterialAssignment(const ads_name entity, CNKTString& library, CNKTString& material) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CNKTVariant type, lib, name;
  // The type is read first, and any type other than by-object returns 0 with both outputs
  // untouched.
  if (GetEnt(entity, kMaterialAssignment, type) != 1 || type.AsInteger() != kByObject) return 0;
  // The results of these two reads are not tested here; the check for empty text at the end
  // decides the return value.
  GetEnt(entity, kMaterialLibrary, lib);
  GetEnt(entity, kMaterialName, name);
  library = lib.AsString();
  material = name.AsString();
  return !library.IsEmpty() && !material.IsEmpty() ? 1 : 0;
}

int COV3API::SetByObjectMaterialAssignment(const ads_name entity, const CNKTString& library, const CNKTString& material) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  ads_name name;
  ads_name_set(entity, name);
  Call first(acutBuildList(RTSTR, u"ov3_setent", RTENAME, name, RTSHORT, int(kMaterialLibrary), RTSTR, library.Wide(), RTNONE));
  CResbufPtr r1, r2;
  // The library goes first, and the name is sent only if that succeeded. The two calls are
  // separate, so if the second fails the new library stays on the entity although 0 is returned.
  if (!SafeInvoke(first.chain, r1.GetAddressForOutput())) return 0;
  Call second(acutBuildList(RTSTR, u"ov3_setent", RTENAME, name, RTSHORT, int(kMaterialName), RTSTR, material.Wide(), RTNONE));
  return SafeInvoke(second.chain, r2.GetAddressForOutput()) ? 1 : 0;
}

int COV3API::GetPlantData(const ads_name entity, CNKTString& name, CNKTString& library) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CResbufPtr first;
  // The return value can be ignored: on failure the holder is null, values_of gives no entries and
  // the library becomes empty.
  internal_ov3_entget(entity, kPlantLibrary, first.GetAddressForOutput());
  const std::vector<const resbuf*> a = values_of(first);
  library = a.empty() ? CNKTString() : text_of(a.front());
  // An entity without a library returns here, so the library has been cleared but the name keeps
  // the caller's value.
  if (library.IsEmpty()) return 0;
  CResbufPtr second;
  internal_ov3_entget(entity, kPlantName, second.GetAddressForOutput());
  const std::vector<const resbuf*> b = values_of(second);
  name = b.empty() ? CNKTString() : text_of(b.front());
  return name.IsEmpty() ? 0 : 1;
}

int COV3API::SetPlantData(const ads_name entity, const CNKTString& name, const CNKTString& library) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  ads_name e;
  ads_name_set(entity, e);
  Call first(acutBuildList(RTSTR, u"ov3_setent", RTENAME, e, RTSHORT, int(kPlantName), RTSTR, name.Wide(), RTNONE));
  CResbufPtr r1, r2;
  // The name is written before the library, and a failure here leaves the library unsent. A
  // failure of the second call does not undo the first.
  if (!SafeInvoke(first.chain, r1.GetAddressForOutput())) return 0;
  Call second(acutBuildList(RTSTR, u"ov3_setent", RTENAME, e, RTSHORT, int(kPlantLibrary), RTSTR, library.Wide(), RTNONE));
  return SafeInvoke(second.chain, r2.GetAddressForOutput()) ? 1 : 0;
}

int COV3API::UntagLight(AcDbObjectId id) {
  if (!Usable()) return 0;
  ads_name entity;
  // The host functions take entity names, not object ids, so the id is converted first. An id that
  // cannot be converted returns 0 before the document is switched or locked.
  if (acdbGetAdsName(entity, id) != Acad::eOk) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  // Untagging is the tag function called with a flag of 0.
  Call call(acutBuildList(RTSTR, u"ov3_taglight", RTENAME, entity, RTSHORT, 0, RTNONE));
  CResbufPtr result;
  return SafeInvoke(call.chain, result.GetAddressForOutput()) ? 1 : 0;
}

int COV3API::SetView(const OV3VIEW* view) {
  if (!Usable() || !view) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  // Eye, target, lens, projection and rotation must keep this order, since GetView reads its
  // answer by position in the same sequence.
  Call call(acutBuildList(RTSTR, u"ov3_setview", RT3DPOINT, view->eye, RT3DPOINT, view->target, RTREAL, view->lens, RTSHORT,
                          int(view->projection), RTREAL, view->rotation, RTNONE));
  CResbufPtr result;
  return SafeInvoke(call.chain, result.GetAddressForOutput()) ? 1 : 0;
}

int COV3API::GetView(OV3VIEW& view) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  Call call(acutBuildList(RTSTR, u"ov3_getview", RTNONE));
  CResbufPtr result;
  if (!SafeInvoke(call.chain, result.GetAddressForOutput())) return 0;
  const std::vector<const resbuf*> v = values_of(result);
  // The count is checked before any field is written, so an answer of another length leaves the
  // view as it was and the indexes below stay in range.
  if (v.size() != 5) return 0;
  // The previous version took the five values as they came, without looking at their types.
  for (int k = 0; k < 3; ++k) {
    view.eye[k] = v[0]->resval.rpoint[k];
    view.target[k] = v[1]->resval.rpoint[k];
  }
  view.lens = v[2]->resval.rreal;
  view.projection = v[3]->resval.rint;
  view.rotation = v[4]->resval.rreal;
  return 1;
}

int COV3API::GetVar(unsigned code, CNKTVariant& value) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CResbufPtr result;
  if (!internal_ov3_getvar(code, result.GetAddressForOutput())) return 0;
  // Returns 0 both when the host gives no answer and when the first value has a type variant_of
  // does not convert; the value is unchanged in both cases.
  return variant_of(result, value) ? 1 : 0;
}

int COV3API::SetVar(unsigned code, const CNKTVariant& value) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  // The variant becomes a temporary chain owned by this holder. keyed_call copies it, so the
  // holder and the call each release their own nodes.
  CResbufPtr chain(value);
  return internal_ov3_setvar(code, chain) ? 1 : 0;
}

int COV3API::GetEnt(const ads_name entity, unsigned code, CNKTVariant& value) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CResbufPtr result;
  // The same contract as GetVar: the value changes only when 1 is returned.
  if (!internal_ov3_entget(entity, code, result.GetAddressForOutput())) return 0;
  return variant_of(result, value) ? 1 : 0;
}

// Converts the id and leaves the rest to the overload taking an entity name, which tests Usable
// and switches the document.
int COV3API::GetEnt(AcDbObjectId id, unsigned code, CNKTVariant& value) {
  ads_name entity;
  if (acdbGetAdsName(entity, id) != Acad::eOk) return 0;
  return GetEnt(entity, code, value);
}

int COV3API::SetEnt(const ads_name entity, unsigned code, const CNKTVariant& value) {
  if (!Usable()) return 0;
  CAcadDocSwitch use(m_pDocument);
  CAcadDocLock lock(m_pDocument);
  if (lock.Failed()) return 0;
  // Owned here and copied into the call, as in SetVar.
  CResbufPtr chain(value);
  return internal_ov3_entset(entity, code, chain) ? 1 : 0;
}

int COV3API::SetEnt(AcDbObjectId id, unsigned code, const CNKTVariant& value) {
  ads_name entity;
  if (acdbGetAdsName(entity, id) != Acad::eOk) return 0;
  return SetEnt(entity, code, value);
}

bool COV3API::GetPanMultiplier(double& value) {
  CNKTVariant v;
  // The value is written only when the host gave something usable, so a caller can preset a
  // default and keep it when this returns false.
  if (GetVar(kPanMultiplier, v) != 1 || v.IsNull() || v.IsEmpty()) return false;
  value = v.AsDouble();
  return true;
}

// From here to SetPanMultiplier the methods report success without calling the host. The getters
// do not write to their reference argument, so a caller must initialise the variable it passes;
// the setters discard their value.
bool COV3API::GetViewMotionMode(int&) { return true; }
bool COV3API::SetViewMotionMode(int) { return true; }
bool COV3API::GetDolly(double&) { return true; }
bool COV3API::SetDolly(double) { return true; }
bool COV3API::GetOrbitUpDown(double&) { return true; }
bool COV3API::SetOrbitUpDown(double) { return true; }
bool COV3API::GetOrbitLeftRight(double&) { return true; }
bool COV3API::SetOrbitLeftRight(double) { return true; }
bool COV3API::GetWalk(double&) { return true; }
bool COV3API::SetWalk(double) { return true; }
bool COV3API::GetTurn(double&) { return true; }
bool COV3API::SetTurn(double) { return true; }
bool COV3API::GetLookUp(double&) { return true; }
bool COV3API::SetLookUp(double) { return true; }
bool COV3API::SetPanMultiplier(double) { return true; }
