// Providers: their status codes, the operation codes by which the CMPI
// adapter reaches them, the dispatcher of each provider kind, and the
// registration of a module and its providers.
//
// A provider is a class named after its CIM class with "_Provider" appended,
// with `typedef <CIM class> Class;` and the operations of its kind:
//
//   every kind       int load(); int unload();
//                    one member function per method of the class (see below)
//                    optionally int can_unload(); (see below)
//   instance         int get_instance(const Class* model, Class*& instance);
//                    int enum_instances(const Class* model, Enum_Instances_Handler<Class>* handler);
//                    int create_instance(Class* instance);
//                    int delete_instance(const Class* instance);
//                    int modify_instance(const Class* model, const Class* instance);
//   association      the instance operations, and
//                    int enum_associator_names(const Instance* instance, const String& result_class,
//                        const String& role, const String& result_role,
//                        Enum_Associator_Names_Handler<Instance>* handler);
//                    int enum_associators(same, Enum_Associators_Handler<Instance>* handler);
//                    int enum_references(const Instance* instance, const Class* model, const String& role,
//                        Enum_References_Handler<Class>* handler);
//   indication       int enable_indications(Indication_Handler<Class>* handler);  (owns the handler)
//                    int disable_indications();
//
// A method M of the class with parameters P1..Pn and return type R is
//   int M(const Class* self, <P1>, ..., <Pn>, Property<R>& return_value);
// where an in parameter is `const Property<T>&` (a reference: `const C*`) and
// an out or in-out parameter `Property<T>&` (a reference: `C*&`, which the
// adapter destroys after the call).
//
// A CIM server that finds a provider idle asks it to clean up without
// terminating; a provider that holds state a client still expects (which
// would go with the module) declares can_unload() and answers UNLOAD_NOT_NOW
// while it does: the cleanup then answers CMPI_RC_DO_NOT_UNLOAD and the
// provider stays loaded as it is. State that the module's providers share
// is guarded by the module's own answer (CIMPLE_MODULE_CAN_UNLOAD), asked by
// the idle cleanup of any MI of the module, since a server may ask only some
// of them. Without either, or with UNLOAD_OK, an idle cleanup unloads as a
// terminating one does; a terminating cleanup does not ask.
//
// A module registers itself once and each provider in its own unit, inside
// the provider's namespace:
//   CIMPLE_MODULE(KRNA_Module);
//   CIMPLE_INSTANCE_PROVIDER(KRNA_StorageVolume_Provider);
#ifndef CIMPLE_PROVIDER_H
#define CIMPLE_PROVIDER_H

#include <cmpift.h>
#include <pthread.h>

#include <atomic>
#include <type_traits>

#include "Handler.h"
#include "Instance.h"
#include "String.h"

