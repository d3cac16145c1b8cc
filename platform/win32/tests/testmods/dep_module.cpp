// A library that a module needs, kept only in that module's folder.
extern "C" __attribute__((visibility("default"))) int ovtestdep_value() { return 41; }
