// The update check over the internet classes.
#include <browser2/OV4.h>
#include <browser2/OV4UpdateCheck.h>

#include <afxinet.h>
#include <nkt/registry.h>
#include <win32/modules.h>
#include <win32/text.h>
#include <win32/wininet.h>

namespace {

const WCHAR kInternetSettings[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// A query value as the URL carries it: letters, digits and "-._~" as they are, every other byte of
// its UTF-8 form as %XX, so a blank or '&' in a value cannot change the query.
CString encode(const CString& value) {
  static const char hex[] = "0123456789ABCDEF";
  std::u16string out;
  for (unsigned char c : utf16_to_utf8(value.str())) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char16_t(c);
    } else {
      out += u'%';
      out += char16_t(hex[c >> 4]);
      out += char16_t(hex[c & 15]);
    }
  }
  return CString(out);
}

// The update server: the installation's value, else the build's default; no trailing '/'.
CString update_server() {
  CNKTString server;
  CString base = OV4_DEFAULT_UPDATE_SERVER;
  if (CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, OV4_UPDATE_SERVER_VALUE, server) &&
      !server.IsEmpty())
    base = CString(server.Wide());
  while (!base.IsEmpty() && base[base.GetLength() - 1] == u'/') base = base.Left(base.GetLength() - 1);
  return base;
}

}  // namespace

BOOL COV4UpdateCheck::IsEnabled() {
  DWORD value = 1;
  CNKTRegistry().ReadOrCreateDWORD(HKEY_CURRENT_USER, OV4_REG_ROOT_KEY, u"EnableCheckForUpdates", value, 1);
  return value != 0;
}

BOOL COV4UpdateCheck::ReadInstallData() {
  CNKTRegistry reg;
  struct Item {
    const WCHAR* name;
    CString* field;
  } items[] = {{u"VersionDate", &m_strVersionDate},
               {u"LanguageID", &m_strLanguageId},
               {u"Version", &m_strVersion},
               {u"VersionType", &m_strVersionType},
               {u"Language", &m_strLanguage}};
  for (const Item& item : items) {
    CNKTString text;
    if (!reg.ReadString(HKEY_LOCAL_MACHINE, OV4_REG_ROOT_KEY, item.name, text)) return FALSE;
    *item.field = CString(text.Wide());
  }
  m_strProduct = u"Orvista";
  return TRUE;
}

void COV4UpdateCheck::GetQueryUrl(CString& out, BOOL automatic) {
  out = update_server();
  out += automatic ? u"/sr/auto_sr.asp?product=" : u"/sr/sr.asp?product=";
  out += encode(m_strProduct);
  out += u"&version=" + encode(m_strVersion);
  out += u"&keylanguage=" + encode(m_strLanguage);
  out += u"&language=" + encode(m_strLanguageId);
  out += u"&installtype=" + encode(m_strVersionType);
  out += u"&build=" + encode(m_strVersionDate);
}

BOOL COV4UpdateCheck::GetManualQueryUrl(CString& out) {
  CString url;
  GetQueryUrl(url, FALSE);
  if (url.IsEmpty()) return FALSE;
  out = url;
  return TRUE;
}

BOOL COV4UpdateCheck::SetAutoDial(BOOL on, BOOL* previous) {
  CNKTRegistry reg;
  DWORD value = 0;
  const BOOL was = reg.ReadDWORD(HKEY_CURRENT_USER, kInternetSettings, u"EnableAutodial", value) && value != 0;
  if (previous) *previous = was;
  if ((on != FALSE) == (was != FALSE)) return FALSE;
  return reg.WriteDWORD(HKEY_CURRENT_USER, kInternetSettings, u"EnableAutodial", on ? 1 : 0);
}

BOOL COV4UpdateCheck::Check() {
  OV4_TRACE();
  if (!ReadInstallData()) return FALSE;
  HMODULE internet = LoadLibraryW(u"wininet.dll");
  if (!internet) return FALSE;
  BOOL previous = FALSE;
  SetAutoDial(FALSE, &previous);
  BOOL checked = FALSE;
  if (!InetIsOffline(0)) {
    CString url;
    GetQueryUrl(url, TRUE);
    CStdioFile* file = nullptr;
    bool anyLine = false;
    try {
      CInternetSession session(u"OV4 Check For Updates", 1, PRE_CONFIG_INTERNET_ACCESS, nullptr, nullptr, 0);
      file = session.OpenURL(url, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_ASCII, nullptr, 0);
      // An error page is no reply to the query.
      DWORD status = 0;
      auto* http = dynamic_cast<CHttpFile*>(file);
      if (file && (!http || (http->QueryInfoStatusCode(status) && status >= 200 && status < 300))) {
        CString line;
        while (file->ReadString(line)) {
          anyLine = true;
          ParseReplyLine(line);
        }
        checked = TRUE;
      }
    } catch (CInternetException* e) {
      // A reply that broke off counts with what came; a connection that failed before the first
      // line is a URL that could not be opened.
      checked = anyLine;
      e->Delete();
    }
    delete file;
  }
  SetAutoDial(previous, nullptr);
  FreeLibrary(internet);
  return checked;
}
