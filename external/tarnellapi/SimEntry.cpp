// The exported C entry points, generated from the operation table: each logs
// its call (address and scalar arguments), answers an injected failure when one
// is due, and otherwise runs the simulator's operation under the lock.
// ConstructorOK and the load hooks are in SimLoad.cpp.

#include <type_traits>

#include "storagedll/tarnellapi.h"

#include "SimOps.h"

namespace tarnellsim {

namespace {

// The call whose operation is running. CurrentCall sets and clears it while the entry point holds
// the lock, and it is null between operations.
Call* g_current = nullptr;

// T is given explicitly as the declared parameter type, so its reference tells an output from a
// value: a uint32_t is logged, a uint32_t& is skipped. Addresses are matched with reference and
// const stripped, so they are logged either way. Pointers match neither branch.
template <typename T>
void logArg(Call& call, T&& value) {
    using V = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<V, _STORAGE_ADDRESS_ID>) {
        // The first address becomes the call's own and later decides which adapter an injected
        // failure is matched against; further ones go to the list.
        if (!call.hasAddress) {
            call.hasAddress = true;
            call.address = value;
        } else {
            call.addressList.push_back(value);
        }
    } else if constexpr (std::is_integral_v<V> && !std::is_lvalue_reference_v<T>) {
        // Widening to long long keeps a uint32_t of 0xFFFFFFFF as 4294967295 rather than -1.
        call.args.push_back(static_cast<long long>(value));
    }
}

// Logs the arguments of an entry point with their declared types, so that
// references (outputs) and pointers are told apart from values.
template <typename F>
struct ArgLogger;
template <typename R, typename... A>
struct ArgLogger<R (*)(A...)> {
    Call& call;
    // The comma fold runs left to right, so arguments are logged in declaration order. The cast
    // restores the declared value category, because a named parameter is itself an lvalue.
    void operator()(A... a) { (logArg<A>(call, static_cast<A>(a)), ...); }
};

// Sets every unsigned 32-bit output of an entry point (reportLength).
template <typename F>
struct LengthReporter;
template <typename R, typename... A>
struct LengthReporter<R (*)(A...)> {
    uint32_t length;
    // A uint32_t& parameter binds to the caller's own variable here, so the assignment in report()
    // reaches the caller.
    void operator()(A... a) { (report<A>(static_cast<A>(a)), ...); }
    template <typename T>
    void report(T&& value) {
        // The exact type match leaves by-value uint32_t inputs and references to other types
        // untouched.
        if constexpr (std::is_same_v<T, uint32_t&>) value = length;
        (void)value;
    }
};

// Needs the arguments logged first, since the adapter comes from the call's address.
int adapterOf(const Call& call) {
    return call.hasAddress ? int(call.address.usAdapterID) : ANY_ADAPTER;
}

// The scope clears g_current even when the operation throws, and before commitCall(), so
// currentCall() cannot reach an entry that is already in the log.
struct CurrentCall {
    explicit CurrentCall(Call& c) { g_current = &c; }
    ~CurrentCall() { g_current = nullptr; }
};

S_Ret toSRet(const OpResult& r) {
    return S_Ret(r.code, 0, 0, 0, r.unsignedValue, r.signedValue);
}

} // namespace

Call& currentCall() {
    // Handed out when no operation is running, so callers need no null check. It is never deleted
    // and so stays usable during static destruction.
    static Call& scratch = *new Call;
    return g_current ? *g_current : scratch;
}

} // namespace tarnellsim

// Token pasting picks the generator by kind: SRET leads to TARNELLSIM_ENTRY_SRET. Both params and
// args carry their own parentheses, so "op params" forms the signature and "op args" a call.
#define TARNELLSIM_ENTRY(kind, op, params, args) TARNELLSIM_ENTRY_##kind(op, params, args)
// Expands to nothing, so operations of this kind get no definition here.
#define TARNELLSIM_ENTRY_BOOL(op, params, args)
#define TARNELLSIM_ENTRY_SRET(op, params, args)                                     \
    extern "C" S_Ret op params                                                      \
        TARNELLSIM_ENTRY_BODY_SRET(op, args)
// The order matters. The lock comes first because the log entry is shared storage, and arguments
// are logged before takeFailure() because it needs the adapter. An injected failure returns
// without running the operation, leaving the outputs untouched. The length is written after the
// operation so that it overrides the operation's own value.
#define TARNELLSIM_ENTRY_BODY_SRET(op, args)                                        \
    {                                                                                 \
        auto lock_ = tarnellsim::lock();                                              \
        tarnellsim::Call& call_ = tarnellsim::startCall(#op);                       \
        tarnellsim::ArgLogger<decltype(&op)>{call_} args;                           \
        int code_ = 0;                                                                \
        if (tarnellsim::takeFailure(#op, tarnellsim::adapterOf(call_), code_)) {    \
            call_.result = code_;                                                     \
            tarnellsim::commitCall();                                                 \
            return S_Ret(code_, 0, 0, 0, 0, 0);                                       \
        }                                                                             \
        tarnellsim::OpResult result_;                                                 \
        {                                                                             \
            tarnellsim::CurrentCall current_(call_);                                  \
            result_ = tarnellsim::ops::op args;                                     \
        }                                                                             \
        uint32_t length_ = 0;                                                         \
        if (tarnellsim::reportedLength(#op, length_))                                 \
            tarnellsim::LengthReporter<decltype(&op)>{length_} args;                  \
        call_.result = result_.code;                                                  \
        tarnellsim::commitCall();                                                     \
        return tarnellsim::toSRet(result_);                                           \
    }
#define TARNELLSIM_ENTRY_INT(op, params, args)                                      \
    extern "C" int op params                                                        \
        TARNELLSIM_ENTRY_BODY_INT(op, args)
#define TARNELLSIM_ENTRY_VERS TARNELLSIM_ENTRY_INT
// Follows the same steps as the SRET body, but returns the plain code and applies no reported
// length.
#define TARNELLSIM_ENTRY_BODY_INT(op, args)                                         \
    {                                                                                 \
        auto lock_ = tarnellsim::lock();                                              \
        tarnellsim::Call& call_ = tarnellsim::startCall(#op);                       \
        tarnellsim::ArgLogger<decltype(&op)>{call_} args;                           \
        int code_ = 0;                                                                \
        if (tarnellsim::takeFailure(#op, tarnellsim::adapterOf(call_), code_)) {    \
            call_.result = code_;                                                     \
            tarnellsim::commitCall();                                                 \
            return code_;                                                             \
        }                                                                             \
        int result_;                                                                  \
        {                                                                             \
            tarnellsim::CurrentCall current_(call_);                                  \
            result_ = tarnellsim::ops::op args;                                     \
        }                                                                             \
        call_.result = result_;                                                       \
        tarnellsim::commitCall();                                                     \
        return result_;                                                               \
    }

// Each operation in the table needs a function of the same name in tarnellsim::ops that accepts
// these arguments.
STORAPI_ALL_OPS(TARNELLSIM_ENTRY)
