// Argument chains as an animation script may hand the animation module's AutoLISP functions: any
// mix of numbers, strings (empty and null among them), points, list brackets, nil and T, in any
// order and length, read by the functions' readers and, when they take them, smoothed.
#include "ArgumentChains.h"

#include "kisw_fuzz_input.h"

#include <cstdint>
#include <string>
#include <vector>

using kiswfuzz::Reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiswfuzz::answer_boxes_once();
  Reader in{data, size};
  const int count = in.byte() % 24;
  std::vector<resbuf> nodes(size_t(count) + 1);
  std::vector<std::u16string> texts(size_t(count) + 1);
  for (int k = 0; k < count; ++k) {
    resbuf& rb = nodes[size_t(k)];
    rb = resbuf{};
    switch (in.byte() % 11) {
      case 0: rb.restype = RTREAL; rb.resval.rreal = in.real(); break;
      case 1: rb.restype = RTSHORT; rb.resval.rint = short(in.byte() - 128); break;
      case 2: rb.restype = RTLONG; rb.resval.rlong = int32_t(uint32_t(in.byte()) << 24 | uint32_t(in.byte())); break;
      case 3: {
        rb.restype = RTSTR;
        const int n = in.byte() % 8;
        for (int c = 0; c < n; ++c) texts[size_t(k)] += char16_t(in.byte());
        rb.resval.rstring = texts[size_t(k)].data();
        break;
      }
      case 4: rb.restype = RTLB; break;
      case 5: rb.restype = RTLE; break;
      case 6: rb.restype = RT3DPOINT; for (double& c : rb.resval.rpoint) c = in.real(); break;
      case 7: rb.restype = RTPOINT; rb.resval.rpoint[0] = in.real(); rb.resval.rpoint[1] = in.real(); break;
      case 8: rb.restype = RTNIL; break;
      case 9: rb.restype = RTT; break;
      default: rb.restype = RTSTR; rb.resval.rstring = nullptr; break;
    }
    rb.rbnext = k + 1 < count ? &nodes[size_t(k) + 1] : nullptr;
  }
  const resbuf* chain = count ? &nodes[0] : nullptr;
  double t = 0, tension = 0, value = 0;
  std::vector<UNKT_POINT3D> points;
  if (ReadSmoothArguments(chain, t, points, tension)) SmoothValue(t, points, tension, value);
  NonEmptyStringArgument(chain);
  const ACHAR* name = nullptr;
  const ACHAR* format = nullptr;
  ReadImageArguments(chain, name, format);
  return 0;
}
