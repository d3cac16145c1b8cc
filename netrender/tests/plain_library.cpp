// A library that is no worker plug-in: it defines nothing that registers.
extern "C" __attribute__((visibility("default"))) int srx_plain_library_answer() { return 42; }
