// A small library that asks for its own folder as it is loaded, as the
// monitor libraries and the provider module do (StorLoadedFolderTest.cpp).
#include "RaidLib/Util/StorLoadedFolder.h"

namespace {

char folder[4096];
bool found = false;

__attribute__((constructor)) void findOwnFolder() { found = StorLoadedFolder(folder, folder, sizeof folder); }

} // namespace

// The folder found at load; null when none was.
extern "C" __attribute__((visibility("default"))) const char* loadedFolderFound() { return found ? folder : nullptr; }
