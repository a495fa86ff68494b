/*
 * Builds, keeps and serializes the configuration tree of a storage library. A request for a new
 * configuration runs through rebuild, which takes an empty System from the family, and
 * adoptNewSystem, which has it filled and then stores it in curSystem; newDocument turns the tree
 * into text and handOut gives that to the caller. RefSystem counts the holders of a tree and
 * deletes it with the last one. Only the reference count is changed under a lock here, so calls
 * that replace curSystem on one StorLib must not overlap.
 */
#include "RaidLib/StorLib.h"

#include <new>

#include "RaidLib/Util/StorDebug.h"
#include "RaidModel/Interface/Adapter.h"
#include "RaidModel/Interface/System.h"
#include "RaidModel/Serialization/XMLWriter.h"

namespace {

// Deletes a system that nobody holds, with its tree.
void discardSystem(System* system)
{
    // Exceptions end here because this runs below the RefSystem destructor, where one that escaped
    // would end the process, and inside the catch block of adoptNewSystem, where it would replace
    // the exception being passed on.
    try {
        system->deleteAllChildren();
        delete system;
    } catch (...) {
    }
}

// The tree of system as a document in a new buffer, which the caller owns;
// with a null system the document is empty. The buffer starts as large as
// the previous document needed, whose length lengthINOUT holds and then
// receives the new one's. A buffer begun before a throw is released.
char* newDocument(const System* system, uint32_t& lengthINOUT)
{
    // Declared outside the try block so that the catch block can still reach a buffer that the
    // writer stored through the pointer before it threw.
    char* pXml = nullptr;
    try {
        XMLWriter writer(&pXml, lengthINOUT);
        if (system)
            writer.writeTree(system);
        // Reached only after a complete document, so a throw leaves the previous length as the
        // next starting size.
        lengthINOUT = writer.getStrSize();
    } catch (...) {
        delete[] pXml;
        throw;
    }
    return pXml;
}

// Stores a new buffer in the target of an out-parameter, releasing the one
// it held.
void handOut(char** pTargetINOUT, char* pBufferIN)
{
    // The target must hold null or a buffer from this library on entry, since whatever it points
    // to is deleted; an uninitialized pointer must not be passed in.
    delete[] *pTargetINOUT;
    *pTargetINOUT = pBufferIN;
}

} // namespace

// ------------------------------------------------------------------ RefSystem

RefSystem::RefSystem() : pSystem(nullptr)
{
    StorDebugTracer tracer(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT, "RefSystem::RefSystem()");
}

RefSystem::RefSystem(System* pSystemIN) : pSystem(nullptr)
{
    StorDebugTracer tracer(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT,
                           "RefSystem::RefSystem(System * pSystemIN)");
    // Set gives up whatever pSystem holds before it takes the new system, which is why the
    // initializer has to make it null first.
    Set(pSystemIN);
}

RefSystem::RefSystem(const RefSystem& right) : pSystem(nullptr)
{
    StorDebugTracer tracer(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT,
                           "RefSystem::RefSystem(const RefSystem &right)");
    Set(right);
}

RefSystem::~RefSystem()
{
    StorDebugTracer tracer(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT, "RefSystem::~RefSystem()");
    DecrementRefCount();
    StorTracePrintf(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT, "# RaidObjects = %u",
                    static_cast<unsigned>(globalRaidObjectCounter.load()));
}

RefSystem& RefSystem::Set(System* pSystemIN)
{
    StorDebugTracer tracer(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT,
                           "RefSystem::Set(System * pSystemIN)");
    // Without this test, setting the system already held at a count of 1 would drop the count to
    // 0, delete the tree and then count up on freed memory.
    if (pSystem && pSystem == pSystemIN)
        return *this;
    DecrementRefCount();
    if (pSystemIN) {
        osThreadLockerGrabber lock(pSystemIN->refLocker);
        ++pSystemIN->refCount;
        pSystem = pSystemIN;
    }
    return *this;
}

RefSystem& RefSystem::Set(const RefSystem& right)
{
    StorDebugTracer tracer(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT,
                           "RefSystem::Set(const RefSystem &right)");
    if (&right != this)
        Set(right.pSystem);
    return *this;
}

