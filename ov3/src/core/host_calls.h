#pragma once
// Calls from inside the core to the host's callbacks that the allocator needs before the rest of
// start-up state exists. A "switched" callback runs only when it is bound and the host-functions
// switch is on; these return 0 when the call was skipped and 1 with *result filled when it ran.
int ov_try_host_low_memory(int* result);
