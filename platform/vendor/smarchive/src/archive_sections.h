#pragma once
// The archive file's layout in memory and its reading and writing as bytes (archive_format.md).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace smarchive {

// The file's first four bytes.
inline constexpr char kMagic[4] = {'O', 'V', 'P', 'A'};
// No archive file, and so no section, is larger than this.
inline constexpr uint64_t kMaxArchiveBytes = uint64_t(1) << 30;
// No archive holds more sections than this (the render host writes two): a file that claims more
// is refused before its sections are read.
inline constexpr uint64_t kMaxSections = uint64_t(1) << 20;
// Magic and section count; tag and size before each section's bytes.
inline constexpr uint64_t kHeaderBytes = 8;
inline constexpr uint64_t kSectionHeadBytes = 8;

struct Section {
  char tag[4];
  std::vector<unsigned char> bytes;
};

// The sections of a whole archive, in file order. False (and nothing in *out) for bytes that are not
// one: a wrong magic, a count or size the bytes cannot hold, more than kMaxSections sections, a tag
// with a zero byte, a tag twice, bytes after the last section, or more than kMaxArchiveBytes.
bool parse_archive(const unsigned char* data, size_t size, std::vector<Section>* out);
// The file's bytes for the sections.
std::vector<unsigned char> archive_bytes(const std::vector<Section>& sections);
// The file size the sections make.
uint64_t archive_size(const std::vector<Section>& sections);

}  // namespace smarchive
