#pragma once
// Helpers the extension's parts share.
#include <nkt/wide_string.h>

#include <win32/shell.h>
#include <windows.h>

#include <memory>

class CWnd;

// The botanical name of a plant library's entry (at most 259 characters); FALSE for any other item
// or when the plant cannot be read.
BOOL GetBotanicalName(LPCITEMIDLIST list, WCHAR* out);

// An error box over the parent's window: the extension's string textId under the caption
// captionId.
void DisplayError(CWnd* parent, int captionId, int textId);

// The single item selected in an Explorer or file-dialog window as an absolute list (the caller's),
// or null: no browser within 100 ms, no view or selection, or more or fewer than one item.
LPITEMIDLIST GetSelectedPidl(HWND cabinet);
// The absolute list of the one item of a "Shell IDList Array" block, or null. The block comes from
// the browser's view: every offset and item is checked against its size.
LPITEMIDLIST NseSingleItemOfIdListArray(const BYTE* block, SIZE_T size);

// The desktop folder's name of an absolute list with the SHGDN flags; empty when there is none.
CNKTString DisplayNameOfPidl(LPCITEMIDLIST list, DWORD flags);

// Opens a topic (".htm" appended; empty: "idh_welcome.htm") of the help file of the user's
// language, else the English one, in the HTML Help viewer. FALSE when neither file exists.
BOOL OpenHelpTopic(const WCHAR* topic);

// The content save dialog as the save-location choice uses it: shown over the parent in a namespace
// folder with a file name (FALSE: cancelled); the chosen place is read after it closes, as a
// namespace path.
class INseContentSaveDialog {
 public:
  virtual ~INseContentSaveDialog() = default;
  virtual BOOL Show(CWnd* parent, const WCHAR* folder, const WCHAR* fileName) = 0;
  virtual CNKTString GetLocation() = 0;
};
using NseContentSaveDialogMaker = std::unique_ptr<INseContentSaveDialog> (*)();
// The dialog the save-location choice shows: the extension's content save dialog unless another is
// set; null sets the extension's again.
void SetNseContentSaveDialogMaker(NseContentSaveDialogMaker maker);
std::unique_ptr<INseContentSaveDialog> MakeNseContentSaveDialog();

// Lets the user choose where inside a library to save a new material (type 0), light (1) or plant
// (5). In: `path` the entry's path inside `library` ("Folder\Name"). Out: the library chosen and
// the path inside it, ending in the file name unless an entry was chosen (MAX_PATH characters
// each). FALSE when cancelled.
BOOL GetSavedLocation(CWnd* parent, int type, WCHAR* library, WCHAR* path);
