// The CMPI adapter: serves each registered provider to a CIM server through
// CMPI. The first factory of a provider creates and loads the provider
// object, the last cleanup of its MIs unloads and deletes it; the MIs
// themselves live in the registration as long as the module. Calls into one
// provider are serialized, its load and unload with them, under that
// provider's own lock: a provider that takes long to load holds up no other
// provider. A module whose provider the server has called is never
// unloaded, nor is this library: nothing of theirs runs at the process's end,
// and nothing here registers an exit handler: a CIM server may call exit()
// from several threads at once with the providers' threads still running
// (see Provider.h).
#include <cimple/Provider.h>
#include <cimple/Ref.h>
#include <cimple/Thread.h>

#include "Pthread_Lock.h"

#include <dlfcn.h>
#include <errno.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <type_traits>
#include <vector>

#include "Convert.h"
#include "RaidLib/Util/StorForkSafe.h"
#include "Request.h"
#include "Types.h"

namespace cimple {
namespace cmpi {

namespace {
thread_local Request* t_request = 0;
}

Request* current_request() { return t_request; }

Request_Scope::Request_Scope(const CMPIBroker* broker, const CMPIContext* context,
                             const Meta_Repository* repository)
{
    _request.broker = broker;
    _request.context = context;
    _request.repository = repository;
    _request.previous = t_request;
    t_request = &_request;
}

Request_Scope::~Request_Scope() { t_request = _request.previous; }

namespace {

const CMPIStatus OK_STATUS = {CMPI_RC_OK, 0};

// A status a CIM server can hand to its client: the CIM status codes
// (CMPI_RC_OK to CMPI_RC_ERR_METHOD_NOT_FOUND); CMPI's own codes (such as
// CMPI_RC_ERR_INVALID_DATA_TYPE) and anything else count as failed.
CMPIrc cim_status(CMPIrc rc)
{
    return rc >= CMPI_RC_OK && rc <= CMPI_RC_ERR_METHOD_NOT_FOUND ? rc : CMPI_RC_ERR_FAILED;
}

template <class T>
void release(T* obj)
{
    if (obj && obj->ft && obj->ft->release)
        obj->ft->release(obj);
}

bool given(const char* s) { return s && *s; }

typedef Pthread_Lock Lock;

typedef Adapter_State Adapter;

int call(Adapter* a, int operation, void* a1 = 0, void* a2 = 0, void* a3 = 0, void* a4 = 0, void* a5 = 0)
{
    clear_error_message();
    return a->registration->proc(a->registration, operation, a->provider, a1, a2, a3, a4, a5, 0, 0);
}

CMPIStatus status(const Adapter* a, CMPIrc rc, const char* message)
{
    CMPIStatus st = {cim_status(rc), 0};
    if (rc != CMPI_RC_OK && message)
        st.msg = a->broker->eft->newString(a->broker, message, 0);
    return st;
}

// The CMPI status of a provider's answer.
CMPIStatus provider_status(const Adapter* a, int code, const char* operation)
{
    CMPIrc rc;
    switch (code) {
    case 0:
        return OK_STATUS;
    case GET_INSTANCE_NOT_FOUND:
        rc = CMPI_RC_ERR_NOT_FOUND;
        break;
    case GET_INSTANCE_UNSUPPORTED:
    case CREATE_INSTANCE_UNSUPPORTED:
    case DELETE_INSTANCE_UNSUPPORTED:
    case MODIFY_INSTANCE_UNSUPPORTED:
    case ENUM_ASSOCIATOR_NAMES_UNSUPPORTED:
    case ENUM_REFERENCES_UNSUPPORTED:
    case INVOKE_METHOD_UNSUPPORTED:
    case ENUM_ASSOCIATORS_UNSUPPORTED:
        rc = CMPI_RC_ERR_NOT_SUPPORTED;
        break;
    default:
        rc = CMPI_RC_ERR_FAILED;
        break;
    }
    if (const char* given = error_message())
        return status(a, rc, given);
    char message[160];
    snprintf(message, sizeof message, "%s of %s: provider status %d", operation, a->meta_class->name, code);
    return status(a, rc, message);
}

// The answer of an MI whose provider was unloaded by its last cleanup: a
// server may still call it (a request racing the cleanup).
CMPIStatus not_loaded(const Adapter* a) { return status(a, CMPI_RC_ERR_FAILED, "the provider is not loaded"); }

template <class MI>
Adapter* adapter_of(MI* mi)
{
    return static_cast<Adapter*>(const_cast<void*>(mi->hdl));
}

// Holds the adapter's lock and makes the request current for up-calls.
class Call {
public:
    Call(Adapter* a, const CMPIContext* ctx) : _guard(a->lock), _scope(a->broker, ctx, a->repository) {}

private:
    Lock _guard;
    Request_Scope _scope;
};

// ---- results ---------------------------------------------------------------

// Hands instances (or their paths) to a CMPIResult.
struct Result_Sink {
    Adapter* adapter;
    const CMPIResult* result;
    String ns;
    const char** props;
    bool names;
    CMPIrc rc = CMPI_RC_OK;

    bool put(const Instance* inst)
    {
        const CMPIBroker* mb = adapter->broker;
        CMPIStatus st = OK_STATUS;
        if (names) {
            CMPIObjectPath* op = make_path(mb, ns.c_str(), inst, &st);
            if (op)
                st = result->ft->returnObjectPath(result, op);
            release(op);
        } else {
            CMPIInstance* ci = make_instance(mb, ns.c_str(), inst, props, &st);
            if (ci)
                st = result->ft->returnInstance(result, ci);
            release(ci);
        }
        if (st.rc == CMPI_RC_OK)
            return true;
        if (rc == CMPI_RC_OK)
            rc = st.rc;
        return false;
    }

    static bool proc(Instance* inst, void* data)
    {
        Ref<Instance> done(inst);   // destroyed whatever put does
        return static_cast<Result_Sink*>(data)->put(inst);
    }

    // The answer of a request whose results went through this sink.
    CMPIStatus finish(int code, const char* operation)
    {
        if (code != 0)
            return provider_status(adapter, code, operation);
        if (rc != CMPI_RC_OK)
            return status(adapter, rc, "a result could not be returned");
        result->ft->returnDone(result);
        return OK_STATUS;
    }
};

// Keeps the instances handed to it.
struct Collector {
    std::vector<Instance*> items;

