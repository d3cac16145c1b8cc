#pragma once
// The content-library namespace's lists as the plug-in reaches them: the shell support library's
// readers and makers (items by name are parsed through the shell there) beside the plug-in's own
// list handling. Lists from either are freed with COV4SSPidlMgr::Delete.
#include <browser2/PidlMgr.h>
#include <shellsupport/OV4SSPidlMgr.h>
