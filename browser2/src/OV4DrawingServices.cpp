// The application object's ways to a drawing's managers and services, and to the content-library
// namespace's texts.
#include <browser2/OV4.h>
#include <browser2/OV4DockerManager.h>
#include <browser2/OV4EnvironmentManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/ShellUtilities.h>
#include <browser2/browser2Commands.h>

#include <acdocman.h>
#include <aced.h>

const char* COV4::GetNSEString(int id) {
  OV4_TRACE();
  return COV4ShellUtilities::GetNSE_String(id);
}

const WCHAR* COV4::GetNSEWString(int id) {
  OV4_TRACE();
  return COV4ShellUtilities::GetNSE_WString(id);
}

COV4EnvironmentManager* COV4::GetEnvironmentManager(AcApDocument* doc) {
  OV4_TRACE();
  if (!m_pDockerManager) {
    acutPrintf(u"Environment Manager not there!\n");
    return nullptr;
  }
  // The docker manager's per-drawing list answers the drawing's manager, made at its first request.
  if (!doc) doc = acDocManagerPtr()->curDocument();
  return dynamic_cast<COV4EnvironmentManager*>(m_pDockerManager->GetDockerForDocument(2, doc, true));
}

COV4LayoutControl* COV4::GetLayoutControlManager(AcApDocument* doc) {
  OV4_TRACE();
  return m_pLayoutControls ? m_pLayoutControls->GetRecordForDocument(doc) : nullptr;
}

COV4LayoutControl* COV4::GetLayoutControlManager(HWND view) {
  OV4_TRACE();
  return m_pLayoutControls ? m_pLayoutControls->GetRecordForWindow(view) : nullptr;
}

void COV4::EmergencyCancelRendering() {
  OV4_TRACE();
  ov4_OV4_STOP();
}