    ~Collector()
    {
        for (Instance* inst : items)
            destroy(inst);
    }
    static bool proc(Instance* inst, void* data)
    {
        Ref<Instance> held(inst);
        static_cast<Collector*>(data)->items.push_back(inst);
        held.steal();
        return true;
    }
};

// The provider's enumeration into a collector.
int enumerate(Adapter* a, const String& ns, Collector& c)
{
    Ref<Instance> model(create(a->meta_class, true));
    if (!model)
        return -1;
    model->_name_space = ns;
    Handler_Init init = {Collector::proc, &c, 0};
    return call(a, OPERATION_ENUM_INSTANCES, model.ptr(), &init);
}

bool class_served(Adapter* a, const CMPIObjectPath* op) { return is_a(a->meta_class, path_class(op).c_str()); }

CMPIStatus wrong_class(Adapter* a, const CMPIObjectPath* op)
{
    String message("class ");
    message.append(path_class(op));
    message.append(" is not served by this provider");
    return status(a, CMPI_RC_ERR_INVALID_CLASS, message.c_str());
}

CMPIStatus bad_path(Adapter* a, CMPIrc rc)
{
    return status(a, rc, "the object path does not name an instance of the class");
}

// The kinds of MI, as Adapter_State::mis counts them.
enum MI_Kind { INSTANCE_MI = 0, METHOD_MI = 1, ASSOCIATION_MI = 2, INDICATION_MI = 3 };

// ---- instance MI ---------------------------------------------------------------

CMPIStatus enumerate_into(Adapter* a, const CMPIContext* ctx, const CMPIResult* rslt, const CMPIObjectPath* op,
                          const char** props, bool names)
{
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    if (!class_served(a, op))
        return wrong_class(a, op);
    Result_Sink sink{a, rslt, path_namespace(op), props, names};
    Ref<Instance> model(create(a->meta_class, true));
    if (!model)
        return status(a, CMPI_RC_ERR_FAILED, "out of memory");
    model->_name_space = sink.ns;
    Handler_Init init = {Result_Sink::proc, &sink, 0};
    const int code = call(a, OPERATION_ENUM_INSTANCES, model.ptr(), &init);
    model.reset();
    return sink.finish(code, "enumeration");
}

CMPIStatus mi_enumerate_instance_names(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                                       const CMPIObjectPath* op)
{
    return enumerate_into(adapter_of(mi), ctx, rslt, op, 0, true);
}

CMPIStatus mi_enumerate_instances(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                                  const CMPIObjectPath* op, const char** props)
{
    return enumerate_into(adapter_of(mi), ctx, rslt, op, props, false);
}

CMPIStatus mi_get_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const char** props)
{
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    if (!class_served(a, op))
        return wrong_class(a, op);
    CMPIrc rc;
    Ref<Instance> model(from_path(op, a->meta_class, a->repository, STRICT, &rc));
    if (!model)
        return bad_path(a, rc);
    Result_Sink sink{a, rslt, model->_name_space, props, false};
    Ref<Instance> result;
    int code;
    {
        Instance* found = 0;
        code = call(a, OPERATION_GET_INSTANCE, model.ptr(), &found);
        result.reset(found);
    }
    if (code == GET_INSTANCE_UNSUPPORTED) {
        // Served from the provider's enumeration.
        result.reset();
        Collector c;
        code = enumerate(a, model->_name_space, c);
        for (size_t i = 0; code == 0 && i < c.items.size(); i++)
            if (key_eq(c.items[i], model.ptr())) {
                result.reset(c.items[i]);
                c.items.erase(c.items.begin() + static_cast<long>(i));
                break;
            }
    }
    if (code == 0 && !result)
        code = GET_INSTANCE_NOT_FOUND;
    if (code == 0)
        sink.put(result.ptr());
    result.reset();
    return sink.finish(code, "get");
}

CMPIStatus mi_create_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const CMPIInstance* ci)
{
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    if (!class_served(a, op))
        return wrong_class(a, op);
    CMPIrc rc;
    Ref<Instance> inst(from_instance(ci, a->meta_class, a->repository, STRICT, &rc));
    if (!inst)
        return status(a, rc, "the instance does not fit its class");
    inst->_name_space = path_namespace(op);
    Result_Sink sink{a, rslt, inst->_name_space, 0, true};
    int code = call(a, OPERATION_CREATE_INSTANCE, inst.ptr());
    if (code == 0)
        sink.put(inst.ptr());
    return sink.finish(code, "create");
}

CMPIStatus mi_modify_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const CMPIInstance* ci, const char**)
{
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    if (!class_served(a, op))
        return wrong_class(a, op);
    CMPIrc rc;
    Ref<Instance> model(from_path(op, a->meta_class, a->repository, STRICT, &rc));
    if (!model)
        return bad_path(a, rc);
    Ref<Instance> inst(from_instance(ci, a->meta_class, a->repository, STRICT, &rc));
    if (!inst)
        return status(a, rc, "the instance does not fit its class");
    Result_Sink sink{a, rslt, model->_name_space, 0, true};
    return sink.finish(call(a, OPERATION_MODIFY_INSTANCE, model.ptr(), inst.ptr()), "modify");
}

CMPIStatus mi_delete_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op)
{
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    if (!class_served(a, op))
        return wrong_class(a, op);
    CMPIrc rc;
    Ref<Instance> model(from_path(op, a->meta_class, a->repository, STRICT, &rc));
    if (!model)
        return bad_path(a, rc);
    Result_Sink sink{a, rslt, model->_name_space, 0, true};
    return sink.finish(call(a, OPERATION_DELETE_INSTANCE, model.ptr()), "delete");
}

CMPIStatus mi_exec_query(CMPIInstanceMI* mi, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                         const char*, const char*)
{
    return status(adapter_of(mi), CMPI_RC_ERR_NOT_SUPPORTED, "queries are not supported");
}

// ---- association MI ---------------------------------------------------------------

enum Traversal { ASSOCIATORS, REFERENCES };

// The instance an association request starts from, as an instance of the
// module's class the path names; null with OK when the module has no such
// class (then nothing it serves refers to it).
Instance* source_instance(Adapter* a, const CMPIObjectPath* op, CMPIrc* rc)
{
    const Meta_Class* mc = find_meta_class(a->repository, path_class(op).c_str());
    if (!mc) {
        *rc = CMPI_RC_OK;
        return 0;
    }
    return from_path(op, mc, a->repository, STRICT, rc);
}

// Whether the namespace is a name of the interop namespace, which a server
// may answer to under several (sfcb serves "root/PG_InterOp" from its
// "root/interop").
bool names_interop(const String& ns)
{
    for (const char* name : {"root/interop", "root/PG_InterOp", "interop"})
        if (eqi(ns.c_str(), name))
            return true;
    return false;
}

// True when the end an association holds is the object a request names:
// the request's class or a subclass, equal keys, and the same namespace where
// both name one (CIM names namespaces without regard to case; the names of
// the interop namespace are one).
bool same_object(const Instance* end, const Instance* source)
{
    if (!end || !is_subclass(source->meta_class, end->meta_class))
        return false;
    if (!end->_name_space.empty() && !source->_name_space.empty() && !end->_name_space.equali(source->_name_space) &&
        !(names_interop(end->_name_space) && names_interop(source->_name_space)))
        return false;
    return keys_equal(source->meta_class, end, source);
}

bool same_target(const Instance* a, const Instance* b)
{
    return a->meta_class == b->meta_class && a->_name_space.equali(b->_name_space) && key_eq(a, b);
}

