// The sky dome: its generated light sources (invisible references of the dome-source block, each
// tagged as a parallel light), their shared settings kept in step, colours from a bitmap or aim,
// colour and strength from an HDR image, and the marker data that stores the dome in the drawing.
#include <browser2/AcadDocLock.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4DocumentManager.h>
#include <browser2/OV4LightDomePS.h>
#include <browser2/OV4SkyDome.h>
#include <browser2/Utility.h>

#include <nkt/file_utils.h>
#include <win32/text.h>

#include "acdbads.h"
#include "acdocman.h"
#include "ov3objects/image_map.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Keeps a dome as one marker entity plus one hidden block reference per light, with a COv4AcLight
// object in memory for each reference. StoreToMarker first runs CreateLightSources, which rebuilds
// the array on the entities that survive, and then writes the marker; LoadFromMarker parses the
// marker whole before it touches the dome and then loads the lights. m_bLightsGenerated and the
// light array belong together: while the flag is down, the setters of shared and image settings
// only record their value. The array's length is not stored but taken from the current counts, so
// the lights have to go before a count changes.
constexpr const WCHAR* kDomeApp = u"OV4_DOMESOURCE";
constexpr const WCHAR* kLightApp = u"OV3_LIGHT";
constexpr const WCHAR* kSourceBlock = u"OV4_DOMELIGHTSOURCE";
// The marker lists its lights' handles in its own data (version 3) while they fit there beside the
// entity's other data; a larger dome keeps the list in a record of the marker's extension
// dictionary under the application's name (version 4), which readers of version 3 refuse as a dome
// too new for them.
constexpr int kListedVersion = 3;
constexpr int kMarkerVersion = 4;
constexpr const WCHAR* kHandleRecord = kDomeApp;

// Replaced through SetLightDomeSheet, which puts the default back for null, so Edit can call it
// without a test.
OV4_LIGHT_DOME_SHEET g_sheet = OV4RunLightDomeSheet;

const WCHAR* text_of(int id) { return g_pOV4 ? g_pOV4->GetOV4String(id, false).Wide() : u""; }

// A chain of extended-data groups built in order.
class XDataChain {
 public:
  ~XDataChain() { acutRelRb(m_head); }
  void Text(short code, const WCHAR* text) { Link(acutBuildList(code, text ? text : u"", 0)); }
  void Integer(short code, int value) { Link(acutBuildList(code, value, 0)); }
  void Real(short code, double value) { Link(acutBuildList(code, value, 0)); }
  // The groups stay owned by the chain and are released with it, so the chain has to outlive the
  // call that reads them.
  const resbuf* Head() const { return m_head; }

 private:
  // A group that could not be built is left out, and the chain stays linked.
  void Link(resbuf* rb) {
    if (!rb) return;
    if (m_tail)
      m_tail->rbnext = rb;
    else
      m_head = rb;
    m_tail = rb;
  }
  resbuf* m_head = nullptr;
  resbuf* m_tail = nullptr;
};

// Reads a marker's groups one after the other; every read names the code it expects, and a group
// that is missing or of another code stops the reading for good.
class XDataCursor {
 public:
  explicit XDataCursor(const resbuf* first) : m_at(first) {}
  bool Ok() const { return m_ok; }
  // The text points into the caller's chain and lasts only as long as that does. A failed read
  // gives an empty string, which a stored empty name gives too: only Ok() tells them apart.
  const WCHAR* Text(short code) {
    const resbuf* rb = Take(code);
    return rb && rb->resval.rstring ? rb->resval.rstring : u"";
  }
  int Integer(short code) {
    const resbuf* rb = Take(code);
    return rb ? rb->resval.rint : 0;
  }
  double Real(short code) {
    const resbuf* rb = Take(code);
    return rb ? rb->resval.rreal : 0.0;
  }

 private:
  const resbuf* Take(short code) {
    if (!m_ok || !m_at || m_at->restype != code) {
      m_ok = false;
      return nullptr;
    }
    const resbuf* rb = m_at;
    m_at = m_at->rbnext;
    return rb;
  }
  const resbuf* m_at;
  bool m_ok = true;
};

// Everything a marker holds, read whole before any of it is taken.
struct MarkerData {
  int version = 0;
  CNKTString name;
  int horz = 1, vert = 1, upHorz = 1, upVert = 1;
  std::vector<CNKTString> handles;
  CNKTString imageFile;
  int maskType = 0, maskFlags = 0;
  float maskColor[3] = {0, 0, 0};
  float maskRange = 0.1f, maskBlur = 0.0f;
  int useBitmap = 0;
  float sampleArea = 0.1f, downOutput = 1.0f, upOutput = 1.0f;
  // These two are read from version 2 on, and the six below from version 3 on. Older data leaves
  // the defaults here, and LoadFromMarker then does not copy them into the dome.
  int hdrDome = 0, luminosity = 0;
  int toneOperator = 1, projection = 6;
  double rotation = 0.0, brightness = 1.0, contrast = 0.5, transparency = 0.0;
};

// Bounds the counts read from a drawing, and with them the memory and the loops that follow: 0
// becomes 1, 50 becomes 32, and a marker can ask for at most 32 * 32 + 32 * 32 = 2048 lights.
int clamp_count(int count) { return count < 1 ? 1 : count > 32 ? 32 : count; }

