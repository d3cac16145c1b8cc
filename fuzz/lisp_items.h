/*
 * Turns fuzz bytes into a linked chain of result buffers: one byte picks the kind by its remainder
 * modulo 8, and kinds with a value take further bytes from the same cursor, which moves on for the
 * caller too. Brackets come as the bytes dictate, so they need not balance. The chain ends when
 * the bytes run out or at 2048 items, and the caller owns it.
 */
#pragma once
// A chain of AutoLISP result items (list brackets, numbers, points, texts, nil) taken from fuzz
// bytes, as an argument list or an answer of any shape.
#include "acdbads.h"
#include "adscodes.h"
#include "keyed_items.h"

#include <cstdint>

namespace ovfuzz {

inline resbuf* lisp_items(ovfuzz::Bytes& in) {
  resbuf head{};
  resbuf* tail = &head;
  uint8_t op = 0;
  for (int i = 0; i < 2048 && in.take(&op, 1); ++i) {
    switch (op % 8) {
      case 0: tail = tail->rbnext = acutBuildList(RTLB, RTNONE); break;
      case 1: tail = tail->rbnext = acutBuildList(RTLE, RTNONE); break;
      case 2: {
        int16_t v = 0;
        in.take(&v, 2);
        tail = tail->rbnext = acutBuildList(RTSHORT, int(v), RTNONE);
        break;
      }
      case 3: {
        double v = 0;
        in.take(&v, 8);
        tail = tail->rbnext = acutBuildList(RTREAL, v, RTNONE);
        break;
      }
      case 4: {
        double v[3] = {};
        in.take(v, sizeof v);
        tail = tail->rbnext = acutBuildList(RT3DPOINT, v, RTNONE);
        break;
      }
      case 5: {
        uint8_t n = 0;
        in.take(&n, 1);
        char16_t text[300] = {};
        // The length runs from 40 (n = 0) to 295 (n = 255), so the zeroed array of 300 always
        // keeps its terminator.
        for (int k = 0; k < n + 40 && k < 299; ++k) text[k] = char16_t(u'a' + (k + op) % 26);
        tail = tail->rbnext = acutBuildList(RTSTR, text, RTNONE);
        break;
      }
      case 6: tail = tail->rbnext = acutBuildList(RTNIL, RTNONE); break;
      default: {
        int32_t v = 0;
        in.take(&v, 4);
        tail = tail->rbnext = acutBuildList(RTLONG, v, RTNONE);
        break;
      }
    }
  }
  // The head is only a local anchor for the first link; with no input this is null.
  return head.rbnext;
}

}  // namespace ovfuzz
