// The outline jig: each pick adds a corner; the pointer's moves between picks are only followed.
#include <browser2/OV4PolylineJig.h>

COV4PolylineJig::COV4PolylineJig(const AcGePoint3d& first, BOOL) : m_last(first), m_pointer(first) {
  m_pPolyline = new AcDbPolyline;
  m_pPolyline->setElevation(first.z);
  m_pPolyline->addVertexAt(0, AcGePoint2d(first.x, first.y));
}

COV4PolylineJig::~COV4PolylineJig() { delete m_pPolyline; }

AcEdJig::DragStatus COV4PolylineJig::sampler() {
  setUserInputControls(UserInputControls(kNullResponseAccepted | kAccept3dCoordinates));
  AcGePoint3d p;
  const DragStatus status = acquirePoint(p, m_last);
  if (status != kNormal) return status;
  if (p.isEqualTo(m_pointer)) return kNoChange;
  m_pointer = p;
  return kNormal;
}

Adesk::Boolean COV4PolylineJig::update() { return Adesk::kTrue; }

BOOL COV4PolylineJig::doIt() {
  setKeywordList(u"Close _ Close");
  for (;;) {
    setDispPrompt(u"\nNext corner or [Close]: ");
    const DragStatus status = drag();
    if (status == kNormal) {
      // A pick on the corner before adds nothing.
      if (!m_pointer.isEqualTo(m_last)) {
        m_pPolyline->addVertexAt(m_pPolyline->numVerts(), AcGePoint2d(m_pointer.x, m_pointer.y));
        m_last = m_pointer;
      }
      continue;
    }
    if (status != kNull && status != kKW1) return FALSE;
    if (m_pPolyline->numVerts() < 3) return FALSE;
    m_pPolyline->setClosed(true);
    return TRUE;
  }
}