// The groups after the application's name; false when they end early or carry other codes.
bool parse_marker(const resbuf* afterName, MarkerData& m) {
  XDataCursor in(afterName);
  m.version = in.Integer(1070);
  m.name = in.Text(1000);
  m.horz = clamp_count(in.Integer(1070));
  m.vert = clamp_count(in.Integer(1070));
  m.upHorz = clamp_count(in.Integer(1070));
  m.upVert = clamp_count(in.Integer(1070));
  // Counts of 10, 6, 5 and 1 give 10 * 6 + 5 * 1 = 65 lights, so 65 handle groups are expected.
  // The image name follows the list directly: with a shorter or longer list some read meets the
  // wrong code and the whole parse fails.
  const int lights = m.horz * m.vert + m.upHorz * m.upVert;
  if (m.version <= kListedVersion)
    for (int i = 0; i < lights && in.Ok(); ++i) m.handles.emplace_back(in.Text(1005));
  m.imageFile = in.Text(1000);
  m.maskType = in.Integer(1070);
  m.maskFlags = in.Integer(1070);
  for (float& c : m.maskColor) c = static_cast<float>(in.Real(1040));
  m.maskRange = static_cast<float>(in.Real(1040));
  m.maskBlur = static_cast<float>(in.Real(1040));
  m.useBitmap = in.Integer(1070);
  m.sampleArea = static_cast<float>(in.Real(1040));
  m.downOutput = static_cast<float>(in.Real(1040));
  m.upOutput = static_cast<float>(in.Real(1040));
  if (m.version >= 2) {
    m.hdrDome = in.Integer(1070);
    m.luminosity = in.Integer(1070);
  }
  if (m.version >= 3) {
    m.toneOperator = in.Integer(1070);
    m.projection = in.Integer(1070);
    m.rotation = in.Real(1040);
    m.brightness = in.Real(1040);
    m.contrast = in.Real(1040);
    m.transparency = in.Real(1040);
  }
  // One failed read anywhere makes this false. By then m holds a mixture of real values and zeros,
  // so callers must not use it.
  return in.Ok();
}

// The cast is unchecked. It holds because both places that build the array, CreateLightSources and
// LoadFromMarker, fill it with COv4AcLight objects only.
COv4AcLight* scene_light(COv3Light* light) { return static_cast<COv4AcLight*>(light); }

// A light source the dome made before and the drawing still holds: a reference of the source block
// that is not erased.
bool live_source(AcDbObjectId id, AcDbObjectId block) {
  AcDbBlockReference* ref = nullptr;
  // The open does not ask for erased objects, so an erased reference fails here, as does an id
  // that belongs to another kind of object.
  if (id.isNull() || acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return false;
  const bool ours = ref->blockTableRecord() == block;
  ref->close();
  return ours;
}

// An id that is null or cannot be opened is passed over silently, so a cleanup can run over a list
// with gaps in it.
void erase_entity(AcDbObjectId id) {
  AcDbEntity* ent = nullptr;
  if (id.isNull() || acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk) return;
  ent->erase(true);
  ent->close();
}

// The record of a marker's extension dictionary that lists its lights, opened as asked; null when
// there is none.
AcDbXrecord* handle_record(const AcDbEntity* marker, AcDb::OpenMode mode) {
  AcDbDictionary* dict = nullptr;
  const AcDbObjectId dictId = marker->extensionDictionary();
  if (dictId.isNull() || acdbOpenObject(dict, dictId, AcDb::kForRead) != Acad::eOk) return nullptr;
  AcDbObject* obj = nullptr;
  const Acad::ErrorStatus es = dict->getAt(kHandleRecord, obj, mode);
  // The record stays open after its dictionary is closed; whoever receives it has to close it.
  dict->close();
  if (es != Acad::eOk) return nullptr;
  if (AcDbXrecord* record = AcDbXrecord::cast(obj)) return record;
  obj->close();
  return nullptr;
}

// Writes the list into the marker's record (made with the dictionary when missing); the marker is
// open for write. The record: the count (90), then a soft pointer (330) to each light in order.
bool write_handle_record(AcDbEntity* marker, const std::vector<AcDbObjectId>& ids) {
  // For three lights the chain is 90 with the value 3, then three 330 groups. read_handle_record
  // compares that leading count with the marker's own counts, so the order and the codes have to
  // stay the same in both functions.
  resbuf* chain = acutBuildList(90, static_cast<int32_t>(ids.size()), 0);
  resbuf* tail = chain;
  for (const AcDbObjectId& id : ids) {
    ads_name name = {0, 0};
    acdbGetAdsName(name, id);
    tail = tail->rbnext = acutBuildList(330, name, 0);
  }
  bool written = false;
  if (AcDbXrecord* record = handle_record(marker, AcDb::kForWrite)) {
    written = record->setFromRbChain(*chain) == Acad::eOk;
    record->close();
  } else if (marker->createExtensionDictionary() == Acad::eOk || !marker->extensionDictionary().isNull()) {
    // Creating the dictionary reports an error when the marker already has one, so the condition
    // above also accepts a dictionary that is simply there but holds no record yet.
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, marker->extensionDictionary(), AcDb::kForWrite) == Acad::eOk) {
      auto* record = new AcDbXrecord;
      AcDbObjectId id;
      // Once setAt succeeds the database owns the record and it only needs closing. Until then it
      // belongs to this function, which has to delete it.
      if (record->setFromRbChain(*chain) == Acad::eOk && dict->setAt(kHandleRecord, record, id) == Acad::eOk) {
        record->close();
        written = true;
      } else {
        delete record;
      }
      dict->close();
    }
  }
  acutRelRb(chain);
  return written;
}

