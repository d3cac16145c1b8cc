#include "archive_sections.h"

#include <cstring>
#include <unordered_set>

namespace smarchive {
namespace {

uint32_t get_u32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_u32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

bool parse_archive(const unsigned char* data, size_t size, std::vector<Section>* out) {
  out->clear();
  if (!data || size < kHeaderBytes || size > kMaxArchiveBytes || std::memcmp(data, kMagic, 4) != 0) return false;
  const uint64_t count = get_u32(data + 4);
  // Every section takes at least its head: a count the bytes cannot hold is refused before anything
  // is reserved for it, and so is one no archive has.
  if (count > kMaxSections || count * kSectionHeadBytes > size - kHeaderBytes) return false;
  std::vector<Section> sections;
  sections.reserve(static_cast<size_t>(count));
  // The tags seen, as numbers: each new tag is looked up, not compared with every one before it.
  std::unordered_set<uint32_t> tags;
  tags.reserve(static_cast<size_t>(count));
  uint64_t at = kHeaderBytes;
  for (uint64_t i = 0; i < count; ++i) {
    if (size - at < kSectionHeadBytes) return false;
    Section s;
    std::memcpy(s.tag, data + at, 4);
    const uint64_t n = get_u32(data + at + 4);
    at += kSectionHeadBytes;
    if (n > size - at) return false;
    if (std::memchr(s.tag, 0, 4)) return false;
    if (!tags.insert(get_u32(data + at - kSectionHeadBytes)).second) return false;
    s.bytes.assign(data + at, data + at + n);
    at += n;
    sections.push_back(std::move(s));
  }
  if (at != size) return false;
  *out = std::move(sections);
  return true;
}

uint64_t archive_size(const std::vector<Section>& sections) {
  uint64_t n = kHeaderBytes;
  for (const Section& s : sections) n += kSectionHeadBytes + s.bytes.size();
  return n;
}

std::vector<unsigned char> archive_bytes(const std::vector<Section>& sections) {
  std::vector<unsigned char> out;
  out.reserve(static_cast<size_t>(archive_size(sections)));
  out.insert(out.end(), kMagic, kMagic + 4);
  put_u32(out, static_cast<uint32_t>(sections.size()));
  for (const Section& s : sections) {
    out.insert(out.end(), s.tag, s.tag + 4);
    put_u32(out, static_cast<uint32_t>(s.bytes.size()));
    out.insert(out.end(), s.bytes.begin(), s.bytes.end());
  }
  return out;
}

}  // namespace smarchive
