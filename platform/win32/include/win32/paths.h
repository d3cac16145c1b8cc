#pragma once
// Windows paths and host paths. The one mapping every stand-in uses:
//  - separators: '\' and '/' both separate; host paths use '/';
//  - "X:\rest" is the folder $OV_DRIVES/X/rest (drive letters upper-cased; $OV_DRIVES defaults to
//    a folder under the user's data home);
//  - a rooted path without a drive ("\usr\lib\x") is that host absolute path ("/usr/lib/x"), so a
//    file anywhere on the host has a Windows name;
//  - a relative path is relative to the process's current directory.
// The reverse mapping gives "X:\rest" for host paths under a drive folder and "\a\b" for others.
#include "types.h"

#include <string>

std::string ovw_host_path(LPCWSTR windowsPath);
std::string ovw_host_path(const std::u16string& windowsPath);
std::u16string ovw_windows_path(const std::string& hostPath);
// Folder that holds the drive folders ($OV_DRIVES, or <data home>/orvista/drives).
std::string ovw_drives_root();
