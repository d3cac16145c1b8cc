#pragma once
// The host's tabbed OPTIONS dialog is shown by the dialog kit (platform/acad/ui) when that kit is
// loaded in the process: the kit names its runner here when it loads, and the OPTIONS command
// runs it over the pages the registered modules added. Without a runner the pages are only
// collected (ovacad_options_tabs).
#include <aced.h>

using OvTabDialogRunner = INT_PTR (*)(CAdUiTabExtensionManager* manager);
void ovacad_set_tab_dialog_runner(OvTabDialogRunner run);
// The result of the last dialog shown (IDOK, IDCANCEL), 0 before the first or without a runner.
INT_PTR ovacad_last_options_result();
