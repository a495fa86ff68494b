// getSystemConfig through the Java storage bridge against the same call in
// C++, on 1 and 16 full simulated controllers (4 channels of 16 disks, 8
// logical drives each).
//
// BM_Java calls the native StorDataProc.getSystemConfig() as a Java method
// through JNI and reads the String it leaves in "xmlConfigBuffer": the whole
// tree built through the C API, its XML document, and the document handed to
// Java as a String. BM_Cpp is the C++ call as config_bench measures it (tree
// and document). The JVM is started through the invocation API and loads
// the core from a Java class; the program links the simulated
// libtarnellapi.so, so the core's dlopen finds this copy. BM_HandOver
// measures the last step of the Java path alone. BM_SideBySide makes both
// calls in every iteration and labels its rows with the ratio of the two.
// Each reports the length of the document, "xml_length": bytes in C++,
// chars in Java, the same for this ASCII document; the same counter in
// every benchmark keeps every row of the csv format in the header's
// columns. The JVM starts when the first benchmark that calls Java runs:
// a listing, or a run of BM_Cpp alone, starts none.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "JvmHost.h"
#include "RaidLib/JavaInterface/JNIConversions.h"
#include "RaidLib/TarnellLib.h"
#include "TarnellSim.h"

// The JVM uses SIGSEGV itself: under AddressSanitizer (the tests run the
// program so) the signal is left to it, and what the JVM allocates for its
// own lifetime is no leak. (Exported: the sanitizer runtime looks these up.)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "handle_segv=0:allow_user_segv_handler=1";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:os::malloc\nleak:os::strdup\nleak:os::realloc\n";
}

namespace {

JNIEnv* env = nullptr;

// The JVM, started at the first call; null when it cannot start. A heap of
// fixed size, touched at start: the measurement does not pay for the JVM
// growing its heap into fresh pages.
JNIEnv* startedJvm()
{
    if (!env)
        env = jvmhost::start("", {"-Xrs", "-Xms512m", "-Xmx512m", "-XX:+AlwaysPreTouch"});
    return env;
}

void BM_Cpp(benchmark::State& state)
{
    tarnellsim::reset(tarnellsim::fullScenario(static_cast<unsigned>(state.range(0))));
    TarnellLib lib;
    char* xml = nullptr;
    size_t bytes = 0;
    for (auto _ : state) {
        if (lib.getSystemConfig(&xml).getReturn() != Ret::SUCCESS) {
            state.SkipWithError("getSystemConfig failed");
            break;
        }
        bytes = std::char_traits<char>::length(xml);
        benchmark::DoNotOptimize(xml);
    }
    lib.freeBuffer(xml);
    state.counters["xml_length"] = static_cast<double>(bytes);
}

// A StorDataProc of the Java classes and what calling its getSystemConfig
// takes; not ready when the classes are missing.
struct JavaProc {
    JNIEnv* env;
    jclass cls = nullptr;
    jobject proc = nullptr;
    jmethodID getSystemConfig = nullptr;
    jfieldID buffer = nullptr;
    jfieldID code = nullptr;

    explicit JavaProc(JNIEnv* e) : env(e)
    {
        cls = env->FindClass("com/zeq/sysmgt/raidmgr/dataproc/StorDataProc");
        jmethodID constructor = cls ? env->GetMethodID(cls, "<init>", "()V") : nullptr;
        getSystemConfig =
            cls ? env->GetMethodID(cls, "getSystemConfig", "()Lcom/zeq/sysmgt/raidmgr/dataproc/jni/StorRet;") : nullptr;
        buffer = cls ? env->GetFieldID(cls, "xmlConfigBuffer", "Ljava/lang/String;") : nullptr;
        proc = constructor ? env->NewObject(cls, constructor) : nullptr;
        jclass retClass = env->FindClass("com/zeq/sysmgt/raidmgr/dataproc/jni/StorRet");
        code = retClass ? env->GetFieldID(retClass, "iReturnCode", "I") : nullptr;
        if (retClass)
            env->DeleteLocalRef(retClass);
        env->ExceptionClear();
    }
    ~JavaProc()
    {
        if (proc)
            env->DeleteLocalRef(proc);
        if (cls)
            env->DeleteLocalRef(cls);
    }
    bool ready() const { return proc && getSystemConfig && buffer && code; }

