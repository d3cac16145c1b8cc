// Automation's interface id and the texts of failed automation calls.
#include <win32/oleauto.h>
#include <win32/text.h>

#include <cstdint>

const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {
// The system's messages for the codes automation calls fail with here.
const struct {
  uint32_t code;
  const char16_t* text;
} kSystemTexts[] = {
    {0x80004001, u"Not implemented"},
    {0x80004002, u"No such interface supported"},
    {0x80004003, u"Invalid pointer"},
    {0x80004005, u"Unspecified error"},
    {0x8007000E, u"Not enough storage is available to complete this operation."},
    {0x80070057, u"The parameter is incorrect."},
    {0x80020009, u"Exception occurred."},
};
}  // namespace

std::u16string _com_error::ErrorMessage() const {
  const uint32_t code = uint32_t(m_hr);
  for (const auto& t : kSystemTexts)
    if (t.code == code) return t.text;
  if (code >= 0x80040200u && code <= 0x8004FFFFu) return u16format(u"IDispatch error #%d", int(code - 0x80040200u));
  return u16format(u"Unknown error 0x%0lX", code);
}
