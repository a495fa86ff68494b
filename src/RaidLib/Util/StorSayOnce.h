#ifndef STORSAYONCE_H
#define STORSAYONCE_H

// Saying what the libraries meet with their files (a file refused, a log
// that cannot be written) where an administrator finds it: once per path
// and text (StorSayOnce), or at most once a second for a path
// (StorSayForPath); on standard error, or where that goes nowhere in the
// system log. What was said is kept in one table of the process, under a
// lock that a forked child makes anew.

#include <mutex>

#include "RaidLib/Util/StorExport.h"

// Says "<path>: <text>" once per path and text in the process (as far as a
// table of the last 64 remembers), the path made absolute with the current
// directory; true when it said it now. The paths and texts name other
// users' folders: the line is escaped (StorEscapeText, StorLogText.h). It
// goes to standard error, or, where that goes nowhere (closed, or
// /dev/null, as in OpenPegasus's provider agents), to the system log
// (warning, facility daemon), where an administrator finds it.
STOR_EXPORT bool StorSayOnce(const char* pPathIN, const char* pTextIN);
// Says "<path>: <text>" as StorSayOnce does, whatever was said before, but
// at most once a second (of StorClockSeconds) for the path, whatever the
// text; true when it said it now. For what happens again and again (a log
// that cannot be written, each time it cannot).
STOR_EXPORT bool StorSayForPath(const char* pPathIN, const char* pTextIN);
// Says "<path>: <text>" as StorSayOnce does, whatever was said before: for
// what a line said a moment before must not hide (an episode's count).
STOR_EXPORT void StorSayNow(const char* pPathIN, const char* pTextIN);
// Test seam: the socket of the system log (null: /dev/log).
STOR_EXPORT void StorSetSystemLogForTest(const char* pSocketPathIN);
// Test seam: forgets what StorSayOnce and StorSayForPath have said, so that a test run again in
// the same process sees its first saying again.
STOR_EXPORT void StorForgetSaidForTest();
// Test seam: the lock of what StorSayOnce has said, for a test that holds it
// while another thread forks.
STOR_EXPORT std::mutex& StorSaidLockForTest();

#endif