namespace cimple {

// ---- status codes -----------------------------------------------------------

enum {
    LOAD_OK = 0,
    UNLOAD_OK = 0,
    UNLOAD_NOT_NOW = 40,
    TIMER_CANCEL = 50,
    GET_INSTANCE_OK = 0,
    GET_INSTANCE_NOT_FOUND = 60,
    GET_INSTANCE_UNSUPPORTED = 61,
    ENUM_INSTANCES_OK = 0,
    ENUM_INSTANCES_FAILED = -1,
    CREATE_INSTANCE_OK = 0,
    CREATE_INSTANCE_UNSUPPORTED = 81,
    DELETE_INSTANCE_OK = 0,
    DELETE_INSTANCE_UNSUPPORTED = 91,
    MODIFY_INSTANCE_OK = 0,
    MODIFY_INSTANCE_UNSUPPORTED = 101,
    ENUM_ASSOCIATOR_NAMES_OK = 0,
    ENUM_ASSOCIATOR_NAMES_UNSUPPORTED = 111,
    ENUM_REFERENCES_OK = 0,
    ENUM_REFERENCES_UNSUPPORTED = 121,
    INVOKE_METHOD_OK = 0,
    INVOKE_METHOD_FAILED = 130,
    INVOKE_METHOD_UNSUPPORTED = 131,
    ENUM_ASSOCIATORS_OK = 0,
    ENUM_ASSOCIATORS_UNSUPPORTED = 171,
    ENABLE_INDICATIONS_OK = 0,
    DISABLE_INDICATIONS_OK = 0
};

// The text of the CIM error that a provider's failure answers: set on the
// calling thread before the provider returns the failure, it is what the
// server's client reads (cut to 255 bytes). Without it the error names the
// operation and the status. The adapter forgets it at every call into a
// provider.
CIMPLE_EXPORT void set_error_message(const char* message);
// The message set on this thread since the last call into a provider; null
// when none was.
CIMPLE_EXPORT const char* error_message();
CIMPLE_EXPORT void clear_error_message();

// ---- operation codes ----------------------------------------------------------

enum Operation {
    OPERATION_GET_META_CLASS = 0,         // a0: const Meta_Class** out
    OPERATION_CREATE_PROVIDER = 1,        // a0: void** out
    OPERATION_DESTROY_PROVIDER = 2,       // a0: provider
    OPERATION_LOAD = 3,                   // a0: provider
    OPERATION_UNLOAD = 4,                 // a0: provider
    OPERATION_GET_INSTANCE = 5,           // a0: provider, a1: model, a2: Instance** out
    OPERATION_ENUM_INSTANCES = 6,         // a0: provider, a1: model, a2: const Handler_Init*
    OPERATION_CREATE_INSTANCE = 7,        // a0: provider, a1: instance
    OPERATION_DELETE_INSTANCE = 8,        // a0: provider, a1: instance
    OPERATION_MODIFY_INSTANCE = 9,        // a0: provider, a1: model, a2: instance
    OPERATION_INVOKE_METHOD = 10,         // a0: provider, a1: self, a2: the method's parameters
    OPERATION_ENABLE_INDICATIONS = 11,    // a0: provider, a1: const Handler_Init*, taken over (its
                                          //     release ends it, at once when no handler is made)
    OPERATION_DISABLE_INDICATIONS = 12,   // a0: provider
    OPERATION_GET_REPOSITORY = 13,        // a0: const Meta_Repository** out
    OPERATION_ENUM_ASSOCIATOR_NAMES = 14, // a0: provider, a1: instance, a2-a4: const String* result class,
                                          //     role, result role, a5: const Handler_Init*
    OPERATION_ENUM_REFERENCES = 15,       // a0: provider, a1: instance, a2: model, a3: const String* role,
                                          //     a4: const Handler_Init*
    OPERATION_ENUM_ASSOCIATORS = 16,      // as 14
    OPERATION_CAN_UNLOAD = 17             // a0: provider; UNLOAD_OK or UNLOAD_NOT_NOW
};

struct Registration;

// The dispatcher of one provider: every other code answers -1.
typedef int (*Provider_Proc)(const Registration* registration, int operation, void* a0, void* a1, void* a2,
                             void* a3, void* a4, void* a5, void* a6, void* a7);

// ---- dispatchers -------------------------------------------------------------

template <class PROVIDER>
struct Provider_Dispatch {
    typedef typename PROVIDER::Class CLASS;

    static PROVIDER* provider(void* p) { return static_cast<PROVIDER*>(p); }
    static const Handler_Init& init(void* p) { return *static_cast<const Handler_Init*>(p); }
    static const String& str(void* p) { return *static_cast<const String*>(p); }

    // The provider's own can_unload, when it has one.
    template <class P>
    static auto can_unload(P* p, int) -> decltype(p->can_unload())
    {
        return p->can_unload();
    }
    template <class P>
    static int can_unload(P*, long)
    {
        return UNLOAD_OK;
    }

