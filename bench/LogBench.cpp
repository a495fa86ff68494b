// The cost of a log line: the provider module's debug line (KRNALogger, of
// which every traced provider operation writes two) against a bare write(2)
// of the same 90 bytes to the same kind of file, a file of the program's
// own folder kept within the module's bound (rolled over by the logger,
// emptied for the bare writes). A line outside a request is written by one
// write each (BM_LogLine_Module); the lines within a request, the module's
// traced scope, are held and written together (BM_LogLineInRequest_Module).
// Each with one thread and with 8 threads writing one log (each with a
// logger of its own, as the module's source units have), and lines outside
// a request from 4 processes writing one log (20,000 lines each, timed from
// the moment they all start). After the runs, the lines a second of each
// pair and the ratio of their times are printed (in the console's format).
// The module's objects are linked directly, as its unit tests link them.
// Options and exit statuses: BenchMain.h.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "KRNALogger.h"

namespace {

const int THREADS = 8;
const int PROCESSES = 4;
const int LINES_PER_PROCESS = 20000;
// Of the module's line: 35 characters of time and tag, the message, the
// line end.
const std::string MESSAGE(54, 'm');
const size_t LINE_SIZE = 90;

// The loggers of the threads, all on "krnaprov.log" in the current folder
// (made at the first use, once the program is in its own folder).
KRNALogger& moduleLogger(int thread)
{
    static KRNALogger** loggers = [] {
        char here[4096];
        KRNALogger::setLogDirectory(getcwd(here, sizeof here) ? here : ".");
        KRNALogger** made = new KRNALogger*[THREADS];
        for (int t = 0; t < THREADS; t++)
            made[t] = new KRNALogger("krnaprov.log", KRNALogger::DEBUG_FLAG);
        return made;
    }();
    return *loggers[thread];
}

// The bare writes' file and the bytes written to it, emptied at the
// module's bound as the module's log is rolled over.
struct BareFile {
    int fd = -1;
    std::atomic<unsigned long long> written{0};
    std::string line;
};

BareFile& bareFile()
{
    static BareFile& bare = *[] {
        BareFile* made = new BareFile;
        made->fd = open("bare.log", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        const time_t now = time(nullptr);
        char when[64] = "";
        ctime_r(&now, when);
        when[strcspn(when, "\n")] = '\0';
        made->line = std::string("[") + when + "] [debug] " + MESSAGE + "\n";
        return made;
    }();
    return bare;
}

void writeBare(BareFile& bare)
{
    if (write(bare.fd, bare.line.data(), bare.line.size()) != static_cast<ssize_t>(bare.line.size()))
        return;
    const unsigned long long bound = KRNALogger::DEFAULT_MAX_SIZE;
    const unsigned long long before = bare.written.fetch_add(bare.line.size());
    if (before / bound != (before + bare.line.size()) / bound)
        (void)!ftruncate(bare.fd, 0);
}

void lineCounters(benchmark::State& state, double lines)
{
    state.SetItemsProcessed(static_cast<int64_t>(lines));
    state.counters["line_bytes"] = benchmark::Counter(static_cast<double>(LINE_SIZE), benchmark::Counter::kAvgThreads);
}

void BM_LogLine_Module(benchmark::State& state)
{
    KRNALogger& logger = moduleLogger(state.thread_index());
    for (auto _ : state)
        logger.debug("%s", MESSAGE.c_str());
    lineCounters(state, static_cast<double>(state.iterations()));
}

// The same lines within a traced scope, as a request writes them: held, and
// written 64 KiB at a time.
void BM_LogLineInRequest_Module(benchmark::State& state)
{
    KRNALogger& logger = moduleLogger(state.thread_index());
    {
        KRNADebugTrace request("LogBench::request()");
        for (auto _ : state)
            logger.debug("%s", MESSAGE.c_str());
    }
    lineCounters(state, static_cast<double>(state.iterations()));
}

void BM_LogLine_BareWrite(benchmark::State& state)
{
    BareFile& bare = bareFile();
    if (bare.fd < 0)
        state.SkipWithError("the file cannot be opened");
    for (auto _ : state)
        writeBare(bare);
    lineCounters(state, static_cast<double>(state.iterations()));
}

// PROCESSES processes forked from this one write their lines together,
// each as writeLines does; the time from their start to the end of the last.
template <class WriteLines> void linesFromProcesses(benchmark::State& state, WriteLines writeLines)
{
    for (auto _ : state) {
        int go[2];
        if (pipe(go) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        std::vector<pid_t> children;
        for (int p = 0; p < PROCESSES; p++) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                char start;
                if (read(go[0], &start, 1) != 0)
                    _exit(1);
                writeLines();
                _exit(0);
            }
            if (pid > 0)
                children.push_back(pid);
        }
        close(go[0]);
        const auto start = std::chrono::steady_clock::now();
        close(go[1]);
        bool ended = children.size() == static_cast<size_t>(PROCESSES);
        for (pid_t pid : children) {
            int status = 0;
            ended = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ended;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ended) {
            state.SkipWithError("a writing process failed");
            break;
        }
    }
    lineCounters(state, static_cast<double>(state.iterations()) * PROCESSES * LINES_PER_PROCESS);
}

void BM_LogLines4Processes_Module(benchmark::State& state)
{
    moduleLogger(0);
    linesFromProcesses(state, [] {
        KRNALogger& logger = moduleLogger(0);
        for (int i = 0; i < LINES_PER_PROCESS; i++)
            logger.debug("%s", MESSAGE.c_str());
    });
}

void BM_LogLines4Processes_BareWrite(benchmark::State& state)
{
    BareFile& shared = bareFile();
    linesFromProcesses(state, [&shared] {
        // A descriptor of its own, as every process of a server opens the
        // file itself.
        BareFile own;
        own.fd = open("bare.log", O_WRONLY | O_APPEND | O_CLOEXEC);
        own.line = shared.line;
        for (int i = 0; i < LINES_PER_PROCESS; i++)
            writeBare(own);
    });
}

BENCHMARK(BM_LogLine_Module)->Threads(1)->Threads(THREADS)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogLineInRequest_Module)->Threads(1)->Threads(THREADS)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogLine_BareWrite)->Threads(1)->Threads(THREADS)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogLines4Processes_Module)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogLines4Processes_BareWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two figures of a pair, in thousands of lines a second, and the time
// ratio of the module's line to the bare write.
void printPair(BenchmarkResults& results, const SummaryReporter& r, const char* what, const char* module,
               const char* bare)
{
    const double m = r.counterMedian(module, "items_per_second");
    const double b = r.counterMedian(bare, "items_per_second");
    if (m <= 0 || b <= 0)
        return;
    results.print("%-12s module %8.1f  bare write %8.1f  thousand lines/s   module/bare time ratio %.2f\n", what,
                  m / 1e3, b / 1e3, b / m);
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksInOwnDirectory<SummaryReporter>(
        argc, argv, "tarnell-log-bench", [](BenchmarkResults& results, const SummaryReporter& r) {
            results.print("\n");
            printPair(results, r, "1 thread", "BM_LogLine_Module/real_time/threads:1",
                      "BM_LogLine_BareWrite/real_time/threads:1");
            printPair(results, r, "8 threads", "BM_LogLine_Module/real_time/threads:8",
                      "BM_LogLine_BareWrite/real_time/threads:8");
            printPair(results, r, "4 processes", "BM_LogLines4Processes_Module/manual_time",
                      "BM_LogLines4Processes_BareWrite/manual_time");
            printPair(results, r, "in request", "BM_LogLineInRequest_Module/real_time/threads:1",
                      "BM_LogLine_BareWrite/real_time/threads:1");
            printPair(results, r, "in request 8", "BM_LogLineInRequest_Module/real_time/threads:8",
                      "BM_LogLine_BareWrite/real_time/threads:8");
        });
}
