// The post effects' image and host in a drawing of the CAD stand-in with the application started:
// channels by GUID gated by the view's image information, one pixel read for many channels, the
// distance range kept until the drawing's next rendering ends, the status-bar meter, the host's
// number formatting and help.
#include <browser2/OV4EventSinkManager.h>
#include <browser2/OV4LayoutControl.h>
#include <browser2/OV4PostEffectImage.h>

#include "lisp_test_support.h"

#include <rxmfcapi.h>
#include <win32/keyboard.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A render view whose image information, pixel and distance range the test sets.
class ChannelView : public COV4View {
 public:
  using COV4View::COV4View;
  int GetImageInfo() override { return info; }
  int GetImagePixel(int x, int y, float rgb[3], float* alpha, float a[3], float b[3], float* distance,
                    unsigned short* material) override {
    ++pixelReads;
    if (x < 0 || y < 0 || x >= 4 || y >= 4) return 0;
    for (int k = 0; k < 3; ++k) {
      if (rgb) rgb[k] = 0.1f * float(k + 1);
      if (a) a[k] = 1.0f + float(k);
      if (b) b[k] = 4.0f + float(k);
    }
    if (alpha) *alpha = 0.5f;
    if (distance) *distance = 7.5f;
    if (material) *material = 42;
    return 1;
  }
  int GetImageDistanceMinMax(float& min, float& max) override {
    min = nearest;
    max = farthest;
    return 1;
  }
  int info = 0, pixelReads = 0;
  float nearest = 1.0f, farthest = 10.0f;
};

const GUID kUnknown = {0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kReserved = {0x6C366B36, 0x8E8F, 0x4CA1, {0x97, 0x94, 0x69, 0x87, 0xBF, 0x42, 0x94, 0xA0}};

class PostEffectLink : public ov4lisp::PlugInDrawing {
 protected:
  void SetUp() override {
    ov4lisp::PlugInDrawing::SetUp();
    if (HasFatalFailure()) return;
    channels = std::make_unique<ChannelView>(drawing, rdoc, u"Channels");
    image = new COV4PostEffectImage(channels.get(), nullptr);
  }
  void TearDown() override {
    delete image;
    channels.reset();
    ov4lisp::PlugInDrawing::TearDown();
  }
  std::unique_ptr<ChannelView> channels;
  COV4PostEffectImage* image = nullptr;
};

}  // namespace

// Each channel's buffer type and its availability for image information 0, 1025 and -1 (no
// image): the colours need only a pixel, the others their power of two.
TEST_F(PostEffectLink, ChannelsByGuidAndAvailability) {
  const struct {
    const GUID* id;
    int type;
    bool at0, at1025;
  } table[] = {{&OV4PepChannelRed, 0, true, true},
               {&OV4PepChannelGreen, 2, true, true},
               {&OV4PepChannelBlue, 1, true, true},
               {&OV4PepChannelAlpha, 3, false, true},
               {&OV4PepChannelPhotometricRed, 4, false, true},
               {&OV4PepChannelPhotometricGreen, 5, false, true},
               {&OV4PepChannelPhotometricBlue, 6, false, true},
               {&OV4PepChannelPhotometric2Red, 7, false, true},
               {&OV4PepChannelPhotometric2Green, 8, false, true},
               {&OV4PepChannelPhotometric2Blue, 9, false, true},
               {&OV4PepChannelDistance, 10, false, false},
               {&OV4PepChannelMaterialId, 11, false, false},
               {&kReserved, 12, false, false},
               {&kUnknown, 13, false, false}};
  for (const auto& row : table) {
    EXPECT_EQ(COV4PostEffectImage::GetBufferTypeFromGUID(*row.id), row.type);
    channels->info = 0;
    EXPECT_EQ(image->ChannelInformationAvailable(*row.id), row.at0) << row.type;
    channels->info = 1025;
    EXPECT_EQ(image->ChannelInformationAvailable(*row.id), row.at1025) << row.type;
    channels->info = -1;
    EXPECT_EQ(image->ChannelInformationAvailable(*row.id), row.type <= 2) << row.type;
  }
  channels->info = 6;  // 4 + 2: distance and material ids
  EXPECT_TRUE(image->ChannelInformationAvailable(OV4PepChannelDistance));
  EXPECT_TRUE(image->ChannelInformationAvailable(OV4PepChannelMaterialId));
  EXPECT_FALSE(image->ChannelInformationAvailable(OV4PepChannelAlpha));
}

// One pixel read serves every channel of a list; a channel outside the table keeps its value, and
// a pixel the view cannot give leaves the whole list alone.
TEST_F(PostEffectLink, ChannelValuesComeFromOnePixelRead) {
  const GUID list[] = {OV4PepChannelRed, OV4PepChannelBlue, kUnknown, OV4PepChannelDistance, OV4PepChannelMaterialId,
                       OV4PepChannelPhotometric2Blue};
  float values[6] = {-1, -1, -1, -1, -1, -1};
  ASSERT_TRUE(image->GetChannelValues(list, 1, 1, values, 6));
  EXPECT_EQ(channels->pixelReads, 1);
  EXPECT_FLOAT_EQ(values[0], 0.1f);
  EXPECT_FLOAT_EQ(values[1], 0.3f);
  EXPECT_EQ(values[2], -1.0f);
  EXPECT_FLOAT_EQ(values[3], 7.5f);
  EXPECT_FLOAT_EQ(values[4], 42.0f);
  EXPECT_FLOAT_EQ(values[5], 6.0f);
  float outside[2] = {-2, -2};
  EXPECT_FALSE(image->GetChannelValues(list, 9, 9, outside, 2));
  EXPECT_EQ(outside[0], -2.0f);
  float one = 0;
  EXPECT_TRUE(image->GetChannelValue(OV4PepChannelAlpha, 0, 0, one));
  EXPECT_FLOAT_EQ(one, 0.5f);
  EXPECT_FALSE(image->GetChannelValue(kReserved, 0, 0, one));
}