// Associators and references served from the provider's enumeration.
int traverse(Adapter* a, Traversal kind, const Instance* source, const String& result_class, const String& role,
             const String& result_role, Result_Sink& sink)
{
    Collector c;
    int code = enumerate(a, sink.ns, c);
    if (code != 0)
        return code;
    std::vector<const Instance*> targets;
    for (const Instance* assoc : c.items) {
        const Meta_Class* amc = assoc->meta_class;
        bool refers = false;
        for (size_t i = 0; i < amc->num_features; i++) {
            const Meta_Feature* r = amc->features[i];
            if (!is_reference(r) || (!role.empty() && !eqi(r->name, role.c_str())))
                continue;
            if (!same_object(r->get_ref(assoc), source))
                continue;
            refers = true;
            if (kind != ASSOCIATORS)
                break;
            for (size_t j = 0; j < amc->num_features; j++) {
                const Meta_Feature* other = amc->features[j];
                if (j == i || !is_reference(other) ||
                    (!result_role.empty() && !eqi(other->name, result_role.c_str())))
                    continue;
                const Instance* target = other->get_ref(assoc);
                if (!target || (!result_class.empty() && !is_a(target->meta_class, result_class.c_str())))
                    continue;
                bool seen = false;
                for (const Instance* t : targets)
                    seen = seen || same_target(t, target);
                if (!seen) {
                    targets.push_back(target);
                    sink.put(target);
                }
            }
        }
        if (kind == REFERENCES && refers)
            sink.put(assoc);
    }
    return 0;
}

CMPIStatus associators(CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                       const CMPIObjectPath* op, const char* assoc_class, const char* result_class, const char* role,
                       const char* result_role, const char** props, bool names)
{
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    Result_Sink sink{a, rslt, path_namespace(op), props, names};
    if (given(assoc_class) && !is_a(a->meta_class, assoc_class))
        return sink.finish(0, "associators");
    CMPIrc rc;
    Ref<Instance> source(source_instance(a, op, &rc));
    if (!source)
        return rc == CMPI_RC_OK ? sink.finish(0, "associators") : bad_path(a, rc);
    String rcl(result_class), rl(role), rrl(result_role);
    Handler_Init init = {Result_Sink::proc, &sink, 0};
    int operation = names ? OPERATION_ENUM_ASSOCIATOR_NAMES : OPERATION_ENUM_ASSOCIATORS;
    int code = call(a, operation, source.ptr(), &rcl, &rl, &rrl, &init);
    if (code == (names ? ENUM_ASSOCIATOR_NAMES_UNSUPPORTED : ENUM_ASSOCIATORS_UNSUPPORTED))
        code = traverse(a, ASSOCIATORS, source.ptr(), rcl, rl, rrl, sink);
    return sink.finish(code, names ? "associator names" : "associators");
}

CMPIStatus references(CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                      const CMPIObjectPath* op, const char* result_class, const char* role, const char** props,
                      bool names)
{
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    Result_Sink sink{a, rslt, path_namespace(op), props, names};
    if (given(result_class) && !is_a(a->meta_class, result_class))
        return sink.finish(0, "references");
    CMPIrc rc;
    Ref<Instance> source(source_instance(a, op, &rc));
    if (!source)
        return rc == CMPI_RC_OK ? sink.finish(0, "references") : bad_path(a, rc);
    Ref<Instance> model(create(a->meta_class, true));
    if (!model)
        return status(a, CMPI_RC_ERR_FAILED, "out of memory");
    model->_name_space = sink.ns;
    String rl(role);
    Handler_Init init = {Result_Sink::proc, &sink, 0};
    int code = call(a, OPERATION_ENUM_REFERENCES, source.ptr(), model.ptr(), &rl, &init);
    if (code == ENUM_REFERENCES_UNSUPPORTED)
        code = traverse(a, REFERENCES, source.ptr(), String(), rl, String(), sink);
    return sink.finish(code, names ? "reference names" : "references");
}

CMPIStatus mi_associators(CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                          const CMPIObjectPath* op, const char* assoc_class, const char* result_class,
                          const char* role, const char* result_role, const char** props)
{
    return associators(mi, ctx, rslt, op, assoc_class, result_class, role, result_role, props, false);
}

CMPIStatus mi_associator_names(CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                               const CMPIObjectPath* op, const char* assoc_class, const char* result_class,
                               const char* role, const char* result_role)
{
    return associators(mi, ctx, rslt, op, assoc_class, result_class, role, result_role, 0, true);
}

CMPIStatus mi_references(CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                         const CMPIObjectPath* op, const char* result_class, const char* role, const char** props)
{
    return references(mi, ctx, rslt, op, result_class, role, props, false);
}

CMPIStatus mi_reference_names(CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const char* result_class, const char* role)
{
    return references(mi, ctx, rslt, op, result_class, role, 0, true);
}

// ---- method MI -----------------------------------------------------------------------

CMPIStatus mi_invoke_method(CMPIMethodMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                            const CMPIObjectPath* op, const char* method, const CMPIArgs* in, CMPIArgs* out)
{
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    if (!class_served(a, op))
        return wrong_class(a, op);
    const Meta_Feature* mf = find_feature(a->meta_class, method, CIMPLE_FLAG_METHOD);
    if (!mf) {
        String message("no method ");
        message.append(method ? method : "");
        message.append(" in class ");
        message.append(a->meta_class->name);
        return status(a, CMPI_RC_ERR_METHOD_NOT_FOUND, message.c_str());
    }
    // A path without keys invokes the method on the class.
    CMPIrc rc = CMPI_RC_OK;
    Ref<Instance> self(op->ft->getKeyCount(op, 0) == 0 ? create(a->meta_class, true)
                                                        : from_path(op, a->meta_class, a->repository, STRICT, &rc));
    if (!self)
        return bad_path(a, rc);
    self->_name_space = path_namespace(op);
    Ref<Instance> params(create(mf->meta_class, true));
    if (!params)
        return status(a, CMPI_RC_ERR_FAILED, "out of memory");
    const Meta_Class* pmc = mf->meta_class;
    for (size_t i = 0; in && i < pmc->num_features; i++) {
        const Meta_Feature* p = pmc->features[i];
        if (!(p->flags & CIMPLE_FLAG_IN))
            continue;
        CMPIStatus st = OK_STATUS;
        CMPIData d = in->ft->getArg(in, p->name, &st);
        if (st.rc != CMPI_RC_OK || (d.state & CMPI_notFound))
            continue;
        if (from_data(d, p, params.ptr(), a->repository, STRICT) != CMPI_RC_OK) {
            String message("argument ");
            message.append(p->name);
            message.append(" does not fit its parameter");
            return status(a, CMPI_RC_ERR_INVALID_PARAMETER, message.c_str());
        }
    }
    int code = call(a, OPERATION_INVOKE_METHOD, self.ptr(), params.ptr());
    if (code != 0)
        return provider_status(a, code, mf->name);
    String ns = self->_name_space;
    for (size_t i = 0; i < pmc->num_features; i++) {
        const Meta_Feature* p = pmc->features[i];
        if (!(p->flags & CIMPLE_FLAG_OUT))
            continue;
        Out_Value v;
        rc = to_value(a->broker, ns.c_str(), p, params.ptr(), v);
        if (rc == CMPI_RC_OK && !v.null) {
            if (eqi(p->name, "return_value")) {
                rc = rslt->ft->returnData(rslt, v.ptr(), v.type).rc;
                // Read when the result is written out: the broker frees it.
                v.give_up();
            }
            else if (out)
                rc = out->ft->addArg(out, p->name, v.ptr(), v.type).rc;
        }
        if (rc != CMPI_RC_OK)
            return status(a, rc, "an output could not be returned");
    }
    rslt->ft->returnDone(rslt);
    return OK_STATUS;
}

