// The plug-in's command list, the registration of its commands, its AutoLISP functions and the
// help topics of its command names.
#include <browser2/OV4.h>
#include <browser2/OV4CommandList.h>
#include <browser2/OV4LispFunctions.h>
#include <browser2/Utility.h>

#include <nkt/file_utils.h>
#include <rxregsvc.h>

namespace {

// The product's AutoLISP functions by function code; entries 0 and 23 hold no function.
const OV4LispFunction kLispFunctions[] = {
    {nullptr, nullptr},
    {u"internal_ov4_getenvironmentstoragename", ov4_lisp_getenvironmentstoragename},
    {u"internal_ov4_getstring", ov4_lisp_getstring},
    {u"internal_ov4_rtw", ov4_lisp_rtw},
    {u"internal_ov4_renderslice", ov4_lisp_renderslice},
    {u"internal_ov4_loadradiosity", ov4_lisp_loadradiosity},
    {u"c:ov4_save_rt", ov4_lisp_save_rt},
    {u"ov4_store_factory_libs", ov4_lisp_store_factory_libs},
    {u"c:ov4_rad", ov4_lisp_rad},
    {u"c:ov4_radi", ov4_lisp_radi},
    {u"c:ov4_rt", ov4_lisp_rt},
    {u"c:ov4_rti", ov4_lisp_rti},
    {u"ov4_force_reload", ov4_lisp_force_reload},
    {u"ov4_setview", ov4_lisp_setview},
    {u"ov4_getview", ov4_lisp_getview},
    {u"ov4_calibration_mode", ov4_lisp_calibration_mode},
    {u"ov4_lock_toneop", ov4_lisp_lock_toneop},
    {u"ov4_ignore_changes", ov4_lisp_ignore_changes},
    {u"ov4_version", ov4_lisp_version},
    {u"ov4_setvar", ov4_lisp_setvar},
    {u"ov4_getvar", ov4_lisp_getvar},
    {u"ov4_setent", ov4_lisp_setent},
    {u"ov4_getent", ov4_lisp_getent},
    {nullptr, nullptr},
    {u"ov4_kisweep_string", ov4_lisp_kisweep_string},
    {u"ov4_load_without_ui", ov4_lisp_load_without_ui},
    {u"ov4_set_load_without_ui", ov4_lisp_set_load_without_ui},
    {u"ov4_isrendering", ov4_lisp_isrendering},
    {u"ov4_enable_missing_content_dlg", ov4_lisp_enable_missing_content_dlg},
    {u"ov4_help", ov4_lisp_help},
    {u"ov4_normal_priority_rendering", ov4_lisp_normal_priority_rendering},
};

// Several names of a topic are rows of their own, in the order AutoCAD is to know them.
const OV4HelpTopic kHelpTopics[] = {
    {u"ov4", u"Managers/idh_manager_start"},
    {u"ov4_assignmaterialbyobject", u"Object_Properties/idh_object_properties"},
    {u"ov4_batch", u"Utilities/idh_batch_rendering"},
    {u"ov4_camera", u"Managers/idh_manager_cameras"},
    {u"ov4_camerabrowser", u"Managers/idh_manager_cameras"},
    {u"ov4_clippingplanebrowser", u"Managers/idh_manager_clippingplanes"},
    {u"ov4_contentbrowser", u"Content_Browser/idh_contentbrowser"},
    {u"ov4_createcamerafromnamedview", u"Managers/idh_manager_cameras"},
    {u"ov4_dismiss_floating_managers", u"Information/info_docking_manager_windows.htm"},
    {u"ov4_environmentbrowser", u"Environment/idh_environment_sun_and_sky"},
    {u"ov4_floorelevations", u"Utilities/idh_dialog_floor_elevations"},
    {u"ov4_getautocadview", u"Layouts/idh_layout_walkabout"},
    {u"ov4_legacy", u"Information/info_command_list"},
    {u"ov4_light", u"Managers/idh_manager_lights"},
    {u"ov4_lightbrowser", u"Managers/idh_manager_lights"},
    {u"ov4_lightinglibraries", u"Information/info_windows_explorer_libraries"},
    {u"ov4_loadmodel", u"Managers/WalkAbout_Manager/idh_manager_walkabout"},
    {u"ov4_loadradiosity", u"Information/info_overview_radiosity"},
    {u"ov4_materialbrowser", u"Managers/idh_manager_materials"},
    {u"ov4_materiallibraries", u"Information/info_windows_explorer_libraries"},
    {u"ov4_modelscale", u"Utilities/idh_dialog_model_scale"},
    {u"ov4_newsgroup", u"Information/info_technical_support"},
    {u"ov4_object_properties", u"Object_Properties/idh_object_properties"},
    {u"ov4_open_image_in_editor", u"Utilities/idh_image_viewer"},
    {u"ov4_open_image_in_viewer", u"Utilities/idh_image_viewer"},
    {u"ov4_options", u"idh_options_orvista"},
    {u"ov4_panorama", u"Managers/Render_Manager/idh_render_manager_panoramas"},
    {u"ov4_pickperspective", u"Information/info_command_list"},
    {u"ov4_plant", u"Managers/idh_manager_plants"},
    {u"ov4_plantbrowser", u"Managers/idh_manager_plants"},
    {u"ov4_plantlibraries", u"Information/info_windows_explorer_libraries"},
    {u"ov4_pn", u"Managers/Render_Manager/idh_render_manager_panoramas"},
    {u"ov4_print_image", u"Managers/Render_Manager/idh_render_manager_detailed_render_settings"},
    {u"ov4_queuenetworkrenderjob", u"info_network_rendering"},
    {u"ov4_rad", u"Information/info_command_list"},
    {u"ov4_radm", u"Information/info_command_list"},
    {u"ov4_render", u"Information/info_overview_raytrace"},
    {u"ov4_rendersettings", u"Managers/Render_Manager/idh_render_manager_render_settings"},
    {u"ov4_resetwalkaboutcamera", u"Managers/idh_manager_cameras"},
    {u"ov4_rpc", u"Managers/idh_manager_rpcs"},
    {u"ov4_rpcbrowser", u"Managers/idh_manager_rpcs"},
    {u"ov4_rt", u"Information/info_command_list"},
    {u"ov4_rtm", u"Information/info_command_list"},
    {u"ov4_rtw", u"Information/info_command_list"},
    {u"ov4_saveimage", u"Information/info_image_output"},
    {u"ov4_saveradiosity", u"Information/info_command_list"},
    {u"ov4_savetoautocadview", u"Managers/idh_manager_cameras"},
    {u"ov4_savewalkaboutimage", u"Managers/idh_manager_cameras"},
    {u"ov4_setaswalkaboutcamera", u"Managers/idh_manager_cameras"},
    {u"ov4_setautocadviewfromcamera", u"Managers/idh_manager_cameras"},
    {u"ov4_setfromautocadview", u"Managers/idh_manager_cameras"},
    {u"ov4_setfromexistingcamera", u"Managers/idh_manager_cameras"},
    {u"ov4_settonamedview", u"Managers/idh_manager_cameras"},
    {u"ov4_start", u"Managers/idh_manager_start"},
    {u"ov4_statistics", u"Managers/idh_manager_statistics"},
    {u"ov4_stop", u"Information/info_command_list"},
    {u"ov4_tag_light", u"Managers/idh_manager_lights"},
    {u"ov4_tag_plant", u"Managers/idh_manager_plants"},
    {u"ov4_toggle_floating_managers", u"Information/info_docking_manager_windows"},
    {u"ov4_transport", u"Information/info_drawing_content_control"},
    {u"ov4_untag_light", u"Managers/idh_manager_lights"},
    {u"ov4_untag_plant", u"Managers/idh_manager_plants"},
    {u"ov4_walkabout", u"Managers/WalkAbout_Manager/idh_manager_walkabout"},
    {u"ov4_writevrmlfile", u"Utilities/idh_export_to_vrml"},
};

}  // namespace

