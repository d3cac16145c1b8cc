// The outline jig.
#include <browser2/OV4PolylineJig.h>

#include <browser2/GeometryHelpers.h>
#include <browser2/MyOv3Toolkit.h>
#include <browser2/OV4.h>
#include <browser2/OV4View.h>

#include <acdocman.h>

#include <memory>

namespace {

// The controls of the outline's prompt (0xEA0): other input (a text, an empty answer) ends the
// outline, blanks end the input, points are taken in three dimensions, no zero answers.
constexpr int kOutlineControls = AcEdJig::kAcceptOtherInputString | AcEdJig::kInitialBlankTerminatesInput |
                                 AcEdJig::kAnyBlankTerminatesInput | AcEdJig::kAccept3dCoordinates |
                                 AcEdJig::kNoZeroResponseAccepted;
static_assert(kOutlineControls == 0xEA0);

}  // namespace

AcGePoint3d& COV4PolylineJig::LastSampledPoint() {
  static AcGePoint3d last;  // the origin until the first sample
  return last;
}

COV4PolylineJig::COV4PolylineJig(const AcGePoint3d& start, bool append)
    : m_current(start), m_last(start), m_append(append) {}

COV4PolylineJig::~COV4PolylineJig() {
  if (!m_appended) delete m_pPolyline;
}

AcEdJig::DragStatus COV4PolylineJig::sampler() {
  setUserInputControls(UserInputControls(kOutlineControls));
  AcGePoint3d sampled;
  const DragStatus status = acquirePoint(sampled);
  if (status == kCancel || status == kNull) return status;
  if (status == kOther) {
    m_done = true;
    return kNormal;
  }
  AcGePoint3d& last = LastSampledPoint();
  if (!sampled.isEqualTo(last)) {
    last = sampled;
    m_current = sampled;
    return status;
  }
  return status == kNormal ? kNoChange : status;
}

Adesk::Boolean COV4PolylineJig::update() {
  if (!m_pPolyline || m_pPolyline->numVerts() == 0) return Adesk::kFalse;
  const ads_point world = {m_current.x, m_current.y, m_current.z};
  const ads_point normal = {m_normal.x, m_normal.y, m_normal.z};
  ads_point ecs;
  if (!acdbWcs2Ecs(world, ecs, normal, false)) return Adesk::kFalse;
  return m_pPolyline->setPointAt(m_pPolyline->numVerts() - 1, AcGePoint2d(ecs[0], ecs[1])) == Acad::eOk;
}

void COV4PolylineJig::AddVertex(const AcGePoint3d& point) {
  const ads_point world = {point.x, point.y, point.z};
  const ads_point normal = {m_normal.x, m_normal.y, m_normal.z};
  ads_point ecs = {point.x, point.y, point.z};
  acdbWcs2Ecs(world, ecs, normal, false);
  const unsigned int index = m_pPolyline->numVerts();
  m_pPolyline->addVertexAt(index, AcGePoint2d(ecs[0], ecs[1]), 0);  // no widths of its own
}

BOOL COV4PolylineJig::doIt() {
  m_pPolyline = new AcDbPolyline;
  // The view's normal, from the target towards the eye, through a temporary render view.
  CMyOv3Toolkit* host = g_pOV4 ? g_pOV4->GetToolkitObject() : nullptr;
  COV4Doc* rdoc = host && curDoc() ? host->SpecificAcadDoc(curDoc()) : nullptr;
  if (!rdoc) return FALSE;
  {
    COV4View view(curDoc(), rdoc, u"Temp");
    view.SetToCurrentAcadView();
    double target[3], eye[3];
    if (!view.Target(target) || !view.EyePoint(eye)) return FALSE;
    const AcGeVector3d towardsEye(eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]);
    if (towardsEye.length() <= 0) return FALSE;
    m_normal = towardsEye.normal();
  }
  // The outline lies in the view's plane through the first point: drawn off plan it stays where
  // it was picked.
  {
    const ads_point world = {m_current.x, m_current.y, m_current.z};
    const ads_point normal = {m_normal.x, m_normal.y, m_normal.z};
    ads_point ecs;
    if (acdbWcs2Ecs(world, ecs, normal, false)) m_pPolyline->setElevation(ecs[2]);
    m_pPolyline->setNormal(m_normal);
  }
  AddVertex(m_current);
  DragStatus status = kNormal;
  while (status == kNormal && !m_done) {
    AddVertex(m_current);  // it follows the pointer
    setDispPrompt(g_pOV4 ? g_pOV4->GetOV4String(50703, false).Wide() : u"");
    status = drag();
    if (DoesPolylineSelfIntersect(m_pPolyline)) {
      m_pPolyline->removeVertexAt(m_pPolyline->numVerts() - 1);
      acutPrintf(u"Polyline self-intersects - can't triangulate\n");
    } else {
      m_last = m_current;
    }
  }
  if (status != kCancel && m_pPolyline->numVerts() > 0) {
    m_pPolyline->removeVertexAt(m_pPolyline->numVerts() - 1);
    if (m_append && !append().isNull()) m_appended = true;
    return TRUE;
  }
  delete m_pPolyline;
  m_pPolyline = nullptr;
  return FALSE;
}
