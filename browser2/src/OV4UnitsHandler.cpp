// The units handler: number edits in drawing units follow a change of the drawing's units.
#include <browser2/OV4.h>
#include <browser2/OV4UnitsHandler.h>

#include <algorithm>

COV4UnitsHandler::COV4UnitsHandler() {
  OV4_TRACE();
  RegisterEventSink(nullptr);  // for every document
}

void COV4UnitsHandler::Add(COV4RealNumberEdit* edit) {
  OV4_TRACE();
  if (std::find(m_edits.begin(), m_edits.end(), edit) == m_edits.end()) m_edits.push_back(edit);
}

void COV4UnitsHandler::Remove(COV4RealNumberEdit* edit) {
  OV4_TRACE();
  auto at = std::find(m_edits.begin(), m_edits.end(), edit);
  if (at != m_edits.end()) m_edits.erase(at);
}

void COV4UnitsHandler::Update() {
  OV4_TRACE();
  for (size_t i = 0; i < m_edits.size(); ++i)
    if (m_edits[i]) m_edits[i]->RefreshText();
}

void COV4UnitsHandler::OnCommandEnded(const WCHAR* command) {
  OV4_TRACE();
  if (!command) return;
  CString name(command);
  name.MakeUpper();
  if (name.Find(u"UNIT") >= 0) Update();
}
