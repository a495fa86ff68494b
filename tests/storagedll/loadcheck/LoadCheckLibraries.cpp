// The libraries a vendor's library is made of in the tests of what the
// legacy Java bridge loads with it (LibraryPathTest.cpp), built from this
// file with one of the macros: the vendor's library needs libmid.so, which
// needs libleaf.so where LOADCHECK_NEEDS_LEAF is defined.
#if defined(LOADCHECK_VENDOR)
extern "C" int loadCheckMid();
extern "C" __attribute__((visibility("default"))) int loadCheckVendor() { return loadCheckMid() + 1; }
#elif defined(LOADCHECK_AUXILIARY_VENDOR)
// An auxiliary filter: its names are looked for first in the library it
// names (ld -f), which the loader loads with it where it finds it.
extern "C" __attribute__((visibility("default"))) int loadCheckVendor() { return 1; }
#elif defined(LOADCHECK_MID)
#if defined(LOADCHECK_NEEDS_LEAF)
extern "C" int loadCheckLeaf();
extern "C" __attribute__((visibility("default"))) int loadCheckMid() { return loadCheckLeaf() + 1; }
#else
extern "C" __attribute__((visibility("default"))) int loadCheckMid() { return 41; }
#endif
#elif defined(LOADCHECK_LEAF)
extern "C" __attribute__((visibility("default"))) int loadCheckLeaf() { return 40; }
#endif