    // The operations every kind shares.
    static int common(int operation, void* a0, void* a1, void* a2)
    {
        switch (operation) {
        case OPERATION_GET_META_CLASS:
            *static_cast<const Meta_Class**>(a0) = &CLASS::static_meta_class;
            return 0;
        case OPERATION_CREATE_PROVIDER: {
            PROVIDER* p = new PROVIDER;
            *static_cast<void**>(a0) = p;
            return p ? 0 : -1;
        }
        case OPERATION_DESTROY_PROVIDER:
            delete provider(a0);
            return 0;
        case OPERATION_LOAD:
            return provider(a0)->load();
        case OPERATION_UNLOAD:
            return provider(a0)->unload();
        case OPERATION_CAN_UNLOAD:
            return can_unload(provider(a0), 0);
        case OPERATION_INVOKE_METHOD:
            return CLASS::template invoke_method<PROVIDER>(provider(a0), static_cast<const CLASS*>(a1),
                                                           static_cast<Instance*>(a2));
        case OPERATION_GET_REPOSITORY:
            *static_cast<const Meta_Repository**>(a0) = CLASS::static_meta_class.meta_repository;
            return 0;
        default:
            return -1;
        }
    }

    static int instance(int operation, void* a0, void* a1, void* a2)
    {
        switch (operation) {
        case OPERATION_GET_INSTANCE: {
            CLASS* found = 0;
            int status = provider(a0)->get_instance(static_cast<const CLASS*>(a1), found);
            *static_cast<Instance**>(a2) = found;
            return status;
        }
        case OPERATION_ENUM_INSTANCES: {
            Enum_Instances_Handler<CLASS> handler(init(a2));
            return provider(a0)->enum_instances(static_cast<const CLASS*>(a1), &handler);
        }
        case OPERATION_CREATE_INSTANCE:
            return provider(a0)->create_instance(static_cast<CLASS*>(a1));
        case OPERATION_DELETE_INSTANCE:
            return provider(a0)->delete_instance(static_cast<const CLASS*>(a1));
        case OPERATION_MODIFY_INSTANCE:
            return provider(a0)->modify_instance(static_cast<const CLASS*>(a1), static_cast<const CLASS*>(a2));
        default:
            return common(operation, a0, a1, a2);
        }
    }

    static int association(int operation, void* a0, void* a1, void* a2, void* a3, void* a4, void* a5)
    {
        switch (operation) {
        case OPERATION_ENUM_ASSOCIATOR_NAMES: {
            Enum_Associator_Names_Handler<Instance> handler(init(a5));
            return provider(a0)->enum_associator_names(static_cast<const Instance*>(a1), str(a2), str(a3), str(a4),
                                                       &handler);
        }
        case OPERATION_ENUM_ASSOCIATORS: {
            Enum_Associators_Handler<Instance> handler(init(a5));
            return provider(a0)->enum_associators(static_cast<const Instance*>(a1), str(a2), str(a3), str(a4),
                                                  &handler);
        }
        case OPERATION_ENUM_REFERENCES: {
            Enum_References_Handler<CLASS> handler(init(a4));
            return provider(a0)->enum_references(static_cast<const Instance*>(a1), static_cast<const CLASS*>(a2),
                                                 str(a3), &handler);
        }
        default:
            return instance(operation, a0, a1, a2);
        }
    }

