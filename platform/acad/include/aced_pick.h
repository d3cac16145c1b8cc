#pragma once
// Picking on a drawing's window: the viewport under a pixel, the pixel in the world, the entity
// (nested in blocks or not) under a point, and the entities shown highlighted.
#include "acdbads.h"
#include "adscodes.h"

#include <win32/types.h>

#include <vector>

// The number of the viewport (as CVPORT counts) whose window shows the client pixel of the
// current drawing's window; 0 outside it or without a drawing.
int acedGetWinNum(int ptx, int pty);
// The world point on the view's target plane that the viewport's pixel shows; FALSE for another
// viewport than the current one.
BOOL acedCoordFromPixelToWorld(int windnum, POINT pixel, ads_point world);

// Picks at a point without asking (pickflag nonzero: the point, in the current UCS, is given in
// ptres): the innermost entity under it, within the pick box, nested in block references or not.
// xformres gets the block-to-world transform of the entity (the identity for one of a layout),
// refstkres the references holding it, innermost first (null for one of a layout; the caller
// frees it). RTNORM, or RTERROR when nothing is under the point. A zero pickflag asks the
// scriptable user, as acedEntSel does.
int acedNEntSelP(const ACHAR* prompt, ads_name entres, ads_point ptres, int pickflag, ads_matrix xformres,
                 resbuf** refstkres);

// The entities acedRedraw shows highlighted now (mode 3 on, 4 off), in the order highlighted.
std::vector<AcDbObjectId> ovacad_highlighted_entities();