void RefSystem::Release()
{
    StorDebugTracer tracer(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT, "RefSystem::Release()");
    DecrementRefCount();
}

// The count is changed and the decision to delete is taken under the
// system's lock; the tree is deleted after the lock is released, since the
// lock is part of the system.
void RefSystem::DecrementRefCount()
{
    StorDebugTracer tracer(STORLIB_UNKNOWN, STOR_DEBUG_TRACE_CORE_CONSTRUCT,
                           "RefSystem::DecrementRefCount()");
    System* system = pSystem;
    // Emptied before the count changes, so a Release followed by the destructor gives up one unit
    // and not two.
    pSystem = nullptr;
    if (!system)
        return;
    bool last = false;
    {
        osThreadLockerGrabber lock(system->refLocker);
        // Only the step from 1 to 0 sets last: a count of 2 becomes 1 and the tree stays, and a
        // count already at 0 is left alone and deletes nothing.
        if (system->refCount > 0)
            last = --system->refCount == 0;
    }
    if (last)
        discardSystem(system);
}

// -------------------------------------------------------------------- StorLib

StorLib::StorLib(EnumStorLibType storlibTypeIN) : storlibType(storlibTypeIN)
{
    // A failure of the debug logs is recorded but does not keep the library object from being
    // constructed.
    try {
        doStorDebugInitialization(storlibType);
    } catch (...) {
        StorErrorPrintf(storlibType, __FILE__, __LINE__, "*** Exception Caught: StorLib::StorLib() ***");
    }
}

StorLib::~StorLib()
{
    try {
        doStorDebugCleanup(storlibType);
    } catch (...) {
        StorErrorPrintf(storlibType, __FILE__, __LINE__, "*** Exception Caught: StorLib::~StorLib() ***");
    }
    // curSystem lets go of the current system as the members are destroyed.
}

void StorLib::adoptNewSystem(System* pNewSystem, Ret& ret)
{
    try {
        pNewSystem->buildChildren(this, ret);
    } catch (...) {
        discardSystem(pNewSystem);
        throw;
    }
    // The old tree stays current until the new one is filled, so a build that throws leaves
    // curSystem as it was. Another RefSystem on the old tree keeps it alive past this line.
    curSystem.Set(pNewSystem);
}

bool StorLib::rebuild(Ret& ret)
{
    System* pNewSystem = newSystem();
    if (!pNewSystem) {
        ret.setResource();
        StorErrorPrintf(storlibType, __FILE__, __LINE__, "*** Resource Error: %s ***", "pNewSystem = newSystem()");
        return false;
    }
    adoptNewSystem(pNewSystem, ret);
    return true;
}

Ret StorLib::getSystemConfig(char** pXmlOUT)
{
    StorDebugTracer tracer(storlibType, STOR_DEBUG_TRACE, "StorLib::getSystemConfig(char** pXmlOUT)");
    Ret ret(0);
    try {
        if (!pXmlOUT) {
            ret.setBadParam(0);
            StorErrorPrintf(storlibType, __FILE__, __LINE__, "*** Bad Parameter: %s, paramValue=%d ***",
                            "pXmlOUT==NULL", 0);
            return ret;
        }
        if (!rebuild(ret))
            return ret;
        // The document is finished before handOut is entered, so a throw while writing leaves the
        // caller's old buffer in place.
        handOut(pXmlOUT, newDocument(curSystem.getSystem(), documentLength));
        StorConfigPrintf(storlibType, *pXmlOUT);
    } catch (...) {
        setCaughtResult(storlibType, ret, __FILE__, __LINE__);
    }
    return ret;
}

Ret StorLib::getSystemConfig()
{
    StorDebugTracer tracer(storlibType, STOR_DEBUG_TRACE, "StorLib::getSystemConfig()");
    Ret ret(0);
    try {
        rebuild(ret);
    } catch (...) {
        setCaughtResult(storlibType, ret, __FILE__, __LINE__);
    }
    return ret;
}