    static int indication(int operation, void* a0, void* a1, void* a2)
    {
        switch (operation) {
        case OPERATION_ENABLE_INDICATIONS: {
            // The delivery that a1 names is taken over here: its handler
            // releases it when the provider deletes it, and when no handler
            // can be made it is released at once.
            const Handler_Init& delivery = init(a1);
            Indication_Handler<CLASS>* handler;
            try {
                handler = new Indication_Handler<CLASS>(delivery);
            } catch (...) {
                if (delivery.release)
                    delivery.release(delivery.data);
                throw;
            }
            // The provider owns the handler from here on.
            return provider(a0)->enable_indications(handler);
        }
        case OPERATION_DISABLE_INDICATIONS:
            return provider(a0)->disable_indications();
        default:
            return common(operation, a0, a1, a2);
        }
    }
};

template <class PROVIDER>
int Instance_Provider_Proc(const Registration*, int operation, void* a0, void* a1, void* a2, void*, void*, void*,
                           void*, void*)
{
    return Provider_Dispatch<PROVIDER>::instance(operation, a0, a1, a2);
}

template <class PROVIDER>
int Association_Provider_Proc(const Registration*, int operation, void* a0, void* a1, void* a2, void* a3, void* a4,
                              void* a5, void*, void*)
{
    return Provider_Dispatch<PROVIDER>::association(operation, a0, a1, a2, a3, a4, a5);
}

template <class PROVIDER>
int Indication_Provider_Proc(const Registration*, int operation, void* a0, void* a1, void* a2, void*, void*, void*,
                             void*, void*)
{
    return Provider_Dispatch<PROVIDER>::indication(operation, a0, a1, a2);
}

// ---- registration -------------------------------------------------------------

struct Module;
struct Registration;

// What the CMPI adapter keeps of one provider: its four MIs (their handle is
// the registration), the provider object while it is loaded, and how many
// MIs of each kind the server holds. It lives in the registration, as long
// as the module, and holds plain data only, so that nothing destroys it: a
// server may call an MI again after its last cleanup (sfcb runs one
// terminating cleanup per stop request, two of them at once), and may exit
// with the module loaded while another of its threads still calls in.
struct Adapter_State {
    Registration* registration;
    const CMPIBroker* broker;
    // The provider object; null while it is not loaded.
    void* provider;
    const Meta_Class* meta_class;
    const Meta_Repository* repository;
    // Serializes the calls into the provider, its load (the factories) and
    // its unload (the cleanups); recursive, so that an up-call that reaches
    // this provider again does not deadlock. No lock spans the providers: one
    // that takes long to load holds up no other. Renewed in a forked child
    // (another thread may be inside a call of the provider at the fork).
    pthread_mutex_t lock;
    // MIs the server holds, per kind: instance, method, association, indication.
    int mis[4];
    // Whether indications were enabled and not disabled since.
    bool indications_enabled;
    // The calls into the provider under way that may end its deliveries (a
    // disabling, an enabling, the unload): while one is, a provider thread
    // that hands an indication over never waits for its delivery, so that
    // the call, which may wait for that thread, never waits for a delivery
    // under way inside the server.
    std::atomic<int> ending_calls;
    // Where indications go unless an indication names its namespace (malloc'd; null: not set).
    char* indication_ns;
    CMPIInstanceMI instance_mi;
    CMPIMethodMI method_mi;
    CMPIAssociationMI association_mi;
    CMPIIndicationMI indication_mi;
};

struct Registration {
    enum Kind { INSTANCE = 1, ASSOCIATION = 2, INDICATION = 3 };

    const char* provider_name;
    Provider_Proc proc;
    Kind kind;
    Registration* next;
    Module* module;
    // The CMPI adapter's state for this provider.
    Adapter_State adapter;

