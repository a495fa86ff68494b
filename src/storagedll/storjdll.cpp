/*
 * Bridges Java native methods to the controller C API, mostly by stamping function bodies from a
 * table of rows. A stamped body reads an index from the Java object's int field, leases the
 * matching StoreDLLIntf while it runs, converts the inputs, makes the call and writes the results
 * back through one process-wide converter. constructDllObject has to come first for a Java object:
 * until it stores an index, the CINT and SRET natives answer -3 and cConstructorOK answers false.
 * The converter pointer is guarded by convMutex, while the interface objects live in the table
 * behind interfaceTable().
 */
#include "storagedll/storjdll.h"

#include <mutex>
#include <new>

#include "RaidLib/Util/StorForkSafe.h"
#include "storagedll/convengine.h"
#include "storagedll/jdllhandles.h"
#include "storagedll/jdllshapes.h"
#include "storagedll/storjdllcall.h"
#include "storagedll/storjdllraid.h"

using legacyjdll::finishResult;
using legacyjdll::interfaceTable;
using legacyjdll::LegacyCall;
using legacyjdll::When;
using legacyjdll::writesOutputs;

namespace {

// ---------------------------------------------------------------- the converter

// Made anew in a forked child: another thread may hold it at the fork, in
// DlInit or DlTerm, which a host calls.
std::mutex convMutex;
StorForkSafe convMutexRenewed(convMutex);
StorageDataConverter* pConv = nullptr;

// Used only when no converter can be allocated: built at load in static
// storage and never destroyed (the library registers no exit handler).
alignas(StorageDataConverter) unsigned char spareStorage[sizeof(StorageDataConverter)];
StorageDataConverter& spareConverter = *new (spareStorage) StorageDataConverter;

// ---------------------------------------------------------------- the interface object of a Java object

const char* const INDEX_FIELD = "iCppDllPtr";

// The class is taken from the object itself on each call, and its local reference is released at
// once so that references do not pile up within one native; the field id stays usable without it.
jfieldID indexField(JNIEnv* env, jobject self)
{
    jclass cls = env->GetObjectClass(self);
    jfieldID id = legacyconv::fieldId(env, cls, INDEX_FIELD, "I");
    env->DeleteLocalRef(cls);
    return id;
}

// A null object or a class without the field reads as 0, the value a destructed object also holds,
// so callers need no separate error path.
jint readIndex(JNIEnv* env, jobject self)
{
    if (!self)
        return 0;
    jfieldID id = indexField(env, self);
    return id ? env->GetIntField(self, id) : 0;
}

// False means nothing was stored; constructDllObject then takes its new object out of the table
// again.
bool writeIndex(JNIEnv* env, jobject self, jint index)
{
    jfieldID id = self ? indexField(env, self) : nullptr;
    if (!id)
        return false;
    env->SetIntField(self, id, index);
    return true;
}

} // namespace

// The lease is a member, so it lasts exactly as long as the LegacyCall in the native's scope.
legacyjdll::LegacyCall::LegacyCall(JNIEnv* env, jobject self) : lease(interfaceTable().hold(readIndex(env, self))) {}

// ---------------------------------------------------------------- hooks

void storJdllInit()
{
    std::lock_guard<std::mutex> hold(convMutex);
    // An existing converter is kept, so a repeated DlInit does not invalidate references that
    // legacyConverter() has handed out.
    if (!pConv)
        pConv = new (std::nothrow) StorageDataConverter;
}

void storJdllTerm()
{
    std::lock_guard<std::mutex> hold(convMutex);
    delete pConv;
    // With the pointer null, a second DlTerm deletes nothing and the next storJdllInit() allocates
    // afresh.
    pConv = nullptr;
}

StorageDataConverter& legacyConverter()
{
    // This call locks convMutex itself and the mutex is not recursive, so it must return before
    // the lock below is taken. pConv is tested again because the allocation may have failed, or a
    // DlTerm may have run in between.
    storJdllInit();
    std::lock_guard<std::mutex> hold(convMutex);
    return pConv ? *pConv : spareConverter;
}

StorageDataConverter* currentLegacyConverter()
{
    std::lock_guard<std::mutex> hold(convMutex);
    return pConv;
}

std::mutex& legacyConverterLockForTest() { return convMutex; }

void DlInit(void) { storJdllInit(); }

void DlTerm(void) { storJdllTerm(); }

StoreDLLIntf* GetDllPointer(JNIEnv* env, jobject obj, jfieldID field)
{
    if (!env || !obj || !field)
        return nullptr;
    return interfaceTable().peek(env->GetIntField(obj, field));
}

// ---------------------------------------------------------------- natives

// The natives made from their rows; not all read every parameter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STORAGEDLL_DEFINE_OWN(result, exportName, params, op, locals, inputs, args, outputs, when)
// Without an interface object the body returns before any local is declared, so the output object
// stays untouched. The args column keeps its parentheses and becomes the call's argument list; the
// when column is a bare enumerator name, so When::when turns into, for example, When::ON_ZERO.
#define STORAGEDLL_DEFINE_CINT(result, exportName, params, op, locals, inputs, args, outputs, when)         \
    result STORAGEDLL_ENTRY(exportName)(JNIEnv * env, STORAGEDLL_UNPAREN params)                              \
    {                                                                                                         \
        LegacyCall call(env, self);                                                                           \
        if (!call.intf())                                                                                     \
            return -3;                                                                                        \
        StorageDataConverter& conv = legacyConverter();                                                       \
        STORAGEDLL_UNPAREN locals STORAGEDLL_UNPAREN inputs;                                                  \
        const int rc = call.intf()->op args;                                                                  \
        if (writesOutputs(When::when, rc)) {                                                                  \
            STORAGEDLL_UNPAREN outputs                                                                        \
        }                                                                                                     \
        return rc;                                                                                            \
    }
