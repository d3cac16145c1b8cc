#pragma once
// The UI plug-in as the notifier finds it at run time: by module name, its texts, a drawing's
// content usage through its exports, and the content-usage classes' members bound by their
// decorated names, so that the notifier holds no link to the plug-in's library and the plug-in
// leaves with its own unload although the notifier's code stays with COM.
#include <windows.h>

#include <string>
#include <vector>

class AcApDocument;
class AcDbObjectId;
class COV4ContentUsage;

// The first loaded of the plug-in's module names, or null.
HMODULE FindUIPlugInModule();
// The plug-in's text of the id, or "???" without the plug-in or its export.
std::u16string UIPlugInString(int id);
// The drawing's content usage, or null.
COV4ContentUsage* UIPlugInContentUsage(AcApDocument* document);

// The image paths of the usage's drawing, in list order (the plug-in's bitmap usage made, filled
// and destroyed); false when the plug-in does not offer it.
bool UIPlugInBitmapPaths(COV4ContentUsage* usage, std::vector<std::u16string>& paths);
// The content usage's members; false when the plug-in does not offer them.
bool UIPlugInIsZipableContent(COV4ContentUsage* usage);
bool UIPlugInIncludeRPCs(COV4ContentUsage* usage);
bool UIPlugInGetFirstRPC(COV4ContentUsage* usage, AcDbObjectId& id);
bool UIPlugInGetNextRPC(COV4ContentUsage* usage, AcDbObjectId& id);
bool UIPlugInRPCName(COV4ContentUsage* usage, const AcDbObjectId& id, WCHAR* name, int size);
