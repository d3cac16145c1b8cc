#pragma once
// The plug-in's file dialogs are the shell support library's: the base dialog with its way into the
// running common dialog, and the image dialog with a preview.
#include <shellsupport/OV4PreviewFileDialog.h>
#include <shellsupport/OV4SSBaseFileDialog.h>
