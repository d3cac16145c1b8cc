#pragma once
// A render session over a copy of the sample drawing (a box on a floor) in a folder of its own: the
// drawing open, its render document made and read, the session's surroundings, small traces in the
// control window and no automatic save. end() takes it all down again.
#include "control_window_support.h"
#include "host_strings.h"
#include "ov3/document.h"
#include "ov4acad/rt_settings.h"
#include "ov4acad/settings_store.h"
#include "ov_test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ov4test {

class SampleSession {
 public:
  // Opens the copy in `folder` (emptied first) and traces at width x height.
  void begin(const std::string& folder, int width, int height) {
    ASSERT_TRUE(strings_.load());
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(std::string(OV_SAMPLE_DRAWINGS) + "/box-on-floor.dxf", folder + "/box.dxf");
    ASSERT_EQ(acDocManagerPtr()->appContextOpenDocument(acadtest::wpath(folder + "/box.dxf").c_str()), Acad::eOk);
    ov4::reset_host_parts();
    doc_ = ov4::add_render_document(true);
    ASSERT_NE(doc_, nullptr);
    enter_ov();  // the drawing's settings read, its name and folder
    leave_ov();
    ASSERT_TRUE(surroundings_.begin());
    doc_->image_width = width, doc_->image_height = height;
    doc_->raytrace_flags &= ~AC_RT_INTO_VIEWPORT;
    ac_get_doc_settings(doc_)->auto_save = 0;
  }
  void end() {
    surroundings_.end();
    strings_.release();
  }
  _OV3_DOCUMENT* doc() const { return doc_; }

 private:
  HostStrings strings_;
  SessionSurroundings surroundings_;
  _OV3_DOCUMENT* doc_ = nullptr;
};

}  // namespace ov4test
