#pragma once
// Sun studies as the user defines and renders them: the list of the drawing's studies, their
// settings, the frame range, and the sequence that renders the current view frame after frame as
// the sun moves through a day (minutes per frame) or through the year (days per frame), into
// time-stamped image files or one AVI file. All of it runs on the render windows' thread, as the
// control window's loop callback once the frames run.
#include "ov4acad/sun_study.h"

#include <windows.h>

struct ac_loop_callback;

typedef ac_sun_study _OV3_SUN_STUDY;

// Bits of a study's flags.
enum {
  AC_STUDY_IMAGE_FILES = 0x1,  // image files instead of an AVI movie
  AC_STUDY_RADIOSITY = 0x2,    // a radiosity solution for every frame
  AC_STUDY_DAYLIGHT_SAVING = 0x4,
};

// A new record of that name with the defaults (the day the document's sun date); null when out of
// memory. Freed with ov_free.
_OV3_SUN_STUDY* ac_make_sun_study(const WCHAR* name);
// The list dialog (209); after Render the selected study is rendered.
void ac_sun_studies_dialog(HWND parent);
// The study the list has selected (the sheet edits it, Render renders it); null when none.
_OV3_SUN_STUDY*& ac_selected_sun_study(void);
// The settings sheet on the list's selected study: the sheet's result, 0 after Cancel.
int ac_edit_sun_study(HWND parent);
// Asks for the frame range (dialog 199) and starts the sequence: 0 when the range was cancelled or
// the sequence could not start.
int ac_render_sun_study(_OV3_SUN_STUDY* study);
// The loop callback of a running study (events 1 start, 2 a run ended, 3 stopped): 1 while it
// runs, 0 when it ended.
int ac_sun_study_sequence(ac_loop_callback* record);
// 1 from a study's start until its end.
int ac_sun_study_running(void);
// The frame's sun: the day of the year (from 0) and the minutes after midnight of frame k.
void ac_sun_study_frame_time(const _OV3_SUN_STUDY* study, int frame, int* day, int* minutes);
// The name of frame k's image file without its extension: drive, folder and stem of the output name
// and "_HHMM" (a day's study) or "_MMDD" (a year's study).
void ac_sun_study_frame_name(const _OV3_SUN_STUDY* study, int frame, WCHAR* name, int capacity);

namespace ov4 {
struct HostParts;
void install_sun_studies(HostParts& parts);
}  // namespace ov4
