// ZIPDLL.DLL: adds files to an archive, creating it when needed; an archive grows across calls.
// Each file goes in under its own name without folders, replacing an entry of that name.
#include "module_common.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Returns a copy, because the text of zip_error_strerror belongs to the error object and is gone
// after zip_error_fini.
std::string library_error(zip_error_t* error) { return zip_error_strerror(error); }

// The file name part of a Windows path (after the last '\' or '/').
std::string file_name_of(const std::string& path) {
  // "C:\a/b.txt" gives "b.txt": whichever separator comes last counts. A name with no separator is
  // returned whole.
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD GetZipDllVersion() { return ovzip::kModuleVersion; }

extern "C" __attribute__((visibility("default"))) DWORD ZipDllExec(ZipParams* params) {
  if (!params) return 0;
  const ZipCallbackFn callback = params->Callback;
  const std::string archivePath = ovzip::host_path_of(params->ZipFileName);
  if (archivePath.empty()) {
    ovzip::report(callback, ZIP_ER_INVAL, "No archive name");
    return 0;
  }
  // The count is checked before the loop uses it to index FileSpecs; too many files fail the whole
  // call, not just the surplus.
  if (params->FileCount == 0 || params->FileCount > ZIP_DLL_MAX_SPECS) {
    ovzip::report(callback, ZIP_DLL_ERROR_NO_FILES, "No files to add");
    return 0;
  }
  int code = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE, &code);
  if (!archive) {
    zip_error_t error;
    // A failed zip_open gives no archive to ask for its error, only a code, so an error object is
    // built from it to get the text.
    zip_error_init_with_code(&error, code);
    ovzip::report(callback, DWORD(code), library_error(&error) + ": " + std::string(params->ZipFileName));
    zip_error_fini(&error);
    return 0;
  }
  // Level 0 stores the data unpacked, 1 to 9 deflate it, and anything higher counts as 9.
  const zip_int32_t method = params->Level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  const zip_uint32_t level = params->Level > 9 ? 9 : params->Level;
  DWORD added = 0;
  for (DWORD i = 0; i < params->FileCount; ++i) {
    const char* file = params->FileSpecs[i];
    const std::string host = ovzip::host_path_of(file);
    struct stat st;
    // A missing file, a folder or an empty name is reported and skipped; the remaining files are
    // still added.
    if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      zip_error_t error;
      zip_error_init_with_code(&error, ZIP_ER_NOENT);
      ovzip::report(callback, ZIP_ER_NOENT, library_error(&error) + ": " + (file ? file : ""));
      zip_error_fini(&error);
      continue;
    }
    zip_source_t* source = zip_source_file(archive, host.c_str(), 0, -1);
    zip_int64_t index = source ? zip_file_add(archive, ovzip::utf8_of(file_name_of(file).c_str()).c_str(), source,
                                              ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                               : -1;
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds, so after a failure it must be
      // freed here.
      if (source) zip_source_free(source);
      zip_error_t* error = zip_get_error(archive);
      ovzip::report(callback, DWORD(zip_error_code_zip(error)), library_error(error) + ": " + file);
      zip_error_clear(archive);
      continue;
    }
    zip_set_file_compression(archive, zip_uint64_t(index), method, level);
    ++added;
  }
  // libzip reads the source files and writes the archive only now. A failed close leaves the
  // archive open: its error is read first, then zip_discard frees it, and no file counts as added.
  if (zip_close(archive) != 0) {
    zip_error_t* error = zip_get_error(archive);
    ovzip::report(callback, DWORD(zip_error_code_zip(error)), library_error(error) + ": " + params->ZipFileName);
    zip_discard(archive);
    return 0;
  }
  return added;
}
