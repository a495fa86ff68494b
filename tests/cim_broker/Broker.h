// A CIM broker for tests and tools: it loads a provider module through CMPI
// alone, as a CIM server does, and drives its providers.
//
// The broker finds a class's provider by the factory names
// "<Class>_Provider_Create_<Kind>MI" (the factories and cleanups of one
// class one at a time, those of different classes at once, as sfcb loads
// different providers at once), calls each MI operation on the calling
// thread with objects that belong to that call and are freed when it returns,
// receives indications, and answers the providers' up-calls for other
// namespaces from a fixture and the server it plays. Modules stay loaded
// until the process ends or unloadModule closes them. Every method may be
// called from several threads at once.
//
// It is as strict as the strictest real server:
// - a CMPI_chars value handed in is the char pointer itself (cast to
//   CMPIValue*); text comes back as CMPI_string;
// - an array takes elements of the type it was made with only;
// - it keeps objects by pointer where real servers keep them: an array keeps
//   the CMPIString or CMPIDateTime handed to setElementAt and reads it only
//   when the array is stored (setProperty, addKey, addArg, addEntry) or read
//   back; a result keeps the string, datetime or array handed to returnData
//   and reads it when the request's MI function has returned. A kept
//   pointer read after the provider released its object is noted as a
//   violation (the store answers CMPI_RC_ERR_INVALID_HANDLE);
// - a released object is gone for the provider: a later use of it is noted
//   and refused, and under AddressSanitizer (which frees it at once) is a
//   heap-use-after-free the sanitizer reports;
// - what a provider hands to a result (an instance or path returned, what
//   returnData hands over) is the result's until the request's MI function
//   has returned: any change to it (setProperty, setObjectPath, addKey,
//   setElementAt, ...) is noted as a violation and refused
//   (CMPI_RC_ERR_FAILED);
// - a string key whose value is empty comes into an MI null (CMPI_nullValue),
//   as OpenPegasus hands it: in the paths of every operation, and in the
//   keys of references in paths, arguments and instances handed in;
// - it knows the classes a module was built with (read from its
//   cimple_module record, as a server holds the module's class file): it
//   makes no instance of a class it lacks (CMPI_RC_ERR_INVALID_CLASS), and
//   refuses a property, key, output argument or return value the class or
//   method lacks (CMPI_RC_ERR_NO_SUCH_PROPERTY) or of another type
//   (CMPI_RC_ERR_TYPE_MISMATCH);
// - a status an MI answers must be a CIM status code (CMPI_RC_OK to
//   CMPI_RC_ERR_METHOD_NOT_FOUND; a cleanup may also keep its module): any
//   other is noted as a violation and answered as CMPI_RC_ERR_FAILED;
// - the items of an up-call's instance enumeration carry CMPI_nullValue in
//   their state although each holds an instance.
#ifndef CIM_BROKER_BROKER_H
#define CIM_BROKER_BROKER_H

#include <cmpift.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cimbroker {

struct Path;
struct Inst;
struct Obj;

// A CIM value as the broker holds it. Text values (strings, char pointers)
// have type CMPI_string, datetimes their 25-character text; an array holds
// its elements, each with the element type.
struct Value {
    CMPIType type = CMPI_null;
    bool null = true;
    // Set for a value held by the pointer a provider handed over (see
    // above): read (into `text` or `elements`) while `kept` lives.
    bool keptPointer = false;
    CMPIValue scalar{};
    std::string text;
    std::shared_ptr<Path> ref;
    std::shared_ptr<Inst> inst;
    std::vector<Value> elements;
    std::weak_ptr<Obj*> kept;

    static Value nullOf(CMPIType type);
    static Value string(const std::string& s);
    static Value boolean(bool b);
    static Value uint(CMPIType type, unsigned long long v);
    static Value sint(CMPIType type, long long v);
    static Value real(CMPIType type, double v);
    static Value char16(unsigned short c);
    static Value datetime(const std::string& cimText);
    static Value reference(const Path& p);
    static Value array(CMPIType elementType, std::vector<Value> elements);

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }
};

typedef std::vector<std::pair<std::string, Value>> Named;

// Finds a value by name, without regard to case; null when absent.
const Value* find(const Named& values, const std::string& name);

struct Path {
    std::string ns;
    std::string cls;
    Named keys;

