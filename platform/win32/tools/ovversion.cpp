// Gives a built module its version section: the version record its resources describe, laid out as
// the block GetFileVersionInfoW reads, is added to the file as the section ".ovversion" by objcopy.
//   ovversion <module> <objcopy>
// A module without a version record is left as it is. Runs once, after the module is linked.
#include <win32/modules.h>
#include <win32/paths.h>
#include <win32/version_section.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ovversion <module> <objcopy>\n");
    return 2;
  }
  const std::string module = argv[1];
  HMODULE h = LoadLibraryW(ovw_windows_path(module).c_str());
  if (!h) {
    std::fprintf(stderr, "ovversion: %s cannot be loaded\n", module.c_str());
    return 1;
  }
  const ovw::res::Module* resources = ovw::res::module_resources(h);
  std::string block;
  const bool has = resources && ovw::version_block_of(resources->version, block);
  FreeLibrary(h);
  if (!has) return 0;
  const std::string blockFile = module + ".ovversion";
  std::ofstream(blockFile, std::ios::binary | std::ios::trunc).write(block.data(), std::streamsize(block.size()));
  std::string add = std::string(ovw::kVersionSectionName) + "=" + blockFile;
  std::string flags = std::string(ovw::kVersionSectionName) + "=readonly";
  char* args[] = {argv[2], const_cast<char*>("--remove-section"), const_cast<char*>(ovw::kVersionSectionName),
                  const_cast<char*>("--add-section"), add.data(), const_cast<char*>("--set-section-flags"),
                  flags.data(), const_cast<char*>(module.c_str()), nullptr};
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[2], nullptr, nullptr, args, environ) != 0 || waitpid(pid, &status, 0) != pid) return 1;
  std::remove(blockFile.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
