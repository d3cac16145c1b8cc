#pragma once
// Host services the modules call outside a command: the command prompt shown again and the host's
// release text.
#include "adscodes.h"
#include "dbmain.h"

// Shows the "Command:" prompt again on the current drawing's command line (on a line of its own),
// as the host does after a module printed outside a command. Without a drawing nothing happens.
void acedPostCommandPrompt();

// The host's release as text: "<major>.<minor>" of the host application services' release
// ("18.0" for release 18.0, the host's own). Null services give null. The text is the services'
// and changes when the release is set again.
const ACHAR* acdbHostReleaseText(const AcDbHostApplicationServices* services);
