// The metafile wrappers read pictures by their Windows names.
#include "ov3/sys_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void write_file(LPCWSTR name, const std::vector<uint8_t>& bytes) {
  std::string host = ovw_host_path(name);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(MetafileWrappers, ReadBothKindsByNameAndFailForMissingFiles) {
  // An enhanced metafile of a header record and an end record, in little-endian order.
  std::vector<uint8_t> emf(128, 0);
  emf[0] = EMR_HEADER;
  emf[4] = 108;
  std::memcpy(&emf[offsetof(ENHMETAHEADER, dSignature)], " EMF", 4);
  emf[offsetof(ENHMETAHEADER, nBytes)] = 128;
  emf[offsetof(ENHMETAHEADER, nRecords)] = 2;
  emf[108] = EMR_EOF;
  emf[112] = 20;
  emf[124] = 20;
  // A Windows metafile of its header and the end record: 12 words.
  std::vector<uint8_t> wmf = {DISKMETAFILE, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0,
                              3, 0, 0, 0, 0, 0};
  write_file(u"C:\\Pictures\\Logo.emf", emf);
  write_file(u"C:\\Pictures\\Logo.wmf", wmf);

  HENHMETAFILE enhanced = ov_GetEnhMetaFile(u"C:\\Pictures\\Logo.emf");
  ASSERT_TRUE(enhanced);
  EXPECT_EQ(128u, GetEnhMetaFileBits(enhanced, 0, nullptr));
  EXPECT_TRUE(DeleteEnhMetaFile(enhanced));
  HMETAFILE windows = ov_GetMetaFile(u"C:\\Pictures\\Logo.wmf");
  ASSERT_TRUE(windows);
  EXPECT_EQ(wmf.size(), GetMetaFileBitsEx(windows, 0, nullptr));
  EXPECT_TRUE(DeleteMetaFile(windows));

  EXPECT_EQ(nullptr, ov_GetEnhMetaFile(u"C:\\Pictures\\Missing.emf"));
  EXPECT_EQ(nullptr, ov_GetMetaFile(u"C:\\Pictures\\Logo.emf")) << "an enhanced metafile is not a Windows one";
}

}  // namespace
