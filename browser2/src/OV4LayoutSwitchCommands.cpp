// The commands that switch a drawing between model space and the plug-in's two layouts.
#include <browser2/AcadDocLock.h>
#include <browser2/OV4.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/Utility.h>
#include <browser2/browser2Commands.h>

#include <aced.h>
#include <acdocman.h>
#include <win32/text.h>

namespace {
// Makes the named layout current with the drawing locked; TRUE when it is current afterwards.
BOOL MakeLayoutCurrent(const WCHAR* name) {
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts || !name) return FALSE;
  CAcadDocLock lock;
  if (lock.Failed()) return FALSE;
  return layouts->setCurrentLayout(name) == Acad::eOk;
}

// The layout made current under a lock of the drawing; the layout control's flag is set whenever
// the lock was taken, also without a layout manager.
void SwitchToOV4Layout(int nameId) {
  if (!g_pOV4) return;
  CAcadDocLock lock;
  if (lock.Failed()) return;
  const std::u16string name = g_pOV4->GetOV4String(nameId, false).Wide();
  if (AcApLayoutManager* layouts = COV4::LayoutManager()) layouts->setCurrentLayout(name.c_str());
  if (COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(acDocManagerPtr()->curDocument()))
    control->SetSwitchedByCommand(TRUE);
}
}  // namespace

void ov4_switchtomodel() {
  OV4_TRACE();
  AcApLayoutManager* layouts = COV4::LayoutManager();
  if (!layouts) return;
  const CString model = GetModelSpaceLayoutName();
  const WCHAR* active = layouts->findActiveLayout(true);
  if (active && u16icmp(active, model) == 0) return;
  MakeLayoutCurrent(model);
}

void ov4_switchtowalkabout() {
  OV4_TRACE();
  SwitchToOV4Layout(5000);
}

void ov4_switchtoraytrace() {
  OV4_TRACE();
  SwitchToOV4Layout(5001);
}
