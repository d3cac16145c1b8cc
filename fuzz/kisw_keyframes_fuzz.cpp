// Keyframes and evaluation times as an animation script may give them: any doubles (infinities, NaN,
// huge and tiny spacings), in plain, constant-speed and angle modes, refilled after Empty so that
// the cache is used; and the input's text as a numbered frame name template.
#include "NKTKeyframeInterpolator.h"
#include "NKTSequenceFileName.h"

#include "kisw_fuzz_input.h"

#include <cstdint>
#include <string>

using kiswfuzz::Reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiswfuzz::answer_boxes_once();
  Reader in{data, size};
  const uint8_t mode = in.byte();
  CNKTKeyframeInterpolator ki;
  for (int round = 0; round < 2; ++round) {
    if (mode & 1) ki.SetAngleMode(true, in.real(), in.real());
    ki.SetEndTime(in.real());
    const int count = in.byte() % 8;
    for (int k = 0; k < count; ++k) {
      UNKT_KEYFRAME_INPUT key;
      key.time = in.real();
      key.x = in.real();
      key.y = in.real();
      key.tangent = in.real();
      key.continuity = (in.byte() % 5 - 2) * 0.5;
      key.bias = (in.byte() % 5 - 2) * 0.5;
      key.timingTension = in.byte() / 128.0;
      key.easeIn = in.byte() & 1;
      key.easeOut = in.byte() & 1;
      ki.AddKeyframe(key);
    }
    for (int e = 0; e < 3; ++e) ki.Evaluate(in.real(), 0, (mode & 2) != 0);
    ki.IsStraightRun(in.real());
    ki.Empty();
  }

  // The rest of the input as a frame name template.
  CNKTSequenceFileName name;
  std::u16string text;
  while (in.more()) text += char16_t(in.byte());
  name.m_template = text.c_str();
  name.m_number = int(size) - 500;
  CString out;
  name.BuildName(out);
  name.GetNumber();
  return 0;
}
