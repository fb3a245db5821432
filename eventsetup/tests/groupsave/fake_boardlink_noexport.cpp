// A library in the plug-in's place that lacks its export.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 1; }
