// A module for the loader's tests: exports plain C functions, as the system's modules do.
extern "C" __attribute__((visibility("default"))) int ovtestmod_answer() { return 42; }
