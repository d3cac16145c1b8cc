// The vendor stand-ins over fixture content files: what the flat library answers, and every file the
// reader must refuse.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "RPCAPI.h"
#include "ov_test_env.h"
#include "rpc_content_file.h"

namespace {

using rpc_content::ContentFile;

// Writes the content to a file in the sandbox and returns its Windows path as 8-bit text, the form
// the flat library takes.
std::string fixture_path(const char* name, const ContentFile& c) {
  const std::string host = std::string(ov_test_sandbox()) + "/" + name;
  EXPECT_TRUE(rpc_content::write_file(host, c));
  const std::u16string w = ovw_windows_path(host);
  return std::string(w.begin(), w.end());  // the sandbox path is ASCII
}

// The fixture of a version; from version 6 with two descriptive texts.
ContentFile fixture(int32_t version, int32_t views, int32_t frames) {
  ContentFile c = rpc_content::make_fixture(version, views, frames);
  // The damage cases further down spoil entries 0 and 1 by index, so both have to be present.
  if (version >= 6) c.metadata = {{"author", "Halvek"}, {"categoryName", "People"}};
  return c;
}

// Gives only the reader's verdict and drops what was parsed.
bool parses(const std::vector<uint8_t>& bytes) {
  ContentFile c;
  return rpc_content::parse(bytes.data(), bytes.size(), c);
}

TEST(RpcContentFile, TheFlatLibraryAnswersWhatTheFileHolds) {
  // Version 4 with 8 views, 3 frames and pictures of 6 x 4 pixels. The differing numbers make a
  // mix-up of two fields show in the checks below.
  ContentFile c = rpc_content::make_fixture(4, 8, 3, 6, 4);
  const std::string file = fixture_path("person.rpc", c);
  EXPECT_EQ(4, GetFileVersion(file.c_str()));
  EXPECT_EQ(24.0, GetObjectWidth(file.c_str()));
  EXPECT_EQ(70.0, GetObjectHeight(file.c_str()));
  EXPECT_EQ(8, GetNumImages(file.c_str(), 0));
  EXPECT_EQ(3, GetNumFrames(file.c_str()));
  EXPECT_EQ(250.0, GetPivotOffset(file.c_str()));
  char name[256];
  EXPECT_EQ(1, GetObjectName(name, file.c_str()));
  EXPECT_STREQ("Fixture Person", name);
  EXPECT_EQ(6, GetImageWidth(file.c_str(), 0, 1));
  EXPECT_EQ(4, GetImageHeight(file.c_str(), 0, 1));

  // View 5 of frame 2, whole: its grey in the lower rows, red in the upper rows.
  const int size = GetImageDataMemory(nullptr, file.c_str(), 0, 5, 2, 120, 6, 4, 1, 0, 0, 5, 3, 1, 1);
  // The null buffer asked only for the size: 6 x 4 pixels of 4 bytes is 96, which sizes the vector
  // for the second, copying call.
  ASSERT_EQ(6 * 4 * 4, size);
  std::vector<unsigned char> px(static_cast<size_t>(size));
  GetImageDataMemory(px.data(), file.c_str(), 0, 5, 2, 120, 6, 4, 1, 0, 0, 5, 3, 1, 1);
  // Frames are the outer order, so the picture is at index 2 * 8 + 5 = 21.
  EXPECT_EQ(c.images[2 * 8 + 5], px);
  EXPECT_EQ(80, px[0]);
  EXPECT_EQ(82, px[2]);
  // Row 3 begins at byte 3 * 6 * 4 = 72. It belongs to the red upper part while byte 0 is grey, so
  // the rows run from the bottom up.
  EXPECT_EQ(255, px[(3 * 6) * 4]);
  // A region of it, and what is not there.
  ASSERT_EQ(2 * 1 * 4, GetImageDataMemory(px.data(), file.c_str(), 0, 5, 2, 120, 6, 4, 1, 1, 3, 2, 3, 1, 1));
  // The region is two pixels of row 3, so its first byte is now red where the whole picture began
  // with grey 80. Only the first 8 bytes of px were rewritten.
  EXPECT_EQ(255, px[0]);
  // Each of these three calls goes one past a single limit: view 8 of 0 to 7, frame 3 of 0 to 2,
  // and right edge 6 of 0 to 5.
  EXPECT_EQ(-1, GetImageDataMemory(nullptr, file.c_str(), 0, 8, 0, 120, 6, 4, 1, 0, 0, 5, 3, 1, 1));
  EXPECT_EQ(-1, GetImageDataMemory(nullptr, file.c_str(), 0, 0, 3, 120, 6, 4, 1, 0, 0, 5, 3, 1, 1));
  EXPECT_EQ(-1, GetImageDataMemory(nullptr, file.c_str(), 0, 0, 0, 120, 6, 4, 1, 0, 0, 6, 3, 1, 1));

  int w = 0, h = 0;
  EXPECT_EQ(1, GetPreviewResolution(file.c_str(), &w, &h));
  EXPECT_EQ(4, w);
  EXPECT_EQ(4, h);
  // The preview has 3 bytes a pixel, unlike the 4 of the pictures: 4 x 4 x 3 = 48.
  EXPECT_EQ(48, GetPreviewData(nullptr, file.c_str()));
  ASSERT_EQ(4, GetMeshVerts(nullptr, file.c_str()));
  // Four vertices of three coordinates each need 12 doubles.
  std::vector<double> verts(12);
  GetMeshVerts(verts.data(), file.c_str());
  EXPECT_EQ(c.previewMesh.vertices, verts);
  EXPECT_EQ(2, GetMeshFaces(nullptr, file.c_str()));
  EXPECT_EQ(1.0, GetMeshMaxZ(file.c_str()));
}

TEST(RpcContentFile, AMissingOrForeignFileAnswersAsEmpty) {
  const std::u16string w = ovw_windows_path(std::string(ov_test_sandbox()) + "/none.rpc");
  const std::string missing(w.begin(), w.end());
  EXPECT_EQ(0, GetFileVersion(missing.c_str()));
  // Picture data reports failure as -1, whereas the other calls here answer 0.
  EXPECT_EQ(-1, GetImageDataMemory(nullptr, missing.c_str(), 0, 0, 0, 120, 4, 4, 1, 0, 0, 3, 3, 1, 1));
  EXPECT_EQ(0, GetPreviewData(nullptr, missing.c_str()));
  EXPECT_EQ(0, GetMeshVerts(nullptr, missing.c_str()));
  // A null path becomes an empty host path, which the loader refuses before reading.
  EXPECT_EQ(0, GetFileVersion(nullptr));
}

TEST(RpcContentFile, WriterAndReaderAgreeOnEveryField) {
  for (int version : {4, 5, 6}) {
    const ContentFile c = fixture(version, 3, 2);
    ContentFile back;
    const std::vector<uint8_t> bytes = rpc_content::serialise(c);
    std::string error;
    ASSERT_TRUE(rpc_content::parse(bytes.data(), bytes.size(), back, &error)) << error;
    // Serialising the parsed copy again and comparing bytes covers every field the writer stores,
    // including those with no check of their own below.
    EXPECT_EQ(bytes, rpc_content::serialise(back));
    EXPECT_EQ(c.images, back.images);
    EXPECT_EQ(c.uvFaces, back.uvFaces);
    ASSERT_EQ(c.parameters.size(), back.parameters.size());
    EXPECT_EQ(c.metadata, back.metadata);
  }
}

TEST(RpcContentFile, EveryTruncationIsRefused) {
  for (int version : {4, 5, 6}) {
    const std::vector<uint8_t> bytes = rpc_content::serialise(fixture(version, 2, 2));
    // Runs through every proper prefix, from no bytes at all to one byte short of the whole.
    for (size_t n = 0; n < bytes.size(); ++n) {
      // A copy of exactly n bytes, so that AddressSanitizer sees any read past the cut.
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
      ContentFile c;
      EXPECT_FALSE(rpc_content::parse(cut.data(), cut.size(), c)) << "version " << version << " cut at " << n;
    }
    std::vector<uint8_t> longer = bytes;
    // One spare byte at the end must be refused too: the reader has to use up the input exactly.
    longer.push_back(0);
    EXPECT_FALSE(parses(longer));
  }
}

TEST(RpcContentFile, SizesThatDisagreeAreRefused) {
  // The lambdas capture nothing, so they convert to plain function pointers; the text names the
  // case when an expectation fails.
  struct Case {
    const char* what;
    void (*spoil)(ContentFile&);
  };
  // Each entry damages one thing in an otherwise valid file, often by the smallest step: the
  // preview loses one of its 48 bytes, and face index 4 is the first past vertices 0 to 3.
  const Case cases[] = {
      {"a picture smaller than width x height x 4", [](ContentFile& c) { c.images[1].pop_back(); }},
      {"a picture larger than width x height x 4", [](ContentFile& c) { c.images[0].push_back(0); }},
      {"a preview smaller than its size", [](ContentFile& c) { c.preview.pixels.resize(47); }},
      {"an opacity picture of another size", [](ContentFile& c) {
         // Width and pixels change together so that the opacity picture agrees with itself,
         // leaving its mismatch with the colour texture as the reason to refuse it.
         c.textures[1].opacity.width = 1;
         c.textures[1].opacity.pixels.resize(2);
       }},
      {"a colour texture smaller than its size", [](ContentFile& c) { c.textures[0].colour.pixels.resize(11); }},
      {"a face naming a missing vertex", [](ContentFile& c) { c.previewMesh.faces[2] = 4; }},
      {"a render face naming a negative vertex", [](ContentFile& c) { c.renderMesh.faces[0] = -1; }},
      {"a uv face naming a missing texture", [](ContentFile& c) { c.uvFaces[3] = 2; }},
      {"a uv face naming a missing uv vertex", [](ContentFile& c) { c.uvFaces[4] = 4; }},
      {"a name of 256 bytes", [](ContentFile& c) { c.name.assign(256, 'x'); }},
      {"pictures with no size", [](ContentFile& c) {
         // The pictures are emptied as well, so their byte counts match a zero width and only the
         // rule against an empty size can refuse the file.
         c.imageWidth = 0;
         for (auto& i : c.images) i.clear();
       }},
      {"a huge picture size", [](ContentFile& c) { c.imageWidth = c.imageHeight = 1 << 20; }},
      {"a metadata value of 4097 bytes", [](ContentFile& c) { c.metadata[1].second.assign(4097, 'v'); }},
      {"a metadata key of 256 bytes", [](ContentFile& c) { c.metadata[0].first.assign(256, 'k'); }},
      {"65 metadata texts", [](ContentFile& c) { c.metadata.resize(65, {"author", "x"}); }},
  };
  for (const Case& k : cases) {
    // A fresh fixture for each case keeps damage from adding up. Version 6 supplies the metadata
    // and two views supply images[1], which the entries above index directly.
    ContentFile c = fixture(6, 2, 1);
    k.spoil(c);
    EXPECT_FALSE(parses(rpc_content::serialise(c))) << k.what;
  }
  // A count of pictures that the file could never hold is refused before anything is sized.
  ContentFile c = rpc_content::make_fixture(4, 1, 1);
  std::vector<uint8_t> bytes = rpc_content::serialise(c);
  // The count of views follows three 4-byte values, the name and 24 more bytes. With the 14-byte
  // name "Fixture Person" that is offset 50. A change to the layout before the count has to be
  // followed here, or the test damages some other field.
  const size_t viewsAt = 4 + 4 + 4 + c.name.size() + 24;
  bytes[viewsAt] = bytes[viewsAt + 1] = bytes[viewsAt + 2] = bytes[viewsAt + 3] = 0xff;
  EXPECT_FALSE(parses(bytes));
}

TEST(RpcContentFile, ParameterBlocksRoundTripAndRefuseDamage) {
  const std::vector<rpc_content::Parameter> ps = {{"Height", 70}, {"Season", 2}};
  const std::vector<uint8_t> bytes = rpc_content::serialise_parameters(ps);
  std::vector<rpc_content::Parameter> back;
  ASSERT_TRUE(rpc_content::parse_parameters(bytes.data(), bytes.size(), back));
  ASSERT_EQ(2u, back.size());
  EXPECT_EQ("Season", back[1].name);
  EXPECT_EQ(2.0, back[1].value);
  // Every shortened block must fail, the empty one included; the contents of back after a refusal
  // are not checked.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(rpc_content::parse_parameters(bytes.data(), n, back)) << n;
}

}  // namespace
