// The add-file notification: the drawing's images (one per file name) and, when the user includes
// them, its content-object files go into the transmittal under the drawing, and the report tells
// what was added or that something could not be.
#include "AddFileHandler.h"

#include "UIPlugIn.h"

#include <acdocman.h>
#include <dbmain.h>
#include <win32/text.h>

#include <string>
#include <vector>

namespace {

constexpr int kPathChars = 260;

// The text after the last '\', else after the last '/', else the whole path.
std::u16string file_name_of(const WCHAR* path) {
  const std::u16string p(path);
  size_t cut = p.rfind(u'\\');
  if (cut == std::u16string::npos) cut = p.rfind(u'/');
  return cut == std::u16string::npos ? p : p.substr(cut + 1);
}

// Adds the file under the drawing; true when the transmittal took it and found it.
bool add_file(ITransmittalOperation* operation, ITransmittalFile* drawing, const WCHAR* path) {
  BSTR name = SysAllocString(path);
  ITransmittalFile* added = nullptr;
  int result = 1;
  const HRESULT hr = operation->addFile(name, 0, drawing, VARIANT_TRUE, &added, &result);
  SysFreeString(name);
  VARIANT_BOOL exists = VARIANT_FALSE;
  if (added) {
    added->get_fileExists(&exists);
    added->Release();
  }
  return SUCCEEDED(hr) && result == 0 && added && exists != VARIANT_FALSE;
}

void report(ITransmittalOperation* operation, const std::u16string& text, int parent, int* position) {
  BSTR entry = SysAllocString(text.c_str());
  int at = -1;
  operation->addToReport(entry, parent, &at);
  SysFreeString(entry);
  if (position) *position = at;
}

}  // namespace

HRESULT CAddFileHandler::fileAdded(ITransmittalFile* file, ITransmittalOperation* operation) {
  if (!file || !operation) return S_OK;
  BSTR source = nullptr;
  int type = -1;
  file->get_sourcePath(&source);
  file->get_type(&type);
  const std::u16string drawingPath = source ? std::u16string(source) : std::u16string();
  SysFreeString(source);
  if (type != kTransmittalDrawing) return S_OK;

  COV4ContentUsage* usage = UIPlugInContentUsage(acDocManager ? acDocManager->curDocument() : nullptr);
  if (!usage) return S_OK;
  std::vector<std::u16string> bitmaps;
  UIPlugInBitmapPaths(usage, bitmaps);
  if (!UIPlugInIsZipableContent(usage)) return S_OK;

  int bitmapsAdded = 0, rpcsAdded = 0;
  bool bitmapProblem = false, rpcProblem = false;
  std::vector<std::u16string> names;  // the file names added in this notification
  for (const std::u16string& bitmap : bitmaps) {
    WCHAR path[kPathChars];
    lstrcpynW(path, bitmap.c_str(), kPathChars);
    const std::u16string name = file_name_of(path);
    bool known = false;
    for (const std::u16string& n : names) known = known || lstrcmpiW(n.c_str(), name.c_str()) == 0;
    if (known) continue;
    names.push_back(name);
    if (add_file(operation, file, path))
      ++bitmapsAdded;
    else
      bitmapProblem = true;
  }
  if (UIPlugInIncludeRPCs(usage)) {
    // The content usage gives the file as wide text; it is taken as it comes.
    AcDbObjectId id;
    for (bool more = UIPlugInGetFirstRPC(usage, id); more; more = UIPlugInGetNextRPC(usage, id)) {
      WCHAR path[kPathChars];
      if (!UIPlugInRPCName(usage, id, path, kPathChars)) continue;
      if (add_file(operation, file, path))
        ++rpcsAdded;
      else
        rpcProblem = true;
    }
  }

  int top = -1;
  report(operation, u"\r\n" + UIPlugInString(800) + u"\r\n\r\n" + UIPlugInString(801) + u"\r\n\r\n", -1, &top);
  std::u16string second;
  if (bitmapProblem || rpcProblem) {
    second = UIPlugInString(802) + u" '" + drawingPath + u"'.\r\n" + UIPlugInString(803) + u"\r\n\r\n";
  } else {
    second = UIPlugInString(804) + u" '" + drawingPath + u"' " + UIPlugInString(805) + u"\r\n";
    if (bitmapsAdded > 0) second += UIPlugInString(806);
    if (rpcsAdded > 0) second += UIPlugInString(807);
    second += u"\r\n\r\n";
  }
  report(operation, second, top, nullptr);
  return S_OK;
}