// ---- indication MI ----------------------------------------------------------------------

// The server's start. sfcb re-activates its saved subscriptions (the module
// gets activateFilter and enableIndications, for each class of each filter)
// before it can take indications: a delivery in that window blocks inside the
// server for good, holding the provider process's up-calls. So the first
// delivery of each enabling waits until no activateFilter or
// enableIndications of any provider of the process is under way, from its
// arrival (waiting for its provider's lock included) to its return, none has
// arrived or returned for a pause (START_PAUSE_MS, or the delay when that is
// shorter), and the delay has passed since the last of them arrived or
// returned, or since the indication it delivers was handed over, whichever
// comes first. So a server whose calls keep coming, with pauses between
// them, holds an indication no longer than the delay; and none is delivered
// just as the last of a start's calls returns, which sfcb's start window
// outlasts by moments. Nothing waits for that: a provider's indications are
// queued and its thread goes on (see Courier). Plain data, never destroyed.
std::atomic<int> start_calls{0};
// Hold-off clock time of the last arrival or return, in nanoseconds.
std::atomic<long long> start_calls_done{0};
std::atomic<unsigned> delivery_delay_ms{DELIVERY_DELAY_MS};
const long long START_PAUSE_MS = 500;
std::atomic<Hold_Off_Clock> hold_off_clock{nullptr};
// The indications handed over to couriers, those delivered and those
// dropped, for the tests; and the couriers' threads that have not ended.
std::atomic<unsigned long long> handed_over{0};
std::atomic<unsigned long long> delivered{0};
std::atomic<unsigned long long> dropped{0};
std::atomic<unsigned> delivering_threads{0};

