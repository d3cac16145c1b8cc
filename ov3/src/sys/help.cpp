// Help: the help file's name, the host's own help function, the core's help through WinHelp, the
// context pop-ups of dialog controls, and the wrappers of WinHelp and ShellExecute. Both only hand
// their request to the platform; nothing here builds or runs a command line.
#include "core/core_state.h"
#include "ov3/sys_calls.h"
#include "sys/narrow.h"

namespace {

// Written by the host before it asks for help, read afterwards.
WCHAR g_help_name[OV3_HELP_NAME_CHARS] = u"Orvista.hlp";
OV3_HELP_FN g_host_help = nullptr;

bool names_a_folder(const WCHAR* name) {
  for (const WCHAR* c = name; *c; ++c)
    if (*c == u':' || *c == u'\\' || *c == u'/') return true;
  return false;
}

// The help directory followed by the name, cut to the path buffer.
void help_path(WCHAR* path, int chars) {
  lstrcpynW(path, ov_help_dir, chars);
  int used = lstrlenW(path);
  if (used < chars - 1) lstrcpynW(path + used, g_help_name, chars - used);
}

}  // namespace

OV3_API BOOL ov_WinHelp(HWND owner, LPCWSTR help_file, UINT command, ULONG_PTR data) {
  OvTextArg file(help_file, 256);
  return WinHelpW(owner, file.get(), command, data);
}

OV3_API HINSTANCE ov_ShellExecute(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                  LPCWSTR directory, INT show_command) {
  OvTextArg verb(operation, 256);
  OvTextArg target(file, 260);
  OvTextArg args(parameters, 256);
  OvTextArg folder(directory, 260);
  return ShellExecuteW(owner, verb.get(), target.get(), args.get(), folder.get(), show_command);
}

OV3_API int ov_set_help_filename(const WCHAR* name) {
  lstrcpynW(g_help_name, name ? name : u"", OV3_HELP_NAME_CHARS);
  return 1;
}

OV3_API int ov_get_help_filename(WCHAR* buffer) {
  lstrcpynW(buffer, g_help_name, OV3_HELP_NAME_CHARS);
  return 1;
}

OV3_API int ov_install_help(OV3_HELP_FN help) {
  g_host_help = help;
  return 1;
}

OV3_API int ov_help(int topic) {
  if (OV3_HELP_FN help = g_host_help) return help(topic);
  return ov_help_topic(topic);
}

OV3_API int ov_help_topic(int topic) {
  WCHAR path[OV3_DIR_CHARS + OV3_HELP_NAME_CHARS];
  if (names_a_folder(g_help_name)) lstrcpynW(path, g_help_name, OV3_HELP_NAME_CHARS);
  else help_path(path, OV3_DIR_CHARS + OV3_HELP_NAME_CHARS);
  HWND owner = ov_host_hwnd();
  if (topic == 0) return ov_WinHelp(owner, path, HELP_KEY, reinterpret_cast<ULONG_PTR>(u""));
  return ov_WinHelp(owner, path, HELP_CONTEXT, static_cast<ULONG_PTR>(static_cast<DWORD>(topic)));
}

OV3_API int ov_display_context_help(HWND window, int context) {
  WCHAR path[OV3_DIR_CHARS + OV3_HELP_NAME_CHARS];
  help_path(path, OV3_DIR_CHARS + OV3_HELP_NAME_CHARS);
  ov_WinHelp(window, path, HELP_CONTEXTPOPUP, static_cast<ULONG_PTR>(static_cast<DWORD>(context)));
  return 1;
}

OV3_API int ov_context_help(HWND window, const _OV3_CONTEXT_HELP_PAIR* pairs, int count, const HELPINFO* request) {
  if (!pairs || !request) return 0;
  for (int i = 0; i < count; ++i) {
    if (pairs[i].control_id == request->iCtrlId) return ov_display_context_help(window, pairs[i].context);
  }
  return 0;
}