    Registration(const char* name, Provider_Proc p, Kind k, Module& module);
};

// The providers of one module; each module defines one (CIMPLE_MODULE).
struct Module {
    const char* name;
    Registration* registrations;
    // Asked by the idle cleanup of any MI of the module, before its
    // provider's own can_unload: UNLOAD_NOT_NOW keeps the whole module
    // loaded (CIMPLE_MODULE_CAN_UNLOAD). Null: not asked.
    int (*can_unload)();
    // Takes the framework's lines about the module's providers (an
    // indication dropped or refused), for the module's own log
    // (CIMPLE_MODULE_LOG). Null: they go to the server's log alone.
    void (*log)(const char* line);
    // Called after each unload of one of the module's providers (its last
    // cleanup, terminating or idle), where the server stops the module: for
    // what the providers share and the server's stop must end
    // (CIMPLE_MODULE_UNLOADED). Null: nothing.
    void (*unloaded)();
    // The next of the modules whose providers the server has called, for
    // the renewal of their adapters' locks in a forked child (libcimple's).
    Module* next_registered;
};

static_assert(std::is_trivially_destructible<Module>::value,
              "a module record is never destroyed: threads and late calls may read it while the process exits");

// The first indication a provider hands over after an enabling is delivered
// only when no activateFilter or enableIndications of the process is under
// way (from its arrival to its return), none arrived or returned in the last
// half second (or this delay, when shorter), and this long after the last of
// them arrived or returned, or after that indication was handed over,
// whichever comes first: sfcb re-activates its saved subscriptions at its
// start before it can take indications. So none is held longer than this
// delay while the server's calls pause for half a second now and then. The
// provider's thread never waits for it: what it hands over is queued and
// delivered in order. What is still held back when the provider ends its
// handler goes on waiting with the provider's newer enabling, if its thread
// runs; with none (no subscription is left to receive it: a disabling, an
// unload) it is dropped, each with a line in the module's log
// (CIMPLE_MODULE_LOG) and the server's. Nothing waits for a delivery under
// way when the handler ends: it finishes, or fails, on its own thread, which
// may outlive the provider's unload; a module that enables indications stays
// loaded for the rest of the process.
const unsigned DELIVERY_DELAY_MS = 2000;

// Test seams: sets that delay in milliseconds (answers the one before); sets
// the clock of the hold-off (nanoseconds of a steady clock; null: the real
// one) and makes every delivery look at its hold-off again (answers the one
// before); the activateFilter and enableIndications calls under way; the
// indications the process's providers handed over, those delivered and
// those dropped (each with its line), so far; the threads delivering
// indications that have not ended.
typedef long long (*Hold_Off_Clock)();
CIMPLE_EXPORT unsigned set_delivery_delay_for_test(unsigned milliseconds);
CIMPLE_EXPORT Hold_Off_Clock set_hold_off_clock_for_test(Hold_Off_Clock clock);
CIMPLE_EXPORT int start_calls_for_test();
CIMPLE_EXPORT unsigned long long indications_handed_over_for_test();
CIMPLE_EXPORT unsigned long long indications_delivered_for_test();
CIMPLE_EXPORT unsigned long long indications_dropped_for_test();
CIMPLE_EXPORT unsigned delivering_threads_for_test();

// Links a registration into its module (kept in the order of
// registration) and prepares its adapter state; defined in libcimple.
CIMPLE_EXPORT void register_provider(Registration* registration);

inline Registration::Registration(const char* name, Provider_Proc p, Kind k, Module& m)
    : provider_name(name), proc(p), kind(k), next(0), module(&m), adapter()
{
    register_provider(this);
}

// The record of the module being built; private to each module.
extern Module cimple_module_record;

// ---- the CMPI adapter's factories (one provider object per registration) ------

CIMPLE_EXPORT CMPIInstanceMI* cmpi_create_instance_mi(Registration* registration, const CMPIBroker* broker,
                                                      const CMPIContext* context, CMPIStatus* status);
CIMPLE_EXPORT CMPIMethodMI* cmpi_create_method_mi(Registration* registration, const CMPIBroker* broker,
                                                  const CMPIContext* context, CMPIStatus* status);
CIMPLE_EXPORT CMPIAssociationMI* cmpi_create_association_mi(Registration* registration, const CMPIBroker* broker,
                                                            const CMPIContext* context, CMPIStatus* status);
CIMPLE_EXPORT CMPIIndicationMI* cmpi_create_indication_mi(Registration* registration, const CMPIBroker* broker,
                                                          const CMPIContext* context, CMPIStatus* status);

} // namespace cimple

