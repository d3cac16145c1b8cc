// A test module for the CAD host, doing what a person or the display would: (kisw_test_paint) fills
// the model viewport with a picture whose every pixel names its own place (blue the column, green
// the row counted from the top, red the high bits of both), so a saved screen shot shows where each
// of its pixels came from; (kisw_test_choose_codec) queues the person's choice for the next codec
// dialog (Motion JPEG at quality 6000) and answers T.
#include "aced.h"
#include "acgs.h"

#include <vfw.h>

#include <vector>

namespace {
int Paint() {
  int left = 0, bottom = 0, right = 0, top = 0;
  if (!acgsGetViewportInfo(2, left, bottom, right, top)) return acedRetNil();
  const int w = right - left, h = top - bottom;
  std::vector<unsigned char> image(size_t(w) * size_t(h) * 4);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      unsigned char* p = &image[(size_t(r) * size_t(w) + size_t(c)) * 4];
      p[0] = (unsigned char)(c & 255);
      p[1] = (unsigned char)(r & 255);
      p[2] = (unsigned char)(((c >> 8) & 15) | ((r >> 8) << 4));
    }
  if (!acgsDisplayImage(2, 0, h, w, h, image.data(), 0)) return acedRetNil();
  resbuf* size = acutBuildList(RTSHORT, w, RTSHORT, h, 0);
  acedRetList(size);
  acutRelRb(size);
  return RTNORM;
}
int ChooseCodec() {
  ovw::script_compressor_choice(mmioFOURCC('M', 'J', 'P', 'G'), 6000);
  return acedRetT();
}
}  // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  if (msg == AcRx::kLoadDwgMsg) {
    acedDefun(u"kisw_test_paint", 0);
    acedRegFunc(Paint, 0);
    acedDefun(u"kisw_test_choose_codec", 1);
    acedRegFunc(ChooseCodec, 1);
  }
  return AcRx::kRetOK;
}