// ret starts as -3 with zeros and is what Java gets when there is no interface object. done is
// declared ahead of the inputs because they may set it: the call is then skipped, ret keeps the
// code they stored, and When::NEVER suppresses the outputs. The lambda captures by reference, so
// outputs written before the result can still change ret.
#define STORAGEDLL_DEFINE_SRET(result, exportName, params, op, locals, inputs, args, outputs, when)         \
    result STORAGEDLL_ENTRY(exportName)(JNIEnv * env, STORAGEDLL_UNPAREN params)                              \
    {                                                                                                         \
        LegacyCall call(env, self);                                                                           \
        StorageDataConverter& conv = legacyConverter();                                                       \
        S_Ret ret(-3, 0, 0, 0, 0, 0);                                                                         \
        if (!call.intf()) {                                                                                   \
            conv.S_Retcpp_TO_StorRetJava(env, jRet, ret);                                                     \
            return;                                                                                           \
        }                                                                                                     \
        bool done = false;                                                                                    \
        STORAGEDLL_UNPAREN locals STORAGEDLL_UNPAREN inputs;                                                  \
        if (!done)                                                                                            \
            ret = call.intf()->op args;                                                                       \
        finishResult(env, conv, jRet, ret, done ? When::NEVER : When::when, [&] { STORAGEDLL_UNPAREN outputs }); \
    }
// No LegacyCall is made here, so the answer is the same before constructDllObject and after
// destructDllObject.
#define STORAGEDLL_DEFINE_FIXED(result, exportName, params, op, locals, inputs, args, outputs, when)        \
    result STORAGEDLL_ENTRY(exportName)(JNIEnv * env, STORAGEDLL_UNPAREN params)                              \
    {                                                                                                         \
        StorageDataConverter& conv = legacyConverter();                                                       \
        S_Ret ret(0, 0, 0, 0, 0, 0);                                                                          \
        STORAGEDLL_UNPAREN locals STORAGEDLL_UNPAREN inputs;                                                  \
        finishResult(env, conv, jRet, ret, When::when, [&] { STORAGEDLL_UNPAREN outputs });                   \
    }
#define STORAGEDLL_DEFINE_NOTAVAIL(result, exportName, params, op, locals, inputs, args, outputs, when)     \
    result STORAGEDLL_ENTRY(exportName)(JNIEnv * env, STORAGEDLL_UNPAREN params) { return -3; }
// The args column holds a whole function call in parentheses; stripping them leaves the statement
// that is the body.
#define STORAGEDLL_DEFINE_FUNC(result, exportName, params, op, locals, inputs, args, outputs, when)         \
    result STORAGEDLL_ENTRY(exportName)(JNIEnv * env, STORAGEDLL_UNPAREN params) { STORAGEDLL_UNPAREN args; }
#define STORAGEDLL_DEFINE(kind, result, name, exportName, params, sig, roles, op, locals, inputs, args, outputs, \
                          when)                                                                                   \
    STORAGEDLL_DEFINE_##kind(result, exportName, params, op, locals, inputs, args, outputs, when)
// OWN rows expand to nothing here; their three bodies are written out below.
STORAGEDLL_NATIVES(STORAGEDLL_DEFINE)
#undef STORAGEDLL_DEFINE
#pragma GCC diagnostic pop

// A new interface object for the library name; one the Java object held
// before is released. 0, or -3 when no converter or object can be had
// (the Java object then keeps what it held).
jint STORAGEDLL_ENTRY(constructDllObject)(JNIEnv* env, jobject self, jstring jName)
{
    storJdllInit();
    if (!currentLegacyConverter())
        return -3;
    const char* name = nullptr;
    if (jName) {
        name = env->GetStringUTFChars(jName, nullptr);
        if (!name) {
            legacyconv::clearException(env);
            return -3;
        }
    }
    StoreDLLIntf* intf = new (std::nothrow) StoreDLLIntf(name);
    if (name)
        env->ReleaseStringUTFChars(jName, name);
    // Index 0 means the table did not take the object, so it still belongs to this function and is
    // deleted here.
    const jint index = interfaceTable().add(intf);
    if (index == 0) {
        delete intf;
        return -3;
    }
    // The old index must be read before writeIndex overwrites it, and its object is removed only
    // after the new index is stored, so a failed store leaves the Java object working as before.
    const jint previous = readIndex(env, self);
    if (!writeIndex(env, self, index)) {
        interfaceTable().remove(index);
        return -3;
    }
    interfaceTable().remove(previous);
    return 0;
}

jint STORAGEDLL_ENTRY(destructDllObject)(JNIEnv* env, jobject self)
{
    interfaceTable().remove(readIndex(env, self));
    // With 0 in the field, later natives on this Java object find no interface object.
    writeIndex(env, self, 0);
    return 0;
}

// The failure id goes into the LVal whatever the answer, but only when there
// is an interface object.
jboolean STORAGEDLL_ENTRY(cConstructorOK)(JNIEnv* env, jobject self, jobject jFailId)
{
    LegacyCall call(env, self);
    if (!call.intf())
        return JNI_FALSE;
    uint32_t failId = 0;
    const BOOL ok = call.intf()->ConstructorOK(failId);
    legacyConverter().ULONG_REFcpp_TO_LValJava(env, jFailId, failId);
    // Only the low byte of the answer counts: 1 gives JNI_TRUE, while 0x100 gives JNI_FALSE.
    return (ok & 0xFF) != 0 ? JNI_TRUE : JNI_FALSE;
}