// The module: its record and the exported cimple_module() that names it.
#define CIMPLE_MODULE(MODULE)                                                          \
    namespace cimple {                                                                 \
    Module cimple_module_record = {#MODULE, 0, 0, 0, 0, 0};                             \
    }                                                                                  \
    extern "C" CIMPLE_EXPORT ::cimple::Module* cimple_module()                         \
    {                                                                                  \
        return &::cimple::cimple_module_record;                                        \
    }                                                                                  \
    static_assert(true, "")

// The module's own answer to an idle cleanup of any of its MIs: FUNCTION is
// `int f()` answering UNLOAD_OK or UNLOAD_NOT_NOW. For state that the
// module's providers share: a CIM server may ask any one MI of the module
// whether it may go (sfcb asks only the most recently loaded of each kind).
#define CIMPLE_MODULE_CAN_UNLOAD(FUNCTION)                                  \
    __attribute__((used)) static const bool cimple_module_can_unload_set =  \
        (::cimple::cimple_module_record.can_unload = (FUNCTION), true)

// The module's own log of what the framework says about its providers (an
// indication dropped): FUNCTION is `void f(const char* line)`;
// it may be called from any thread, and must not throw.
#define CIMPLE_MODULE_LOG(FUNCTION)                                   \
    __attribute__((used)) static const bool cimple_module_log_set =   \
        (::cimple::cimple_module_record.log = (FUNCTION), true)

// The module's own step after each unload of one of its providers:
// FUNCTION is `void f()`; it must not throw.
#define CIMPLE_MODULE_UNLOADED(FUNCTION)                                   \
    __attribute__((used)) static const bool cimple_module_unloaded_set =  \
        (::cimple::cimple_module_record.unloaded = (FUNCTION), true)

#define CIMPLE_REGISTRATION_(PROVIDER, PROC, KIND)                                       \
    static ::cimple::Registration cimple_registration_##PROVIDER(#PROVIDER, PROC<PROVIDER>, \
                                                                ::cimple::Registration::KIND, \
                                                                ::cimple::cimple_module_record)

#define CIMPLE_FACTORY_(PROVIDER, MI, FUNCTION)                                                          \
    extern "C" CIMPLE_EXPORT CMPI##MI* PROVIDER##_Create_##MI(const CMPIBroker* mb, const CMPIContext* ctx, \
                                                              CMPIStatus* rc)                            \
    {                                                                                                    \
        return ::cimple::FUNCTION(&cimple_registration_##PROVIDER, mb, ctx, rc);                           \
    }

// An instance provider: exports <PROVIDER>_Create_InstanceMI and _MethodMI.
#define CIMPLE_INSTANCE_PROVIDER(PROVIDER)                                               \
    CIMPLE_REGISTRATION_(PROVIDER, ::cimple::Instance_Provider_Proc, INSTANCE);            \
    CIMPLE_FACTORY_(PROVIDER, InstanceMI, cmpi_create_instance_mi)                       \
    CIMPLE_FACTORY_(PROVIDER, MethodMI, cmpi_create_method_mi)                           \
    static_assert(true, "")

// An association provider: also <PROVIDER>_Create_AssociationMI.
#define CIMPLE_ASSOCIATION_PROVIDER(PROVIDER)                                            \
    CIMPLE_REGISTRATION_(PROVIDER, ::cimple::Association_Provider_Proc, ASSOCIATION);      \
    CIMPLE_FACTORY_(PROVIDER, InstanceMI, cmpi_create_instance_mi)                       \
    CIMPLE_FACTORY_(PROVIDER, MethodMI, cmpi_create_method_mi)                           \
    CIMPLE_FACTORY_(PROVIDER, AssociationMI, cmpi_create_association_mi)                 \
    static_assert(true, "")

// An indication provider: <PROVIDER>_Create_IndicationMI and _MethodMI.
#define CIMPLE_INDICATION_PROVIDER(PROVIDER)                                             \
    CIMPLE_REGISTRATION_(PROVIDER, ::cimple::Indication_Provider_Proc, INDICATION);        \
    CIMPLE_FACTORY_(PROVIDER, IndicationMI, cmpi_create_indication_mi)                   \
    CIMPLE_FACTORY_(PROVIDER, MethodMI, cmpi_create_method_mi)                           \
    static_assert(true, "")

#endif