// The hold-off's clock: a steady clock in nanoseconds, or the tests'.
long long steady_ns()
{
    if (const Hold_Off_Clock clock = hold_off_clock.load())
        return clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void wake_couriers();

// An activateFilter or enableIndications, under way from its arrival to its
// return; the delay starts again at both.
class Start_Call {
public:
    Start_Call()
    {
        start_calls++;
        start_calls_done.store(steady_ns());
    }
    ~Start_Call()
    {
        start_calls_done.store(steady_ns());
        start_calls--;
        wake_couriers();
    }
    Start_Call(const Start_Call&) = delete;
    Start_Call& operator=(const Start_Call&) = delete;
};

// How long a first delivery, of an indication handed over at `handed`, must
// still wait (0: it may go now); while a call is under way, until it
// returns (a courier is woken then).
std::chrono::nanoseconds start_wait(long long handed)
{
    if (start_calls.load() > 0)
        return std::chrono::hours(1);
    const long long delay = 1000000ll * delivery_delay_ms.load();
    const long long last = start_calls_done.load();
    const long long open = std::max(last + std::min(delay, 1000000ll * START_PAUSE_MS), std::min(last, handed) + delay);
    return std::chrono::nanoseconds(std::max(0ll, open - steady_ns()));
}

// A line about a provider's indications: into the module's own log (see
// CIMPLE_MODULE_LOG), and the server's log where the server keeps one (sfcb
// answers logMessage with CMPI_RC_ERR_NOT_SUPPORTED and keeps nothing).
void log_line(const Adapter* a, const CMPIBroker* mb, CMPISeverity severity, const char* line) noexcept
{
    if (void (*module_log)(const char*) = a->registration->module->log) {
        try {
            module_log(line);
        } catch (...) {
        }
    }
    if (mb && mb->eft && mb->eft->logMessage)
        mb->eft->logMessage(mb, severity, "cimple", line, 0);
}

class Courier;

// The couriers not yet freed, newest first, and the number the next one
// gets: plain data, never destroyed.
pthread_mutex_t couriers_lock = PTHREAD_MUTEX_INITIALIZER;
Courier* couriers = 0;
unsigned long long next_courier = 0;

// Delivers the indications of one enabling of a provider from a thread of its
// own, attached to the broker with a context prepared on the enabling
// request's thread. A provider thread hands an indication over and goes on:
// the courier queues it and delivers the queue in order, the first once the
// server has started (see start_wait); once the server may take indications,
// the provider's thread waits for its own indication's delivery, so that a
// provider that hands over faster than the server takes them is held back,
// except while a call that may end its deliveries is under way (a
// disabling, an enabling, the unload: see Adapter_State::ending_calls),
// which may wait for that thread. Nothing the server calls waits for a
// delivery.
//
// The thread is started before the broker prepares its context and waits for
// it, so that a prepared context always reaches a running thread, which
// attaches it and at its end detaches it (detaching releases it). The
// framework never releases a prepared context itself: one that cannot be
// attached stays the broker's.
//
// When the provider lets the courier go (it ends its handler: a disabling,
// an unload, or a new enabling that replaces it), nothing waits for its
// thread: a delivery under way finishes, or fails, on it, and what it
// queued is still delivered there, at once when the server has started;
// else it goes on waiting in the queue of the provider's newest courier
// whose thread runs, made by a later enabling; with none (no subscription
// is left to receive it) it is dropped, each said in the log. The courier
// goes with the last of the two ends: its thread's and the provider's.
// The thread may outlive the provider's unload: its module (and with it this
// library) stays loaded for the rest of the process from its first factory
// call on (keep_module), so that the thread never comes back into code that
// is gone.
class Courier {
public:
    Courier(Adapter* a, const String& ns) : _adapter(a), _mb(a->broker), _ns(ns)
    {
        Lock guard(couriers_lock);
        _number = next_courier++;
        _next = couriers;
        if (_next)
            _next->_previous = this;
        couriers = this;
    }

    Courier(const Courier&) = delete;
    Courier& operator=(const Courier&) = delete;

    // Starts the thread, which nothing joins; throws when none can be
    // started.
    void start()
    {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        delivering_threads++;
        pthread_t thread;
        const int failed = create_thread(&thread, &attr, thread_proc, this);
        pthread_attr_destroy(&attr);
        if (failed) {
            delivering_threads--;
            std::lock_guard<std::mutex> g(_m);
            _ended = true;
            throw std::system_error(EAGAIN, std::generic_category(), "no thread for the indications");
        }
    }

    // Hands the started thread its context; null (the broker prepared none)
    // ends the thread.
    void attach(CMPIContext* ctx) noexcept
    {
        {
            std::lock_guard<std::mutex> g(_m);
            _ctx = ctx;
            _given = true;
        }
        _cv.notify_all();
    }

    // The provider ends its handler: what is still held back goes to a
    // newer courier or, with none, is dropped by the thread (see above),
    // which ends once its queue is done. Waits for nothing.
    void let_go() noexcept
    {
        bool ended;
        {
            Lock guard(couriers_lock);
            std::lock_guard<std::mutex> g(_m);
            _let_go = true;
            _given = true;
            if (!_open && _first) {
                if (start_wait(_first->handed).count() == 0)
                    _open = true;
                else
                    for (Courier* c = couriers; c && _first; c = c->_next)
                        if (c->_adapter == _adapter && c->_number > _number && !c->_let_go)
                            c->take_over(_first, _last, _held);
            }
            // Woken under the lock: once it is let go, its thread may end and
            // free it as soon as the lock is let go.
            _cv.notify_all();
            ended = _ended;
            if (ended)
                unlink();
        }
        if (ended)
            delete this;
    }

    // Takes the indication over and queues it. Once the server may take
    // indications it waits until this one is delivered (but while a call
    // that may end the deliveries is under way); before that it goes on at
    // once. False when the indication is lost (the queue held back is full,
    // no memory for its place, the server gave the thread no context),
    // which the log says.
    bool post(Instance* inst)
    {
        handed_over++;
        Ref<Instance> owned(inst);
        std::unique_lock<std::mutex> g(_m);
        const char* lost = 0;
        Job* job = 0;
        if (_started && !_attached)
            lost = NO_CONTEXT;
        else if (_ended)
            lost = "its delivery has ended";
        else if (!_open && _held >= MAX_HELD)
            lost = "too many indications were waiting for the server's start";
        else if (!(job = new (std::nothrow) Job))
            lost = "no memory was left to queue it";
        if (lost) {
            g.unlock();
            drop(inst->meta_class->name, lost);
            return false;
        }
        job->inst.reset(owned.steal());
        job->handed = steady_ns();
        job->held = !_open;
        const bool waits = _open && !unheld();
        job->owners = waits ? 2 : 1;
        _held += job->held;
        (_last ? _last->next : _first) = job;
        _last = job;
        _cv.notify_all();
        if (!waits)
            return true;
        _cv.wait(g, [&] { return job->done || unheld(); });
        const bool ok = job->done ? job->ok : true;
        if (--job->owners == 0) {
            g.unlock();
            delete job;
        }
        return ok;
    }

    static bool proc(Instance* inst, void* data) { return static_cast<Courier*>(data)->post(inst); }
    static void end(void* data) { static_cast<Courier*>(data)->let_go(); }

    // Around a fork, which waits for no delivery: the couriers' list and each
    // one's queue are whole in the child, under their locks, which the fork
    // takes in their order (the list's, then the couriers' oldest first) and
    // which are held only for a moment, never across a delivery or a wait.
    // In the child no courier's thread runs. A condition variable that one
    // of them, or a poster, waited on is left as it was: glibc's (2.36, with
    // the rework of its groups that its stable updates carry) lets the
    // child notify it and wait on it; only its destruction waits for the
    // waiters it had, and a courier with a thread or a poster waiting at
    // the fork is never destroyed in the child (its thread, which ends it,
    // does not run there, and a provider lets a courier go only once its
    // posting threads have ended).
    static void lock_all_for_fork()
    {
        pthread_mutex_lock(&couriers_lock);
        Courier* oldest = couriers;
        while (oldest && oldest->_next)
            oldest = oldest->_next;
        for (Courier* c = oldest; c; c = c->_previous)
            c->_m.lock();
    }
    static void unlock_all_in_parent()
    {
        for (Courier* c = couriers; c; c = c->_next)
            c->_m.unlock();
        pthread_mutex_unlock(&couriers_lock);
    }
    static void unlock_all_in_child()
    {
        for (Courier* c = couriers; c; c = c->_next)
            c->_m.unlock();
        pthread_mutex_unlock(&couriers_lock);
    }

    // Wakes every courier to look at the hold-off again, or, for an
    // adapter, its posters to look at its calls that may end the deliveries.
    static void wake_all(const Adapter* only = 0)
    {
        Lock guard(couriers_lock);
        for (Courier* c = couriers; c; c = c->_next) {
            if (only && c->_adapter != only)
                continue;
            // Taken and let go: a courier between its look and its wait is
            // then waiting.
            { std::lock_guard<std::mutex> g(c->_m); }
            c->_cv.notify_all();
        }
    }

private:
    ~Courier() = default;

    // An indication on its way: owned by the queue and its thread, and, while
    // a poster waits for it, by the poster too (`owners`); the last of them
    // frees it. The poster is told when it is `done`.
    struct Job {
        Ref<Instance> inst;
        Job* next = 0;
        // The hold-off clock's time at which it was handed over.
        long long handed = 0;
        // Queued while the first delivery was held back.
        bool held = false;
        int owners = 1;
        bool done = false;
        bool ok = false;
    };

    static constexpr const char* NO_CONTEXT = "the server gave the delivering thread no context";
    // Indications held back for the server's start, at most, per courier.
    static const size_t MAX_HELD = 10000;

    // Whether posters go on without waiting for their delivery; the caller
    // holds _m.
    bool unheld() const { return _let_go || _adapter->ending_calls.load() > 0; }

    // A job leaves the queue: its poster learns how it went, and it goes
    // with its last owner.
    void finish(Job* job, bool ok)
    {
        job->inst.reset();
        bool last;
        {
            std::lock_guard<std::mutex> g(_m);
            job->ok = ok;
            job->done = true;
            last = --job->owners == 0;
        }
        _cv.notify_all();
        if (last)
            delete job;
    }

    // The first job, taken off the queue; the caller holds _m.
    Job* take_first()
    {
        Job* job = _first;
        _first = job->next;
        if (!_first)
            _last = 0;
        _held -= job->held;
        return job;
    }

    // Puts the jobs first..last, `held` of them (an older courier's, held
    // back, none waited for) ahead of its own when its thread runs (it has
    // attached its context, or has yet to try); else leaves them. The
    // caller holds couriers_lock, and the older courier's lock (always taken
    // before a newer one's).
    void take_over(Job*& first, Job*& last, size_t& held)
    {
        {
            std::lock_guard<std::mutex> g(_m);
            if (_ended || (_started && !_attached))
                return;
            last->next = _first;
            if (!_first)
                _last = last;
            _first = first;
            _held += held;
        }
        first = last = 0;
        held = 0;
        _cv.notify_all();
    }

    // Takes it out of the couriers; the caller holds couriers_lock.
    void unlink()
    {
        (_previous ? _previous->_next : couriers) = _next;
        if (_next)
            _next->_previous = _previous;
    }

    static void* thread_proc(void* self)
    {
        static_cast<Courier*>(self)->run();
        delivering_threads--;
        return nullptr;
    }

    void run()
    {
        std::unique_lock<std::mutex> g(_m);
        _cv.wait(g, [&] { return _given; });
        CMPIContext* ctx = _ctx;
        g.unlock();
        const bool attached = ctx && _mb->bft->attachThread(_mb, ctx).rc == CMPI_RC_OK;
        g.lock();
        _started = true;
        _attached = attached;
        while (attached) {
            if (!_first) {
                if (_let_go)
                    break;
                _cv.wait(g);
                continue;
            }
            if (!_open) {
                if (_let_go)
                    break;
                const std::chrono::nanoseconds wait = start_wait(_first->handed);
                if (wait.count() > 0) {
                    _cv.wait_for(g, wait);
                    continue;
                }
                _open = true;
            }
            Job* job = take_first();
            g.unlock();
            finish(job, deliver(ctx, job->inst.ptr()));
            g.lock();
        }
        // What is left could not be delivered: dropped, each said.
        const char* reason = attached ? "its delivery ended before the server could take it, and no subscription "
                                        "is left to receive it"
                                      : NO_CONTEXT;
        while (_first) {
            Job* job = take_first();
            g.unlock();
            drop(job->inst->meta_class->name, reason);
            finish(job, false);
            g.lock();
        }
        g.unlock();
        if (attached)
            _mb->bft->detachThread(_mb, ctx);
        bool let_go;
        {
            Lock guard(couriers_lock);
            g.lock();
            _ended = true;
            let_go = _let_go;
            if (let_go)
                unlink();
            g.unlock();
        }
        if (let_go)
            delete this;
    }

    // The log's line for an indication of the class that is not delivered;
    // counted once said.
    void drop(const char* cls, const char* reason) noexcept
    {
        char line[256];
        snprintf(line, sizeof line, "an indication of %s was dropped: %s", cls, reason);
        log_line(_adapter, _mb, CMPI_SEV_WARNING, line);
        dropped++;
    }

    // One indication to the broker; false when it was not delivered. One
    // the server refuses, or whose delivery throws, is dropped with its
    // line, and the thread goes on with the next one.
    bool deliver(const CMPIContext* ctx, const Instance* inst) noexcept
    {
        char reason[64];
        try {
            const CMPIrc rc = convert_and_deliver(ctx, inst);
            if (rc == CMPI_RC_OK) {
                delivered++;
                return true;
            }
            snprintf(reason, sizeof reason, "the server refused it (status %d)", static_cast<int>(rc));
        } catch (const std::bad_alloc&) {
            snprintf(reason, sizeof reason, "out of memory");
        } catch (const std::exception& e) {
            snprintf(reason, sizeof reason, "%s", e.what());
        } catch (...) {
            snprintf(reason, sizeof reason, "an unknown exception");
        }
        drop(inst->meta_class->name, reason);
        return false;
    }

    CMPIrc convert_and_deliver(const CMPIContext* ctx, const Instance* inst)
    {
        const char* ns = inst->_name_space.empty() ? _ns.c_str() : inst->_name_space.c_str();
        CMPIStatus st = OK_STATUS;
        CMPIInstance* ci = make_instance(_mb, ns, inst, 0, &st);
        if (!ci)
            return st.rc == CMPI_RC_OK ? CMPI_RC_ERR_FAILED : st.rc;
        st = _mb->bft->deliverIndication(_mb, ctx, ns, ci);
        release(ci);
        return st.rc;
    }

    // The provider's adapter; its place in the couriers, and its number.
    const Adapter* const _adapter;
    Courier* _previous = 0;
    Courier* _next = 0;
    unsigned long long _number = 0;
    const CMPIBroker* _mb;
    String _ns;
    std::mutex _m;
    std::condition_variable _cv;
    // The jobs waiting, oldest first.
    Job* _first = 0;
    Job* _last = 0;
    // The context handed to the thread, once _given.
    CMPIContext* _ctx = 0;
    bool _given = false;
    // Set once the thread tried to attach the context, with how it went.
    bool _started = false;
    bool _attached = false;
    // Set once the provider let it go, and once its thread has ended (or
    // none could be started).
    bool _let_go = false;
    bool _ended = false;
    // Jobs in the queue held back for the server's start.
    size_t _held = 0;
    // Set once the first delivery may go (see start_wait).
    bool _open = false;
};

void wake_couriers() { Courier::wake_all(); }

StorForkSafe couriers_around_forks(Courier::lock_all_for_fork, Courier::unlock_all_in_parent,
                                   Courier::unlock_all_in_child);

// The modules whose providers are registered, in their order, and their
// registrations: a forked child renews every adapter's lock, which another
// thread may hold across a whole call of its provider at the fork. They
// change under modules_lock, which the fork takes, held only for a moment;
// a module joins them at its first factory call (keep_module), and is never
// unloaded after. Plain data, never destroyed.
pthread_mutex_t modules_lock = PTHREAD_MUTEX_INITIALIZER;
Module* registered_modules = 0;

void lock_modules() { pthread_mutex_lock(&modules_lock); }
void unlock_modules() { pthread_mutex_unlock(&modules_lock); }
void renew_adapters_in_child()
{
    for (Module* m = registered_modules; m; m = m->next_registered)
        for (Registration* r = m->registrations; r; r = r->next)
            StorForkSafe::Renew(r->adapter.lock);
    pthread_mutex_unlock(&modules_lock);
}
StorForkSafe adapters_around_forks(lock_modules, unlock_modules, renew_adapters_in_child);

// A call into the provider that may end its deliveries, for its duration
// (see Adapter_State::ending_calls): its posters waiting for a delivery go on.
class Ending_Call {
public:
    explicit Ending_Call(Adapter* a) : _a(a)
    {
        _a->ending_calls++;
        Courier::wake_all(_a);
    }
    ~Ending_Call() { _a->ending_calls--; }
    Ending_Call(const Ending_Call&) = delete;
    Ending_Call& operator=(const Ending_Call&) = delete;

private:
    Adapter* _a;
};

// Lets a courier go, for a unique_ptr that holds it until a handler takes it.
struct Let_Go {
    void operator()(Courier* c) const { c->let_go(); }
};

CMPIStatus mi_authorize_filter(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*, const char*,
                               const CMPIObjectPath*, const char*)
{
    return OK_STATUS;
}

CMPIStatus mi_must_poll(CMPIIndicationMI* mi, const CMPIContext*, const CMPISelectExp*, const char*,
                        const CMPIObjectPath*)
{
    return status(adapter_of(mi), CMPI_RC_ERR_NOT_SUPPORTED, "the provider delivers its indications itself");
}

CMPIStatus mi_activate_filter(CMPIIndicationMI* mi, const CMPIContext* ctx, const CMPISelectExp*, const char*,
                              const CMPIObjectPath* op, CMPIBoolean)
{
    Start_Call starting;
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    if (op) {
        String ns = path_namespace(op);
        if (!ns.empty()) {
            // Kept as it was when no copy can be made.
            if (char* copy = strdup(ns.c_str())) {
                free(a->indication_ns);
                a->indication_ns = copy;
            }
        }
    }
    return OK_STATUS;
}

CMPIStatus mi_deactivate_filter(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*, const char*,
                                const CMPIObjectPath*, CMPIBoolean)
{
    return OK_STATUS;
}

CMPIStatus mi_enable_indications(CMPIIndicationMI* mi, const CMPIContext* ctx)
{
    Start_Call starting;
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    if (!a->provider)
        return not_loaded(a);
    // Indications go to the namespace of the filters, else the one the
    // provider was loaded for.
    String ns(a->indication_ns ? a->indication_ns : "");
    if (ns.empty()) {
        CMPIStatus st = OK_STATUS;
        CMPIData d = ctx->ft->getEntry(ctx, CMPIInitNameSpace, &st);
        if (st.rc == CMPI_RC_OK && !(d.state & CMPI_nullValue))
            ns = d.type == CMPI_string ? String(chars(d.value.string))
                                       : d.type == CMPI_chars ? String(d.value.chars) : String();
    }
    if (ns.empty())
        ns = "root/cimv2";
    // Until the provider's dispatcher takes the courier over, a throw lets
    // it go with its thread, which detaches the context it attached.
    std::unique_ptr<Courier, Let_Go> courier(new Courier(a, ns));
    courier->start();
    CMPIContext* prepared = a->broker->bft->prepareAttachThread(a->broker, ctx);
    courier->attach(prepared);
    if (!prepared)
        return status(a, CMPI_RC_ERR_FAILED, "the broker prepared no context for the delivering thread");
    Handler_Init init = {Courier::proc, courier.get(), Courier::end};
    courier.release();
    a->indications_enabled = true;
    // The provider may replace its handler, and wait for its threads.
    Ending_Call ending(a);
    return provider_status(a, call(a, OPERATION_ENABLE_INDICATIONS, &init), "enable indications");
}

CMPIStatus mi_disable_indications(CMPIIndicationMI* mi, const CMPIContext* ctx)
{
    Adapter* a = adapter_of(mi);
    Call scope(a, ctx);
    // Unloaded by a cleanup meanwhile: nothing is enabled.
    if (!a->provider)
        return OK_STATUS;
    a->indications_enabled = false;
    Ending_Call ending(a);
    return provider_status(a, call(a, OPERATION_DISABLE_INDICATIONS), "disable indications");
}

// ---- MI life cycle -----------------------------------------------------------

int mis_held(const Adapter* a) { return a->mis[0] + a->mis[1] + a->mis[2] + a->mis[3]; }

// The cleanup of one MI. An MI the server no longer holds (cleaned up
// before: sfcb may clean one MI up twice, at once) has nothing left to do.
// One that is not terminating (the server found the provider idle) first
// asks the module, then the provider, and while either answers "not now"
// answers CMPI_RC_DO_NOT_UNLOAD and changes nothing. Otherwise the MI no
// longer counts, and the last one unloads and deletes the provider. An
// unload that throws leaves the counts and the provider as they were, so
// that a later cleanup can unload it. The unload does not wait for a first
// delivery held back for the server's start: with no subscription left to
// receive it, it is dropped; nor for a delivery under way (see Courier).
CMPIStatus release_adapter(Adapter* a, const CMPIContext* ctx, bool terminating, MI_Kind kind)
{
    Lock guard(a->lock);
    if (a->mis[kind] == 0)
        return OK_STATUS;
    if (!terminating) {
        Module* module = a->registration->module;
        if (module->can_unload && module->can_unload() == UNLOAD_NOT_NOW)
            return {CMPI_RC_DO_NOT_UNLOAD, 0};
        Call scope(a, ctx);
        if (call(a, OPERATION_CAN_UNLOAD) == UNLOAD_NOT_NOW)
            return {CMPI_RC_DO_NOT_UNLOAD, 0};
    }
    if (mis_held(a) > 1) {
        a->mis[kind]--;
        return OK_STATUS;
    }
    {
        Call scope(a, ctx);
        Ending_Call ending(a);
        call(a, OPERATION_UNLOAD);
        call(a, OPERATION_DESTROY_PROVIDER);
        a->provider = 0;
    }
    if (void (*unloaded)() = a->registration->module->unloaded)
        unloaded();
    a->mis[kind] = 0;
    a->indications_enabled = false;
    free(a->indication_ns);
    a->indication_ns = 0;
    return OK_STATUS;
}

template <class MI, MI_Kind KIND>
CMPIStatus mi_cleanup(MI* mi, const CMPIContext* ctx, CMPIBoolean terminating)
{
    return release_adapter(adapter_of(mi), ctx, terminating != 0, KIND);
}

// ---- the tables -----------------------------------------------------------------------

// An MI operation as the server calls it. No exception reaches the server: a
// failed allocation, or any other exception, is the operation's failure.
template <auto Operation>
struct Guarded;

template <class MI, class... Args, CMPIStatus (*Operation)(MI*, Args...)>
struct Guarded<Operation> {
    static CMPIStatus call(MI* mi, Args... args) noexcept
    {
        const char* message;
        try {
            return Operation(mi, args...);
        } catch (const std::bad_alloc&) {
            message = "out of memory";
        } catch (...) {
            message = "the provider failed";
        }
        CMPIStatus st = {CMPI_RC_ERR_FAILED, 0};
        try {
            st = status(adapter_of(mi), CMPI_RC_ERR_FAILED, message);
        } catch (...) {
        }
        return st;
    }
};

const char ADAPTER_NAME[] = "cimple_cmpi_adapter";

const CMPIInstanceMIFT instance_ft = {CMPICurrentVersion,
                                      CMPICurrentVersion,
                                      ADAPTER_NAME,
                                      Guarded<mi_cleanup<CMPIInstanceMI, INSTANCE_MI>>::call,
                                      Guarded<mi_enumerate_instance_names>::call,
                                      Guarded<mi_enumerate_instances>::call,
                                      Guarded<mi_get_instance>::call,
                                      Guarded<mi_create_instance>::call,
                                      Guarded<mi_modify_instance>::call,
                                      Guarded<mi_delete_instance>::call,
                                      Guarded<mi_exec_query>::call};

const CMPIMethodMIFT method_ft = {CMPICurrentVersion, CMPICurrentVersion, ADAPTER_NAME,
                                  Guarded<mi_cleanup<CMPIMethodMI, METHOD_MI>>::call, Guarded<mi_invoke_method>::call};

const CMPIAssociationMIFT association_ft = {CMPICurrentVersion,
                                            CMPICurrentVersion,
                                            ADAPTER_NAME,
                                            Guarded<mi_cleanup<CMPIAssociationMI, ASSOCIATION_MI>>::call,
                                            Guarded<mi_associators>::call,
                                            Guarded<mi_associator_names>::call,
                                            Guarded<mi_references>::call,
                                            Guarded<mi_reference_names>::call};

const CMPIIndicationMIFT indication_ft = {CMPICurrentVersion,
                                          CMPICurrentVersion,
                                          ADAPTER_NAME,
                                          Guarded<mi_cleanup<CMPIIndicationMI, INDICATION_MI>>::call,
                                          Guarded<mi_authorize_filter>::call,
                                          Guarded<mi_must_poll>::call,
                                          Guarded<mi_activate_filter>::call,
                                          Guarded<mi_deactivate_filter>::call,
                                          Guarded<mi_enable_indications>::call,
                                          Guarded<mi_disable_indications>::call};

void fail(const CMPIBroker* mb, CMPIStatus* st, CMPIrc rc, const char* message)
{
    if (!st)
        return;
    st->rc = rc;
    st->msg = mb && mb->eft ? mb->eft->newString(mb, message, 0) : 0;
}

// Keeps the module of the provider (and the libraries it needs, this one
// among them) loaded for the rest of the process, and lists it for the
// renewal of its adapters' locks in a forked child: a call into it, or a
// thread of its providers, may then be under way whenever the server closes
// it, and nothing of it runs at the process's end. Called within a call of
// the server, which holds the module loaded.
void keep_module(Module* module)
{
    // Outside the list's lock, which a fork takes: the loader's lock is
    // taken here.
    Dl_info info;
    if (dladdr(module, &info) && info.dli_fname)
        if (void* loaded = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(loaded);
    Lock hold(modules_lock);
    Module** at = &registered_modules;
    while (*at && *at != module)
        at = &(*at)->next_registered;
    if (!*at)
        *at = module;
}

// The adapter of a provider, its provider object created and loaded by
// the first factory called (and again after the last cleanup); counts one
// more MI of that kind held by the server. All under the provider's own lock
// (recursive: a provider's load may reach a factory of its own again through
// an up-call), which every MI call holds while it reads them: a factory of
// the provider, or a call, waits for its load; another provider's does not.
Adapter* acquire(Registration* reg, const CMPIBroker* mb, const CMPIContext* ctx, CMPIStatus* st, MI_Kind kind)
{
    keep_module(reg->module);
    Adapter* a = &reg->adapter;
    Lock guard(a->lock);
    if (!a->meta_class) {
        // Set once: an MI may be called, and read them, at any time after.
        reg->proc(reg, OPERATION_GET_META_CLASS, &a->meta_class, 0, 0, 0, 0, 0, 0, 0);
        reg->proc(reg, OPERATION_GET_REPOSITORY, &a->repository, 0, 0, 0, 0, 0, 0, 0);
    }
    if (!a->provider) {
        void* made = 0;
        int code = reg->proc(reg, OPERATION_CREATE_PROVIDER, &made, 0, 0, 0, 0, 0, 0, 0);
        if (code == 0 && made) {
            a->broker = mb;
            Call scope(a, ctx);
            a->provider = made;
            try {
                code = call(a, OPERATION_LOAD);
            } catch (...) {
                call(a, OPERATION_DESTROY_PROVIDER);
                a->provider = 0;
                throw;
            }
            if (code != 0) {
                call(a, OPERATION_DESTROY_PROVIDER);
                a->provider = 0;
            }
        } else {
            code = -1;
        }
        if (code != 0) {
            fail(mb, st, CMPI_RC_ERR_FAILED, "the provider could not be created and loaded");
            return 0;
        }
    }
    a->mis[kind]++;
    return a;
}

// A factory: the MI of that kind of the provider. No exception reaches the
// server: a failed allocation, or any other exception, makes no MI.
template <class MI, MI Adapter::*member, MI_Kind KIND>
MI* create_mi(Registration* reg, const CMPIBroker* mb, const CMPIContext* ctx, CMPIStatus* st) noexcept
{
    if (!reg || !mb) {
        fail(mb, st, CMPI_RC_ERR_FAILED, "no broker");
        return 0;
    }
    const char* message;
    try {
        Adapter* a = acquire(reg, mb, ctx, st, KIND);
        return a ? &(a->*member) : 0;
    } catch (const std::bad_alloc&) {
        message = "out of memory";
    } catch (...) {
        message = "the provider could not be created and loaded";
    }
    try {
        fail(mb, st, CMPI_RC_ERR_FAILED, message);
    } catch (...) {
    }
    return 0;
}

} // namespace
} // namespace cmpi