    // "ns:Class.Key=value,..." with strings and references quoted.
    std::string text() const;
    bool operator==(const Path& o) const;
};

struct Inst {
    Path path;
    Named props;

    const Value* prop(const std::string& name) const { return find(props, name); }
};

struct Status {
    CMPIrc rc = CMPI_RC_OK;
    std::string msg;
    bool ok() const { return rc == CMPI_RC_OK; }
};

enum class MIKind { Instance, Method, Association, Indication };

class Broker {
public:
    Broker();
    // Cleans up every MI still loaded (terminating), as a server that stops,
    // lets go of the deliveries it blocks, and then waits until every thread
    // given a context (prepareAttachThread) has detached it or failed to
    // attach it: those threads may outlive the cleanup (a minute at most, a
    // guard against a thread that never detaches).
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    // Opens a provider module (kept open) and takes in the classes it was
    // built with; false with a reason on failure. A path (a name with a '/')
    // that does not lead to a regular file (a FIFO, which the loader would
    // wait on for ever, a device, whose open can have effects, a folder) is
    // refused without being opened: "not a regular file (a FIFO)".
    bool loadModule(const std::string& path, std::string* error = nullptr);
    // Closes a module loadModule opened (dlclose), as a server closes the
    // library of a module whose providers it unloaded; false with a reason
    // when it was not opened or an MI of it is still loaded. Its classes
    // stay known.
    bool unloadModule(const std::string& path, std::string* error = nullptr);
    // True when a loaded module has the factory of that kind for the class.
    bool hasFactory(const std::string& cls, MIKind kind) const;

    // As sfcb loads a provider: the first MI of a class loads every kind of
    // MI the module has a factory for, so that its provider is the newest
    // of each kind (off by default: each kind is loaded on its first use).
    void loadEveryKind(bool on);

    // The operations below call the needed factory on first use; these call
    // it, or the MI's cleanup, explicitly.
    Status loadMI(const std::string& cls, MIKind kind);
    Status cleanupMI(const std::string& cls, MIKind kind, bool terminating = false);
    // Cleans up every MI still loaded (terminating), the latest first.
    void cleanupAll();

    // Cleanup passes as sfcb makes them, per loaded module: it asks only the
    // most recently loaded MI of each kind, the others never.
    struct PassStep {
        std::string cls;
        MIKind kind;
        // "cleanup" or "disableIndications".
        std::string call;
        Status status;
    };
    struct Pass {
        std::vector<PassStep> steps;
        // Idle pass: a refusal kept the module (else its process ends).
        bool kept = false;
    };
    // The idle pass: the newest instance, association, method and
    // indication MI of each module, in that order, are cleaned up without
    // terminating; the first refusal ends the pass and keeps the module.
    // When every asked MI agreed, the server ends the provider process and
    // the module's state goes with it; the broker, which cannot end its own,
    // cleans up the module's other MIs terminating instead (a later request
    // loads them anew, as a new process would).
    Pass idlePass();
    // sfcb's stop loop (stopBroker), from beginStop() to endStop(): it holds
    // the provider manager's mutex while it waits for each provider process
    // to stop (their stop passes run meanwhile). A deliverIndication needs
    // that mutex (it looks its class up through the provider manager): one
    // made in that time blocks, holding the process's up-calls behind it,
    // until endStop(), and then answers CMPI_RC_ERR_FAILED, as does every
    // later one: the server has stopped (sfcb exits before they return).
    void beginStop();
    void endStop();
    // Waits until at least `count` deliverIndication calls are blocked by
    // the stop at once; false on timeout.
    bool waitForDeliveriesBlockedByStop(size_t count, std::chrono::milliseconds timeout) const;
    // One stop request's pass (sfcb's stopProc): the newest instance,
    // association and method MI of each module are cleaned up terminating,
    // then its newest indication MI has its indications disabled and is
    // cleaned up terminating. The MIs stay listed: a second pass, at the
    // same time on another thread, calls the same MIs, as two stop requests
    // do; the server then exits with the module loaded.
    Pass stopPass();
    // One stop request as sfcb's provider process receives it: a SIGUSR1
    // sent to the process (kill, not to a thread), which the system hands to
    // one of its threads that does not block it, whose handler, as sfcb's,
    // starts a thread that runs stopPass() (see onStopRequest in
    // Broker.cpp). True once the pass has returned; false when it has not
    // within `guard` (a handler that waits for ever: the process cannot go
    // on). The calling thread blocks the request while it waits.
    bool stopRequest(std::chrono::milliseconds guard);
    // The handlers of stop requests begun in this process so far.
    static unsigned long stopRequestsReceived();
    // sfcb's stop of a provider process that received `requests` stop
    // requests, within its stop loop (beginStop): each request as
    // stopRequest sends it, whose thread calls exit(0) once its pass has
    // returned (several at once, with whatever threads of the module still
    // run); the calling thread waits for the end of the process. Each
    // thread exits as soon as its pass returns, or, `together`, once every
    // pass has returned, all at the same moment: the C library's exit() is
    // unsafe for several callers once the process holds more than 32 exit
    // handlers, and that is how it shows.
    [[noreturn]] void stopProcess(int requests, bool together = false);
    // sfcb's start: from now until `window` has passed since the last
    // activateFilter or enableIndications returned (and while one is under
    // way), the server cannot take indications. A deliverIndication that
    // comes then is noted as a violation and blocks, as it does in sfcb,
    // holding the process's up-calls: every other up-call waits behind it.
    // (sfcb blocks it for good; the broker lets it go after `hang`, so that
    // a test fails rather than hangs.)
    void startLikeSfcb(std::chrono::milliseconds window, std::chrono::milliseconds hang = std::chrono::seconds(10));
    // The played start is over now, however long its window: deliveries go
    // at once (a test that needs a delivery inside the window gives it one
    // that no load outlasts, and ends it here).
    void endStart();

