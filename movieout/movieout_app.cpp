// The video encoder's start: its texts from the installation's language file, the dialog filled
// from the command line, and the frames deleted after it closed when that was asked for.
#include "movieout_app.h"

#include "movieout_dlg.h"

#include <nkt/registry.h>
#include <nkt/string_table.h>
#include <win32/files.h>

#include <memory>

namespace {
const WCHAR kKey[] = u"Software\\Halvek\\Orvista\\Version 4.0";
}

int MovieOutRun(const std::vector<std::string>& args) {
  CNKTRegistry registry;
  CNKTString installPath, language;
  const bool installed = registry.ReadString(HKEY_LOCAL_MACHINE, kKey, u"InstallPath", installPath);
  registry.ReadString(HKEY_CURRENT_USER, kKey, u"LanguageID", language);
  std::unique_ptr<CNKT_XMLStringTable> strings;
  if (installed) {
    std::u16string file = std::u16string(installPath.Wide()) + u"\\Languages\\ov4_" + language.Wide() + u".xml";
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
      file = std::u16string(installPath.Wide()) + u"\\Languages\\ov4_1033.xml";
    strings = std::make_unique<CNKT_XMLStringTable>(file.c_str(), 100000, 0);
  }
  CMovieOutDlg dialog(MovieOutParseArgs(args), strings.get());
  dialog.DoModal();
  dialog.DeleteFramesIfAsked();
  return dialog.EncodeFailed() ? 1 : 0;
}
