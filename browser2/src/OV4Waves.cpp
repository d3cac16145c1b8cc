// Waves: the plug-in's wave with its picked centre and its rings, and the wave tab, which reads the
// entity's waves through its render properties (wavelengths shown in drawing units) and writes the
// page's list back on the sheet's OK.
#include <browser2/GeometryHelpers.h>
#include <browser2/OV4.h>
#include <browser2/OV4DialogHelpers.h>
#include <browser2/OV4Doc.h>
#include <browser2/OV4Waves.h>
#include <browser2/Utility.h>

#include <aced.h>


namespace {

constexpr int kRingSamples = 32;
constexpr int kUnnamed = 28;

// Copies value by value through the accessors, so it also takes waves of the base class. The link
// to the next wave is left out: it belongs to the list the source stands in, not to the wave.
void copy_wave(COv3Wave& from, COv3Wave& to) {
  WCHAR name[256] = {};
  from.Name(name);
  to.SetName(name);
  double at[3];
  from.Location(at);
  to.SetLocation(at);
  to.SetWavelength(float(from.Wavelength()));
  to.SetAmplitude(from.Amplitude());
  to.SetDamping(from.Damping());
  to.SetPhase(from.Phase());
}

}  // namespace

// ---- The wave ---------------------------------------------------------------------------------------

COV4Wave::COV4Wave(COv3Wave& wave) { copy_wave(wave, *this); }

COV4Wave::COV4Wave(const COV4Wave& other) : COv4AcWave() { *this = other; }

// The getters are not const, hence the cast inside. The link is cleared because the source's
// neighbour means nothing to the copy, and the self test keeps a wave assigned to itself from
// losing its own link.
COV4Wave& COV4Wave::operator=(const COV4Wave& other) {
  if (this != &other) {
    copy_wave(const_cast<COV4Wave&>(other), *this);
    kind_ = other.kind_;
    // Has to follow copy_wave, which has just stored the wavelength narrowed to float: 0.1 would
    // otherwise stay about 0.1000000015.
    wavelength_ = other.wavelength_;  // kept whole (the setter takes a float)
    next_ = nullptr;
  }
  return *this;
}

CString COV4Wave::GetName() {
  WCHAR name[256] = {};
  Name(name);
  return CString(name);
}

// A cancelled pick returns 0 and leaves the old location as it was. The picked point is in the
// user coordinate system, while waves are kept in world coordinates.
int COV4Wave::PickLocation() {
  OV4_TRACE();
  ads_point at;
  if (acedGetPoint(nullptr, OV4Text(13030), at) != RTNORM) return 0;
  double world[3];
  acdbUcs2Wcs(at, world, false);
  SetLocation(world);
  return 1;
}

// Returns 1 only when both the pick and the dialog were accepted. The name is filled in last, so a
// name typed in the dialog wins over the default.
int COV4Wave::DefineNewWave(HWND parent) {
  OV4_TRACE();
  if (!PickLocation()) return 0;
  if (Edit(parent, OV4CurrentScene()) <= 0) return 0;
  if (GetName().IsEmpty()) SetName(OV4Text(kUnnamed));
  return 1;
}

void COV4Wave::DrawLocation(int highlight) {
  OV4_TRACE();
  double at[3];
  Location(at);
  // Ring i has a radius of i wavelengths and lies in the world XY plane through the centre: a
  // wavelength of 2.5 gives radii 0, 2.5, 5 and so on.
  for (int i = 0; i < OV4_WAVE_RINGS; ++i) {
    const AcGeCircArc3d ring(AcGePoint3d(at[0], at[1], at[2]), AcGeVector3d::kZAxis, AcGeVector3d::kXAxis,
                             i * Wavelength(), 0, 6.283185307179586);
    DrawTempCurve(&ring, OV4_WAVE_RING_COLOUR, highlight, kRingSamples);
  }
}

// ---- The page ---------------------------------------------------------------------------------------

COV4WavesDLG::COV4WavesDLG() = default;
COV4WavesDLG::~COV4WavesDLG() = default;

