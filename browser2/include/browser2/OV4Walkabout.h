#pragma once
// The walkabout camera of a drawing is made from the drawing's render view: the view takes the
// walkabout view stored in the drawing and a 30 mm lens, and a camera entity named by string 25000
// is added to the drawing, flagged as the walkabout camera. That is the standing maker; a test may
// put another in its place, or none (null), when no camera can be made.
#include <dbmain.h>

class AcApDocument;

// TRUE with the new camera's id.
using OV4WalkaboutCameraMaker = BOOL (*)(AcApDocument* doc, AcDbObjectId& camera);
void OV4SetWalkaboutCameraMaker(OV4WalkaboutCameraMaker maker);
