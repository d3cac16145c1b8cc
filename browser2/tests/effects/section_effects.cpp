// Two effects for the post-processing section's tests. "Tint" works on every image; its options
// step its strength by one and are confirmed while its strength is below 100 (from 100 on the
// options are cancelled). "Haze" needs the distance channel. The state is the 32-bit strength.
#include "OV4PostProcessPlugIn.h"

#include <cstring>

namespace {

template <int Number>
class SectionEffect : public COV4PostEffectPlugIn {
 public:
  bool Init() override { return true; }
  bool GetName(WCHAR* buffer, ULONG capacity) override {
    const WCHAR* name = Number == 1 ? u"Tint" : u"Haze";
    if (capacity < 5) return false;
    std::memcpy(buffer, name, 5 * sizeof(WCHAR));
    return true;
  }
  bool GetGUID(GUID& id) override {
    id = GUID{0x5EC70000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, BYTE(Number)}};
    return true;
  }
  bool EnabledForCurrentImage() override { return Number == 1 || ChannelInformationAvailable(OV4PepChannelDistance); }
  bool DisplayOptions(HWND) override {
    if (strength_ >= 100) return false;
    ++strength_;
    return true;
  }
  bool ProcessImage() override { return true; }
  bool ReadState(const void* data, ULONG length) override {
    if (length != 4) return false;
    std::memcpy(&strength_, data, 4);
    return true;
  }
  bool WriteState(void* buffer, ULONG& length) override {
    if (buffer && length >= 4) std::memcpy(buffer, &strength_, 4);
    length = 4;
    return true;
  }
  void SetToDefault() override { strength_ = 0; }

 private:
  int strength_ = 7;
};

template <int Number>
class SectionFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return new SectionEffect<Number>; }
};

SectionFactory<1> g_tint;
SectionFactory<2> g_haze;

}  // namespace
