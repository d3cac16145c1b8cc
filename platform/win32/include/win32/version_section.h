#pragma once
// Version information kept in a module file. The build gives each deliverable a section named
// ".ovversion" holding its version block, laid out from the version record its resources describe
// (the tool ovversion writes it after the link; ov_version_section(<target>) in CMake asks for it).
// GetFileVersionInfoW reads that section from the file without loading it; a module without the
// section is loaded to read its record.
#include "resources.h"

#include <string>

namespace ovw {
constexpr const char* kVersionSectionName = ".ovversion";
// The block VerQueryValueW reads, laid out from a version record; false when the record has no
// file version.
bool version_block_of(const res::Version& version, std::string& block);
// The version block in the ".ovversion" section of an ELF file's bytes; false when the file is no
// 64-bit little-endian ELF file, has no such section, or the section is not a whole block.
bool version_block_from_file_bytes(const std::string& bytes, std::string& block);
}  // namespace ovw