void COV4WavesDLG::Add() {
  OV4_TRACE();
  BeginExtraModal();
  COV4Wave wave;
  // The wave joins the list only when it was defined in full; the extra modal state is ended in
  // both cases.
  if (wave.DefineNewWave(m_hWnd) == 1) m_waves.push_back(wave);
  EndExtraModal();
  Draw();
  UpdateList();
}

void COV4WavesDLG::EditLocation() {
  OV4_TRACE();
  if (GetSelectedCount() != 1) return;
  const int index = GetSelectedIndex();
  if (index < 0 || index >= GetArraySize()) return;
  BeginExtraModal();
  m_waves[size_t(index)].PickLocation();
  EndExtraModal();
}

// Fills the page with copies of the entity's waves, so edits stay on the page until SaveToObject.
// If the record cannot be loaded, the page keeps its present list.
int COV4WavesDLG::LoadFromObject() {
  OV4_TRACE();
  COv4AcObjectProperties record;
  if (record.Load(&m_id) < 1) return 0;
  COv3Wave* chain = record.WaveList(OV4CurrentScene());
  m_waves.clear();
  for (COv3Wave* wave = chain; wave; wave = wave->Next()) m_waves.emplace_back(*wave);
  // The chain came from the record and goes back to it; this has to wait until the loop has copied
  // each wave.
  record.FreeWaveList(chain);
  return 1;
}

BOOL COV4WavesDLG::GetListHeader(int column, CString& text, int& width) {
  if (column != 0) return FALSE;
  text = OV4Text(13020);
  width = 300;
  return TRUE;
}

BOOL COV4WavesDLG::GetObjectText(int index, CString& text, int column) {
  if (column != 0 || index < 0 || index >= GetArraySize()) return FALSE;
  text = m_waves[size_t(index)].GetName();
  return TRUE;
}

int COV4WavesDLG::DoMoveUp(int index) {
  OV4_TRACE();
  // Row 0 hands over -1 as its target, so the range test is left to OV4SwapItems.
  return OV4SwapItems(m_waves, index, index - 1);
}

int COV4WavesDLG::DoMoveDown(int index) {
  OV4_TRACE();
  return OV4SwapItems(m_waves, index, index + 1);
}

int COV4WavesDLG::DoProperties(int index) {
  OV4_TRACE();
  if (index < 0 || index >= GetArraySize()) return 0;
  CTempToolkitRequest request;
  // The dialog works on the page's own element, and the request object lives until the dialog has
  // closed.
  m_waves[size_t(index)].Edit(m_hWnd, OV4CurrentScene());
  return 0;
}

int COV4WavesDLG::DoDelete(int index) {
  OV4_TRACE();
  return OV4RemoveItem(m_waves, index);
}

int COV4WavesDLG::SaveToObject() {
  OV4_TRACE();
  // Links are rebuilt just before saving, as copying a wave clears its link and the rows may have
  // moved. Three waves become 0 to 1 to 2 to null; the pointers hold only while the vector is not
  // changed.
  for (size_t i = 0; i < m_waves.size(); ++i) m_waves[i].SetNext(i + 1 < m_waves.size() ? &m_waves[i + 1] : nullptr);
  COv4AcObjectProperties record;
  // The record is loaded first so that only its wave list is replaced before the whole is stored
  // again.
  if (record.Load(&m_id) < 1) return 0;
  // An empty page empties the entity's wave list: the user removed every wave.
  if (record.SetWaveList(m_waves.empty() ? nullptr : &m_waves.front(), OV4CurrentScene()) < 1) return 0;
  return record.Store(&m_id) > 0 ? 1 : 0;
}

int COV4WavesDLG::DrawObject(int index, int highlight) {
  if (index >= 0 && index < GetArraySize()) m_waves[size_t(index)].DrawLocation(highlight);
  return 0;
}

int COV4WavesDLG::GetButtonTextCode(int code) {
  // The texts do not rise with the code: 2 gives 13012 and 3 gives 13011. Codes outside 1 to 6
  // give 0.
  static const int kTexts[7] = {0, 13010, 13012, 13011, 13015, 13013, 13014};
  return code >= 1 && code <= 6 ? kTexts[code] : 0;
}
