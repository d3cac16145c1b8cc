#pragma once
// An effect for the framework's tests: it records what it is asked through its host (as help
// topics), and its state can make it fail, change a setting or answer another GUID.
#include <cstring>
#include <string>

#include "OV4PostProcessPlugIn.h"

namespace test_effects {

// The effects' GUIDs: {0E0F0000-0000-4000-8000-00000000000n}.
inline GUID effect_guid(int number) {
  return GUID{0x0E0F0000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, BYTE(number)}};
}

// State block: a 32-bit setting, then flags (1: PreProcessImage fails, 2: ProcessImage fails,
// 4: answers a GUID no factory makes).
constexpr ULONG kStateBytes = 5;

class TestEffect : public COV4PostEffectPlugIn {
 public:
  explicit TestEffect(int number) : number_(number) {}

  bool Init() override { return record(u"Init"); }
  bool GetName(WCHAR* buffer, ULONG capacity) override {
    const std::u16string name = std::u16string(1, char16_t(u'0' + number_));
    if (capacity < name.size() + 1) return false;
    std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return true;
  }
  bool GetGUID(GUID& id) override {
    id = effect_guid((flags_ & 4) ? 99 : number_);
    return true;
  }
  bool EnabledForCurrentImage() override { return ChannelInformationAvailable(OV4PepChannelDistance); }
  // Its options are picked on the image: a point with the cursor in force, then one with a cross.
  bool DisplayOptions(HWND) override {
    int x = 0, y = 0;
    RECT area{};
    return record(u"Options") && PickPointOnImage(x, y, nullptr) &&
           PickRectangleOnImage(area, LoadCursorW(nullptr, IDC_CROSS));
  }
  bool PreProcessImage() override { return record(u"Pre") && !(flags_ & 1); }
  bool ProcessImage() override {
    OnProcessImageProgress(1.0f);
    return record(u"Proc") && !(flags_ & 2);
  }
  bool PostProcessImage() override { return record(u"Post"); }
  bool ReadState(const void* data, ULONG length) override {
    if (length != kStateBytes) return false;
    std::memcpy(&setting_, data, 4);
    flags_ = static_cast<const BYTE*>(data)[4];
    return true;
  }
  bool WriteState(void* buffer, ULONG& length) override {
    length = kStateBytes;
    if (buffer) {
      std::memcpy(buffer, &setting_, 4);
      static_cast<BYTE*>(buffer)[4] = flags_;
    }
    return true;
  }
  void SetToDefault() override {
    setting_ = 0;
    flags_ = 0;
    record(u"Default");
  }

 private:
  bool record(const std::u16string& what) {
    ProvideHelp((what + std::u16string(1, char16_t(u'0' + number_))).c_str());
    return true;
  }
  int number_;
  int32_t setting_ = 0;
  BYTE flags_ = 0;
};

template <int Number>
class TestFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return new TestEffect(Number); }
};

// A factory whose heap is exhausted.
class ExhaustedFactory : public COV4PostEffectPlugInFactory {
 public:
  COV4PostEffectPlugIn* Create() override { return nullptr; }
};

}  // namespace test_effects
