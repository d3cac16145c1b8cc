#pragma once
// The test worker plug-in (libSRXTestPlugIn.so): it paints each slice in one colour made from the
// slice's first row, so that an assembled image shows every slice as a band of its own colour.
//
// What it does is asked for in the job's description (attributes of its first line) or, where the
// description does not say, in the worker's environment:
//   id            SRX_TEST_PLUGIN_ID        the plug-in id it answers with (default kNRTestPlugInId)
//   nrtest_width  SRX_TEST_WIDTH            the image's width in pixels (default 64)
//   nrtest_fail_row  SRX_TEST_FAIL_ROW      rendering a slice that starts at this row fails
//   nrtest_fail_once_row  SRX_TEST_FAIL_ONCE_ROW  storing the slice that starts at this row fails
//                                           the first time only ("<slice path>.failed-once" marks it)
//   nrtest_wait_cancel  SRX_TEST_WAIT_CANCEL  "1": rendering waits until it is cancelled, then fails;
//                                           "ok": it waits, then succeeds; "never": it never returns
//   nrtest_open  SRX_TEST_OPEN              "fail": opening any scene fails
// Its trace lines name each call and the object that took it ("object 1", "object 2", ...).
#include <cstdint>

inline constexpr char kNRTestPlugInId[] = "5C7E9A10-3B2D-4F61-9E84-2A6D1C0B7F35";

struct NRTestColour {
  uint8_t r, g, b;
};

inline NRTestColour NRTestSliceColour(int firstRow) {
  const uint32_t h = uint32_t(firstRow) * 2654435761u;
  return {uint8_t(64 + (h >> 8) % 192), uint8_t(64 + (h >> 16) % 192), uint8_t(64 + (h >> 24) % 192)};
}
