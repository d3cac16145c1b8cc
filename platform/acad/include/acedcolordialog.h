#pragma once
// The host's colour-index dialog. The scriptable user answers it: a number answer (CadAnswer::Real)
// is the chosen index, any other answer or none cancels. An index outside 1 to 255 (0 BYBLOCK and
// 256 BYLAYER only when allowMetaColor) is refused as a choice nobody could make, which cancels.
#include <adesk.h>

// TRUE with color set to the choice; FALSE, color unchanged, when cancelled.
int acedSetColorDialog(int& color, Adesk::Boolean allowMetaColor, int currentLayerColor);
