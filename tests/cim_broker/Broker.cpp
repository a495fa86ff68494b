// The broker: its services to providers (thread attachment, indications,
// up-calls) and the operations it drives on them.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Objects.h"

namespace cimbroker {

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

namespace {

const char* kindName(MIKind kind)
{
    switch (kind) {
    case MIKind::Instance:
        return "InstanceMI";
    case MIKind::Method:
        return "MethodMI";
    case MIKind::Association:
        return "AssociationMI";
    case MIKind::Indication:
    default:
        return "IndicationMI";
    }
}

Status statusOf(const CMPIStatus& st)
{
    Status s;
    s.rc = st.rc;
    if (StringObj* m = objOf<StringObj>(st.msg))
        s.msg = m->s;
    return s;
}

// The status an MI answered, refused (as failed, and noted) unless a client
// can receive it: a CIM status code, CMPI_RC_OK to
// CMPI_RC_ERR_METHOD_NOT_FOUND, and for a cleanup also CMPI_RC_DO_NOT_UNLOAD
// and CMPI_RC_NEVER_UNLOAD. CMPI's other codes reach a client of a real
// server as an unrecognized status.
Status answered(Broker* b, const CMPIStatus& st, const char* what, bool cleanup = false)
{
    Status s = statusOf(st);
    const int rc = static_cast<int>(st.rc);
    if ((rc >= CMPI_RC_OK && rc <= CMPI_RC_ERR_METHOD_NOT_FOUND) ||
        (cleanup && (rc == CMPI_RC_DO_NOT_UNLOAD || rc == CMPI_RC_NEVER_UNLOAD)))
        return s;
    const std::string message = std::string(what) + " answered status " + std::to_string(rc) + ", no CIM status code";
    b->noteViolation(message);
    return Status{CMPI_RC_ERR_FAILED, message};
}

// A NULL-terminated property list for the duration of a call.
class PropList {
public:
    explicit PropList(const std::vector<std::string>* props)
    {
        if (!props)
            return;
        for (const std::string& p : *props)
            _ptrs.push_back(p.c_str());
        _ptrs.push_back(nullptr);
    }
    const char** get() { return _ptrs.empty() ? nullptr : _ptrs.data(); }

private:
    std::vector<const char*> _ptrs;
};

Path handedPath(const Path& p);

// A value as the broker hands it into an MI: a reference's path (and those
// in an array of references) as handedPath has it.
Value handedValue(const Value& v)
{
    Value r = v;
    if (r.ref)
        r.ref = std::make_shared<Path>(handedPath(*r.ref));
    for (Value& e : r.elements)
        e = handedValue(e);
    return r;
}

// A path as the broker hands it into an MI: a string key whose value is
// empty comes null, as OpenPegasus hands it, in reference keys too.
Path handedPath(const Path& p)
{
    Path r = p;
    for (auto& key : r.keys) {
        if (key.second.type == CMPI_string && !key.second.null && key.second.text.empty())
            key.second = Value::nullOf(CMPI_string);
        else
            key.second = handedValue(key.second);
    }
    return r;
}

// Objects the broker passes into a call: its own, freed with the call.
PathObj* callPath(Broker* b, const Path& p)
{
    PathObj* o = make<PathObj>(b);
    o->brokerOwned = true;
    o->path = handedPath(p);
    return o;
}

ResultObj* callResult(Broker* b)
{
    ResultObj* o = make<ResultObj>(b);
    o->brokerOwned = true;
    return o;
}

// ---- services to providers ----

bool requestContext(Broker* b, const CMPIContext* ctx, const char* what)
{
    Arena* a = currentArena();
    if (a && a->ctx == ctx)
        return true;
    b->noteViolation(std::string(what) + " with a context that is not the request's");
    return false;
}

CMPIContext* bPrepareAttachThread(const CMPIBroker* mb, const CMPIContext* ctx)
{
    Broker* b = brokerOf(mb);
    if (!currentArena())
        b->noteViolation("prepareAttachThread on a thread that is not attached");
    ContextObj* c = new ContextObj();
    c->broker = b;
    c->brokerOwned = true;
    if (ContextObj* src = objOf<ContextObj>(ctx))
        c->entries = src->entries;
    std::lock_guard<std::mutex> g(b->internals().orphansMutex);
    b->internals().prepared.insert(c);
    b->internals().threadsGivenContexts++;
    return &c->enc;
}

// A thread given a context has detached it or failed to attach it; the last
// use it makes of the broker. Told under the lock: a broker ending once the
// count is down may not be left before the call is done with its condition.
void threadLetGo(Broker::Internals& in)
{
    std::lock_guard<std::mutex> g(in.orphansMutex);
    in.threadsGivenContexts--;
    in.threadsCv.notify_all();
}

CMPIStatus bAttachThread(const CMPIBroker* mb, const CMPIContext* ctx)
{
    Broker* b = brokerOf(mb);
    ContextObj* c = objOf<ContextObj>(ctx);
    {
        std::lock_guard<std::mutex> g(b->internals().orphansMutex);
        if (!c || !b->internals().prepared.count(c)) {
            b->noteViolation("attachThread with a context that prepareAttachThread did not make");
            return status(CMPI_RC_ERR_INVALID_HANDLE);
        }
    }
    // A failure asked for: the context stays the broker's.
    for (int left = b->internals().attachFailures.load(); left > 0;)
        if (b->internals().attachFailures.compare_exchange_weak(left, left - 1)) {
            threadLetGo(b->internals());
            return status(CMPI_RC_ERR_FAILED);
        }
    Arena* a = new Arena();
    a->ctx = ctx;
    a->attached = true;
    pushArena(a);
    b->internals().threadsAttached++;
    return OK;
}

CMPIStatus bDetachThread(const CMPIBroker* mb, const CMPIContext* ctx)
{
    Broker* b = brokerOf(mb);
    Arena* a = currentArena();
    if (!a || !a->attached || a->ctx != ctx) {
        b->noteViolation("detachThread on a thread not attached with that context");
        return status(CMPI_RC_ERR_FAILED);
    }
    popArena(a);
    delete a;
    b->internals().threadsAttached--;
    // Detaching releases the prepared context.
    ContextObj* c = objOf<ContextObj>(ctx);
    {
        std::lock_guard<std::mutex> g(b->internals().orphansMutex);
        b->internals().prepared.erase(c);
    }
    delete c;
    threadLetGo(b->internals());
    return OK;
}

// Whether the server is still starting (see Broker::startLikeSfcb); the
// caller holds startMutex.
bool starting(const Broker::Internals& in)
{
    return in.startPlayed &&
           (in.startCalls > 0 || std::chrono::steady_clock::now() < in.lastStartCall + in.startWindow);
}

CMPIStatus bDeliverIndication(const CMPIBroker* mb, const CMPIContext* ctx, const char* ns, const CMPIInstance* ind)
{
    Broker* b = brokerOf(mb);
    Broker::Internals& in = b->internals();
    std::lock_guard<std::mutex> upcall(in.upcallMutex);
    {
        std::unique_lock<std::mutex> g(in.startMutex);
        if (starting(in)) {
            b->noteViolation("an indication was delivered while the server was still starting (sfcb blocks it "
                             "for good, and every up-call of the process behind it)");
            in.startCv.wait_for(g, in.startHang, [&] { return in.ending; });
        }
        // sfcb's stop loop holds the provider manager, which the delivery
        // needs, until it ends; then the server is gone.
        if (in.stopping) {
            in.blockedByStop++;
            in.startCv.notify_all();
            in.startCv.wait(g, [&] { return !in.stopping || in.ending; });
            in.blockedByStop--;
        }
        if (in.stopped || in.stopping)
            return status(CMPI_RC_ERR_FAILED);
    }
    Arena* a = currentArena();
    bool attached = a && a->attached && a->ctx == ctx;
    if (!attached)
        b->noteViolation("an indication was delivered from a thread not attached with the given context");
    InstObj* i = objOf<InstObj>(ind);
    if (!i)
        return status(CMPI_RC_ERR_INVALID_HANDLE);
    {
        std::lock_guard<std::mutex> g(in.deliveriesMutex);
        in.deliveries.push_back(Broker::Delivery{ns ? ns : "", i->inst, attached, std::chrono::steady_clock::now()});
    }
    in.deliveriesCv.notify_all();
    return OK;
}

// Whether the namespace names the played server's interop namespace.
bool playedInterop(const Broker::Internals& in, const std::string& ns)
{
    const std::string name = lower(ns);
    switch (static_cast<Broker::Server>(in.server.load())) {
    case Broker::Server::Sfcb:
        return name == "root/interop" || name == "root/pg_interop";
    case Broker::Server::Pegasus:
        return name == "root/pg_interop";
    case Broker::Server::None:
    default:
        return false;
    }
}

// The classes of indication subscriptions, which a server serves itself in
// its interop namespace.
bool subscriptionClass(const std::string& cls)
{
    const std::string name = lower(cls);
    return name == "cim_indicationfilter" || name == "cim_listenerdestinationcimxml" ||
           name == "cim_indicationsubscription";
}

// The fixture's answer for an up-call's class, or its error; the played
// server's subscription classes in its interop namespace have no instances
// unless the fixture gives some.
const Broker::Internals::Fixture* upcallFixture(Broker* b, const CMPIContext* ctx, const CMPIObjectPath* op,
                                                 const char* what, CMPIStatus* st)
{
    requestContext(b, ctx, what);
    PathObj* p = objOf<PathObj>(op);
    if (!p) {
        setRc(st, CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
    }
    Broker::Internals& in = b->internals();
    std::lock_guard<std::mutex> g(in.fixtureMutex);
    in.upcalls++;
    auto it = in.fixture.find({lower(p->path.ns), lower(p->path.cls)});
    if (it == in.fixture.end()) {
        const bool played = playedInterop(in, p->path.ns);
        if (played && subscriptionClass(p->path.cls)) {
            // Made once, never destroyed.
            static const Broker::Internals::Fixture& none = *new Broker::Internals::Fixture();
            setRc(st, CMPI_RC_OK);
            return &none;
        }
        bool nsKnown = played;
        for (const auto& f : in.fixture)
            nsKnown = nsKnown || f.first.first == lower(p->path.ns);
        setRc(st, nsKnown ? CMPI_RC_ERR_INVALID_CLASS : CMPI_RC_ERR_INVALID_NAMESPACE);
        return nullptr;
    }
    if (it->second.rc != CMPI_RC_OK) {
        setRc(st, it->second.rc);
        return nullptr;
    }
    setRc(st, CMPI_RC_OK);
    return &it->second;
}

CMPIEnumeration* bEnumerateInstances(const CMPIBroker* mb, const CMPIContext* ctx, const CMPIObjectPath* op,
                                     const char**, CMPIStatus* st)
{
    Broker* b = brokerOf(mb);
    std::lock_guard<std::mutex> upcall(b->internals().upcallMutex);
    const Broker::Internals::Fixture* f = upcallFixture(b, ctx, op, "enumerateInstances", st);
    if (!f)
        return nullptr;
    EnumObj* e = make<EnumObj>(b);
    // As a server that marks every item so, although each holds an instance.
    e->itemState = CMPI_nullValue;
    for (const Inst& i : f->instances) {
        Value v;
        v.type = CMPI_instance;
        v.null = false;
        v.inst = std::make_shared<Inst>(i);
        e->items.push_back(v);
    }
    return &e->enc;
}

CMPIEnumeration* bEnumerateInstanceNames(const CMPIBroker* mb, const CMPIContext* ctx, const CMPIObjectPath* op,
                                         CMPIStatus* st)
{
    Broker* b = brokerOf(mb);
    std::lock_guard<std::mutex> upcall(b->internals().upcallMutex);
    const Broker::Internals::Fixture* f = upcallFixture(b, ctx, op, "enumerateInstanceNames", st);
    if (!f)
        return nullptr;
    EnumObj* e = make<EnumObj>(b);
    for (const Inst& i : f->instances)
        e->items.push_back(Value::reference(i.path));
    return &e->enc;
}

CMPIInstance* bGetInstance(const CMPIBroker* mb, const CMPIContext* ctx, const CMPIObjectPath* op, const char**,
                           CMPIStatus* st)
{
    Broker* b = brokerOf(mb);
    std::lock_guard<std::mutex> upcall(b->internals().upcallMutex);
    const Broker::Internals::Fixture* f = upcallFixture(b, ctx, op, "getInstance", st);
    if (!f)
        return nullptr;
    const Path& want = objOf<PathObj>(op)->path;
    for (const Inst& i : f->instances)
        if (i.path.keys == want.keys) {
            InstObj* o = make<InstObj>(b);
            o->inst = i;
            return &o->enc;
        }
    setRc(st, CMPI_RC_ERR_NOT_FOUND);
    return nullptr;
}

// The up-calls this broker does not offer.
CMPIObjectPath* bCreateInstance(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const CMPIInstance*,
                                CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}
CMPIStatus bModifyInstance(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const CMPIInstance*,
                           const char**)
{
    return status(CMPI_RC_ERR_NOT_SUPPORTED);
}
CMPIStatus bDeleteInstance(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*)
{
    return status(CMPI_RC_ERR_NOT_SUPPORTED);
}
CMPIEnumeration* bExecQuery(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const char*, const char*,
                            CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}
CMPIEnumeration* bAssociators(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const char*,
                              const char*, const char*, const char*, const char**, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}
CMPIEnumeration* bAssociatorNames(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const char*,
                                  const char*, const char*, const char*, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}
CMPIEnumeration* bReferences(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const char*,
                             const char*, const char**, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}
CMPIEnumeration* bReferenceNames(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const char*,
                                 const char*, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
}
CMPIData bInvokeMethod(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const char*, const CMPIArgs*,
                       CMPIArgs*, CMPIStatus* st)
{
    setRc(st, CMPI_RC_ERR_NOT_SUPPORTED);
    CMPIData d;
    d.type = CMPI_null;
    d.state = CMPI_nullValue;
    d.value.uint64 = 0;
    return d;
}
CMPIStatus bSetProperty(const CMPIBroker*, const CMPIContext*, const CMPIObjectPath*, const char*,
                        const CMPIValue*, CMPIType)
{
    return status(CMPI_RC_ERR_NOT_SUPPORTED);
}
CMPIData bGetProperty(const CMPIBroker* mb, const CMPIContext* ctx, const CMPIObjectPath* op, const char*,
                      CMPIStatus* st)
{
    return bInvokeMethod(mb, ctx, op, nullptr, nullptr, nullptr, st);
}

} // namespace

// Capabilities: instances, associations, queries and indications.
const CMPIBrokerFT brokerFT = {CMPI_MB_Class_2 | CMPI_MB_AssociationTraversal | CMPI_MB_Indications |
                                   CMPI_MB_OSEncapsulationSupport,
                               CMPICurrentVersion,
                               "cim-broker",
                               bPrepareAttachThread,
                               bAttachThread,
                               bDetachThread,
                               bDeliverIndication,
                               bEnumerateInstanceNames,
                               bGetInstance,
                               bCreateInstance,
                               bModifyInstance,
                               bDeleteInstance,
                               bExecQuery,
                               bEnumerateInstances,
                               bAssociators,
                               bAssociatorNames,
                               bReferences,
                               bReferenceNames,
                               bInvokeMethod,
                               bSetProperty,
                               bGetProperty};

Broker::Internals::~Internals()
{
    for (Obj* o : orphans)
        delete o;
    for (Obj* o : prepared)
        delete o;
}

Broker* brokerOf(const CMPIBroker* mb) { return static_cast<Broker*>(mb->hdl); }

Broker::Broker() : _internals(new Internals())
{
    _cmpi.hdl = this;
    _cmpi.bft = &brokerFT;
    _cmpi.eft = &brokerEncFT;
    _cmpi.xft = &brokerExtFT;
    _cmpi.mft = &brokerMemFT;
}

// Modules stay open: their statics live until the process ends (or until
// unloadModule closes them).
Broker::~Broker()
{
    {
        std::lock_guard<std::mutex> g(_internals->startMutex);
        _internals->ending = true;
    }
    _internals->startCv.notify_all();
    cleanupAll();
    std::unique_lock<std::mutex> g(_internals->orphansMutex);
    _internals->threadsCv.wait_for(g, std::chrono::minutes(1),
                                   [&] { return _internals->threadsGivenContexts == 0; });
}

void Broker::cleanupAll()
{
    std::vector<std::pair<std::string, int>> order;
    {
        std::lock_guard<std::mutex> g(_internals->misMutex);
        order = _internals->order;
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        cleanupMI(it->first, static_cast<MIKind>(it->second), true);
}

void Broker::playServer(Server server) { _internals->server = static_cast<int>(server); }

namespace {

// Why the path a caller names cannot be a module, looked at without opening
// it (stat, links followed as the loader follows them); empty when it leads
// to a regular file or to nothing (the loader then says what is missing).
// A name without a '/' is looked for in the loader's folders instead.
std::string notAModuleFile(const std::string& path)
{
    struct stat st;
    if (path.find('/') == std::string::npos || stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return "";
    const char* kind = S_ISFIFO(st.st_mode)                          ? "a FIFO"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                       : S_ISDIR(st.st_mode)                         ? "a folder"
                                                                     : "a socket";
    return std::string("not a regular file (") + kind + ")";
}

// The module opened as a server written in C opens it: an exception that
// leaves its load (a static initialiser's) has no frame of the server to
// pass through and ends the process (std::terminate). dlopen is declared to
// throw nothing, so it is called through a pointer of a type that may throw,
// from which the compiler keeps that end.
void* openAsAServerDoes(const char* path) noexcept
{
    void* (*const volatile open)(const char*, int) = dlopen;
    return open(path, RTLD_NOW | RTLD_GLOBAL);
}

} // namespace

bool Broker::loadModule(const std::string& path, std::string* error)
{
    // Looked at before the loader opens it. The loader opens the name again:
    // whoever could put something else there in between could as well put a
    // module of their own there, which the loader would run.
    const std::string refused = notAModuleFile(path);
    if (!refused.empty()) {
        if (error)
            *error = refused;
        return false;
    }
    void* handle = openAsAServerDoes(path.c_str());
    if (!handle) {
        if (error)
            *error = dlerror();
        return false;
    }
    {
        std::lock_guard<std::mutex> g(_internals->classesMutex);
        readClassTable(handle, _internals->classes);
    }
    std::lock_guard<std::mutex> g(_internals->modulesMutex);
    _internals->modules.push_back(handle);
    return true;
}

namespace {

// The factory calls and cleanups under way on this thread (one may reach
// another through the provider's up-calls).
thread_local int loadsOnThisThread = 0;

// A factory call or cleanup under way: the first of a thread waits while a
// module is unloaded.
class LoadUnderWay {
public:
    explicit LoadUnderWay(Broker::Internals& in) : _in(in)
    {
        std::unique_lock<std::mutex> g(in.loadsMutex);
        if (loadsOnThisThread == 0)
            in.loadsCv.wait(g, [&] { return !in.unloading; });
        ++in.loadsUnderWay;
        ++loadsOnThisThread;
    }
    ~LoadUnderWay()
    {
        std::lock_guard<std::mutex> g(_in.loadsMutex);
        --loadsOnThisThread;
        if (--_in.loadsUnderWay == 0)
            _in.loadsCv.notify_all();
    }
    LoadUnderWay(const LoadUnderWay&) = delete;
    LoadUnderWay& operator=(const LoadUnderWay&) = delete;

private:
    Broker::Internals& _in;
};

// An unload of a module: waits until no factory call or cleanup is under
// way, and holds new ones back until it ends.
class Unloading {
public:
    explicit Unloading(Broker::Internals& in) : _in(in)
    {
        std::unique_lock<std::mutex> g(in.loadsMutex);
        in.loadsCv.wait(g, [&] { return !in.unloading; });
        in.unloading = true;
        in.loadsCv.wait(g, [&] { return in.loadsUnderWay == 0; });
    }
    ~Unloading()
    {
        std::lock_guard<std::mutex> g(_in.loadsMutex);
        _in.unloading = false;
        _in.loadsCv.notify_all();
    }
    Unloading(const Unloading&) = delete;
    Unloading& operator=(const Unloading&) = delete;

private:
    Broker::Internals& _in;
};

} // namespace

bool Broker::unloadModule(const std::string& path, std::string* error)
{
    auto refuse = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return refuse(path + " is not loaded");
    // Only looked up.
    dlclose(handle);
    {
        // No factory call or cleanup meanwhile.
        Unloading unloading(*_internals);
        std::lock_guard<std::mutex> g(_internals->misMutex);
        for (const auto& loaded : _internals->miModules)
            if (loaded.second == handle)
                return refuse("an MI of " + path + " is still loaded: " + loaded.first.first);
        std::lock_guard<std::mutex> m(_internals->modulesMutex);
        auto it = std::find(_internals->modules.begin(), _internals->modules.end(), handle);
        if (it == _internals->modules.end())
            return refuse(path + " was not opened by the broker");
        _internals->modules.erase(it);
    }
    if (dlclose(handle) != 0)
        return refuse(dlerror());
    return true;
}

namespace {

// A CIM class name: letters, digits and '_', not starting with a digit.
bool className(const std::string& s)
{
    if (s.empty() || isdigit(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// Every kind of MI, in the order sfcb's passes ask them.
const MIKind EVERY_KIND[] = {MIKind::Instance, MIKind::Association, MIKind::Method, MIKind::Indication};

// The cleanup of an MI of that kind.
CMPIStatus cleanupOf(void* mi, MIKind kind, const CMPIContext* ctx, bool terminating)
{
    const CMPIBoolean term = terminating ? 1 : 0;
    switch (kind) {
    case MIKind::Instance:
        return static_cast<CMPIInstanceMI*>(mi)->ft->cleanup(static_cast<CMPIInstanceMI*>(mi), ctx, term);
    case MIKind::Method:
        return static_cast<CMPIMethodMI*>(mi)->ft->cleanup(static_cast<CMPIMethodMI*>(mi), ctx, term);
    case MIKind::Association:
        return static_cast<CMPIAssociationMI*>(mi)->ft->cleanup(static_cast<CMPIAssociationMI*>(mi), ctx, term);
    case MIKind::Indication:
    default:
        return static_cast<CMPIIndicationMI*>(mi)->ft->cleanup(static_cast<CMPIIndicationMI*>(mi), ctx, term);
    }
}

// The factory of the class's MI of that kind, and the module it is in.
void* factory(Broker::Internals& in, const std::string& cls, MIKind kind, void** from = nullptr)
{
    // Anything else could name another symbol of the module or its libraries.
    if (!className(cls))
        return nullptr;
    std::string name = cls + "_Provider_Create_" + kindName(kind);
    std::lock_guard<std::mutex> g(in.modulesMutex);
    for (void* module : in.modules)
        if (void* f = dlsym(module, name.c_str())) {
            if (from)
                *from = module;
            return f;
        }
    return nullptr;
}

template <class MI, class Factory>
MI* callFactory(void* f, Broker* b, const CMPIContext* ctx, CMPIStatus* st)
{
    return reinterpret_cast<Factory>(f)(b->cmpi(), ctx, st);
}

} // namespace

bool Broker::hasFactory(const std::string& cls, MIKind kind) const { return factory(*_internals, cls, kind) != nullptr; }

void* Broker::mi(const std::string& cls, MIKind kind, Status& st)
{
    const auto key = std::make_pair(lower(cls), static_cast<int>(kind));
    Internals& in = *_internals;
    auto loaded = [&]() -> void* {
        std::lock_guard<std::mutex> g(in.misMutex);
        auto it = in.mis.find(key);
        return it == in.mis.end() ? nullptr : it->second;
    };
    if (void* m = loaded())
        return m;
    LoadUnderWay underWay(in);
    std::lock_guard<std::recursive_mutex> load(in.loadMutex(key.first));
    if (void* m = loaded())
        return m;
    void* module = nullptr;
    void* f = factory(in, cls, kind, &module);
    if (!f) {
        st.rc = CMPI_RC_ERR_NOT_SUPPORTED;
        st.msg = std::string("no ") + kindName(kind) + " for class " + cls;
        return nullptr;
    }
    RequestScope scope(this);
    CMPIStatus rc = {CMPI_RC_OK, nullptr};
    void* mi = nullptr;
    switch (kind) {
    case MIKind::Instance:
        mi = callFactory<CMPIInstanceMI, CMPIInstanceMIFactory>(f, this, scope.ctx(), &rc);
        break;
    case MIKind::Method:
        mi = callFactory<CMPIMethodMI, CMPIMethodMIFactory>(f, this, scope.ctx(), &rc);
        break;
    case MIKind::Association:
        mi = callFactory<CMPIAssociationMI, CMPIAssociationMIFactory>(f, this, scope.ctx(), &rc);
        break;
    case MIKind::Indication:
        mi = callFactory<CMPIIndicationMI, CMPIIndicationMIFactory>(f, this, scope.ctx(), &rc);
        break;
    }
    if (!mi || rc.rc != CMPI_RC_OK) {
        st = answered(this, rc, (std::string("the factory of the ") + kindName(kind) + " of " + cls).c_str());
        if (st.rc == CMPI_RC_OK)
            st.rc = CMPI_RC_ERR_FAILED;
        return nullptr;
    }
    bool first = true;
    {
        std::lock_guard<std::mutex> g(in.misMutex);
        for (const auto& loaded : in.order)
            first = first && loaded.first != key.first;
        in.mis[key] = mi;
        in.miModules[key] = module;
        in.order.push_back(key);
    }
    if (first && in.everyKind) {
        for (MIKind other : EVERY_KIND) {
            Status ignored;
            if (other != kind && factory(in, cls, other))
                this->mi(cls, other, ignored);
        }
    }
    return mi;
}

void Broker::loadEveryKind(bool on) { _internals->everyKind = on; }

Status Broker::loadMI(const std::string& cls, MIKind kind)
{
    Status st;
    mi(cls, kind, st);
    return st;
}

Status Broker::cleanupMI(const std::string& cls, MIKind kind, bool terminating)
{
    const auto key = std::make_pair(lower(cls), static_cast<int>(kind));
    Internals& in = *_internals;
    LoadUnderWay underWay(in);
    std::lock_guard<std::recursive_mutex> load(in.loadMutex(key.first));
    void* mi = nullptr;
    {
        std::lock_guard<std::mutex> g(in.misMutex);
        auto it = in.mis.find(key);
        if (it == in.mis.end())
            return Status{CMPI_RC_ERR_NOT_FOUND, "no such MI is loaded"};
        mi = it->second;
    }
    RequestScope scope(this);
    const CMPIStatus rc = cleanupOf(mi, kind, scope.ctx(), terminating);
    Status st = answered(this, rc, (std::string("the cleanup of the ") + kindName(kind) + " of " + cls).c_str(), true);
    // Kept (and asked again later) unless it agreed to go, or the broker ends.
    if (st.ok() || terminating) {
        std::lock_guard<std::mutex> g(in.misMutex);
        in.mis.erase(key);
        in.miModules.erase(key);
        in.order.erase(std::remove(in.order.begin(), in.order.end(), key), in.order.end());
    }
    return st;
}

namespace {

// One MI of a pass: the newest of its kind in its module.
struct PassMI {
    std::pair<std::string, int> key;
    void* mi;
};

struct ModuleMIs {
    void* module;
    std::vector<PassMI> newest;
};

// Per loaded module (in the order they were loaded), its newest MI of each
// kind, in the order sfcb asks them: instance, association, method,
// indication (a kind the module has none of loaded is left out).
std::vector<ModuleMIs> newestPerModule(Broker::Internals& in)
{
    std::vector<void*> modules;
    {
        std::lock_guard<std::mutex> g(in.modulesMutex);
        modules = in.modules;
    }
    std::vector<ModuleMIs> out;
    std::lock_guard<std::mutex> g(in.misMutex);
    for (void* module : modules) {
        ModuleMIs m{module, {}};
        for (MIKind kind : EVERY_KIND)
            for (auto it = in.order.rbegin(); it != in.order.rend(); ++it)
                if (it->second == static_cast<int>(kind) && in.miModules[*it] == module) {
                    m.newest.push_back({*it, in.mis[*it]});
                    break;
                }
        out.push_back(m);
    }
    return out;
}

} // namespace

Broker::Pass Broker::idlePass()
{
    Pass pass;
    for (const ModuleMIs& module : newestPerModule(*_internals)) {
        bool kept = false;
        for (const PassMI& m : module.newest) {
            // One that agrees is no longer held.
            const MIKind kind = static_cast<MIKind>(m.key.second);
            Status st = cleanupMI(m.key.first, kind, false);
            pass.steps.push_back({m.key.first, kind, "cleanup", st});
            if (!st.ok()) {
                kept = true;
                break;
            }
        }
        if (kept) {
            pass.kept = true;
            continue;
        }
        // The server ends the provider process, and the module's state goes
        // with it. The broker cannot end its own: it cleans up the module's
        // other MIs terminating instead, so that its providers go.
        std::vector<std::pair<std::string, int>> rest;
        {
            std::lock_guard<std::mutex> g(_internals->misMutex);
            for (const auto& key : _internals->order)
                if (_internals->miModules[key] == module.module)
                    rest.push_back(key);
        }
        for (auto it = rest.rbegin(); it != rest.rend(); ++it)
            cleanupMI(it->first, static_cast<MIKind>(it->second), true);
    }
    return pass;
}

Broker::Pass Broker::stopPass()
{
    Pass pass;
    for (const ModuleMIs& module : newestPerModule(*_internals))
        for (const PassMI& m : module.newest) {
            const MIKind kind = static_cast<MIKind>(m.key.second);
            const std::string of = std::string(kindName(kind)) + " of " + m.key.first;
            if (kind == MIKind::Indication) {
                RequestScope scope(this);
                CMPIIndicationMI* mi = static_cast<CMPIIndicationMI*>(m.mi);
                Status st = answered(this, mi->ft->disableIndications(mi, scope.ctx()),
                                     ("the disabling of the " + of).c_str());
                pass.steps.push_back({m.key.first, kind, "disableIndications", st});
            }
            RequestScope scope(this);
            Status st = answered(this, cleanupOf(m.mi, kind, scope.ctx(), true), ("the cleanup of the " + of).c_str(),
                                 true);
            pass.steps.push_back({m.key.first, kind, "cleanup", st});
        }
    return pass;
}

namespace {

// The stop requests of this process (Broker::stopRequest, stopProcess),
// which their handler reads: plain data, set while no request is under way,
// never destroyed (the process ends with a request's thread running).
struct StopRequests {
    std::atomic<Broker*> broker{nullptr};
    // Each request's thread exits the process once its pass has returned,
    // or, `together`, once the passes of `expected` requests have.
    std::atomic<bool> exits{false}, together{false};
    std::atomic<unsigned long> expected{0};
    // Handlers begun, and passes returned.
    std::atomic<unsigned long> received{0}, passed{0};
    // While requests are sent (a SIGUSR1 that comes at another time only
    // wakes the server's thread that waits for them).
    std::atomic<bool> sending{false};
    // That thread, once it runs (-1 once it has ended).
    std::atomic<pid_t> serverThread{0};
} stopRequests;

void* runStopRequest(void*)
{
    stopRequests.broker.load()->stopPass();
    stopRequests.passed++;
    if (!stopRequests.exits.load())
        return nullptr;
    while (stopRequests.together.load() && stopRequests.passed.load() < stopRequests.expected.load())
        sched_yield();
    std::exit(0);
}

// A stop request, as sfcb's provider process handles it: the handler starts
// a thread that runs the request. Starting a thread in a handler is not safe
// (pthread_create allocates): on a thread interrupted inside an allocation,
// or inside a lock that pthread_create needs, it waits for ever. That is what
// the server does, so the broker does it too.
void onStopRequest(int)
{
    if (!stopRequests.sending.load())
        return;
    const int savedErrno = errno;
    stopRequests.received++;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    pthread_create(&thread, &attr, runStopRequest, nullptr);
    pthread_attr_destroy(&attr);
    errno = savedErrno;
}

// Waits until `done` holds; false when it does not by `deadline`.
template <class Done>
bool waitUntil(Done done, std::chrono::steady_clock::time_point deadline)
{
    const timespec moment = {0, 100000};
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        nanosleep(&moment, nullptr);
    }
    return true;
}

// Whether the thread sleeps in the kernel ('S' in /proc/self/task/<tid>/stat).
bool asleep(pid_t tid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    FILE* f = fopen(path, "r");
    if (!f)
        return false;
    char stat[512];
    const size_t n = fread(stat, 1, sizeof stat - 1, f);
    fclose(f);
    stat[n] = '\0';
    // After the name, which is in parentheses and may hold any character.
    const char* name = strrchr(stat, ')');
    return name && name[1] == ' ' && name[2] == 'S';
}

// Sends `count` stop requests to this process, each once the handler of the
// one before has begun (the system merges a signal sent while the same is
// pending); false when one has not begun by `deadline`. The calling thread
// blocks them meanwhile (they come from outside it: sfcb's main process
// sends them), and a thread of the server waits for them. The system hands
// a signal sent to the process to one of its threads that does not block
// it; Linux to the main thread, else to the one it chose last, else to the
// next in the order the threads were made: the server's thread, made now,
// comes after the module's and takes the request when none of them can.
// Each signal is sent while that thread sleeps in nanosleep: there
// ThreadSanitizer runs a handler at once, where it lost a signal that came
// as the thread was about to sleep, or while it waited in read().
bool sendStopRequests(int count, std::chrono::steady_clock::time_point deadline)
{
    struct sigaction action = {};
    action.sa_handler = onStopRequest;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    sigset_t request, before;
    sigemptyset(&request);
    sigaddset(&request, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &request, &before);
    stopRequests.serverThread = 0;
    stopRequests.sending = true;
    std::thread server([request] {
        pthread_sigmask(SIG_UNBLOCK, &request, nullptr);
        stopRequests.serverThread = gettid();
        const timespec hour = {3600, 0};
        while (stopRequests.sending.load())
            nanosleep(&hour, nullptr);
        stopRequests.serverThread = -1;
    });
    auto serverAsleep = [] {
        const pid_t server = stopRequests.serverThread.load();
        return server > 0 && asleep(server);
    };
    const unsigned long first = stopRequests.received.load();
    bool begun = true;
    for (int i = 0; i < count && begun; i++)
        begun = waitUntil(serverAsleep, deadline) && kill(getpid(), SIGUSR1) == 0 &&
                waitUntil([first, i] { return stopRequests.received.load() > first + i; }, deadline);
    // Wakes the thread, unless it has ended already, and it ends.
    stopRequests.sending = false;
    if (waitUntil([&] { return stopRequests.serverThread.load() < 0 || serverAsleep(); }, deadline) &&
        pthread_kill(server.native_handle(), SIGUSR1) == 0)
        server.join();
    else
        server.detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return begun;
}

} // namespace

unsigned long Broker::stopRequestsReceived() { return stopRequests.received.load(); }

bool Broker::stopRequest(std::chrono::milliseconds guard)
{
    const auto deadline = std::chrono::steady_clock::now() + guard;
    stopRequests.broker = this;
    stopRequests.exits = false;
    const unsigned long passed = stopRequests.passed.load();
    return sendStopRequests(1, deadline) &&
           waitUntil([passed] { return stopRequests.passed.load() != passed; }, deadline);
}

void Broker::stopProcess(int requests, bool together)
{
    beginStop();
    if (requests <= 0)
        std::exit(0);
    stopRequests.broker = this;
    stopRequests.exits = true;
    stopRequests.together = together;
    stopRequests.expected = static_cast<unsigned long>(requests);
    sendStopRequests(requests, std::chrono::steady_clock::time_point::max());
    // The first exit ends the process.
    for (;;)
        pause();
}

void Broker::beginStop()
{
    std::lock_guard<std::mutex> g(_internals->startMutex);
    _internals->stopping = true;
}

void Broker::endStop()
{
    {
        std::lock_guard<std::mutex> g(_internals->startMutex);
        _internals->stopping = false;
        _internals->stopped = true;
    }
    _internals->startCv.notify_all();
}

bool Broker::waitForDeliveriesBlockedByStop(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> g(_internals->startMutex);
    return _internals->startCv.wait_for(g, timeout, [&] { return _internals->blockedByStop >= count; });
}

void Broker::failAttach(int count) { _internals->attachFailures = count; }

int Broker::attachFailuresLeft() const { return _internals->attachFailures.load(); }

int Broker::threadsAttached() const { return _internals->threadsAttached.load(); }

void Broker::startLikeSfcb(std::chrono::milliseconds window, std::chrono::milliseconds hang)
{
    std::lock_guard<std::mutex> g(_internals->startMutex);
    _internals->startPlayed = true;
    _internals->startWindow = window;
    _internals->startHang = hang;
    _internals->lastStartCall = std::chrono::steady_clock::now();
}

void Broker::endStart()
{
    std::lock_guard<std::mutex> g(_internals->startMutex);
    _internals->startPlayed = false;
}

std::chrono::steady_clock::time_point Broker::lastStartCall() const
{
    std::lock_guard<std::mutex> g(_internals->startMutex);
    return _internals->lastStartCall;
}

// ---- operations ----

template <class MI, class Call, class Collect>
Status Broker::request(const std::string& cls, MIKind kind, Call call, Collect collect)
{
    Status st;
    MI* m = static_cast<MI*>(mi(cls, kind, st));
    if (!m)
        return st;
    RequestScope scope(this);
    ResultObj* rs = callResult(this);
    st = answered(this, call(m, scope.ctx(), &rs->enc), (std::string("the ") + kindName(kind) + " of " + cls).c_str());
    if (st.ok() && !rs->done && kind != MIKind::Indication)
        noteViolation("a request succeeded without returnDone");
    writeOut(this, *rs);
    collect(*rs);
    return st;
}

namespace {

void noResults(const ResultObj&) {}

InstObj* callInstance(Broker* b, const Inst& inst)
{
    InstObj* o = make<InstObj>(b);
    o->brokerOwned = true;
    o->inst.path = handedPath(inst.path);
    for (const auto& p : inst.props)
        o->inst.props.emplace_back(p.first, handedValue(p.second));
    return o;
}

SelectExpObj* callFilter(Broker* b, const std::string& cls)
{
    SelectExpObj* o = make<SelectExpObj>(b);
    o->brokerOwned = true;
    o->query = "SELECT * FROM " + cls;
    return o;
}

} // namespace

Status Broker::enumerateInstances(const std::string& ns, const std::string& cls, std::vector<Inst>& out,
                                  const std::vector<std::string>* props)
{
    PropList pl(props);
    return request<CMPIInstanceMI>(
        cls, MIKind::Instance,
        [&](CMPIInstanceMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->enumerateInstances(m, ctx, rs, &callPath(this, {ns, cls, {}})->enc, pl.get());
        },
        [&](ResultObj& r) { out = std::move(r.instances); });
}

Status Broker::enumerateInstanceNames(const std::string& ns, const std::string& cls, std::vector<Path>& out)
{
    return request<CMPIInstanceMI>(
        cls, MIKind::Instance,
        [&](CMPIInstanceMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->enumerateInstanceNames(m, ctx, rs, &callPath(this, {ns, cls, {}})->enc);
        },
        [&](const ResultObj& r) { out = r.paths; });
}

Status Broker::getInstance(const Path& path, Inst& out, const std::vector<std::string>* props)
{
    PropList pl(props);
    return request<CMPIInstanceMI>(
        path.cls, MIKind::Instance,
        [&](CMPIInstanceMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->getInstance(m, ctx, rs, &callPath(this, path)->enc, pl.get());
        },
        [&](const ResultObj& r) {
            if (!r.done)
                return;
            if (r.instances.size() != 1)
                noteViolation("a get returned other than one instance");
            if (!r.instances.empty())
                out = r.instances.front();
        });
}

Status Broker::createInstance(const Inst& inst, Path& out)
{
    return request<CMPIInstanceMI>(
        inst.path.cls, MIKind::Instance,
        [&](CMPIInstanceMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->createInstance(m, ctx, rs, &callPath(this, inst.path)->enc, &callInstance(this, inst)->enc);
        },
        [&](const ResultObj& r) {
            if (r.done && !r.paths.empty())
                out = r.paths.front();
        });
}

Status Broker::modifyInstance(const Inst& inst)
{
    return request<CMPIInstanceMI>(
        inst.path.cls, MIKind::Instance,
        [&](CMPIInstanceMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->modifyInstance(m, ctx, rs, &callPath(this, inst.path)->enc, &callInstance(this, inst)->enc,
                                         nullptr);
        },
        noResults);
}

Status Broker::deleteInstance(const Path& path)
{
    return request<CMPIInstanceMI>(
        path.cls, MIKind::Instance,
        [&](CMPIInstanceMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->deleteInstance(m, ctx, rs, &callPath(this, path)->enc);
        },
        noResults);
}

Status Broker::execQuery(const std::string& ns, const std::string& cls, const std::string& query,
                         std::vector<Inst>& out)
{
    return request<CMPIInstanceMI>(
        cls, MIKind::Instance,
        [&](CMPIInstanceMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->execQuery(m, ctx, rs, &callPath(this, {ns, cls, {}})->enc, query.c_str(), "WQL");
        },
        [&](const ResultObj& r) { out = r.instances; });
}

Status Broker::associators(const std::string& assocProvider, const Path& source, const char* assocClass,
                           const char* resultClass, const char* role, const char* resultRole, std::vector<Inst>& out)
{
    return request<CMPIAssociationMI>(
        assocProvider, MIKind::Association,
        [&](CMPIAssociationMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->associators(m, ctx, rs, &callPath(this, source)->enc, assocClass, resultClass, role,
                                      resultRole, nullptr);
        },
        [&](const ResultObj& r) { out = r.instances; });
}

Status Broker::associatorNames(const std::string& assocProvider, const Path& source, const char* assocClass,
                               const char* resultClass, const char* role, const char* resultRole,
                               std::vector<Path>& out)
{
    return request<CMPIAssociationMI>(
        assocProvider, MIKind::Association,
        [&](CMPIAssociationMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->associatorNames(m, ctx, rs, &callPath(this, source)->enc, assocClass, resultClass, role,
                                          resultRole);
        },
        [&](const ResultObj& r) { out = r.paths; });
}

Status Broker::references(const std::string& assocProvider, const Path& source, const char* resultClass,
                          const char* role, std::vector<Inst>& out)
{
    return request<CMPIAssociationMI>(
        assocProvider, MIKind::Association,
        [&](CMPIAssociationMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->references(m, ctx, rs, &callPath(this, source)->enc, resultClass, role, nullptr);
        },
        [&](const ResultObj& r) { out = r.instances; });
}

Status Broker::referenceNames(const std::string& assocProvider, const Path& source, const char* resultClass,
                              const char* role, std::vector<Path>& out)
{
    return request<CMPIAssociationMI>(
        assocProvider, MIKind::Association,
        [&](CMPIAssociationMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            return m->ft->referenceNames(m, ctx, rs, &callPath(this, source)->enc, resultClass, role);
        },
        [&](const ResultObj& r) { out = r.paths; });
}

Status Broker::invokeMethod(const Path& path, const std::string& method, const Named& in, Named& out, Value& ret)
{
    ArgsObj* outArgs = nullptr;
    // What the method may hand back, when its class is known: a method the
    // class lacks has no output.
    static const MethodDef none;
    const ClassDef* c = _internals->findClass(path.cls);
    const MethodDef* def = c ? findMethod(*c, method.c_str()) : nullptr;
    if (c && !def)
        def = &none;
    return request<CMPIMethodMI>(
        path.cls, MIKind::Method,
        [&](CMPIMethodMI* m, const CMPIContext* ctx, const CMPIResult* rs) {
            ArgsObj* inArgs = make<ArgsObj>(this);
            inArgs->brokerOwned = true;
            for (const auto& arg : in)
                inArgs->args.emplace_back(arg.first, handedValue(arg.second));
            outArgs = make<ArgsObj>(this);
            outArgs->brokerOwned = true;
            outArgs->method = def;
            objOf<ResultObj>(rs)->method = def;
            return m->ft->invokeMethod(m, ctx, rs, &callPath(this, path)->enc, method.c_str(), &inArgs->enc,
                                       &outArgs->enc);
        },
        [&](const ResultObj& r) {
            out = outArgs ? outArgs->args : Named();
            ret = r.data.empty() ? Value() : r.data.front();
        });
}

// ---- indications ----

Status Broker::authorizeFilter(const std::string& ns, const std::string& cls)
{
    return request<CMPIIndicationMI>(
        cls, MIKind::Indication,
        [&](CMPIIndicationMI* m, const CMPIContext* ctx, const CMPIResult*) {
            return m->ft->authorizeFilter(m, ctx, &callFilter(this, cls)->enc, cls.c_str(),
                                          &callPath(this, {ns, cls, {}})->enc, "cim-broker");
        },
        noResults);
}

Status Broker::mustPoll(const std::string& ns, const std::string& cls)
{
    return request<CMPIIndicationMI>(
        cls, MIKind::Indication,
        [&](CMPIIndicationMI* m, const CMPIContext* ctx, const CMPIResult*) {
            return m->ft->mustPoll(m, ctx, &callFilter(this, cls)->enc, cls.c_str(),
                                   &callPath(this, {ns, cls, {}})->enc);
        },
        noResults);
}

namespace {

// An activateFilter or enableIndications under way, for sfcb's start.
class StartCall {
public:
    explicit StartCall(Broker::Internals& in) : _in(in)
    {
        std::lock_guard<std::mutex> g(_in.startMutex);
        _in.startCalls++;
    }
    ~StartCall()
    {
        std::lock_guard<std::mutex> g(_in.startMutex);
        _in.startCalls--;
        _in.lastStartCall = std::chrono::steady_clock::now();
    }
    StartCall(const StartCall&) = delete;
    StartCall& operator=(const StartCall&) = delete;

private:
    Broker::Internals& _in;
};

} // namespace

Status Broker::activateFilter(const std::string& ns, const std::string& cls, bool first,
                              const std::string& forClass)
{
    StartCall call(*_internals);
    const std::string& named = forClass.empty() ? cls : forClass;
    return request<CMPIIndicationMI>(
        cls, MIKind::Indication,
        [&](CMPIIndicationMI* m, const CMPIContext* ctx, const CMPIResult*) {
            return m->ft->activateFilter(m, ctx, &callFilter(this, cls)->enc, named.c_str(),
                                         &callPath(this, {ns, named, {}})->enc, first);
        },
        noResults);
}

Status Broker::deactivateFilter(const std::string& ns, const std::string& cls, bool last,
                                const std::string& forClass)
{
    const std::string& named = forClass.empty() ? cls : forClass;
    return request<CMPIIndicationMI>(
        cls, MIKind::Indication,
        [&](CMPIIndicationMI* m, const CMPIContext* ctx, const CMPIResult*) {
            return m->ft->deActivateFilter(m, ctx, &callFilter(this, cls)->enc, named.c_str(),
                                           &callPath(this, {ns, named, {}})->enc, last);
        },
        noResults);
}

Status Broker::enableIndications(const std::string& cls)
{
    StartCall call(*_internals);
    return request<CMPIIndicationMI>(
        cls, MIKind::Indication,
        [&](CMPIIndicationMI* m, const CMPIContext* ctx, const CMPIResult*) {
            return m->ft->enableIndications(m, ctx);
        },
        noResults);
}

Status Broker::disableIndications(const std::string& cls)
{
    return request<CMPIIndicationMI>(
        cls, MIKind::Indication,
        [&](CMPIIndicationMI* m, const CMPIContext* ctx, const CMPIResult*) {
            return m->ft->disableIndications(m, ctx);
        },
        noResults);
}

Status Broker::subscribeLikeSfcb(const std::string& ns, const std::string& cls)
{
    const std::vector<std::string> covered = _internals->classAndSubclasses(cls);
    for (size_t i = 0; i < covered.size(); i++) {
        Status st = activateFilter(ns, cls, i == 0, covered[i]);
        if (st.ok())
            st = enableIndications(cls);
        if (!st.ok())
            return st;
    }
    return Status();
}

Status Broker::subscribeLikePegasus(const std::string& ns, const std::string& cls)
{
    const std::vector<std::string> covered = _internals->classAndSubclasses(cls);
    for (size_t i = 0; i < covered.size(); i++) {
        const Status st = activateFilter(ns, cls, i == 0, covered[i]);
        if (!st.ok())
            return st;
    }
    return enableIndications(cls);
}

Status Broker::unsubscribeLikePegasus(const std::string& ns, const std::string& cls)
{
    const std::vector<std::string> covered = _internals->classAndSubclasses(cls);
    for (size_t i = 0; i < covered.size(); i++) {
        const Status st = deactivateFilter(ns, cls, i + 1 == covered.size(), covered[i]);
        if (!st.ok())
            return st;
    }
    return disableIndications(cls);
}

std::vector<std::string> Broker::logMessages() const
{
    std::lock_guard<std::mutex> g(_internals->logMutex);
    return _internals->logMessages;
}

std::vector<Broker::Delivery> Broker::deliveries() const
{
    std::lock_guard<std::mutex> g(_internals->deliveriesMutex);
    return _internals->deliveries;
}

bool Broker::waitForDeliveries(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> g(_internals->deliveriesMutex);
    return _internals->deliveriesCv.wait_for(g, timeout, [&] { return _internals->deliveries.size() >= count; });
}

// ---- fixture and findings ----

void Broker::setUpcallInstances(const std::string& ns, const std::string& cls, std::vector<Inst> instances)
{
    std::lock_guard<std::mutex> g(_internals->fixtureMutex);
    Internals::Fixture& f = _internals->fixture[{lower(ns), lower(cls)}];
    f.instances = std::move(instances);
    f.rc = CMPI_RC_OK;
}

void Broker::setUpcallError(const std::string& ns, const std::string& cls, CMPIrc rc)
{
    std::lock_guard<std::mutex> g(_internals->fixtureMutex);
    Internals::Fixture& f = _internals->fixture[{lower(ns), lower(cls)}];
    f.instances.clear();
    f.rc = rc;
}

std::string hostName()
{
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "localhost";
}

void Broker::answerHostUpcalls()
{
    Inst system;
    system.path = {"root/zeqag", "ZEQXJP_ComputerSystem",
                   {{"CreationClassName", Value::string("ZEQXJP_ComputerSystem")}, {"Name", Value::string(hostName())}}};
    system.props = system.path.keys;
    setUpcallInstances("root/zeqag", "CIM_ComputerSystem", {system});
}

void Broker::refuseResults(CMPIrc rc) { _internals->resultRefusal = rc; }

size_t Broker::upcallCount() const
{
    std::lock_guard<std::mutex> g(_internals->fixtureMutex);
    return _internals->upcalls;
}

void Broker::noteViolation(const std::string& what)
{
    std::lock_guard<std::mutex> g(_internals->violationsMutex);
    _internals->violations.push_back(what);
}

std::vector<std::string> Broker::violations() const
{
    std::lock_guard<std::mutex> g(_internals->violationsMutex);
    return _internals->violations;
}

} // namespace cimbroker
