// A library that needs another, which it finds by a run path of $ORIGIN:
// it loads only when the loader takes its own folder for $ORIGIN.
extern "C" int originDependencyAnswer();

extern "C" __attribute__((visibility("default"))) int originAnswer() { return originDependencyAnswer() + 1; }
