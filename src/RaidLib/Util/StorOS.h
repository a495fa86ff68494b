#ifndef STOROS_H
#define STOROS_H

// Thin wrappers over the operating system, a header for each part; this one
// includes them all, for the callers that use several:
// - StorThreadLocker.h: a recursive thread mutex and its guard;
// - StorFolderWalk.h: the folders of the libraries' own files, the walk to
//   them and the rule each folder on the way passes, and the refusals;
// - StorSayOnce.h: what is said once of a file, on standard error or in the
//   system log;
// - StorFileOpening.h: opening the libraries' own files and those a caller
//   names;
// - StorNewFile.h: new files that take a path's place whole, and their
//   temporary names;
// - StorFileWriter.h: a C stream writer with a whole-file lock;
// - StorClock.h: the clock, time stamps with milliseconds and a millisecond
//   sleep.

#include "RaidLib/Util/StorClock.h"
#include "RaidLib/Util/StorFileOpening.h"
#include "RaidLib/Util/StorFileWriter.h"
#include "RaidLib/Util/StorFolderWalk.h"
#include "RaidLib/Util/StorNewFile.h"
#include "RaidLib/Util/StorSayOnce.h"
#include "RaidLib/Util/StorThreadLocker.h"

#endif
