#pragma once
// A new drawing open in the CAD stand-in with the render host's documents, the drawing storage's
// class registered, and the plug-in's application object over the test's strings, started without
// a user interface; the script, the message boxes and refused locks are cleared after each test.
#include <browser2/OV4DocumentStorage.h>

#include "ov4_fixture.h"
#include "scene_fixture.h"

#include <aced.h>
#include <win32/messagebox.h>
#include <win32/user_script.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class PlugInScene : public scenetest::SceneObjects {
 protected:
  using Strings = std::vector<std::pair<int, std::u16string>>;
  explicit PlugInScene(Strings strings) : strings_(std::move(strings)) {}
  void SetUp() override {
    SceneObjects::SetUp();
    if (HasFatalFailure()) return;
    open();
    COV4DocumentStorage::rxInit();
    acrxBuildClassHierarchy();
    app_ = std::make_unique<ov4test::AppObject>(strings_, true);
    g_pOV4->SetLoadWithoutUI(TRUE);
    g_pOV4->Start();
  }
  void TearDown() override {
    ovacad_refuse_document_locks(false);
    ovw::script_clear();
    ovw::msgbox_clear();
    app_.reset();
    SceneObjects::TearDown();
  }
  static void enter(int id, const std::u16string& value) {
    ovw::script_type(id, value);
    ovw::script_key(VK_TAB);
  }
  static std::u16string text(HWND window, int id) {
    WCHAR t[260] = {};
    GetDlgItemTextW(window, id, t, 260);
    return t;
  }
  static std::string png(const char* name) { return std::string(ov_test_sandbox()) + "/" + name + ".png"; }

 private:
  Strings strings_;
  std::unique_ptr<ov4test::AppObject> app_;
};
