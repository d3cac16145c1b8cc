#pragma once
// The animation window: an animation played in the display window frame by frame, its played frames
// recorded into an AVI file, and its frames ray-traced into one AVI file or numbered images. The
// window runs on the render windows' thread; playback and recording run on a thread of their own.
#include "ov4acad/animation.h"

#include <string>

// Reads the stored animation of that name and shows the window on it with the render document set
// up for the animation; the document's own settings come back whatever the end. 1 closed with OK
// (the animation is stored), 0 cancelled or when the model or the animation could not be read.
OV4_API int ac_open_animation(HWND parent, const WCHAR* name);
// The display window's camera moved to the window's animation's current frame.
OV4_API int ac_show_animation_frame(void);
// 1 when the file is not there, or was deleted after the user agreed to replace it; 0 declined or
// when it could not be deleted.
OV4_API int ac_confirm_overwrite(HWND owner, const WCHAR* path);
// "name (quality %)" of the animation's compressor into text (128 characters); empty and 0 when the
// compressor cannot be opened.
OV4_API int ac_format_compressor_text(const _OV3_ANIMATION* animation, WCHAR* text);

// The window's module state the renderer shares: the render range choice (0 all, 1 the range) and
// the range; whether the playback thread runs.
struct ac_animation_range {
  int choice;
  int first, last;
};
ac_animation_range& ac_animation_render_range();
int ac_animation_playing(void);

// A render view at the animation's frame camera: eye, axes, lens, the target one unit ahead and the
// drawing-unit copies the ray-trace driver places the camera from. The caller holds the view lock.
struct _OV3_DOCUMENT;
struct _OV3_RENDER_VIEW;
void ac_place_frame_camera(_OV3_DOCUMENT* doc, _OV3_RENDER_VIEW* view, const _OV3_ANIMATION* animation);
// The two frame bitmaps of a recording or a rendering, made from the AVI file's frame header and
// used in turn as current and previous frame; none made when one of them cannot be.
struct ac_frame_bitmaps {
  HBITMAP bitmap[2];
  BYTE* bits[2];
};
bool ac_make_frame_bitmaps(const BITMAPINFOHEADER& header, ac_frame_bitmaps& out);
void ac_free_frame_bitmaps(ac_frame_bitmaps& bitmaps);
// The ray-trace view's image drawn into a frame bitmap of that header, centred at its own size.
void ac_draw_frame_bits(_OV3_RENDER_VIEW* view, const BITMAPINFOHEADER& header, BYTE* bits);

// The frames ray-traced on the control loop's callback: the progress page opened on the window and
// the run started (event 1). 1.
OV4_API int ac_render_animation(HWND window, _OV3_ANIMATION* animation);
// The frames written and the seconds elapsed of the last (or running) animation rendering.
OV4_API void ac_animation_timing(int* frames, int* seconds);
struct ac_loop_callback;
// Event 1 starts the run, 2 writes the traced frame and starts the next, 3 ends it. 0 when the run
// could not start.
OV4_API int ac_animation_render_callback(ac_loop_callback* record);
// The file of a frame: the folder the output name gives (or the first output path, or the
// model's), the stem, the frame number in `width` digits, ".", the format text as it stands.
std::u16string ac_animation_frame_file(const _OV3_ANIMATION* animation, int frame);
// The AVI file of the rendering: folder as above, the stem in lower case, ".avi".
std::u16string ac_animation_avi_path(const _OV3_ANIMATION* animation);
// The first frame of the last segment from the second on that starts at or before the frame and
// carries an exposure key; 0 when there is none.
int ac_exposure_key_frame(const _OV3_ANIMATION* animation, int frame);
