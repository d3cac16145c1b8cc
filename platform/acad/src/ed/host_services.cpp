// The command prompt shown again, and the release text of the host application services.
#include "ed_internal.h"

#include "acedservices.h"

#include <win32/text.h>

using namespace ovacad;

void acedPostCommandPrompt() {
  DocState* d = current_doc();
  if (!d) return;
  const std::u16string& t = d->doc->transcript();
  d->doc->appendTranscript(t.empty() || t.back() == u'\n' ? u"Command:\n" : u"\nCommand:\n");
}

const ACHAR* acdbHostReleaseText(const AcDbHostApplicationServices* services) {
  if (!services) return nullptr;
  static thread_local std::u16string text;
  text = utf8_to_utf16(std::to_string(services->releaseMajorVersion()) + "." +
                       std::to_string(services->releaseMinorVersion()));
  return text.c_str();
}