    Status enumerateInstances(const std::string& ns, const std::string& cls, std::vector<Inst>& out,
                              const std::vector<std::string>* props = nullptr);
    Status enumerateInstanceNames(const std::string& ns, const std::string& cls, std::vector<Path>& out);
    Status getInstance(const Path& path, Inst& out, const std::vector<std::string>* props = nullptr);
    Status createInstance(const Inst& inst, Path& out);
    Status modifyInstance(const Inst& inst);
    Status deleteInstance(const Path& path);
    Status execQuery(const std::string& ns, const std::string& cls, const std::string& query,
                     std::vector<Inst>& out);

    // Association traversals go to the provider of `assocProvider`; the
    // class and role filters are passed on as given (null for none).
    Status associators(const std::string& assocProvider, const Path& source, const char* assocClass,
                       const char* resultClass, const char* role, const char* resultRole, std::vector<Inst>& out);
    Status associatorNames(const std::string& assocProvider, const Path& source, const char* assocClass,
                           const char* resultClass, const char* role, const char* resultRole,
                           std::vector<Path>& out);
    Status references(const std::string& assocProvider, const Path& source, const char* resultClass,
                      const char* role, std::vector<Inst>& out);
    Status referenceNames(const std::string& assocProvider, const Path& source, const char* resultClass,
                          const char* role, std::vector<Path>& out);

    Status invokeMethod(const Path& path, const std::string& method, const Named& in, Named& out, Value& ret);

    // Indications of a class: the filter calls with the query
    // "SELECT * FROM <cls>", and enabling and disabling. activateFilter and
    // deactivateFilter name `forClass` (default: cls) as the class they
    // concern, as a server names each class a filter covers.
    Status authorizeFilter(const std::string& ns, const std::string& cls);
    Status mustPoll(const std::string& ns, const std::string& cls);
    Status activateFilter(const std::string& ns, const std::string& cls, bool first = true,
                          const std::string& forClass = std::string());
    Status deactivateFilter(const std::string& ns, const std::string& cls, bool last = true,
                            const std::string& forClass = std::string());
    Status enableIndications(const std::string& cls);
    Status disableIndications(const std::string& cls);
    // How the servers start and stop a subscription to the filter
    // "SELECT * FROM <cls>" served by the provider of `cls`. sfcb: for the
    // class and for each of its subclasses, in turn, activateFilter naming
    // that class, then enableIndications (113 pairs for a filter on a class
    // with 112 subclasses), at the subscription's creation and again at each
    // start with the subscription saved; it never disables. OpenPegasus:
    // activateFilter for each of those classes, then enableIndications once
    // (its first subscription for the provider); at the deletion of its last
    // one, deActivateFilter for each, then disableIndications once. Each
    // answers the first call that failed.
    Status subscribeLikeSfcb(const std::string& ns, const std::string& cls);
    Status subscribeLikePegasus(const std::string& ns, const std::string& cls);
    Status unsubscribeLikePegasus(const std::string& ns, const std::string& cls);
    // When the last activateFilter or enableIndications returned.
    std::chrono::steady_clock::time_point lastStartCall() const;

