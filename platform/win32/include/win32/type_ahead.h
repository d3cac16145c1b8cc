#pragma once
// Keys a person presses while a program is busy reach the queue of its thread when the thread next
// looks at its queue and finds nothing there: a host that keeps such keys (the CAD host's command
// line, typed ahead of a command that works) hands them out through one source, asked at that
// moment on the looking thread. The source posts the key messages and answers true when it posted
// any; the thread then takes them as any other input.
#include "types.h"

namespace ovw {
using TypeAheadSource = bool (*)();
void set_type_ahead_source(TypeAheadSource source);  // null: none
}  // namespace ovw
