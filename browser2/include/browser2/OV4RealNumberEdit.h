#pragma once
// The library's real-number edit that can show and read lengths in the drawing's own linear units
// (LUNITS, LUPREC), as the CAD program shows them. While it does, the application's units handler
// lists it, so that its text follows a change of units.
#include <nkt/number_edit.h>

class COV4RealNumberEdit : public CNKTRealNumberEdit {
 public:
  COV4RealNumberEdit();
  ~COV4RealNumberEdit() override;  // leaves the units handler first

  // The flag alone: the text is not formatted again until the value is next shown.
  void SetUseAcadUnits(BOOL use);
  BOOL GetUseAcadUnits() const { return m_useAcadUnits; }

  void Format(double value, CString& text) override;
  double Parse(const WCHAR* text) override;

 private:
  BOOL m_useAcadUnits = FALSE;
};