unsigned set_delivery_delay_for_test(unsigned milliseconds)
{
    const unsigned before = cmpi::delivery_delay_ms.exchange(milliseconds);
    cmpi::wake_couriers();
    return before;
}

Hold_Off_Clock set_hold_off_clock_for_test(Hold_Off_Clock clock)
{
    const Hold_Off_Clock before = cmpi::hold_off_clock.exchange(clock);
    cmpi::wake_couriers();
    return before;
}

int start_calls_for_test() { return cmpi::start_calls.load(); }

unsigned long long indications_handed_over_for_test() { return cmpi::handed_over.load(); }

unsigned long long indications_delivered_for_test() { return cmpi::delivered.load(); }

unsigned long long indications_dropped_for_test() { return cmpi::dropped.load(); }

unsigned delivering_threads_for_test() { return cmpi::delivering_threads.load(); }

static_assert(std::is_trivially_destructible<Registration>::value,
              "a registration, with its adapter state, is never destroyed while the module is mapped");

void register_provider(Registration* reg)
{
    cmpi::Adapter* a = &reg->adapter;
    a->registration = reg;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&a->lock, &attr);
    pthread_mutexattr_destroy(&attr);
    a->instance_mi = {a, &cmpi::instance_ft};
    a->method_mi = {a, &cmpi::method_ft};
    a->association_mi = {a, &cmpi::association_ft};
    a->indication_mi = {a, &cmpi::indication_ft};
    // In its module's list as the module loads; in the framework's, and its
    // module kept loaded, at the first factory call of one of its providers.
    Registration** end = &reg->module->registrations;
    while (*end)
        end = &(*end)->next;
    *end = reg;
}