    // The native called as a Java method; the length of the String it left
    // in "xmlConfigBuffer", -1 when it failed.
    jsize call() const
    {
        jobject ret = env->CallObjectMethod(proc, getSystemConfig);
        jstring xml = static_cast<jstring>(env->GetObjectField(proc, buffer));
        const jsize chars = ret && xml && env->GetIntField(ret, code) == 0 ? env->GetStringLength(xml) : -1;
        if (xml)
            env->DeleteLocalRef(xml);
        if (ret)
            env->DeleteLocalRef(ret);
        return chars;
    }
};

void BM_Java(benchmark::State& state)
{
    tarnellsim::reset(tarnellsim::fullScenario(static_cast<unsigned>(state.range(0))));
    if (!startedJvm()) {
        state.SkipWithError("no JVM");
        return;
    }
    const JavaProc java(env);
    if (!java.ready()) {
        state.SkipWithError("the Java classes are missing");
        return;
    }
    jsize chars = 0;
    for (auto _ : state) {
        chars = java.call();
        if (chars < 0) {
            state.SkipWithError("getSystemConfig failed");
            break;
        }
    }
    state.counters["xml_length"] = static_cast<double>(chars);
}

// The two calls side by side: both in every iteration, in turns (the Java
// call first in one iteration, the C++ call first in the next), each timed
// on the thread's CPU clock. A change in the machine's speed meets both
// alike, where it can tip the ratio of two rows measured seconds apart. The
// row's label gives the median of each call and their ratio.
void BM_SideBySide(benchmark::State& state)
{
    tarnellsim::reset(tarnellsim::fullScenario(static_cast<unsigned>(state.range(0))));
    TarnellLib lib;
    char* xml = nullptr;
    if (!startedJvm()) {
        state.SkipWithError("no JVM");
        return;
    }
    const JavaProc java(env);
    if (!java.ready()) {
        state.SkipWithError("the Java classes are missing");
        return;
    }
    std::vector<double> cpp;
    std::vector<double> javaMs;
    bool javaFirst = false;
    for (auto _ : state) {
        javaFirst = !javaFirst;
        for (int turn = 0; turn < 2; ++turn) {
            const bool javaTurn = (turn == 0) == javaFirst;
            const double start = threadCpuSeconds();
            const bool ok = javaTurn ? java.call() >= 0 : lib.getSystemConfig(&xml).getReturn() == Ret::SUCCESS;
            (javaTurn ? javaMs : cpp).push_back((threadCpuSeconds() - start) * 1e3);
            if (!ok) {
                state.SkipWithError("getSystemConfig failed");
                break;
            }
        }
    }
    if (xml && !cpp.empty() && !javaMs.empty()) {
        const double c = medianOf(cpp);
        const double j = medianOf(javaMs);
        char label[96];
        std::snprintf(label, sizeof label, "java/cpp=%.3f cpp=%.3fms java=%.3fms", j / c, c, j);
        state.SetLabel(label);
        state.counters["xml_length"] = static_cast<double>(std::char_traits<char>::length(xml));
    }
    lib.freeBuffer(xml);
}

// The hand-over alone: the document of the C++ call made a Java String in
// "xmlConfigBuffer", as the native does after the library call.
void BM_HandOver(benchmark::State& state)
{
    tarnellsim::reset(tarnellsim::fullScenario(static_cast<unsigned>(state.range(0))));
    TarnellLib lib;
    char* xml = nullptr;
    if (!startedJvm()) {
        state.SkipWithError("no JVM");
        return;
    }
    const JavaProc java(env);
    if (!java.ready() || lib.getSystemConfig(&xml).getReturn() != Ret::SUCCESS) {
        state.SkipWithError("no document or no Java object");
        lib.freeBuffer(xml);
        return;
    }
    for (auto _ : state)
        setJavaStringBuffer(env, java.proc, "xmlConfigBuffer", xml);
    state.counters["xml_length"] = static_cast<double>(std::char_traits<char>::length(xml));
    lib.freeBuffer(xml);
}

BENCHMARK(BM_Cpp)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Java)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandOver)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideBySide)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (!startBenchmarks(argc, argv, status))
        return status;
    status = runStartedBenchmarksInOwnDirectory(argv[0], "tarnell-bridge-bench");
    if (env)
        jvmhost::stop();
    return status;
}