    struct Delivery {
        std::string ns;
        Inst indication;
        // Delivered on a thread attached with the context given to it.
        bool attached;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Delivery> deliveries() const;
    // Waits until at least `count` indications arrived; false on timeout.
    bool waitForDeliveries(size_t count, std::chrono::milliseconds timeout) const;
    // The texts the providers logged through the broker (logMessage), oldest
    // first. Only OpenPegasus keeps them (in syslog): playing sfcb, which does
    // not implement logMessage, or no server, the broker answers
    // CMPI_RC_ERR_NOT_SUPPORTED and keeps nothing.
    std::vector<std::string> logMessages() const;

    // The server whose interop namespace the broker plays: none (up-calls
    // are answered from the fixture alone), sfcb (its interop namespace is
    // "root/interop", which also answers as "root/PG_InterOp") or
    // OpenPegasus ("root/PG_InterOp" alone). The played server's interop
    // namespace holds its indication subscriptions (CIM_IndicationFilter,
    // CIM_ListenerDestinationCIMXML, CIM_IndicationSubscription): up-calls
    // for them there find none, unless the fixture says otherwise. The
    // requests of clients go to the MIs in the namespace they name, either
    // way.
    enum class Server { None, Sfcb, Pegasus };
    void playServer(Server server);

    // The fixture for up-calls into namespaces no loaded provider serves:
    // the instances an enumeration of the class returns, or its error.
    void setUpcallInstances(const std::string& ns, const std::string& cls, std::vector<Inst> instances);
    void setUpcallError(const std::string& ns, const std::string& cls, CMPIrc rc);
    // Up-calls for CIM_ComputerSystem in "root/zeqag" find this host, as
    // the server's own provider of the host's management agent names it
    // (ZEQXJP_ComputerSystem, Name the host name or "localhost").
    void answerHostUpcalls();
    size_t upcallCount() const;

    // The status with which the broker refuses every instance and object
    // path a provider returns, as a server refuses what it cannot take;
    // CMPI_RC_OK (the default) takes them.
    void refuseResults(CMPIrc rc);

    // The next `count` attachThread calls fail (CMPI_RC_ERR_FAILED), as a
    // server's may; the thread is then not attached. How many are still to
    // fail.
    void failAttach(int count);
    int attachFailuresLeft() const;
    // Threads attached now (attached and not yet detached).
    int threadsAttached() const;

    // Misuse of broker services the broker saw: services used on a thread
    // that is not attached, up-calls with another context than the
    // request's, releasing objects the broker owns.
    std::vector<std::string> violations() const;

    // For the broker's own objects.
    void noteViolation(const std::string& what);
    const CMPIBroker* cmpi() const { return &_cmpi; }
    struct Internals;
    Internals& internals() { return *_internals; }

private:
    void* mi(const std::string& cls, MIKind kind, Status& st);
    // One MI call in a request of its own: `call(mi, ctx, result)` makes it,
    // `collect(result)` takes the results before the request's objects go.
    template <class MI, class Call, class Collect>
    Status request(const std::string& cls, MIKind kind, Call call, Collect collect);

    CMPIBroker _cmpi;
    std::unique_ptr<Internals> _internals;
};

// The broker behind a CMPIBroker pointer that this library made.
Broker* brokerOf(const CMPIBroker* mb);

// Text of a CMPIrc ("CMPI_RC_ERR_NOT_FOUND").
const char* rcName(CMPIrc rc);

// The host's name as gethostname gives it, "localhost" when it gives none.
std::string hostName();

// The instance as MOF-like text: "instance of Class\n{\n    Name = value;\n...};\n"
// with the properties in their order, strings quoted and escaped.
std::string mofText(const Inst& inst);
std::string valueText(const Value& v);

} // namespace cimbroker

#endif