// A store that lists the lights in the marker's own data takes the record of an earlier, larger
// dome away.
void erase_handle_record(const AcDbEntity* marker) {
  if (AcDbXrecord* record = handle_record(marker, AcDb::kForWrite)) {
    record->erase(true);
    record->close();
  }
}

// The lights a version-4 marker lists: exactly `count` of them, else false.
bool read_handle_record(const AcDbEntity* marker, int count, std::vector<AcDbObjectId>& ids) {
  AcDbXrecord* record = handle_record(marker, AcDb::kForRead);
  if (!record) return false;
  resbuf* chain = nullptr;
  record->rbChain(&chain);
  record->close();
  std::unique_ptr<resbuf, int (*)(resbuf*)> owned(chain, acutRelRb);
  if (!chain || chain->restype != 90 || chain->resval.rlong != count) return false;
  for (const resbuf* rb = chain->rbnext; rb; rb = rb->rbnext) {
    // ids has to come in empty, since its size is what is compared with count. A list that is too
    // long stops here before it grows further; on failure ids may hold part of the list.
    if (rb->restype != 330 || int(ids.size()) == count) return false;
    AcDbObjectId id;
    acdbGetObjectId(id, rb->resval.rlname);
    ids.push_back(id);
  }
  return int(ids.size()) == count;
}

}  // namespace

void SetLightDomeSheet(OV4_LIGHT_DOME_SHEET sheet) { g_sheet = sheet ? sheet : OV4RunLightDomeSheet; }

// The counts are set through the base class by name, which bypasses this class's own setters and
// their DropLightSources: there are no lights to drop yet. The defaults are 10 by 6 lights down
// and 5 by 1 up, 65 in all.
COV4SkyDome::COV4SkyDome(COV4Doc* doc, COV4Light* owner)
    : COv4AcSkyDome(doc), m_pDocument(doc), m_pOwner(owner), m_pImageMap(new COv3ImageMap) {
  OV4_TRACE();
  COv3LightDome::SetHorz(10);
  COv3LightDome::SetVert(6);
  COv3LightDome::SetUpHorz(5);
  COv3LightDome::SetUpVert(1);
  SetNorthAngle(0.0);
}

// Frees the objects in memory only. The light entities stay in the drawing, where LoadFromMarker
// can pick them up again.
COV4SkyDome::~COV4SkyDome() {
  delete m_pImageMap;
  m_pImageMap = nullptr;
  ClearLightArray();
}

// ---- Counts ------------------------------------------------------------------------------------
int COV4SkyDome::SetHorz(int count) {
  // The lights go first, while NumberOfLights() still matches the array. After the count has
  // changed, the loops that erase and delete would run over the wrong number of entries. The other
  // count setters keep the same order.
  DropLightSources();
  return COv3LightDome::SetHorz(count);
}
int COV4SkyDome::SetVert(int count) {
  DropLightSources();
  return COv3LightDome::SetVert(count);
}
int COV4SkyDome::SetUpHorz(int count) {
  DropLightSources();
  return COv3LightDome::SetUpHorz(count);
}
int COV4SkyDome::SetUpVert(int count) {
  DropLightSources();
  return COv3LightDome::SetUpVert(count);
}

// ---- Shared settings -----------------------------------------------------------------------------
float COV4SkyDome::ShadowDarkness() { return m_fDownShadowDarkness; }
// Applies to the down lights only; the up lights take m_fUpShadowDarkness. Like the other setters
// of this group it returns what UpdateLights returns: 1 when there are no lights to change, 0
// after a pass over them.
int COV4SkyDome::SetShadowDarkness(float darkness) {
  m_fDownShadowDarkness = darkness;
  return UpdateLights(false);
}
float COV4SkyDome::ShadowSoftness() { return m_fShadowSoftness; }
int COV4SkyDome::SetShadowSoftness(float softness) {
  m_fShadowSoftness = softness;
  return UpdateLights(false);
}
float COV4SkyDome::FalloffExponent() { return m_fFalloffExponent; }
int COV4SkyDome::SetFalloffExponent(float exponent) {
  m_fFalloffExponent = exponent;
  return UpdateLights(false);
}
float COV4SkyDome::LampColor() { return m_fLampColor; }
int COV4SkyDome::SetLampColor(float kelvin) {
  m_fLampColor = kelvin;
  return UpdateLights(false);
}
int COV4SkyDome::On() { return m_bOn; }
int COV4SkyDome::SetOn(int on) {
  m_bOn = on;
  return UpdateLights(false);
}
int COV4SkyDome::Samples() { return m_iSamples; }
int COV4SkyDome::SetSamples(int samples) {
  m_iSamples = samples;
  return UpdateLights(false);
}
float COV4SkyDome::Jitter() { return m_fJitter; }
int COV4SkyDome::SetJitter(float jitter) {
  m_fJitter = jitter;
  return UpdateLights(false);
}

float COV4SkyDome::DownOutput() { return m_fDownOutput; }
// The output is shared out among the lights only in CreateLightSources, and UpdateLights never
// reads it. So the lights are dropped here, and the next generation works out their strengths
// anew.
int COV4SkyDome::SetDownOutput(float output) {
  m_fDownOutput = output;
  DropLightSources();
  return 1;
}
float COV4SkyDome::UpOutput() { return m_fUpOutput; }
int COV4SkyDome::SetUpOutput(float output) {
  m_fUpOutput = output;
  DropLightSources();
  return 1;
}

