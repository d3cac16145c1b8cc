#pragma once
// The diagnostic run of the render host: a fixed sequence of radiosity runs and ray traces in the
// control window, driven step by step by the control window, with its images and a time-stamped log
// in the folder "C:\ov3test". Started by "OV3_TEST", "OV3_TEST_ED" and "OV3_TEST_ID".
#include <windows.h>

// Runs the step of the current action mode. 1.
int ac_run_test_step(void);
// The run's end: its choices and the action mode cleared, "Test Complete" logged, the control
// window closed. 1.
int ac_end_test_run(void);
// Writes the render document's image to "C:\ov3test\" + name + ".jpg": the writer's result.
int ac_save_test_image(const WCHAR* name);
// Appends one line to "C:\ov3test\ov3test.log" with its time stamp. 1.
int ac_test_log(const char* text);

namespace ov4 {
struct HostParts;
void install_diagnostic_run(HostParts& parts);
}  // namespace ov4
