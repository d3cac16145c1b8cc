#pragma once
// The Windows 9x form of a text argument: what the narrow call would receive, converted to the ANSI
// code page in a buffer of the given bytes (cut to fit), as the wide call sees it again here, where
// only the wide calls exist.
#include <string>

#include <windows.h>

std::u16string ov_narrow_round_trip(const WCHAR* text, int buffer_bytes);

// The text a wrapper passes on: unchanged on the NT family, else its narrow form (null stays null).
class OvTextArg {
 public:
  OvTextArg(const WCHAR* text, int buffer_bytes);
  const WCHAR* get() const { return text_; }

 private:
  std::u16string narrow_;
  const WCHAR* text_;
};