// ---- Image -----------------------------------------------------------------------------------------
int COV4SkyDome::UseBitmap() { return m_bUseBitmap; }
// Without lights the flag is only recorded, and CreateLightSources applies the picture later. With
// lights they are recoloured and stored, and UpdateLights then scales their strengths.
int COV4SkyDome::SetUseBitmap(int use) {
  m_bUseBitmap = use;
  if (!m_bLightsGenerated) return 1;
  SetColorFromImageMap(m_bUseBitmap ? m_pImageMap : nullptr, m_fSampleArea);
  const int stored = Store();
  UpdateLights(true);
  return stored;
}

float COV4SkyDome::SampleArea() { return m_fSampleArea; }
int COV4SkyDome::SetSampleArea(float area) {
  // Written as a negated range so that a NaN is refused too; the old value then stays and 0 is
  // returned.
  if (!(area >= 0.0f && area <= 1.0f)) return 0;
  m_fSampleArea = area;
  if (!m_bLightsGenerated || !m_bUseBitmap) return 1;
  SetColorFromImageMap(m_pImageMap, area);
  const int stored = Store();
  UpdateLights(false);
  return stored;
}

// The name is kept even while the bitmap is switched off. In that case the null map passed below
// leaves the lights' colours alone.
int COV4SkyDome::SetImageMapFilename(const WCHAR* name) {
  if (m_pImageMap) m_pImageMap->SetFileName(name);
  if (!m_bLightsGenerated) return 1;
  SetColorFromImageMap(m_bUseBitmap ? m_pImageMap : nullptr, m_fSampleArea);
  const int stored = Store();
  UpdateLights(false);
  return stored;
}

// Returns -1 without an image map, otherwise the map's own result. name is written only when that
// result is above 0, so the caller's text survives a failure.
int COV4SkyDome::ImageMapFilename(CNKTString& name) {
  if (!m_pImageMap) return -1;
  WCHAR buffer[260] = u"";
  const int result = m_pImageMap->FileName(buffer);
  if (result > 0) name = buffer;
  return result;
}

// Tries the picture as a luminance image first: a temporary view reads it, takes the dome's tone
// settings and hands its luminances to the lights. When there is no file name, no document, no
// such file or the read fails, the base class works from the map instead.
int COV4SkyDome::SetColorFromImageMap(COv3ImageMap* map, double sampleArea) {
  OV4_TRACE();
  if (!map) {
    // An empty map finds no picture: the lights keep their colours.
    COv3ImageMap none;
    return COv3LightDome::SetColorFromImageMap(&none, sampleArea);
  }
  WCHAR file[260] = u"";
  if (map->FileName(file) <= 0 || !file[0]) return COv3LightDome::SetColorFromImageMap(map, sampleArea);

  CMyOv3Toolkit* toolkit = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* doc = toolkit ? toolkit->SpecificAcadDoc(curDoc()) : nullptr;
  // Without a toolkit, or when it gives no document for the current drawing, the document the dome
  // was made with serves.
  if (!doc) doc = m_pDocument;
  const bool radiance = u16icmp(NKTGetFileExtension(file).Wide(), u"hdr") == 0;
  if (doc && NKTFileExists(file)) {
    std::unique_ptr<COV4View> view(new COV4View(curDoc(), doc, u"HDRBackground"));
    if (view->ReadLumFile(file, radiance ? 2 : 1, 1, nullptr, nullptr) >= 0) {
      // The projection is set only for files with the hdr extension; tone operator, brightness and
      // contrast go to the view for other pictures as well.
      if (radiance) view->SetProjection(m_iHDRProjection);
      view->SetToneOperator(m_iHDRToneOperator);
      view->SetBrightness(static_cast<float>(m_dHDRBrightness));
      view->SetContrast(static_cast<float>(m_dHDRContrast));
      return static_cast<int>(SetLuminanceFromView(view.get(), 10.0, 10.0, 0.002, 0.002, 100, 100));
    }
  }
  return COv3LightDome::SetColorFromImageMap(map, sampleArea);
}

// ---- HDR settings ----------------------------------------------------------------------------------
double COV4SkyDome::HDRRotation() { return NorthAngle(); }
void COV4SkyDome::SetHDRRotation(double radians) { SetNorthAngle(radians); }

// Outside an HDRI dome, or for level 0, only the level is recorded. Otherwise the lights are
// dropped once and the base class's setters then change the four counts. Nothing is generated
// here: the new lights appear with the next CreateLightSources.
void COV4SkyDome::SetHDRILuminosity(int level) {
  // The preset follows the level asked for: the dome's own level is 0 until a preset is applied.
  if (m_bHDRIDome && level != 0) {
    struct Preset {
      int horz, vert, upHorz, upVert, samples;
    };
    static const Preset presets[] = {{5, 3, 3, 1, 1}, {10, 6, 5, 1, 2}, {10, 10, 5, 2, 4}};
    // Level 1 gives 5 * 3 + 3 * 1 = 18 lights with 1 sample, level 2 gives 10 * 6 + 5 * 1 = 65
    // with 2, and level 3 gives 10 * 10 + 5 * 2 = 110 with 4.
    const Preset p = level >= 1 && level <= 3 ? presets[level - 1] : Preset{0, 0, 0, 0, 0};
    DropLightSources();
    COv3LightDome::SetHorz(p.horz);
    COv3LightDome::SetVert(p.vert);
    COv3LightDome::SetUpHorz(p.upHorz);
    COv3LightDome::SetUpVert(p.upVert);
    SetSamples(p.samples);
  }
  m_iHDRILuminosity = level;
}

