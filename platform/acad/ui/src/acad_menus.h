#pragma once
// The host's menu groups and file preferences as automation objects, kept for the session.
#include <acadi.h>

IAcadMenuGroups* ovacad_menu_groups_object();
IAcadPreferencesFiles* ovacad_preferences_files_object();
