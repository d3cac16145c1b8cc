#pragma once
// What the interactive insertion of lights, plants and content objects shares: the drawing view
// given the focus before a pick, the point's height from the insertion-height dialog or the floor
// chosen on the command line, and the current drawing's storage floors.
#include <afxwin.h>

class COV4Doc;

// Activates the drawing view's window and gives it the focus.
void OV4FocusDrawingView();
// The point an insertion starts from, in the user's coordinates: the given world point, else the
// one the user picks (string 2000); FALSE when the pick was cancelled.
BOOL OV4InsertionPoint(const double* worldPoint, double at[3]);
// The current drawing's floor chosen on the command line (string 50880), in drawing units; FALSE
// when none was chosen or the drawing has no storage.
BOOL OV4PickFloorZ(double& z);
// The current floor level plus extra metres in drawing units (doc's metres per unit); FALSE when
// the storage cannot be opened.
BOOL OV4CurrentFloorZ(COV4Doc* doc, double extraMetres, double& z);
// The elevation step of an insertion of the kind (0 light, 1 content object, 3 plant): without a
// window the floor is chosen on the command line (FALSE when cancelled); with one, a point at z
// exactly 0 brings up the insertion-height dialog unless the kind's setting turns it off, and OK
// gives the special height or the current floor level plus extraMetres. Cancel keeps z.
BOOL OV4InsertionElevation(int kind, HWND window, COV4Doc* doc, double extraMetres, double& z);