// ---- The sheet -------------------------------------------------------------------------------------
int COV4SkyDome::Edit(HWND) {
  OV4_TRACE();
  // Has to stay in scope until the sheet returns, since it is undone when it is destroyed.
  COV4ResourceOverride resources(true);
  const WCHAR* caption = text_of(32100);
  const INT_PTR answer = g_sheet(caption, m_pOwner, nullptr);
  return answer == IDOK ? 1 : 0;
}

// ---- Generation ------------------------------------------------------------------------------------
int COV4SkyDome::CreateDomeLightSourceBlock(AcDbObjectId& out) {
  // The source block needs some content to be made from. A single invisible line does, so its
  // references show nothing.
  auto* line = new AcDbLine;
  line->setStartPoint(AcGePoint3d(3, 2, 1));
  line->setEndPoint(AcGePoint3d(1, 2, 3));
  line->setThickness(2.0);
  line->setVisibility(AcDb::kInvisible);
  AcDbObjectId lineId;
  if (!AddEntityToBlock(line, kSourceBlock, lineId)) {
    // The line did not reach the drawing, so it is still owned here and has to be deleted rather
    // than closed.
    delete line;
    return 0;
  }
  line->close();
  return IsBlockInDrawing(kSourceBlock, out) ? 1 : 0;
}

// Puts a placeholder 0 under both application names. The one under kLightApp marks the entity as a
// light, which makes OV4IsHDRIDomeMarker turn it down; the one under kDomeApp is replaced by the
// marker's handle in AddMarkerIdToLight. Read as a marker, the placeholder gives version 0, which
// is no valid version.
int COV4SkyDome::AddDummyXDataToLight(AcDbEntity* entity) {
  CAcadDocLock lock;
  if (lock.Failed() || !entity) return 0;
  acdbRegApp(kDomeApp);
  acdbRegApp(kLightApp);
  XDataChain data;
  data.Text(1001, kDomeApp);
  data.Integer(1070, 0);
  data.Text(1001, kLightApp);
  data.Integer(1070, 0);
  return entity->setXData(data.Head()) == Acad::eOk ? 1 : 0;
}

int COV4SkyDome::CreateLightSources() {
  OV4_TRACE();
  const int count = NumberOfLights();
  COV4Progress meter(text_of(32207), count);
  AcDbObjectId block;
  if (!IsBlockInDrawing(kSourceBlock, block) && !CreateDomeLightSourceBlock(block)) return 0;

  // The entities of lights generated before and still in the drawing carry the new lights in their
  // places: a store rewrites them rather than leaving a whole dome of erased objects behind each
  // time. (Generated lights always fill the counts: a change of counts drops them.)
  std::vector<AcDbObjectId> kept;
  if (m_bLightsGenerated && LightArray()) {
    COv3Light** old = LightArray();
    for (int i = 0; i < count; ++i) {
      const AcDbObjectId id = scene_light(old[i])->ObjectId();
      // A light whose entity is gone leaves a null id, so that the other entities keep their
      // index. Its place gets a new reference below.
      kept.push_back(live_source(id, block) ? id : AcDbObjectId());
    }
    // Deletes the light objects only after their ids have been copied, and lowers
    // m_bLightsGenerated. From here on a failure leaves a dome without lights, not one with half
    // an array.
    ClearLightArray();
  }

  auto** lights = new COv3Light*[count]();
  int made = 0;
  // A generation that stops midway takes back what it made and what it was to carry over: no
  // tagged hidden light of a dome that does not exist stays in the drawing.
  auto give_up = [&](AcDbBlockReference* pending) {
    delete pending;
    CAcadDocLock lock;
    for (int i = 0; i < made; ++i) {
      if (!lock.Failed()) erase_entity(scene_light(lights[i])->ObjectId());
      delete lights[i];
    }
    // The places below made were erased through their lights above. The rest of kept, including
    // the place where the generation stopped, is known only from this list.
    for (size_t i = size_t(made); i < kept.size() && !lock.Failed(); ++i) erase_entity(kept[i]);
    delete[] lights;
    return 0;
  };

  const int downCount = NumberOfDownLights(), upCount = NumberOfUpLights();
  for (int i = 0; i < count; ++i) {
    CAcadDocLock lock;
    if (lock.Failed()) return give_up(nullptr);
    AcDbObjectId id;
    AcDbEntity* reused = nullptr;
    // Opening a null id fails, so a place without a surviving entity takes the branch that makes a
    // new reference.
    if (size_t(i) < kept.size() && acdbOpenAcDbEntity(reused, kept[i], AcDb::kForWrite) == Acad::eOk) {
      id = kept[i];
      meter.SetPos(i + 1);
      AddDummyXDataToLight(reused);
      reused->setVisibility(AcDb::kInvisible, true);
      reused->close();
    } else {
      auto* ref = new AcDbBlockReference;
      ref->setBlockTableRecord(block);
      ref->setPosition(AcGePoint3d(0, 0, 0));
      // Until the drawing has accepted the reference it belongs to this function, so it is handed
      // to give_up to be deleted.
      if (!AddEntityToDwg(ref, id)) return give_up(ref);
      meter.SetPos(i + 1);
      AddDummyXDataToLight(ref);
      ref->setVisibility(AcDb::kInvisible, true);
      ref->close();
    }

    auto* light = new COv4AcLight(m_pDocument, 0);
    lights[i] = light;
    ++made;
    light->SetType(5);
    light->SetObjectId(id);
    light->SetParallelLightShadowSoftness(m_fShadowSoftness);
    light->SetShadowSamples(m_iSamples);
    light->SetFalloffExponent(m_fFalloffExponent);
    light->SetLampColor(m_fLampColor);
    light->SetShadowJitter(m_fJitter);
    light->SetOn(m_bOn);
    if (i < downCount) {
      // The dome's output is divided evenly: with 60 down lights and an output of 1.0 each gets
      // 3.75 / 60 = 0.0625. With 5 up lights the branch below gives 0.01 / 5 = 0.002.
      // UpdateLights(true) later scales these values.
      const float output = 3.75f / downCount * m_fDownOutput;
      light->SetParallelLightOutput(output);
      light->SetOutputForSimpleRaytracing(output);
      light->SetShadowDarkness(m_fDownShadowDarkness);
    } else {
      const float output = 0.01f / upCount * m_fUpOutput;
      light->SetParallelLightOutput(output);
      light->SetOutputForSimpleRaytracing(output);
      light->SetShadowDarkness(m_fUpShadowDarkness);
    }
    light->Tag(&id, 1, 0);
  }

  // The array now belongs to the dome, and ClearLightArray frees it. give_up must not run after
  // this point.
  COv4AcSkyDome::SetLightArray(lights);
  PositionLights();
  NameLights();
  SetColorFromImageMap(m_bUseBitmap ? m_pImageMap : nullptr, m_fSampleArea);
  Store();
  // The flag has to be up before UpdateLights, which returns at once without it. The scaling comes
  // last because it starts from the strengths set above.
  m_bLightsGenerated = 1;
  UpdateLights(true);
  return 1;
}

