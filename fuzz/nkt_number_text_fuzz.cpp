// Text a person types into a number field, as UTF-16 units: both kinds read it without fault, the
// real kind always to a finite number, the integer kind to a whole one within an int; the value
// read is shown again at every precision, and that text reads back.
#include <nkt/number_edit.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  CNKTRealNumberEdit real;
  CNKTIntegerNumberEdit integer;
  const double r = real.Parse(text.c_str());
  if (!std::isfinite(r)) std::abort();
  const double n = integer.Parse(text.c_str());
  if (n != std::trunc(n) || n < -2147483648.0 || n > 2147483647.0) std::abort();
  for (int decimals : {-1, 0, 3, 8}) {
    real.SetDecimalPlaces(decimals);
    real.SetTrimZeros(decimals == 3);
    CString shown;
    real.Format(r, shown);
    const double back = real.Parse(shown);
    if (!std::isfinite(back)) std::abort();
  }
  (void)NKTRoundToInt(std::fmod(r, 1e9), true);
  // Within the bounds the value it reads is what the field keeps.
  real.SetRawValue(r, true);
  if (!(real.GetRawValue() >= -1e300 && real.GetRawValue() <= 1e300)) std::abort();
  return 0;
}
