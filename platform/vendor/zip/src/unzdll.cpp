// UNZDLL.DLL: extracts the entries that the file patterns pick into the folder the record names
// (the current folder when it names none). An
// entry whose name is absolute or climbs out of that folder is skipped and reported; nothing is
// written through a symbolic link.
#include "entry_names.h"
#include "module_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Makes the folders of a relative path below dir (each a real folder, never a link); false when
// one cannot be made or is something else.
bool make_folders(int dir, const std::string& relative, size_t upTo) {
  size_t pos = 0;
  while ((pos = relative.find('/', pos)) != std::string::npos && pos <= upTo) {
    const std::string part = relative.substr(0, pos);
    if (mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    ++pos;
  }
  return true;
}

bool extract_file(zip_t* archive, zip_uint64_t index, int dir, const std::string& relative, std::string& why) {
  if (!make_folders(dir, relative, relative.size())) {
    why = std::strerror(errno);
    return false;
  }
  zip_file_t* in = zip_fopen_index(archive, index, 0);
  if (!in) {
    why = zip_error_strerror(zip_get_error(archive));
    return false;
  }
  const int out = openat(dir, relative.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    why = std::strerror(errno);
    zip_fclose(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
    if (n < 0) {
      why = zip_error_strerror(zip_file_get_error(in));
      ok = false;
      break;
    }
    if (n == 0) break;
    for (zip_int64_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        why = std::strerror(errno);
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  close(out);
  zip_fclose(in);
  return ok;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD GetUnzDllVersion() { return ovzip::kModuleVersion; }

extern "C" __attribute__((visibility("default"))) DWORD UnzDllExec(UnzipParams* params) {
  if (!params) return 0;
  const ZipCallbackFn callback = params->Callback;
  const std::string archivePath = ovzip::host_path_of(params->ZipFileName);
  if (archivePath.empty()) {
    ovzip::report(callback, ZIP_ER_INVAL, "No archive name");
    return 0;
  }
  if (params->FileCount == 0 || params->FileCount > ZIP_DLL_MAX_SPECS) {
    ovzip::report(callback, ZIP_DLL_ERROR_NO_FILES, "No files to extract");
    return 0;
  }
  int code = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    ovzip::report(callback, DWORD(code), std::string(zip_error_strerror(&error)) + ": " + params->ZipFileName);
    zip_error_fini(&error);
    return 0;
  }
  // The target folder by its own descriptor: the process's current folder is neither needed nor
  // changed when the caller names one.
  const bool named = params->ExtractDir && params->ExtractDir[0];
  const std::string target = named ? ovzip::host_path_of(params->ExtractDir) : std::string(".");
  if (target.empty()) errno = ENOENT;
  const int dir = target.empty() ? -1 : open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    ovzip::report(callback, ZIP_ER_OPEN, std::string(std::strerror(errno)) + ": " + (named ? params->ExtractDir : "."));
    zip_discard(archive);
    return 0;
  }
  DWORD extracted = 0;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!raw) continue;
    const std::string name = raw;
    bool picked = false;
    for (DWORD s = 0; s < params->FileCount && !picked; ++s)
      picked = params->FileSpecs[s] && ovzip::pattern_matches(ovzip::utf8_of(params->FileSpecs[s]), name);
    if (!picked) continue;
    std::string relative;
    bool folder = false;
    if (!ovzip::entry_relative_path(name, relative, folder)) {
      ovzip::report(callback, ZIP_DLL_ERROR_UNSAFE_NAME, "Skipped an entry outside the target folder: " + name);
      continue;
    }
    if (folder) {
      if (!make_folders(dir, relative + "/", relative.size()))
        ovzip::report(callback, ZIP_ER_WRITE, std::string(std::strerror(errno)) + ": " + name);
      continue;
    }
    std::string why;
    if (extract_file(archive, zip_uint64_t(i), dir, relative, why))
      ++extracted;
    else
      ovzip::report(callback, ZIP_ER_WRITE, why + ": " + name);
  }
  close(dir);
  zip_discard(archive);
  return extracted;
}
