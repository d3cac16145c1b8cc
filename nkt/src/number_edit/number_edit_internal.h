#pragma once
// What the number edit's files share.
#include "nkt/number_edit.h"

// A developer's note: traced only while the library's debug switch is on.
void NKTNumberEditDiagnostic(const WCHAR* text);
// Whether Shift / Ctrl are held now.
bool NKTNumberEditShiftDown();
bool NKTNumberEditCtrlDown();
