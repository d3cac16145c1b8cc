#pragma once
// Run-time library calls of the platform that the system relies on beyond text (see text.h).
#include "types.h"

// The platform's pseudo-random generator, reproduced exactly: the system divides by CRT_RAND_MAX and
// seeds in fixed places so that its images repeat. The state is per thread; a new thread starts as
// after crt_srand(1).
#define CRT_RAND_MAX 32767
int crt_rand();
void crt_srand(unsigned seed);

// Element count of an array; does not compile for a pointer.
template <class T, size_t N>
char (&ov_countof_helper(T (&)[N]))[N];
#define _countof(a) (sizeof(ov_countof_helper(a)))

// The platform's 64-bit calendar time.
using __time64_t = long long;

// Seconds since 1970 (UTC) on the stand-in's one clock: the calendar time when the process first
// asked, moved on by the clock since, so the test clock's advances show in it. Also stored through
// `out` when it is not null.
__time64_t _time64(__time64_t* out);