// Copies the shared settings to each light and stores it on its entity. With scale it also weakens
// the light by its elevation. Returns 1 when there are no lights and 0 after a pass.
int COV4SkyDome::UpdateLights(bool scale) {
  // A reduction of 0 would divide by zero: it counts as no reduction.
  DWORD altitude = GetUserDWORDValue(u"LDAltitudeEffectReduction", 1);
  DWORD uplight = GetUserDWORDValue(u"LDUplightEffectReduction", 2);
  const double A = altitude ? double(altitude) : 1.0;
  const double R = uplight ? double(uplight) : 1.0;
  CAcadDocLock lock;
  if (!m_bLightsGenerated || !LightArray()) return 1;
  COv3Light** lights = LightArray();
  const int downCount = NumberOfDownLights(), count = NumberOfLights();
  for (int i = 0; i < count; ++i) {
    COv4AcLight* light = scene_light(lights[i]);
    light->SetParallelLightShadowSoftness(m_fShadowSoftness);
    light->SetShadowSamples(m_iSamples);
    light->SetFalloffExponent(m_fFalloffExponent);
    light->SetLampColor(m_fLampColor);
    light->SetShadowJitter(m_fJitter);
    light->SetOn(m_bOn);
    double z[3];
    light->ZAxis(z);
    const double full = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    const double flat = std::sqrt(z[0] * z[0] + z[1] * z[1]);
    // The cosine of the light's elevation; a vertical (or empty) axis has none.
    const double c = full > 0.0 && flat > 0.0 ? (z[0] * z[0] + z[1] * z[1]) / (full * flat) : 0.0;
    float P = light->ParallelLightOutput(), S = light->OutputForSimpleRaytracing();
    // A strength that is not a finite number becomes 0, with or without scaling. Multiplying would
    // not cure it, and it would be stored on the entity.
    if (!std::isfinite(P)) {
      P = 0.0f;
      light->SetParallelLightOutput(0.0f);
    }
    if (!std::isfinite(S)) {
      S = 0.0f;
      light->SetOutputForSimpleRaytracing(0.0f);
    }
    const bool down = i < downCount;
    if (scale) {
      const int around = down ? Horz() : UpHorz();
      // A level light (c = 1) keeps its strength and a vertical one falls to 1 / around. With 10
      // around, A = 1 and c = 0.6 the factor is (9 * 0.6 + 1) / 10 = 0.64. A larger A pulls it
      // towards 1: A = 2 gives (0.64 + 1) / 2 = 0.82. Up lights are divided by R as well.
      double f = ((((around - 1) * c + 1) / around) + A - 1) / A;
      if (!down) f /= R;
      // The factor applies to the strength the light has now, so each further pass with scale
      // reduces it again. The setters of shared settings therefore pass false.
      light->SetParallelLightOutput(static_cast<float>(P * f));
      light->SetOutputForSimpleRaytracing(static_cast<float>(S * f));
    }
    light->SetShadowDarkness(down ? m_fDownShadowDarkness : m_fUpShadowDarkness);
    AcDbObjectId id = light->ObjectId();
    light->Store(&id);
  }
  return 0;
}

// ---- Erasing and clearing --------------------------------------------------------------------------
int COV4SkyDome::EraseDomeLightSources(int erase) {
  OV4_TRACE();
  if (!m_bLightsGenerated || !LightArray()) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) return 0;
  COv3Light** lights = LightArray();
  for (int i = 0, n = NumberOfLights(); i < n; ++i) {
    AcDbEntity* ent = nullptr;
    // Erased entities are opened too, so that a call with erase 0 can bring back the lights an
    // earlier call erased. One that cannot be opened is skipped.
    if (acdbOpenAcDbEntity(ent, scene_light(lights[i])->ObjectId(), AcDb::kForWrite, true) != Acad::eOk) continue;
    ent->erase(erase != 0);
    ent->close();
  }
  return 1;
}

