// The configuration caches of the three controller families.
#include "KRNAConfigBuilder.h"

#include <new>

#include "KRNALogger.h"
#include "PelmLib.h"
#include "RaidLib/StorLib.h"
#include "RaidLib/TarnellLib.h"
#include "VeskLib.h"

namespace corvanecimple {

namespace {

// Keeps one storage library per builder and decides on each getConfig whether to read the
// configuration again or hand out the System already there. The three families share all of this
// logic and differ only in the Family table each derived constructor passes in. Construction
// creates the library and reads once; getConfig then checks readiness, refreshes if needed and
// sets the caller's reference, all under the builder's mutex.
KRNALogger& builderLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// These texts are used as formats: the fresh ones take the builder name, the deleting one the
// builder name and a subject. A replacement must keep the same placeholders.
const char* const FRESH_WITHOUT_LINE_END = "(%s) Cache is Fresh";
const char* const FRESH = "(%s) Cache is Fresh\n";
const char* const DELETING = "(%s) Deleting %s\n";

} // namespace

KRNAConfigBuilder::KRNAConfigBuilder(const Family& familyIN)
    : firstUse(true), lib(nullptr), ready(false), family(familyIN)
{
    KRNADebugTrace trace(family.constructorTrace);
    cimple::Auto_Mutex lock(mutex);
    if (!lib) {
        lib = family.createLibrary();
        builderLogger.debug("(%s) Created %s\n", family.builderName, family.libraryClass);
        if (lib) {
            read();
            // This time has no effect on the first getConfig, because firstUse is still set and
            // makes the cache stale whatever its age.
            lastRefresh = cimple::Datetime::now();
            // Depends only on the library existing; a failed first read still leaves the builder
            // ready.
            ready = true;
        } else {
            builderLogger.debug("(%s) ERROR: FAILED to create %s\n", family.builderName, family.libraryClass);
        }
    }
}

KRNAConfigBuilder::~KRNAConfigBuilder()
{
    KRNADebugTrace trace(family.destructorTrace);
    cimple::Auto_Mutex lock(mutex);
    if (lib) {
        builderLogger.debug(family.deleteFormat, family.builderName, family.deleteSubject);
        delete lib;
    }
    lib = nullptr;
    ready = false;
}

// The result of a read is not examined: a failed read leaves the library's
// previous current System (or none).
void KRNAConfigBuilder::read()
{
    if (!family.readsDocument) {
        lib->getSystemConfig();
        return;
    }
    // The library releases the scratch array and leaves its own document,
    // which goes back to it through the process's operator delete.
    char* scratch = new (std::nothrow) char[1];
    if (scratch)
        scratch[0] = '\0';
    lib->getSystemConfig(&scratch);
    // The call received the address of scratch, so the pointer may have changed by now. Deleting
    // null does nothing, so no test is needed.
    delete[] scratch;
}

bool KRNAConfigBuilder::isCacheStale()
{
    if (firstUse)
        return true;
    // Unsigned: a clock set back before the last refresh wraps to a huge age.
    const cimple::uint64 age = cimple::Datetime::now().usec() - lastRefresh.usec();
    // With a last refresh at second 100, the cache is fresh at second 279 and stale from second
    // 280 on.
    return age >= CACHE_LIFETIME;
}

bool KRNAConfigBuilder::getConfig(RefSystem& ref, bool force)
{
    KRNADebugTrace trace(family.getConfigTrace);
    cimple::Auto_Mutex lock(mutex);
    if (!ready) {
        builderLogger.debug("(%s) ERROR: getConfig %s is NOT ready\n", family.builderName, family.libraryVariable);
        return false;
    }
    // The check and the read happen under one lock, so a caller that waited for another's refresh
    // finds the cache fresh and does not read again unless it forces it.
    if (isCacheStale() || force) {
        builderLogger.debug("(%s) Cache is Stale - Refreshing\n", family.builderName);
        read();
        // Taken after the read, so the time spent reading does not count towards the age. It also
        // moves on after a failed read, which is then not repeated for 180 seconds unless forced.
        lastRefresh = cimple::Datetime::now();
        firstUse = false;
    } else {
        builderLogger.debug(family.freshFormat, family.builderName);
    }
    ref.Set(lib->getSystem());
    return true;
}

// Takes no lock and passes no ownership: the pointer is valid only as long as the builder.
StorLib* KRNAConfigBuilder::getLib() { return lib; }

// ---- the three families -------------------------------------------------------

namespace {

// These give the constructors a common signature, so that a Family can hold one as its
// createLibrary pointer.
StorLib* newVeskLib() { return new VeskLib; }
StorLib* newTarnellLib() { return new TarnellLib; }
StorLib* newPelmLib() { return new PelmLib; }

// The values are matched by position, and the first nine are all strings, so a swapped pair would
// still compile. The builder keeps a reference to its table, which therefore has to outlive it, as
// these namespace-scope constants do.
const KRNAConfigBuilder::Family QORL = {
    "KRNAQorlConfigBuilder", "VeskLib", "qorlLib", "KRNAQorlConfigBuilder()", "KRNAQorlConfigBuilder::getConfig",
    "~KRNAQorlConfigBuilder()", FRESH_WITHOUT_LINE_END, DELETING, "VeskLib", newVeskLib, false};
const KRNAConfigBuilder::Family TARNELL = {
    "KRNATarnellConfigBuilder", "TarnellLib", "tarnellLib", "KRNATarnellConfigBuilder()",
    "KRNATarnellConfigBuilder::getConfig()", "~KRNATarnellConfigBuilder()", FRESH, "(%s) delete %s\n",
    "tarnellLib", newTarnellLib, true};
const KRNAConfigBuilder::Family PELM = {
    "KRNAPelmConfigBuilder", "PelmLib", "pelmLib", "KRNAPelmConfigBuilder()", "KRNAPelmConfigBuilder::getConfig",
    "~KRNAPelmConfigBuilder()", FRESH, DELETING, "PelmLib", newPelmLib, true};

} // namespace

KRNAQorlConfigBuilder::KRNAQorlConfigBuilder() : KRNAConfigBuilder(QORL) {}
KRNATarnellConfigBuilder::KRNATarnellConfigBuilder() : KRNAConfigBuilder(TARNELL) {}
KRNAPelmConfigBuilder::KRNAPelmConfigBuilder() : KRNAConfigBuilder(PELM) {}

} // namespace corvanecimple
