// The system's texts of the error codes this layer reports, worded as the platform words them, so a
// message a program shows from an error reads as it would on the platform.
#include "win32/errors.h"
#include "win32/heap.h"

#include <cstring>
#include <string>

namespace {

// Pairs one error code with its text. The text carries no line break of its own, because
// FormatMessageW adds one only when the caller's flags ask for it.
struct ErrorText {
  DWORD code;
  // Points at a string literal, so it stays valid for the life of the process and is not freed.
  const char16_t* text;
};

// A code without an entry here makes FormatMessageW fail, so a newly reported code needs its own
// row. The order of the rows carries no meaning, as text_of compares codes one by one. A percent
// sign in a text counts as an insert: the row for ERROR_BAD_EXE_FORMAT has one and is therefore
// refused unless the caller sets FORMAT_MESSAGE_IGNORE_INSERTS.
const ErrorText kTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, u"An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_ACCESS, u"The access code is invalid."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, u"The system cannot find the drive specified."},
    {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_PROTECT, u"The media is write protected."},
    {ERROR_NOT_READY, u"The device is not ready."},
    {ERROR_BAD_LENGTH, u"The program issued a command but the command length is incorrect."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION, u"The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, u"The disk is full."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_OPEN_FAILED, u"The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system."},
    {ERROR_SEM_TIMEOUT, u"The semaphore timeout period has expired."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, u"An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
    {ERROR_NOT_LOCKED, u"The segment is already unlocked."},
    {ERROR_BAD_ARGUMENTS, u"One or more arguments are not correct."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid."},
    {ERROR_BUSY, u"The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, u"%1 is not a valid Win32 application."},
    {ERROR_ENVVAR_NOT_FOUND, u"The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_PIPE_BUSY, u"All pipe instances are busy."},
    {ERROR_NO_DATA, u"The pipe is being closed."},
    {ERROR_MORE_DATA, u"More data is available."},
    {ERROR_WAIT_TIMEOUT, u"The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_NOT_OWNER, u"Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, u"Too many posts were made to a semaphore."},
    {ERROR_INVALID_ADDRESS, u"Attempt to access invalid address."},
    {ERROR_ARITHMETIC_OVERFLOW, u"Arithmetic result exceeded 32 bits."},
    {ERROR_OPERATION_ABORTED, u"The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_PENDING, u"Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, u"Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, u"Invalid flags."},
    {ERROR_FILE_INVALID, u"The volume for a file has been externally altered so that the opened file is no longer valid."},
    {ERROR_BADDB, u"The configuration registry database is corrupt."},
    {ERROR_BADKEY, u"The configuration registry key is invalid."},
    {ERROR_CANTOPEN, u"The configuration registry key could not be opened."},
    {ERROR_CANTREAD, u"The configuration registry key could not be read."},
    {ERROR_CANTWRITE, u"The configuration registry key could not be written."},
    {ERROR_KEY_DELETED, u"Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_NO_UNICODE_TRANSLATION, u"No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_DLL_INIT_FAILED, u"A dynamic link library (DLL) initialization routine failed."},
    {ERROR_NOT_FOUND, u"Element not found."},
    {ERROR_CANCELLED, u"The operation was canceled by the user."},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, u"Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, u"Class already exists."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file."},
    {ERROR_INVALID_PIXEL_FORMAT, u"The pixel format is invalid."},
};

// Scans the table from the top and returns the first match, so if a code were listed twice the
// later row would not be reached.
const char16_t* text_of(DWORD code) {
  for (const ErrorText& t : kTexts)
    if (t.code == code) return t.text;
  // Null means the code has no text here, and the caller has to turn that into an error.
  return nullptr;
}

}  // namespace

// Returns the number of UTF-16 units written without the terminator, or 0 with the last error set.
// The source pointer, the language and the argument list are ignored. Each failing path returns
// before anything is stored in the caller's buffer.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  // The low byte of the flags is a width, not a set of flags. Zero keeps the message's line break
  // and the full mask leaves it out; a width in between would need wrapping, which is refused
  // below.
  DWORD width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  // Only the system table can be a source, so asking for a string or a module as well is refused
  // rather than ignored. The null check covers both uses of buffer: as the destination itself and
  // as the place that receives an allocated pointer.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) ||
      (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The lookup comes before the insert check, so an unknown code reports ERROR_MR_MID_NOT_FOUND
  // whichever insert flag is set.
  const char16_t* found = text_of(messageId);
  if (!found) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // A copy is needed because the line break may be appended and the table is constant.
  std::u16string text = found;
  // Inserts are filled from arguments only on request; this layer fills none.
  if (!(flags & FORMAT_MESSAGE_IGNORE_INSERTS) && text.find(u'%') != std::u16string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The break counts in the returned length and in the space needed. "Access is denied." has 17
  // units, so the call returns 19 with width 0 and 17 with the full mask.
  if (width == 0) text += u"\r\n";
  // On this path size is not looked at; the block is made exactly as large as the text needs.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // The extra unit is the terminator: 19 units of text give (19 + 1) * 2 = 40 bytes.
    size_t bytes = (text.size() + 1) * sizeof(char16_t);
    // The block comes from LocalAlloc and passes to the caller, who releases it with LocalFree.
    // LMEM_FIXED matters, since the result is used directly as an address and not as a handle to
    // be locked.
    auto* mem = static_cast<char16_t*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!mem) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(mem, text.c_str(), bytes);
    // Copying the pointer's bytes avoids writing a pointer through an lvalue of the wrong type. It
    // is done last, so the caller's variable changes only once the text is complete.
    std::memcpy(static_cast<void*>(buffer), &mem, sizeof mem);  // buffer is really an LPWSTR*
    return DWORD(text.size());
  }
  // The terminator must fit too. A 19-unit text needs a size of at least 20, and a smaller buffer
  // gets nothing rather than a shortened text.
  if (text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The count includes the terminator that c_str() supplies, while the returned length leaves it
  // out.
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return DWORD(text.size());
}
