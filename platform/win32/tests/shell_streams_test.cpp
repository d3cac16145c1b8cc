// Memory streams: the growing stream keeps what is written wherever the seek pointer stands, and the
// read-only view reads the caller's bytes and refuses every change.
#include <gtest/gtest.h>

#include <windows.h>

#include "win32/objidl.h"

namespace {

ULONGLONG size_of(IStream* s) {
  STATSTG st{};
  EXPECT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
  return st.cbSize.QuadPart;
}

LARGE_INTEGER at(LONGLONG n) {
  LARGE_INTEGER li;
  li.QuadPart = n;
  return li;
}

TEST(MemoryStreams, AGrowingStreamKeepsWhatIsWritten) {
  const BYTE start[3] = {1, 2, 3};
  IStream* s = SHCreateMemStream(start, 3);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(3u, size_of(s));
  // Writing at the start overwrites; a write past the end grows the stream with zeros in the gap.
  ULONG n = 0;
  const BYTE nine = 9;
  EXPECT_EQ(S_OK, s->Write(&nine, 1, &n));
  ULARGE_INTEGER pos{};
  EXPECT_EQ(S_OK, s->Seek(at(2), STREAM_SEEK_END, &pos));
  EXPECT_EQ(5u, pos.QuadPart);
  EXPECT_EQ(S_OK, s->Write(&nine, 1, &n));
  EXPECT_EQ(6u, size_of(s));
  EXPECT_EQ(S_OK, s->Seek(at(0), STREAM_SEEK_SET, nullptr));
  BYTE back[8] = {};
  EXPECT_EQ(S_FALSE, s->Read(back, 8, &n));
  EXPECT_EQ(6u, n);
  const BYTE expected[6] = {9, 2, 3, 0, 0, 9};
  EXPECT_EQ(0, memcmp(expected, back, 6));
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(at(-1), STREAM_SEEK_SET, nullptr));
  ULARGE_INTEGER two{};
  two.QuadPart = 2;
  EXPECT_EQ(S_OK, s->SetSize(two));
  EXPECT_EQ(2u, size_of(s));
  EXPECT_EQ(0u, s->Release());
}

TEST(MemoryStreams, AReadOnlyStreamReadsTheCallersBytesAndRefusesChanges) {
  BYTE bytes[4] = {5, 6, 7, 8};
  IStream* s = ovw::read_only_memory_stream(bytes, 4);
  ASSERT_NE(nullptr, s);
  ULONG n = 0;
  BYTE b = 0;
  EXPECT_EQ(S_OK, s->Seek(at(-1), STREAM_SEEK_END, nullptr));
  EXPECT_EQ(S_OK, s->Read(&b, 1, &n));
  EXPECT_EQ(8, b);
  EXPECT_EQ(S_FALSE, s->Read(&b, 1, &n));
  EXPECT_EQ(0u, n);
  EXPECT_EQ(STG_E_ACCESSDENIED, s->Write(&b, 1, &n));
  ULARGE_INTEGER zero{};
  EXPECT_EQ(STG_E_ACCESSDENIED, s->SetSize(zero));
  EXPECT_EQ(4u, size_of(s));
  IUnknown* unknown = nullptr;
  EXPECT_EQ(S_OK, s->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
  EXPECT_EQ(1u, s->Release());
  EXPECT_EQ(0u, unknown->Release());
  EXPECT_EQ(5, bytes[0]);
}

}  // namespace
