#pragma once
// Multimedia timers: a callback or an event set every period (or once) on a timer thread of their
// own, until timeKillEvent.
#include "types.h"

using MMRESULT = UINT;
#define TIMERR_NOERROR 0
#define MMSYSERR_INVALPARAM 11
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
#define TIME_CALLBACK_EVENT_SET 0x0010
#define TIME_CALLBACK_EVENT_PULSE 0x0020

// With TIME_CALLBACK_FUNCTION, called on the timer thread with the timer's id and the user value.
using LPTIMECALLBACK = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

// The timer's id (never 0), or 0 when the delay is 0 or there is nothing to call. With an event
// flag, callback is the event's handle.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops the timer; once it answers, the callback is not running and is not called again (except
// when asked from the callback itself, which only stops later calls). MMSYSERR_INVALPARAM for an
// unknown id.
MMRESULT timeKillEvent(UINT id);
