#pragma once
// The Win32 stand-in as the system's code includes it.
#include "win32/types.h"
#include "win32/errors.h"
#include "win32/text.h"
#include "win32/paths.h"
#include "win32/clock.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/heap.h"
#include "win32/modules.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/messagebox.h"
