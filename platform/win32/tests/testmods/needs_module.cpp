// A module that needs a library lying only beside it.
extern "C" int ovtestdep_value();
extern "C" __attribute__((visibility("default"))) int ovtestneeds_value() { return ovtestdep_value() + 1; }