// Frees the light objects and the array but leaves the entities in the drawing. The counts must
// still be those the array was built with, since they say how many entries to delete.
int COV4SkyDome::ClearLightArray() {
  COv3Light** lights = LightArray();
  if (!m_bLightsGenerated || !lights) return 0;
  for (int i = 0, n = NumberOfLights(); i < n; ++i) delete lights[i];
  delete[] lights;
  COv4AcSkyDome::SetLightArray(static_cast<COv3Light**>(nullptr));
  m_bLightsGenerated = 0;
  return 1;
}

// The order matters: the ids of the entities are held by the light objects, so nothing could be
// erased once these are gone.
void COV4SkyDome::DropLightSources() {
  EraseDomeLightSources(1);
  ClearLightArray();
}

// ---- The marker ------------------------------------------------------------------------------------
int COV4SkyDome::AddMarkerIdToLight(AcDbObjectId marker, AcDbObjectId light) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, light, AcDb::kForRead) != Acad::eOk) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) {
    ent->close();
    return 0;
  }
  acdbRegApp(kDomeApp);
  XDataChain data;
  data.Text(1001, kDomeApp);
  data.Text(1005, GetHandleString(marker).GetString());
  // Only kDomeApp is named in the data, so its placeholder is replaced while the groups under
  // kLightApp stay as they are.
  const bool written = ent->upgradeOpen() == Acad::eOk && ent->setXData(data.Head()) == Acad::eOk;
  ent->close();
  return written ? 1 : 0;
}

int COV4SkyDome::StoreToMarker(AcDbObjectId* marker) {
  OV4_TRACE();
  if (!marker) return 0;
  // Every store brings all light sources in line with the settings (on the entities of the lights
  // generated before, where the drawing still has them); a failed generation writes no marker that
  // would name lights which were never made.
  if (!CreateLightSources()) return 0;

  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, *marker, AcDb::kForRead) != Acad::eOk) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) {
    ent->close();
    return 0;
  }
  acdbRegApp(kDomeApp);
  std::vector<AcDbObjectId> ids;
  COv3Light** lights = LightArray();
  for (int i = 0, n = NumberOfLights(); i < n; ++i) {
    ids.push_back(scene_light(lights[i])->ObjectId());
    AddMarkerIdToLight(*marker, ids.back());
  }
  // The groups of the marker, with the lights' handles in them or (a larger dome) without.
  auto groups = [&](bool listed) {
    // The order and codes here are those parse_marker expects, so a change has to be made in both.
    // The chain is handed out by pointer because a copy would share its groups, and both would
    // release them.
    auto data = std::make_unique<XDataChain>();
    data->Text(1001, kDomeApp);
    data->Integer(1070, listed ? kListedVersion : kMarkerVersion);
    WCHAR name[257];
    Name(name);
    data->Text(1000, name);
    data->Integer(1070, Horz());
    data->Integer(1070, Vert());
    data->Integer(1070, UpHorz());
    data->Integer(1070, UpVert());
    if (listed)
      for (const AcDbObjectId& id : ids) data->Text(1005, GetHandleString(id).GetString());
    WCHAR file[260] = u"";
    m_pImageMap->FileName(file);
    data->Text(1000, file);
    data->Integer(1070, m_pImageMap->MaskType());
    data->Integer(1070, m_pImageMap->MaskFlags());
    float color[3];
    m_pImageMap->MaskColor(color);
    for (float c : color) data->Real(1040, c);
    data->Real(1040, m_pImageMap->MaskRange());
    data->Real(1040, m_pImageMap->MaskBlur());
    data->Integer(1070, m_bUseBitmap);
    data->Real(1040, m_fSampleArea);
    data->Real(1040, m_fDownOutput);
    data->Real(1040, m_fUpOutput);
    data->Integer(1070, m_bHDRIDome);
    data->Integer(1070, m_iHDRILuminosity);
    data->Integer(1070, m_iHDRToneOperator);
    data->Integer(1070, m_iHDRProjection);
    data->Real(1040, HDRRotation());
    data->Real(1040, m_dHDRBrightness);
    data->Real(1040, m_dHDRContrast);
    data->Real(1040, m_dHDRTransparency);
    return data;
  };
  bool written = false;
  if (ent->upgradeOpen() == Acad::eOk) {
    // The temporary chain lives until the end of this statement, long enough for setXData to read
    // it.
    const Acad::ErrorStatus listed = ent->setXData(groups(true)->Head());
    if (listed == Acad::eOk) {
      erase_handle_record(ent);
      written = true;
    } else if (listed == Acad::eXdataSizeExceeded) {
      // The record is written first, so a version 4 marker is never set without its list. If the
      // record fails, the marker keeps the data it had.
      written = write_handle_record(ent, ids) && ent->setXData(groups(false)->Head()) == Acad::eOk;
    }
  }
  ent->close();
  return written ? 1 : 0;
}

