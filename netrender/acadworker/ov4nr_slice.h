#pragma once
// The worker plug-in's AutoLISP texts and its cropping of the image the drawing's render buffer was
// saved to. Pure helpers, kept apart from the automation so that they are checked on their own.
#include <string>

// The text as an AutoLISP string literal, double quotes included: backslashes doubled, line ends,
// tabs and escapes written as the reader's escapes. A text holding a double quote is refused (false):
// names from a job never get to close the string and run code of their own.
bool OV4NRLispString(const std::string& text, std::string& literal);

// The commands sent to the drawing, each ending in the blank that submits it; false when the path
// is refused by OV4NRLispString.
std::string OV4NRRenderSliceCommand(int firstRow, int lastRow);
bool OV4NRSaveImageCommand(const std::string& imagePath, std::string& command);
bool OV4NRLoadRadiosityCommand(const std::string& solutionPath, std::string& command);

// The saved image holds the slice's rows ending `offset` rows above its bottom, the renderer working
// in bands of 16 rows counted from the bottom of the whole image of `wholeHeight` rows.
int OV4NRCropOffset(int wholeHeight, int lastRow);

// Replaces the BMP file at path (a Windows path) by the slice's rows firstRow..lastRow taken from it
// by the rule above, on white where the file has no pixels. False when the file cannot be read or
// the new one cannot be made or written.
bool OV4NRCropImage(const char* path, int firstRow, int lastRow, int wholeHeight);