// A null name is stored as an empty string instead of being skipped, so each call adds exactly one
// entry and the indexes of later names stay predictable.
void COV4CommandList::AddCommand(const WCHAR* name) { m_names.emplace_back(name ? name : u""); }

// A caller can walk the list by counting up from 0 until this returns FALSE; name is left
// untouched then. A negative index is a programming error and throws. After one registration in an
// empty list, indexes 0 to 3 succeed and 4 returns FALSE.
BOOL COV4CommandList::GetCommandAtIndex(int index, CString& name) const {
  if (index < 0) AfxThrowInvalidArgException();
  if (size_t(index) >= m_names.size()) return FALSE;
  name = m_names[size_t(index)];
  return TRUE;
}

// One string id yields four command names: the English and the local one, each also with a leading
// hyphen, which is AutoCAD's custom for the command-line form. All four reach the same handler
// with the same flags, and the handler gets no argument telling it which name was typed. Without
// g_pOV4 there are no strings to look up, so nothing is registered.
void RegisterOV4Command(const WCHAR* group, int id, int flags, AcRxFunctionPtr handler) {
  OV4_TRACE();
  if (!g_pOV4) return;
  // Copies: each lookup hands out a reference into its table.
  const std::u16string local = g_pOV4->GetOV4String(id, false).Wide();
  const std::u16string english = g_pOV4->GetOV4String(id, true).Wide();
  const std::u16string lineEnglish = u"-" + english, lineLocal = u"-" + local;
  // The plug-in's own list is filled before the command stack is looked up, so it holds the four
  // names even if the stack is absent or refuses one. The order is English, local, then the two
  // hyphenated forms.
  if (COV4CommandList* list = g_pOV4->GetCommandList()) {
    list->AddCommand(english.c_str());
    list->AddCommand(local.c_str());
    list->AddCommand(lineEnglish.c_str());
    list->AddCommand(lineLocal.c_str());
  }
  // The registry hands back a general object; the cast gives null if the entry is absent or is of
  // another class, and the next line relies on that.
  AcEdCommandStack* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(u"ACAD_REGISTERED_COMMANDS"));
  if (!stack) return;
  // A name the host refuses (a duplicate) costs that registration only.
  stack->addCommand(group, english.c_str(), local.c_str(), flags, handler, nullptr, -1, nullptr);
  // The English name goes in as the global name and the local one as the translated name, as for
  // the plain pair. AutoCAD accepts the global name behind an underscore in every language, so
  // scripts can depend on it.
  stack->addCommand(group, lineEnglish.c_str(), lineLocal.c_str(), flags, handler, nullptr, -1, nullptr);
}

