// The update check's reply, one line at a time: it needs nothing but the line, so it is read (and
// fuzzed) on its own.
#include <browser2/OV4UpdateCheck.h>

#include <win32/text.h>

void COV4UpdateCheck::ParseReplyLine(const CString& line) {
  struct Key {
    const WCHAR* key;
    CString* field;
  } keys[] = {{u"NEW_BUILD_AVAILBLE=", nullptr},       {u"NEW_BUILD_DATE=", &m_strNewBuildDate},
              {u"INFO_URL=", &m_strInfoUrl},            {u"INFO_URL_SMALL_PAGE=", &m_strInfoUrlSmallPage},
              {u"DOWNLOAD_URL=", &m_strDownloadUrl},    {u"INFO_STRING=", &m_strInfoString},
              {u"BUTTON_CAPTION=", &m_strButtonCaption}};
  for (const Key& k : keys) {
    if (line.Find(k.key) < 0) continue;
    // Keys stand at the start of their lines: the value is what follows the key's length.
    const CString value = line.Mid(lstrlenW(k.key));
    if (!k.field) {
      if (u16toi(value) != 0) m_bNewBuildAvailable = true;
    } else {
      *k.field = value;
    }
    return;
  }
}
