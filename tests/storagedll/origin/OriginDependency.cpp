// The library that OriginLibrary.cpp needs, found beside it by its $ORIGIN.
extern "C" __attribute__((visibility("default"))) int originDependencyAnswer() { return 41; }