CMPIInstanceMI* cmpi_create_instance_mi(Registration* reg, const CMPIBroker* mb, const CMPIContext* ctx,
                                        CMPIStatus* st)
{
    return cmpi::create_mi<CMPIInstanceMI, &cmpi::Adapter::instance_mi, cmpi::INSTANCE_MI>(reg, mb, ctx, st);
}

CMPIMethodMI* cmpi_create_method_mi(Registration* reg, const CMPIBroker* mb, const CMPIContext* ctx,
                                    CMPIStatus* st)
{
    return cmpi::create_mi<CMPIMethodMI, &cmpi::Adapter::method_mi, cmpi::METHOD_MI>(reg, mb, ctx, st);
}

CMPIAssociationMI* cmpi_create_association_mi(Registration* reg, const CMPIBroker* mb, const CMPIContext* ctx,
                                              CMPIStatus* st)
{
    return cmpi::create_mi<CMPIAssociationMI, &cmpi::Adapter::association_mi, cmpi::ASSOCIATION_MI>(reg, mb, ctx,
                                                                                                   st);
}

CMPIIndicationMI* cmpi_create_indication_mi(Registration* reg, const CMPIBroker* mb, const CMPIContext* ctx,
                                            CMPIStatus* st)
{
    return cmpi::create_mi<CMPIIndicationMI, &cmpi::Adapter::indication_mi, cmpi::INDICATION_MI>(reg, mb, ctx, st);
}

} // namespace cimple
