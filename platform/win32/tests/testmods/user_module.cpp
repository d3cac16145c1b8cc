// A module that links the answer module: its own export is found, the linked one's is not.
extern "C" int ovtestmod_answer();
extern "C" __attribute__((visibility("default"))) int ovtestuser_twice() { return 2 * ovtestmod_answer(); }
