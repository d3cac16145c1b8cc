#pragma once
// The frame sequence a video is made of: found from one of its frames, and checked frame by frame.
#include <afxstr.h>

#include "NKTSequenceFileName.h"

// The frames on both sides of the one named: first and last of the unbroken run of existing frames
// that holds it (numbers from 0 to the largest int). False when that frame itself does not exist or
// its name has no number.
bool MovieOutFindSequence(CNKTSequenceFileName& sequence, const CString& input, int& first, int& last);
// Whether every frame from first to last exists (false for first > last); stops at the first missing.
bool MovieOutFramesExist(CNKTSequenceFileName& sequence, const CString& input, int first, int last);
