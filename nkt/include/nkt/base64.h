#pragma once
// Base64 of RFC 4648 without line breaks, for the text form of byte buffers.
#include "nkt/wide_string.h"

class CNKTBase64 {
 public:
  virtual ~CNKTBase64() = default;
  // Writes the encoding into text, after its current content when appending; false when the text
  // cannot be made large enough.
  bool Encode(const BYTE* data, UINT size, CNKTString& text, bool append);
  // Decodes into out (when given) and returns the byte count; call with null first for the size.
  // Characters outside the alphabet are skipped.
  int Decode(BYTE* out, const CNKTString& text);
};