// The span includes the empty rows, because a row's position is its function code. Removing the
// empty row 23 would move ov4_kisweep_string from code 24 to 23 and shift every function after it.
std::span<const OV4LispFunction> OV4LispFunctionTable() { return kLispFunctions; }
std::span<const OV4HelpTopic> OV4HelpTopicTable() { return kHelpTopics; }

// Defines the named rows first and attaches help afterwards. The first refused definition ends the
// call with RTERROR, before any help is set. The same table has to go to DispatchLispFunction and
// UndefineLispFunctions, since the codes handed out here are positions in it.
int DefineLispFunctions(std::span<const OV4LispFunction> table) {
  OV4_TRACE();
  // Counting starts at 1 because row 0 holds no function, and the null test passes over gaps
  // further on. The number given to acedDefun is the one acedGetFunCode reports when the function
  // is called.
  for (size_t code = 1; code < table.size(); ++code)
    if (table[code].name && acedDefun(table[code].name, int(code)) != RTNORM) return RTERROR;
  // Only help is left to set up from here on. The functions work without it, so each missing piece
  // ends the call with RTNORM and not with an error.
  if (!g_pOV4) return RTNORM;
  CNKTString root;
  if (!OV4ReadRootPath(root)) return RTNORM;
  CNKTString file;
  file.Format(u"%S\\Help\\OV4_%d.chm", root.Wide(), g_pOV4->LocaleId());
  // The help file for the running locale is preferred and the 1033 one is the fallback. With
  // locale 1031, OV4_1031.chm is tried first and then OV4_1033.chm; if neither exists, no topics
  // are set.
  if (!NKTIsExistingFile(file)) file.Format(u"%S\\Help\\OV4_%d.chm", root.Wide(), 1033);
  if (!NKTIsExistingFile(file)) return RTNORM;
  // The topics come from kHelpTopics, whatever table was passed in. Results are ignored, so one
  // refused topic does not keep the following rows from being set.
  for (const OV4HelpTopic& row : kHelpTopics) acedSetFunHelp(row.command, file.Wide(), row.topic, 0);
  return RTNORM;
}

// Walks the table just as DefineLispFunctions does, so each name is withdrawn with the code it was
// defined under. The result of acedUndef is ignored, which lets the loop go on past names that
// were not defined, for instance after a definition run that stopped early.
int UndefineLispFunctions(std::span<const OV4LispFunction> table) {
  OV4_TRACE();
  for (size_t code = 1; code < table.size(); ++code)
    if (table[code].name) acedUndef(table[code].name, int(code));
  return RTNORM;
}

// Runs when AutoLISP calls one of the defined functions: the function code picks the row, and the
// row's handler does the work.
int DispatchLispFunction(std::span<const OV4LispFunction> table) {
  OV4_TRACE();
  // A function that sets no result of its own gives nothing back.
  acedRetVoid();
  const int code = acedGetFunCode();
  // The code is tested against 1 before the cast, so a negative value cannot turn into a huge
  // index. The handler test catches rows without a function, such as 23.
  if (code < 1 || size_t(code) >= table.size() || !table[size_t(code)].handler) return RTERROR;
  // Handlers report RTNORM on success; AutoCAD expects RSRSLT or RSERR from the application, so
  // any other status becomes RSERR.
  return table[size_t(code)].handler() == RTNORM ? RSRSLT : RSERR;
}