Ret StorLib::getCachedSystemConfig(char** pXmlOUT)
{
    StorDebugTracer tracer(storlibType, STOR_DEBUG_TRACE, "StorLib::getCachedSystemConfig(char** pXmlOUT)");
    Ret ret(0);
    try {
        if (!pXmlOUT) {
            ret.setBadParam(0);
            StorErrorPrintf(storlibType, __FILE__, __LINE__, "*** Bad Parameter: %s, paramValue=%d ***",
                            "pXmlOUT==NULL", 0);
            return ret;
        }
        System* system = curSystem.getSystem();
        // A tree without children counts as missing, so each call rebuilds for as long as the
        // family finds nothing.
        if (!system || system->getNumChildren() == 0) {
            if (!rebuild(ret))
                return ret;
            // Fetched again because rebuild replaced the current system and may have deleted the
            // one read above.
            system = curSystem.getSystem();
        }
        if (!system) {
            ret.setResource();
            StorErrorPrintf(storlibType, __FILE__, __LINE__, "*** Resource Error: %s ***", "curSystem == NULL");
        }
        handOut(pXmlOUT, newDocument(system, documentLength));
    } catch (...) {
        setCaughtResult(storlibType, ret, __FILE__, __LINE__);
    }
    return ret;
}

Ret StorLib::getControllerCount(unsigned long& countOUT)
{
    Ret ret(0);
    try {
        System* system = curSystem.getSystem();
        // Nothing is built here: before the first configuration the call reports a bad parameter
        // and leaves countOUT unchanged.
        if (!system) {
            ret.setBadParam(0);
            StorErrorPrintf(storlibType, __FILE__, __LINE__, "*** Bad Parameter: %s, paramValue=%d ***",
                            "curSystem==NULL", 0);
            return ret;
        }
        countOUT = system->getControllerCount(this, ret);
    } catch (...) {
        setCaughtResult(storlibType, ret, __FILE__, __LINE__);
    }
    return ret;
}

// The pointer carries no reference of its own, so it must not be used after a rebuild has replaced
// the tree it belongs to.
Adapter* StorLib::getAdapter(unsigned long n) const
{
    System* system = curSystem.getSystem();
    return system ? system->getAdapter(n) : nullptr;
}

unsigned long StorLib::getNumAdapters() const
{
    System* system = curSystem.getSystem();
    return system ? system->getNumAdapters() : 0;
}

void StorLib::setCaughtResult(EnumStorLibType type, Ret& ret, const char* file, int line)
{
    try {
        // Throws the exception being handled again so that its type can be sorted here; with none
        // being handled, this statement ends the process.
        throw;
    } catch (const std::bad_alloc&) {
        ret.setResource();
        StorErrorPrintf(type, file, line, "*** Resource Error: %s ***", "out of memory");
    } catch (...) {
        ret.setException();
        StorErrorPrintf(type, file, line, "*** Exception Caught ***");
    }
}

Ret StorLib::freeBuffer(void* pBufferIN)
{
    // The cast restores the element type the buffer was allocated with, as delete[] on a void
    // pointer is undefined.
    delete[] static_cast<char*>(pBufferIN);
    return Ret(0);
}

// The load hook has usually set the lock already.
void StorLib::Init()
{
    if (!pStorLibGlobalThreadLocker)
        pStorLibGlobalThreadLocker = storLibProcessLock();
    doStorDebugInitialization(STORLIB_TARNELL);
}

// The lock itself is never destroyed: a thread that took it before stays safe.
void StorLib::Finish()
{
    doStorDebugCleanup(STORLIB_TARNELL);
    StorDebugDeleteAll();
    pStorLibGlobalThreadLocker = nullptr;
}

// ---------------------------------------------------------------- StorLibInit

bool StorLibInit::isInstance = false;

// The flag stays set after the first object is destroyed, so a later object runs neither Init nor
// Finish.
StorLibInit::StorLibInit() : oneInstance(false)
{
    if (!isInstance) {
        isInstance = true;
        oneInstance = true;
        StorLib::Init();
    }
}

StorLibInit::~StorLibInit()
{
    if (oneInstance)
        StorLib::Finish();
}

void StorLibInit::resetForTest() { isInstance = false; }
