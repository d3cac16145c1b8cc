// The extension's application object: strings, dictionary and language.
#include "ov4_nse3.h"

#include "Settings.h"

#include <nkt/file_utils.h>
#include <nkt/registry.h>

#include <win32/messagebox.h>
#include <win32/text.h>

#include <cstdlib>

COv4_nse3App theApp;

COv4_nse3App::COv4_nse3App() = default;
COv4_nse3App::~COv4_nse3App() = default;

BOOL GetNseRootFolder(CNKTString& root) {
  CNKTString value;
  if (!CNKTRegistry().ReadString(HKEY_LOCAL_MACHINE, kNsePathsKey, u"ROOT", value)) return FALSE;
  std::u16string text = value.Wide();
  while (!text.empty() && (text.back() == u'\\' || text.back() == u'/')) text.pop_back();
  root = text.c_str();
  return TRUE;
}

void COv4_nse3App::DebugMessageBox(const WCHAR* text) {
  if (CNKTRegistry().IsDebugEnabled()) MessageBoxW(nullptr, text, u"Orvista 4 NSE", MB_OK | MB_ICONWARNING);
}

const WCHAR* COv4_nse3App::GetNSEString(int id) {
  CNKTString text;
  if (m_pStrings) {
    text = m_pStrings->GetString(UINT(id));
  } else {
    DebugMessageBox(NKTFormatPlain(u"Could not get string %d", id).Wide());
    text = u"???";
  }
  // Other modules keep the pointers: a text once handed out never moves or changes, and a different
  // text for the id (tables loaded after the first ask) gets room of its own.
  std::lock_guard<std::mutex> hold(m_textLock);
  const auto it = m_latest.find(id);
  if (it != m_latest.end() && *it->second == text.Wide()) return it->second->c_str();
  m_texts.emplace_back(text.Wide());
  m_latest[id] = &m_texts.back();
  return m_texts.back().c_str();
}

void COv4_nse3App::ReadLanguageID() {
  CNKTRegistry registry;
  CNKTString id;
  if (!registry.ReadString(HKEY_CURRENT_USER, kNseSettingsKey, u"LanguageID", id)) {
    if (!registry.ReadString(HKEY_LOCAL_MACHINE, kNseSettingsKey, u"LanguageID", id)) return;
    registry.WriteString(HKEY_CURRENT_USER, kNseSettingsKey, u"LanguageID", id.Wide());
  }
  m_languageId = std::atoi(id.Ansi());
}

BOOL COv4_nse3App::LoadStringTable() {
  CNKTString root;
  if (!GetNseRootFolder(root)) return FALSE;
  const CNKTString folder = root + u"\\Languages";
  CNKTString primary = NKTFormatPlain(u"%s\\ov4_nse_%d.xml", folder.Wide(), m_languageId);
  CNKTString english = NKTFormatPlain(u"%s\\ov4_nse_1033.xml", folder.Wide());
  const bool hasPrimary = NKTFileExists(primary.Wide()), hasEnglish = NKTFileExists(english.Wide());
  if (!hasPrimary && !hasEnglish) {
    DebugMessageBox(u"English strings do not exist");
    return FALSE;
  }
  if (!hasPrimary) primary = english;
  if (!hasEnglish) english = primary;
  auto strings = std::make_unique<CNKTStringTablePair>();
  if (!strings->Load(primary.Wide(), english.Wide())) return FALSE;
  m_pStrings = std::move(strings);
  if (m_languageId != 1033) {
    const CNKTString dictionary = NKTFormatPlain(u"%s\\ov4_content_dictionary_%d.xml", folder.Wide(), m_languageId);
    if (NKTFileExists(dictionary.Wide())) {
      auto loaded = std::make_unique<CNKTContentDictionary>();
      if (loaded->Load(dictionary.Wide()))
        m_pDictionary = std::move(loaded);
      else
        DebugMessageBox(NKTFormatPlain(u"Could not load content translation dictionary %d", m_languageId).Wide());
    } else {
      DebugMessageBox(NKTFormatPlain(u"Could not find content translation dictionary %d", m_languageId).Wide());
    }
  }
  return TRUE;
}

BOOL COv4_nse3App::LocalizeWindow(HWND window) {
  if (!m_pStrings || !window) return FALSE;
  return m_pStrings->LocalizeWindow(window);
}
