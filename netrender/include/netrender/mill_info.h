#pragma once
// The queue manager's answer to a worker's information query: a message on the server-announcement
// mailslot whose text after the first NUL is an XML document with a "TheMillInfo" element.
#include <cstddef>
#include <string>

enum class NRMillInfoKind {
  NoText,   // the message holds no NUL: nothing follows the queue folder
  NoInfo,   // the text is no document with the element
  Info,     // the element was found; the box text is in `text`
};
struct NRMillInfoAnswer {
  NRMillInfoKind kind = NRMillInfoKind::NoText;
  std::string text;  // ComputerName, IP and UserName, each followed by a line break; missing ones left out
};

// The text after the first NUL is read up to the next NUL or the message's end, and at most its
// first 259 characters: never past the message.
constexpr size_t kNRMillInfoMaxText = 259;
NRMillInfoAnswer NRReadMillInfoAnswer(const char* bytes, size_t size);