// Checks and reads everything before the first change to the dome: each return of 0 leaves the
// dome as it was. The marker may be erased, since it is opened with erased objects allowed.
int COV4SkyDome::LoadFromMarker(AcDbObjectId* marker) {
  OV4_TRACE();
  if (!marker) return 0;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, *marker, AcDb::kForRead, true) != Acad::eOk) return 0;
  CAcadDocLock lock;
  if (lock.Failed()) {
    ent->close();
    return 0;
  }
  resbuf* xdata = ent->xData(kDomeApp);
  ent->close();
  if (!xdata) return 0;
  std::unique_ptr<resbuf, int (*)(resbuf*)> owned(xdata, acutRelRb);
  const resbuf* app = xdata;
  while (app && !(app->restype == 1001 && app->resval.rstring && u16icmp(app->resval.rstring, kDomeApp) == 0))
    app = app->rbnext;
  if (!app) return 0;
  const resbuf* first = app->rbnext;
  // Looked at before the full parse, so that a version outside 1 to 4 gets a message. Damaged data
  // of a known version just returns 0.
  const int version = first && first->restype == 1070 ? first->resval.rint : 0;
  if (version < 1 || version > kMarkerVersion) {
    if (g_pOV4) g_pOV4->ErrorBox(text_of(50820));
    return 0;
  }
  MarkerData m;
  if (!parse_marker(first, m)) return 0;
  // The lights: listed in the marker's data, or in its record for a larger dome.
  std::vector<AcDbObjectId> ids;
  if (m.version <= kListedVersion) {
    for (const CNKTString& handle : m.handles) ids.push_back(GetObjectIdFromHandle(handle.Wide()));
  } else {
    AcDbEntity* again = nullptr;
    if (acdbOpenAcDbEntity(again, *marker, AcDb::kForRead, true) != Acad::eOk) return 0;
    const bool read = read_handle_record(again, m.horz * m.vert + m.upHorz * m.upVert, ids);
    again->close();
    if (!read) return 0;
  }

  // Has to come before the count setters. These call DropLightSources, which would erase the
  // entities of the lights held so far; with the array cleared and the flag down it does nothing.
  ClearLightArray();
  SetName(m.name.Wide());
  SetHorz(m.horz);
  SetVert(m.vert);
  SetUpHorz(m.upHorz);
  SetUpVert(m.upVert);
  const int count = NumberOfLights(), downCount = NumberOfDownLights();
  auto** lights = new COv3Light*[count]();
  for (int i = 0; i < count; ++i) {
    auto* light = new COv4AcLight(m_pDocument, 0);
    lights[i] = light;
    // ids has one entry for every light the counts call for: parse_marker fails on a short list,
    // and read_handle_record accepts only the exact number.
    AcDbObjectId id = ids[size_t(i)];
    const int loaded = light->Load(&id);
    // Set even when the load failed. The light keeps its place, because the other methods use each
    // entry without a null test, and the next generation checks whether its entity is still
    // usable.
    light->SetObjectId(id);
    // A light that did not load holds only a fresh record's values: they are not the dome's.
    if (loaded <= 0) continue;
    // Each light that loads overwrites the shared settings, so those of the last one remain.
    m_fFalloffExponent = light->FalloffExponent();
    m_fJitter = light->ShadowJitter();
    m_iSamples = light->ShadowSamples();
    m_fLampColor = light->LampColor();
    m_fShadowSoftness = light->ParallelLightShadowSoftness();
    m_bOn = light->On();
    if (i < downCount) {
      m_fDownShadowDarkness = light->ShadowDarkness();
      m_fDownOutput = light->ParallelLightOutput();
    } else {
      m_fUpShadowDarkness = light->ShadowDarkness();
      m_fUpOutput = light->ParallelLightOutput();
    }
  }
  COv4AcSkyDome::SetLightArray(lights);
  m_pImageMap->SetFileName(m.imageFile.Wide());
  m_pImageMap->SetMaskType(m.maskType);
  m_pImageMap->SetMaskFlags(m.maskFlags);
  m_pImageMap->SetMaskColor(m.maskColor);
  m_pImageMap->SetMaskRange(m.maskRange);
  m_pImageMap->SetMaskBlur(m.maskBlur);
  m_bUseBitmap = m.useBitmap;
  m_fSampleArea = m.sampleArea;
  // Has to follow the loop, which put the strength of single lights into these two members. The
  // marker holds the dome's own outputs, of which a light has only a share.
  m_fDownOutput = m.downOutput;
  m_fUpOutput = m.upOutput;
  // For a marker of an older version the dome keeps the values it had for the settings that
  // version does not store.
  if (m.version >= 2) {
    m_bHDRIDome = m.hdrDome;
    m_iHDRILuminosity = m.luminosity;
  }
  if (m.version >= 3) {
    m_iHDRToneOperator = m.toneOperator;
    m_iHDRProjection = m.projection;
    SetHDRRotation(m.rotation);
    m_dHDRBrightness = m.brightness;
    m_dHDRContrast = m.contrast;
    m_dHDRTransparency = m.transparency;
  }
  m_bLightsGenerated = 1;
  return 1;
}

// Tells whether an entity is the marker of an HDRI dome, without loading it and without a message
// for unknown versions. Version 1 data has no such setting and gives FALSE.
BOOL OV4IsHDRIDomeMarker(const AcDbObject* marker) {
  if (!marker) return FALSE;
  resbuf* light = marker->xData(kLightApp);
  acutRelRb(light);
  // A light source carries data under kDomeApp as well, so data under kLightApp rules an entity
  // out first.
  resbuf* xdata = light ? nullptr : marker->xData(kDomeApp);
  if (!xdata) return FALSE;
  std::unique_ptr<resbuf, int (*)(resbuf*)> owned(xdata, acutRelRb);
  const resbuf* app = xdata;
  while (app && !(app->restype == 1001 && app->resval.rstring && u16icmp(app->resval.rstring, kDomeApp) == 0))
    app = app->rbnext;
  const resbuf* first = app ? app->rbnext : nullptr;
  const int version = first && first->restype == 1070 ? first->resval.rint : 0;
  MarkerData m;
  // The order counts: parse_marker runs only for a known version, and hdrDome is looked at only
  // after a complete parse.
  return version >= 1 && version <= kMarkerVersion && parse_marker(first, m) && m.hdrDome;
}
