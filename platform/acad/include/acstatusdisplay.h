#pragma once
// The status bar's progress meter shown by a headless host on a stream (standard error for
// cadhost): on a terminal the meter's label and percent are rewritten in place on one line, which
// ends when the bar is restored; elsewhere (a log, a pipe) a line "LABEL N%" is written each time
// the meter reaches another tenth. A null stream shows nothing.
#include <cstdio>

void ovacad_show_status_meter_on(FILE* stream, bool terminal);
