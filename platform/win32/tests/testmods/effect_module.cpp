// A plug-in module that keeps its own file name and extension.
extern "C" __attribute__((visibility("default"))) int ovtesteffect_id() { return 7; }
