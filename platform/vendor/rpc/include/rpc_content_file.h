#pragma once
// The content file the content vendor's stand-in libraries read (see content_format.md beside them):
// one record for the whole file, the reader that checks every size against the file before it
// allocates, and the writer with which tests and tools make such files.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rpc_content {

// A triangle mesh: three reals a vertex, six ints a face (the first three are vertex indices).
struct Mesh {
  std::vector<double> vertices;
  std::vector<int32_t> faces;
  double maxZ = 0;  // as stored; only the preview mesh keeps one
  size_t vertex_count() const { return vertices.size() / 3; }
  size_t face_count() const { return faces.size() / 6; }
};

// A picture: width x height pixels of `channels` bytes, bottom row first.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// A texture of the render mesh: a colour picture (3 bytes a pixel) and an opacity picture (1 byte a
// pixel), each optional.
struct Texture {
  bool hasColour = false;
  bool hasOpacity = false;
  Picture colour;
  Picture opacity;
};

struct Parameter {
  std::string name;
  double value = 0;
};

struct ContentFile {
  int32_t version = 4;
  std::string name;      // at most 255 bytes
  double width = 0;      // inches
  double height = 0;     // inches
  double pivotOffset = 0;  // hundredths of an inch
  int32_t views = 0;     // pictures around the object
  int32_t frames = 0;    // animation frames
  int32_t imageWidth = 0, imageHeight = 0;
  std::vector<std::vector<uint8_t>> images;  // views x frames, view-major within a frame: frame * views + view; RGBA
  Picture preview;                           // RGB
  Mesh previewMesh;
  // From version 5.
  Mesh renderMesh;
  std::vector<Texture> textures;
  std::vector<double> uvVertices;  // two reals each
  std::vector<int32_t> uvFaces;    // four ints each: first, second, third corner, texture index
  std::vector<Parameter> parameters;
  // From version 6: the content's descriptive texts by key ("author", "contentType", ...).
  std::vector<std::pair<std::string, std::string>> metadata;
};

// The largest content file the reader takes in.
inline constexpr uint64_t kMaxContentFileBytes = uint64_t(1) << 30;

// Parses a whole file's bytes. False (with `error` saying why) for anything malformed: a wrong magic,
// a cut file, a count or size that the remaining bytes cannot hold, a picture whose byte count is not
// its width x height x channels, an opacity picture of another size than its colour picture, an index
// outside its array, or bytes after the end.
bool parse(const uint8_t* data, size_t size, ContentFile& out, std::string* error = nullptr);
// Reads and parses a file by its host path.
bool read_file(const std::string& hostPath, ContentFile& out, std::string* error = nullptr);

// The bytes of a file; the counts written are those of the record's arrays, so a test can make a
// file whose sizes disagree on purpose.
std::vector<uint8_t> serialise(const ContentFile& content);
bool write_file(const std::string& hostPath, const ContentFile& content);

// The serialised parameter set that an instance saves to a stream and loads back from one.
std::vector<uint8_t> serialise_parameters(const std::vector<Parameter>& parameters);
bool parse_parameters(const uint8_t* data, size_t size, std::vector<Parameter>& out);

// A complete fixture: a content object of the given version with views x frames pictures of
// width x height whose upper half is red and lower half is the view's grey (view * 16, alpha 255),
// a 4 x 4 preview, a two-triangle preview mesh and, from version 5, a render mesh of two triangles
// with two textures (the second with opacity), uv faces and one parameter "Height" (in inches).
ContentFile make_fixture(int32_t version, int32_t views = 8, int32_t frames = 1, int32_t width = 4, int32_t height = 4);

}  // namespace rpc_content
