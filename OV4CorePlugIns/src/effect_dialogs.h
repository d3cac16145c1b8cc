#pragma once
// What the effects' settings dialogs do alike: leaving the modal dialog for a pick on the image and
// coming back, 8-bit texts in their edits, and numbers in the host's own notation.
#include <afxwin.h>

#include <OV4PostProcessPlugIn.h>

#include <functional>
#include <string>

// Hides the dialog and gives the image window the input while the host's pick runs, then shows the
// dialog again as the modal one; the pick's result.
bool PickOutsideDialog(CDialog* dialog, const std::function<bool()>& pick);
// A point picked on the image (with the cross-hair) whose distance the host knows: false when the
// host cannot pick points or the user cancelled, and after a warning (string 2000, the caption's
// string as caption) when the point has no distance.
bool PickDistanceOnImage(CDialog* dialog, COV4PostEffectPlugIn* plugIn, int captionString, double& distance);

std::string DialogItemText(HWND dialog, int id);
void SetDialogItemText(HWND dialog, int id, const std::string& text);
// The host formats and parses distances, with its units and separators (texts through CNKTString).
std::string HostFormattedNumber(const COV4PostEffectPlugIn* plugIn, double value);
double HostParsedNumber(const COV4PostEffectPlugIn* plugIn, const std::string& text);
// printf into a std::string.
std::string FormatText(const char* format, ...);
