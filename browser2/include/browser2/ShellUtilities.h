#pragma once
// The shell support library's helpers the plug-in uses: the content-library namespace extension's
// texts, making a material from an image, the installation's lights folder and the thumbnails of
// the namespace's items.
#include <nkt/wide_string.h>
#include <shellsupport/OV4ShellUtilities.h>
