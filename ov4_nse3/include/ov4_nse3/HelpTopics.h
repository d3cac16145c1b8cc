/*
 * Turns a numeric help id into the name of a help page by a binary search over a constant table
 * sorted by id. The one function has three outcomes a caller must tell apart: a page name, an
 * empty string, which is still a hit, and null for an id the table lacks. Table and function keep
 * no changing state, so calls need no set-up and no lock. The returned pointers lead to string
 * literals, which live as long as the module and must not be freed.
 */
#pragma once
// The help topics of the toolkit's help ids, one table for every toolkit host of the system (the
// UI plug-in's and the content-library extension's). A topic is a page of the help file without
// its ".htm"; the empty topic is the welcome page.
#include <win32/types.h>

#include <algorithm>
#include <iterator>

namespace ov4help {

struct TopicOfId {
  // The search key: unique in the table and ascending from row to row.
  int id;
  // Points to a literal and is not null in any row, so a null result from the lookup can only mean
  // that the id is missing.
  const WCHAR* topic;
};

// Rows must stay in ascending order of id, because the lookup halves the table instead of scanning
// it; a row out of place could hide itself or others. Gaps are fine: a new id 105 would go between
// 104 and 106. Different ids may share one topic, as 209 to 212 do, but of two rows with the same
// id only the first would be found.
inline constexpr TopicOfId kTopics[] = {
    {8, u"Information/info_image_output"},
    {100, u"Information/info_overview_radiosity"},
    {101, u"Information/info_overview_raytrace"},
    {102, u""},
    {103, u"Information/info_analyze_lighting"},
    {104, u"Information/info_orvista_menu"},
    {106, u"Managers/WalkAbout_Manager/idh_manager_walkabout"},
    {107, u"Layouts/idh_layout_walkabout"},
    {108, u"idh_options_orvista"},
    {109, u"idh_options_orvista"},
    {110, u"Managers/Render_Manager/idh_render_manager_exposure"},
    {111, u"Managers/Render_Manager/idh_render_manager_exposure"},
    {120, u"Utilities/idh_dialog_model_scale"},
    {121, u"Utilities/idh_dialog_floor_elevations"},
    {130, u"Managers/Render_Manager/idh_render_manager_detailed_render_settings"},
    {131, u"Managers/Render_Manager/idh_render_manager_detailed_render_settings"},
    {135, u"Managers/Render_Manager/idh_render_manager_detailed_render_settings"},
    {150, u"Utilities/idh_dialog_color_picker"},
    {151, u"Utilities/idh_dialog_color_picker"},
    {160, u"Managers/WalkAbout_Manager/idh_walkabout_manager_view"},
    {161, u"Managers/WalkAbout_Manager/idh_walkabout_manager_motion"},
    {162, u"Managers/WalkAbout_Manager/idh_walkabout_manager_display"},
    {200, u"Content_Browser/idh_contentbrowser_materials.htm"},
    {201, u"Content_Browser/idh_contentbrowser"},
    {202, u"Content_Browser/idh_contentbrowser_materials.htm"},
    {209, u"Materials/idh_material_editor"},
    {210, u"Materials/idh_material_editor"},
    {211, u"Materials/idh_material_editor"},
    {212, u"Materials/idh_material_editor"},
    {220, u"Content_Browser/idh_contentbrowser_images"},
    {221, u"Content_Browser/idh_contentbrowser_images"},
    {222, u"Content_Browser/idh_contentbrowser_images"},
    {223, u"Content_Browser/idh_contentbrowser_images"},
    {230, u"Materials/material_properties_maps"},
    {231, u"Materials/material_properties_maps"},
    {300, u"Information/info_lighting"},
    {310, u"Environment/idh_environment_sun_and_sky"},
    {311, u"Environment/idh_environment_sun_and_sky"},
    {312, u"Environment/idh_environment_sun_and_sky"},
    {313, u"Environment/idh_environment_sun_and_sky"},
    {315, u"Environment/idh_environment_sun_and_sky"},
    {320, u"Popups/popup_ambient_light"},
    {330, u"Lights/idh_light_point"},
    {331, u"Properties/idh_properties_light"},
    {332, u"Properties/idh_properties_light"},
    {333, u"Lights/idh_light_spotlight"},
    {334, u"Lights/idh_light_goniometric"},
    {335, u"Lights/idh_light_linear"},
    {340, u"Lights/idh_light_parallel"},
    {346, u"Lights/idh_light_rectangular"},
    {347, u"Lights/idh_light_fixture"},
    {349, u"Lights/idh_light_daylight"},
    {350, u"Utilities/idh_dialog_lights_multiple"},
    {355, u"Lights/idh_light_daylight"},
    {360, u"Managers/idh_manager_lights"},
    {400, u"Object_Properties/idh_object_properties"},
    {401, u"Object_Properties/idh_object_properties_meshing"},
    {402, u"Object_Properties/idh_object_properties_mapping"},
    {403, u"Object_Properties/idh_object_properties_self_luminance"},
    {404, u"Object_Properties/idh_object_properties_decals"},
    {410, u"Object_Properties/idh_object_properties_decals"},
    {411, u"Object_Properties/idh_object_properties_decals"},
    {412, u"Object_Properties/idh_object_properties_decals"},
    {450, u"Object_Properties/idh_object_properties_waves"},
    {500, u"Environment/idh_environment_background_image"},
    {501, u"Environment/idh_environment_clouds"},
    {502, u"Environment/idh_environment_groundplane"},
    {503, u"Environment/idh_environment_haze"},
    {504, u"Managers/idh_manager_environment"},
    {601, u"Managers/idh_manager_plants"},
    {602, u"Plant_Editor/idh_plant_editor"},
    {610, u"Properties/idh_properties_plant"},
    {615, u"Utilities/idh_dialog_plant_multiple"},
    {621, u"Plant_Editor/idh_plant_editor_branching"},
    {622, u"Plant_Editor/idh_plant_editor_branch_geometry"},
    {623, u"Plant_Editor/idh_plant_editor_branching"},
    {631, u"Plant_Editor/idh_plant_editor_foliage_geometry"},
    {632, u"Plant_Editor/idh_plant_editor_foliage_geometry"},
    {633, u"Plant_Editor/idh_plant_editor_foliage_geometry"},
    {650, u"Content_Browser/idh_contentbrowser_plants"},
    {700, u"Managers/Render_Manager/idh_render_manager_panoramas"},
    {701, u"Managers/Render_Manager/idh_render_manager_panoramas"},
    {702, u"Managers/Render_Manager/idh_render_manager_panoramas"},
    {703, u"Managers/Render_Manager/idh_render_manager_panoramas"},
    {704, u"Managers/Render_Manager/idh_render_manager_panoramas"},
    {900, u"Managers/idh_manager_statistics"},
    {910, u"Managers/idh_manager_statistics"},
    {920, u"Managers/idh_manager_statistics"},
    {930, u"Managers/idh_manager_statistics"},
    {940, u"Managers/idh_manager_statistics"},
    {1010, u"Animation/02_animation_introduction"},
    {1011, u"05_animation_advanced_settings"},
    {1012, u"05_animation_advanced_settings"},
    {1013, u"Animation/04_animation_main"},
    {1020, u"Animation/02_animation_introduction"},
    {1030, u"Animation/animation_action_sun_study"},
    {1040, u"Animation/animation_action_sun_study"},
    {1050, u"Animation/animation_action_sun_study"},
    {1200, u"Utilities/idh_batch_rendering"},
    {1300, u"Animation/animation_action_sun_study"},
    {1400, u"idh_options_orvista"},
    {1550, u"Managers/idh_manager_cameras"},
    {1570, u"Utilities/idh_schemes"},
    {2000, u"Information/info_windows_explorer_libraries"},
    {2100, u"Utilities/idh_dialog_light_fixture_record"},
    {2200, u"Managers/idh_manager_rpcs"},
};
// Stops the build when a row is lost or added without changing the count here. It checks neither
// the order nor the uniqueness of the ids, so those have to be kept by hand.
static_assert(std::size(kTopics) == 106);

// The topic of a help id; null for an id outside the table (the toolkit's own help answers it).
inline const WCHAR* TopicForId(int id) {
  // One past the last row: the limit of the search and also its answer when every id in the table
  // is smaller than the one asked for.
  const auto* end = std::end(kTopics);
  // Finds the first row whose id is not below the one asked for, in about seven comparisons for
  // 106 rows. Asked for 105, it passes the six rows 8 to 104 and stops at 106; asked for 3000, it
  // ends at the end pointer.
  const auto* at = std::lower_bound(std::begin(kTopics), end, id, [](const TopicOfId& t, int i) { return t.id < i; });
  // The search gives a position, not a match, so the id is compared again: 105 stopped at 106 and
  // yields null. The end test has to come first, since the end pointer must not be read. Id 102
  // matches and returns its empty string, so callers should test for null, not for an empty text.
  return at != end && at->id == id ? at->topic : nullptr;
}

}  // namespace ov4help
