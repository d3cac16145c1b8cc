// The real-number edit in drawing units: the CAD program's length conversions with the drawing's
// current units, the library's own number text when they fail or the flag is clear.
#include <acdbads.h>
#include <adscodes.h>
#include <browser2/OV4.h>
#include <browser2/OV4RealNumberEdit.h>
#include <browser2/OV4UnitsHandler.h>

COV4RealNumberEdit::COV4RealNumberEdit() { OV4_TRACE(); }

COV4RealNumberEdit::~COV4RealNumberEdit() {
  OV4_TRACE();
  if (m_useAcadUnits && g_pOV4 && g_pOV4->GetUnitsHandler()) g_pOV4->GetUnitsHandler()->Remove(this);
}

void COV4RealNumberEdit::SetUseAcadUnits(BOOL use) {
  OV4_TRACE();
  m_useAcadUnits = use;
  COV4UnitsHandler* handler = g_pOV4 ? g_pOV4->GetUnitsHandler() : nullptr;
  if (!handler) return;
  if (use) handler->Add(this);
  else handler->Remove(this);
}

void COV4RealNumberEdit::Format(double value, CString& text) {
  OV4_TRACE();
  if (m_useAcadUnits) {
    ACHAR buffer[256] = {};
    if (acdbRToS(value, -1, -1, buffer) == RTNORM) {
      text = buffer;
      return;
    }
  }
  CNKTRealNumberEdit::Format(value, text);
}

double COV4RealNumberEdit::Parse(const WCHAR* text) {
  OV4_TRACE();
  if (m_useAcadUnits) {
    ads_real value = 0.0;
    if (acdbDisToF(text, -1, &value) == RTNORM) return value;
  }
  return CNKTRealNumberEdit::Parse(text);
}
