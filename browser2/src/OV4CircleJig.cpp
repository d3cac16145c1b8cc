// The radius jig: the pointer's distance from the centre is the radius.
#include <browser2/OV4.h>
#include <browser2/OV4CircleJig.h>

#include "dbmain.h"

namespace {

// Shared by every circle jig of the process, as the pointer is: a sample at the point of the last
// one changes nothing.
AcGePoint3d g_lastPoint(0, 0, 0);

}  // namespace

COV4CircleJig::COV4CircleJig(const AcGePoint3d& centre, int keepCircle) : m_centre(centre), m_keepCircle(keepCircle) {}

COV4CircleJig::~COV4CircleJig() {
  if (!m_appended) delete m_pCircle;
}

void COV4CircleJig::doIt() {
  OV4_TRACE();
  if (!m_appended) delete m_pCircle;
  m_pCircle = new AcDbCircle;
  m_appended = false;
  m_pCircle->setCenter(m_centre);
  const CNKTString prompt = g_pOV4 ? g_pOV4->GetOV4String(50700, false) : CNKTString();
  setDispPrompt(prompt.Wide());
  m_status = drag();
  ++m_dragCount;
  if (m_keepCircle) m_appended = !append().isNull();
}

AcEdJig::DragStatus COV4CircleJig::sampler() {
  setUserInputControls(
      UserInputControls(kNoZeroResponseAccepted | kNoNegativeResponseAccepted | kAccept3dCoordinates));
  if (m_dragCount) return kNormal;
  AcGePoint3d point;
  const DragStatus status = acquirePoint(point, m_centre);
  // A cancel, a keyword or an empty answer carries no point: the radius stays that of the last
  // sample.
  if (status != kNormal) return status;
  if (point.isEqualTo(g_lastPoint)) return kNoChange;
  g_lastPoint = point;
  m_radius = m_centre.distanceTo(point);
  return status;
}

Adesk::Boolean COV4CircleJig::update() {
  if (m_pCircle) {
    m_pCircle->setCenter(m_centre);
    m_pCircle->setRadius(m_radius);
  }
  return Adesk::kTrue;
}

AcDbEntity* COV4CircleJig::entity() const { return m_pCircle; }
