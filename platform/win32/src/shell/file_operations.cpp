/*
 * Carries out shell requests to delete, copy, move and rename with std::filesystem on host paths,
 * and answers two questions about paths. SHFileOperationW wraps the caller's structure in an
 * Operation, whose run() splits the name lists and expands wildcards into the full list of sources
 * before it changes a file. Sources then go one by one through remove() or transfer(), with
 * make_folder() first seeing to the target's folder. The first non-zero result ends the run, and
 * what was done before it stays done. A refused question also sets fAnyOperationsAborted in the
 * caller's structure.
 */
#include "win32/shell.h"

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/messagebox.h"
#include "win32/paths.h"
#include "win32/text.h"
#include "files/path_util.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names lie one after another, each with its own terminator, and an empty name ends the block:
// "a\0b\0\0" gives two names. The second terminator is the only end mark, so the caller must
// supply it.
std::vector<std::u16string> name_list(LPCWSTR names) {
  std::vector<std::u16string> out;
  if (!names) return out;
  for (const WCHAR* p = names; *p; p += u16len(p) + 1) out.emplace_back(p);
  return out;
}

// The slash is dropped, and a bare name gives an empty folder, which join() and make_folder() take
// as nothing to add or make.
std::u16string folder_of(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

std::u16string name_of(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string join(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  if (folder.back() == u'\\' || folder.back() == u'/') return folder + name;
  return folder + u'\\' + name;
}

// The sources a name stands for: itself, or what its wildcards match ("." and ".." never).
bool expand_source(const std::u16string& name, std::vector<std::u16string>& out) {
  if (name.find_first_of(u"*?") == std::u16string::npos) {
    // A plain name that does not exist fails here, so run() stops before a source has been
    // touched.
    if (!ovw_file_exists(name.c_str())) return false;
    out.push_back(name);
    return true;
  }
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(name.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  std::u16string folder = folder_of(name);
  do {
    std::u16string entry = found.cFileName;
    // The search hands back bare names, so the pattern's folder is put in front again:
    // "C:\in\*.txt" matching "a.txt" gives "C:\in\a.txt".
    if (entry != u"." && entry != u"..") out.push_back(join(folder, entry));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return true;
}

class Operation {
 public:
  explicit Operation(SHFILEOPSTRUCTW& op) : m_op(op) {}

  int run() {
    std::vector<std::u16string> from = name_list(m_op.pFrom);
    std::vector<std::u16string> to = name_list(m_op.pTo);
    if (from.empty()) return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> sources;
    for (const auto& name : from) {
      if (!expand_source(name, sources)) return ERROR_FILE_NOT_FOUND;
    }
    switch (m_op.wFunc) {
      case FO_DELETE:
        for (const auto& source : sources) {
          if (!ask(u"Are you sure you want to permanently delete \"" + name_of(source) + u"\"?", FOF_NOCONFIRMATION))
            return cancelled();
          if (int r = remove(source)) return r;
        }
        return 0;
      case FO_COPY:
      case FO_MOVE:
      case FO_RENAME: {
        if (to.empty()) return ERROR_INVALID_PARAMETER;
        // Targets pair with the expanded sources, not with the names as given. With unequal counts
        // to[0] serves for all sources.
        const bool perSource = (m_op.fFlags & FOF_MULTIDESTFILES) && to.size() == sources.size();
        if (m_op.wFunc == FO_RENAME && (sources.size() != 1 || to.size() != 1)) return ERROR_INVALID_PARAMETER;
        for (size_t i = 0; i < sources.size(); ++i) {
          std::u16string target = perSource ? to[i] : to[0];
          // Into an existing folder, or into a folder made for several sources; else as the name.
          if (m_op.wFunc != FO_RENAME && !perSource &&
              (PathIsDirectoryW(target.c_str()) || sources.size() > 1 || from[0].find_first_of(u"*?") !=
                                                                              std::u16string::npos)) {
            // Returns at once when the folder exists, so several sources raise the question only
            // once. For "a.txt" and "b.txt" sent to "D:\out" the targets become "D:\out\a.txt" and
            // "D:\out\b.txt".
            if (int r = make_folder(target)) return r;
            target = join(target, name_of(sources[i]));
          } else if (int r = make_folder(folder_of(target))) {
            return r;
          }
          if (int r = transfer(sources[i], target)) return r;
        }
        return 0;
      }
      default:
        return ERROR_INVALID_PARAMETER;
    }
  }

 private:
  // FOF_NOCONFIRMATION answers yes to every question; answeringFlag silences just the one being
  // asked.
  bool ask(const std::u16string& question, WORD answeringFlag) {
    if (m_op.fFlags & (FOF_NOCONFIRMATION | answeringFlag)) return true;
    return MessageBoxW(m_op.hwnd, question.c_str(), u"Confirm", MB_YESNO | MB_ICONQUESTION) == IDYES;
  }

  int cancelled() {
    m_op.fAnyOperationsAborted = TRUE;
    return ERROR_CANCELLED;
  }

  static int error_of(const std::error_code& ec) {
    return ec ? int(ovw::win_error_from_errno(ec.value())) : 0;
  }

  int make_folder(const std::u16string& folder) {
    if (folder.empty() || PathIsDirectoryW(folder.c_str())) return 0;
    if (!ask(u"The folder \"" + folder + u"\" does not exist. Do you want to create it?", FOF_NOCONFIRMMKDIR))
      return cancelled();
    std::error_code ec;
    fs::create_directories(ovw_host_path(folder), ec);
    return error_of(ec);
  }

  int remove(const std::u16string& path) {
    std::error_code ec;
    fs::remove_all(ovw_host_path(path), ec);
    return error_of(ec);
  }

  int transfer(const std::u16string& source, const std::u16string& target) {
    const fs::path from = ovw_host_path(source);
    const fs::path to = ovw_host_path(target);
    std::error_code ec;
    // Compares the files, not the spelling of the paths. Without it the replace step below would
    // delete the source itself. A target that is not there yet makes the check return false, and
    // the transfer goes on.
    if (fs::equivalent(from, to, ec)) return ERROR_INVALID_PARAMETER;  // onto itself
    if (ovw_file_exists(target.c_str())) {
      if (!ask(u"This folder already contains a file named \"" + name_of(target) + u"\". Replace it?",
               FOF_NOCONFIRMATION))
        return cancelled();
      // The old target has to go first, because fs::copy without an overwrite option fails on an
      // existing file.
      fs::remove_all(to, ec);
      if (ec) return error_of(ec);
    }
    if (m_op.wFunc != FO_COPY) {
      fs::rename(from, to, ec);
      if (!ec) return 0;
      ec.clear();  // another file system: copy, then delete
    }
    const bool folder = fs::is_directory(from, ec);
    if (folder && (m_op.fFlags & FOF_NORECURSION)) {
      fs::create_directory(to, ec);
    } else {
      fs::copy(from, to, fs::copy_options::recursive, ec);
    }
    if (ec) return error_of(ec);
    // Reached only after the copy reported no error, so a failed copy leaves the source in place.
    if (m_op.wFunc != FO_COPY) fs::remove_all(from, ec);
    return error_of(ec);
  }

  // The caller's own structure, not a copy, so that cancelled() can report back through it.
  SHFILEOPSTRUCTW& m_op;
};

}  // namespace

int SHFileOperationW(LPSHFILEOPSTRUCTW operation) {
  if (!operation) return ERROR_INVALID_PARAMETER;
  operation->fAnyOperationsAborted = FALSE;
  return Operation(*operation).run();
}

BOOL PathIsUNCW(LPCWSTR path) {
  if (!path || path[0] != u'\\' || path[1] != u'\\') return FALSE;
  // "\\?\UNC\server\share" is a network path, while "\\?\C:\a" is a local one in the long form.
  if (path[2] == u'?' && path[3] == u'\\') return u16nicmp(path + 4, u"UNC\\", 4) == 0;
  return TRUE;
}

BOOL PathIsDirectoryW(LPCWSTR path) {
  if (!path || !*path) return FALSE;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
  // True is the attribute bit itself, not 1, so callers must test for non-zero and not compare
  // with TRUE.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? BOOL(FILE_ATTRIBUTE_DIRECTORY) : FALSE;
}
