/*
 * Builds small image files with known pixels and runs the real application object against a
 * prepared folder tree and registry. make_ovi needs no running application, since it writes
 * through a toolkit document and view of its own. SetUp runs before each test body, so a test can
 * still alter the files under root_ before Start reads them. Start fills app_, which Open,
 * ActiveView and SetViewClient use unchecked, and Stop empties it again, so one test can start the
 * program twice.
 */
#pragma once
// An installation of the editor in the test's drive C: (texts, the framework's test effects, the
// image-support library, the registry values), images made for it, and the application started
// over it as the program starts.
#include <gtest/gtest.h>
#include <nkt/registry.h>
#include <win32/messagebox.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "editor_app.h"
#include "editor_doc.h"
#include "editor_view.h"
#include "main_frame.h"
#include "ov3/image_buffer.h"
#include "ov3/memory.h"
#include "ov3/tone.h"
#include "ov3objects/document.h"
#include "ov3objects/utility.h"
#include "ov3objects/view.h"
#include "ov_test_files.h"

namespace editor_test {

namespace fs = std::filesystem;

// What each pixel of a made image holds.
struct ImageLayout {
  int width = 40, height = 30;
  int planes = 0;  // OV3_IMAGE_ALPHA_PLANE, OV3_IMAGE_MATERIAL_PLANE, OV3_IMAGE_DISTANCE_PLANE
  std::function<unsigned short(int x, int y)> material = [](int x, int) { return static_cast<unsigned short>(x); };
  // Called only when planes asks for alpha; y counts from the bottom row. Pixel (5, 7) gets 35 +
  // 21 = 56.
  std::function<BYTE(int x, int y)> alpha = [](int x, int y) { return static_cast<BYTE>((x * 7 + y * 3) % 256); };
};

// A luminance image file (Windows path on drive C:) holding the pixels the ImageLayout describes.
inline void make_ovi(const char* name, const ImageLayout& layout) {
  COv3Doc doc;
  COv3View view(&doc, u"Maker");
  _OV3_IMAGE_BUFFER* image = ov_new_image_buffer(layout.width, layout.height, OV3_IMAGE_PACKED);
  // A failed ASSERT leaves only make_ovi, and the calling test runs on without its file.
  ASSERT_NE(nullptr, image);
  // Planes are indexed by plane_row_length, which need not equal the width.
  const int entries = image->plane_row_length * (layout.height + 4);
  image->plane_flags = layout.planes;
  if (layout.planes & OV3_IMAGE_ALPHA_PLANE) image->alpha = static_cast<BYTE*>(ov_calloc(entries, 1));
  if (layout.planes & OV3_IMAGE_MATERIAL_PLANE) image->material_ids = static_cast<WORD*>(ov_calloc(entries, 2));
  if (layout.planes & OV3_IMAGE_DISTANCE_PLANE) image->distances = static_cast<float*>(ov_calloc(entries, 4));
  for (int y = 0; y < layout.height; ++y) {
    *ov_image_buffer_signature(image, y) = OV3_ROW_FULL;
    for (int x = 0; x < layout.width; ++x) {
      _OV3_PIXEL_COMPONENTS c{};
      c.flags = OV3_PIXEL_SURFACE;
      // The colour varies with the position but stays well above black, so tests can tell the
      // picture from a black background.
      c.surface[0] = 0.1f + 0.8f * float(x) / float(layout.width);
      c.surface[1] = 0.2f + 0.6f * float(y) / float(layout.height);
      c.surface[2] = 0.5f;
      ov_pack_internal_pixel(image, &c, ov_image_buffer_pixel(image, x, y));
      const int e = y * image->plane_row_length + x;
      if (image->alpha) image->alpha[e] = layout.alpha(x, y);
      if (image->material_ids) image->material_ids[e] = layout.material(x, y);
      // At the default 40 x 30 the distances run from 1 to 1 + 39 + 29 = 69.
      if (image->distances) image->distances[e] = 1.0f + float(x + y);
    }
  }
  _OV3_RENDER_VIEW* r = view.Data();
  // The view's former buffer goes first; the view then holds the new one, so it is not freed here.
  ov_destroy_image_buffer(r->image);
  r->image = image;
  r->width = layout.width;
  r->height = layout.height;
  view.SetResolution(layout.width, layout.height);
  view.SetRaytraceStatus(1);
  doc.Data()->raytrace_status = 1;
  view.SetToneOperator(0);
  ov_get_raytrace_tone_op(r, image);
  ASSERT_EQ(1, view.WriteLumFile(ov_test::win(name).c_str(), 1, nullptr, 0));
}

class EditorInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ov_test::host("Orvista");
    for (const char* folder : {"Languages", "PlugIns", "support", "Help"}) fs::create_directories(root_ + "/" + folder);
    fs::copy_file(EDITOR_STRINGS_FILE, root_ + "/Languages/OV4Editor_1033.xml", fs::copy_options::overwrite_existing);
    fs::copy_file(std::string(EDITOR_TEST_EFFECTS) + "/EffectsA.pep", root_ + "/PlugIns/EffectsA.pep",
                  fs::copy_options::overwrite_existing);
    // Optional: without this library, setup still succeeds, but JPEG, PNG and TIFF cannot be
    // written.
    if (fs::exists(EDITOR_IMAGE_SUPPORT))
      fs::copy_file(EDITOR_IMAGE_SUPPORT, root_ + "/support/libNKTImageSupport_mcl4.so", fs::copy_options::overwrite_existing);
    CNKTRegistry registry;
    // The same folder as root_, here as the Windows path the application sees.
    registry.WriteString(HKEY_LOCAL_MACHINE, kEditorPathsKey, u"ROOT", u"C:\\Orvista");
    registry.WriteString(HKEY_LOCAL_MACHINE, kEditorPathsKey, u"BIN", u"C:\\Orvista\\System\\");
    registry.WriteString(HKEY_LOCAL_MACHINE, kEditorPathsKey, u"UNI", u"C:\\Orvista\\Languages\\");
    ovw::msgbox_clear();
  }
  void TearDown() override { Stop(); }

  // The program's start; false when it ends at start-up.
  bool Start(std::vector<std::u16string> arguments = {}, bool place = true) {
    app_ = std::make_unique<COV4_EditorApp>();
    // The program's name takes the first place, as in argv; the caller's arguments follow it.
    app_->m_arguments.push_back(CString(u"OV4_Editor"));
    for (const auto& a : arguments) app_->m_arguments.push_back(CString(a.c_str()));
    app_->m_nCmdShow = SW_SHOW;
    const BOOL started = app_->InitInstance();
    if (started) {
      // A fixed size keeps a test's geometry independent of any stored placement; pass place =
      // false to see the restored one.
      if (place) Main()->MoveWindow(0, 0, 900, 700);
      Pump();
    }
    return started;
  }
  void Stop() {
    // Lets TearDown follow a test that never started the program or already stopped it.
    if (!app_) return;
    // The main frame deletes itself with its window.
    if (CWnd* main = app_->m_pMainWnd) main->SendMessage(WM_CLOSE);
    // Messages left by the closing window are handled while the application object still exists.
    Pump();
    app_->ExitInstance();
    app_.reset();
  }
  static void Pump() {
    MSG msg;
    // Returns once the queue is empty and does no idle work, so tests send WM_IDLEUPDATECMDUI
    // themselves.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (AfxPreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Null before Start and after Stop.
  CMainFrame* Main() const { return app_ ? dynamic_cast<CMainFrame*>(app_->m_pMainWnd) : nullptr; }
  COV4_EditorDoc* Open(const char* name) {
    return dynamic_cast<COV4_EditorDoc*>(app_->OpenDocumentFile(ov_test::win(name).c_str()));
  }
  COV4_EditorView* ActiveView() const { return dynamic_cast<COV4_EditorView*>(Main()->GetActiveView()); }
  // The view's client area at the size: its frame grows by what the frame and the bars take.
  void SetViewClient(int width, int height) {
    COV4_EditorView* view = ActiveView();
    CMDIChildWnd* frame = Main()->MDIGetActive();
    // Resizing can show or hide scroll bars and so change the difference, hence the repeats. A 480
    // wide client in a 520 wide frame, with 500 wanted, makes the frame 520 + 500 - 480 = 540.
    for (int round = 0; round < 3; ++round) {
      CRect client, outer;
      view->GetClientRect(&client);
      frame->GetWindowRect(&outer);
      frame->MoveWindow(0, 0, outer.Width() + width - client.Width(), outer.Height() + height - client.Height());
    }
  }

  std::string root_;
  std::unique_ptr<COV4_EditorApp> app_;
};

}  // namespace editor_test