// The distance range is computed once; the end of a rendering of the drawing computes it anew,
// a colour channel has none.
TEST_F(PostEffectLink, DistanceRangeFollowsTheLatestRendering) {
  float min = -1, max = -1;
  EXPECT_FALSE(image->GetMinMaxValuesFromChannel(OV4PepChannelRed, min, max));
  EXPECT_EQ(min, 0.0f);
  EXPECT_EQ(max, 0.0f);
  ASSERT_TRUE(image->GetMinMaxValuesFromChannel(OV4PepChannelDistance, min, max));
  EXPECT_EQ(max, 10.0f);
  channels->farthest = 25.0f;  // a farther wall in the next rendering
  ASSERT_TRUE(image->GetMinMaxValuesFromChannel(OV4PepChannelDistance, min, max));
  EXPECT_EQ(max, 10.0f);
  g_pOV4->GetEventSinkManager()->OnRenderingEnded(drawing);
  ASSERT_TRUE(image->GetMinMaxValuesFromChannel(OV4PepChannelDistance, min, max));
  EXPECT_EQ(min, 1.0f);
  EXPECT_EQ(max, 25.0f);
}

// Half way opens the meter at 50, the end closes it; the next report opens a new one.
TEST_F(PostEffectLink, ProgressOpensOneMeterAndClosesIt) {
  const size_t before = ovacad_status_bar_record().size();
  image->OnProcessImageProgress(u"Glow", 0.5f);
  image->OnProcessImageProgress(u"Glow", 1.0f);
  image->OnProcessImageProgress(u"Glow", 0.3f);
  const std::vector<std::u16string>& record = ovacad_status_bar_record();
  const std::vector<std::u16string> seen(record.begin() + long(before), record.end());
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], u"meter Glow 0 100");
  EXPECT_EQ(seen[1], u"pos 50");
  EXPECT_EQ(seen[2], u"restore");
  EXPECT_EQ(seen[3], u"meter Glow 0 100");
  EXPECT_EQ(seen[4], u"pos 30");
}

// Numbers in the drawing's units, cut to the caller's buffer; help for the four core effects in
// any case, nothing for others.
TEST_F(PostEffectLink, HostFormatsNumbersAndGivesHelp) {
  ASSERT_NE(g_pOV4->GetPostEffectHost(), nullptr);
  IOV4PostProcessHost& host = *g_pOV4->GetPostEffectHost();
  resbuf units{};
  units.restype = RTSHORT;
  units.resval.rint = 4;  // architectural
  ASSERT_EQ(acedSetVar(u"LUNITS", &units), RTNORM);
  WCHAR full[260] = {};
  ASSERT_TRUE(host.FormatNumber(18.0, full, 260));
  EXPECT_EQ(std::u16string(full).substr(0, 3), u"1'-");
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  ASSERT_TRUE(host.FormatNumber(18.0, small, 4));
  EXPECT_EQ(std::u16string(small), std::u16string(full).substr(0, 3));
  EXPECT_DOUBLE_EQ(host.ParseNumber(full), 18.0);

  ov4test::write_text(ov4test::root_path(u"Help\\OV4_1033.chm"), "help");
  const size_t before = ovacad_help_requests().size();
  EXPECT_TRUE(host.ProvideHelp(u"pep_glow"));
  EXPECT_FALSE(host.ProvideHelp(u"PEP_SHARPEN"));
  const auto topics = ovacad_help_requests();
  ASSERT_EQ(topics.size(), before + 1);
  EXPECT_EQ(topics.back().topic, u"Managers/Render_Manager/idh_render_manager_post_processing");
  EXPECT_EQ(host.GetHostLocale(), g_pOV4->LocaleId());
}

// An effect is interrupted only while Escape is down and the CAD window or one of this program's
// windows is in front: another program's window in front, or the key up, lets it run on.
TEST_F(PostEffectLink, EscapeInterruptsOnlyWithTheProgramInFront) {
  HWND frame = acedGetAcadFrame()->m_hWnd;
  ASSERT_TRUE(SetForegroundWindow(frame));
  EXPECT_FALSE(image->IsProcessInterrupted());
  keybd_event(VK_ESCAPE, 1, 0, 0);
  EXPECT_TRUE(image->IsProcessInterrupted());
  // A window of another thread stands for another program's: in front, but not this one's active.
  std::thread other([] {
    HWND w = CreateWindowExW(0, u"Static", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(w);
  });
  other.join();
  EXPECT_NE(GetForegroundWindow(), frame);
  EXPECT_FALSE(image->IsProcessInterrupted());
  ASSERT_TRUE(SetForegroundWindow(frame));
  keybd_event(VK_ESCAPE, 1, KEYEVENTF_KEYUP, 0);
  EXPECT_FALSE(image->IsProcessInterrupted());
}

// The image is redrawn through the drawing's layout control; an image without a window offers no
// picking (the raytrace window's own is tried with a rendering), one without a view updates nothing.
TEST_F(PostEffectLink, UpdateAndPickFollowTheRaytraceLayout) {
  COV4LayoutControl* control = g_pOV4->GetLayoutControlManager(drawing);
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(image->UpdateImage());
  EXPECT_FALSE(image->IsPickPointOnImageImplemented());  // no window
  COV4PostEffectImage viewless(nullptr, nullptr);
  EXPECT_FALSE(viewless.UpdateImage());
}
