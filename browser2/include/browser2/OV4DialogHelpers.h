#pragma once
// What the object-property, floor and scale dialogs share: the current drawing's renderer
// document, its metres per drawing unit for lengths kept in metres, and a localized text.
#include <windows.h>

class COV4Doc;

// The renderer document of the current drawing; null when there is none (the commands' helper).
COV4Doc* OV4CurrentScene();
// The drawing's metres per unit for converting lengths kept in metres: a units type the renderer
// does not know counts as metres (its multiplier still applies); never 0.
double OV4MetresPerDrawingUnit(COV4Doc* doc);
// The text of the string id in the user's language (english: the English table's); "" without the
// application. The table keeps the text.
const WCHAR* OV4Text(int id, bool english = false);
// A property sheet's tabs, from the first on, titled with the texts of the string ids.
void OV4SetSheetTabTitles(HWND sheet, const int* ids, int count);
