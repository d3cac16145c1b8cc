// An entity's render properties read from extended data written elsewhere: the bytes become a
// data list of extended-data items (any mix of kinds, groups opened and closed at will), which is
// read as an entity's properties with its decal and wave lists placed by a transform; the lists are
// then written back into the same data and read again.
#include "acdbads.h"
#include "ov3/decal.h"
#include "ov4acad/object_properties.h"

#include <cstring>
#include <string>

namespace {

class Bytes {
 public:
  Bytes(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
  bool empty() const { return m_n == 0; }
  uint8_t byte() { return m_n ? (--m_n, *m_p++) : 0; }
  template <class T>
  T raw() {
    T v{};
    const size_t k = m_n < sizeof v ? m_n : sizeof v;
    std::memcpy(&v, m_p, k);
    m_p += k, m_n -= k;
    return v;
  }
  std::u16string text(size_t most) {
    std::u16string s;
    for (size_t n = byte() % (most + 1); n && !empty(); --n) s += char16_t(byte() | (byte() << 8));
    return s;
  }

 private:
  const uint8_t* m_p;
  size_t m_n;
};

// The item kinds extended data holds, and a few entity groups.
const short kCodes[] = {1000, 1001, 1002, 1002, 1002, 1003, 1004, 1004, 1005, 1010, 1011, 1012,
                        1013, 1040, 1041, 1042, 1070, 1070, 1070, 1071, 8, 62};

resbuf* item(Bytes& in) {
  const short code = kCodes[in.byte() % (sizeof kCodes / sizeof kCodes[0])];
  switch (code) {
    case 1002: return acutBuildList(code, in.byte() & 1 ? u"}" : u"{", RTNONE);
    case 1001: {
      const std::u16string s = in.byte() & 1 ? std::u16string(u"Orvista3") : in.text(8);
      return acutBuildList(code, s.c_str(), RTNONE);
    }
    case 1004: {
      char buf[127] = {};
      const int n = in.byte() % 128;
      for (int i = 0; i < n; ++i) buf[i] = char(in.byte());
      ads_binary b{short(n), buf};
      return acutBuildList(code, &b, RTNONE);
    }
    case 1010:
    case 1011:
    case 1012:
    case 1013: {
      double p[3];
      for (double& v : p) v = in.raw<double>();
      return acutBuildList(code, p, RTNONE);
    }
    case 1040:
    case 1041:
    case 1042: return acutBuildList(code, in.raw<double>(), RTNONE);
    case 1070:
    case 62: return acutBuildList(code, int(in.raw<int16_t>()), RTNONE);
    case 1071: return acutBuildList(code, in.raw<int32_t>(), RTNONE);
    default: {
      const std::u16string s = in.text(12);
      return acutBuildList(code, s.c_str(), RTNONE);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  double m[3][4];
  for (auto& row : m)
    for (double& v : row) v = double(int8_t(in.byte())) / 16;
  resbuf* chain = acutBuildList(RTDXF0, u"LINE", 8, u"0", -3, 1001, u"Orvista3", RTNONE);
  resbuf* tail = chain;
  while (tail->rbnext) tail = tail->rbnext;
  for (int items = 0; !in.empty() && items < 4096; ++items) {
    tail->rbnext = item(in);
    if (tail->rbnext) tail = tail->rbnext;
  }
  ac_object_properties props{};
  const ads_name none = {0, 0};
  get_object_properties(&props, none, chain, m);
  host_adjust_mapping_x_axis(&props);
  ac_store_decal_list(props.decals, chain);
  ac_store_wave_list(props.waves, chain);
  ov_free_decal_list(props.decals, 0);
  ac_free_wave_list(props.waves);
  props.decals = nullptr;
  props.waves = nullptr;
  get_object_properties(&props, none, chain, nullptr);
  ov_free_decal_list(props.decals, 0);
  ac_free_wave_list(props.waves);
  acutRelRb(chain);
  return 0;
}
