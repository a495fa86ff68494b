#ifndef BENCH_BENCHMAIN_H
#define BENCH_BENCHMAIN_H

// The main of a benchmark program: its options, its results on standard
// output, and for the programs over the core library, which writes its logs
// to the current directory, a directory of their own, removed afterwards.
//
// The options are Google Benchmark's, checked here before the library reads
// them: an unknown one, or a value outside what the usage gives (a value the
// library would misread, abort on or run forever with), is refused with one
// line on standard error and exit status 2 before anything runs. --help
// prints the usage; among other arguments it is refused so too.
//
// Results that cannot be written fail the program: one line on standard
// error with the system's reason, exit status 2. A standard output that is
// closed or open for reading only, or a pipe whose reader has gone, is
// refused so before anything runs; a reader that goes later (a broken pipe)
// counts as a failed write rather than ending the program by SIGPIPE. The
// results are written as each benchmark ends, and the first write that
// fails ends the run. Colour codes go to a terminal only, and not when
// --benchmark_color=false says so.
//
// Exit status 1: a benchmark failed (its error is in the results, the first
// one on standard error too). A filter that matches no benchmark is no
// failure (the library says so on standard error): scripts/bench passes
// one filter to every program.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <poll.h>
#include <regex>
#include <streambuf>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "HelpOption.h"
#include "StandardOutput.h"
#include "WholeNumber.h"

// The CPU time of the calling thread, in seconds: what a benchmark that
// times its own steps measures them by.
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median of the values (of the middle two for an even count); the
// values are taken by copy and sorted.
inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The name a program gives in its messages: its path's last part.
inline const char* benchmarkProgramName(const char* argv0)
{
    const char* slash = std::strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

namespace benchmain {

// ---------------------------------------------------------------- options

inline bool oneOf(const std::string& value, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (value == word)
            return true;
    return false;
}

// The words the library reads as true or false, in any case.
inline bool flagWord(const std::string& value, bool* truth = nullptr)
{
    std::string lower;
    for (char c : value)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool yes = oneOf(lower, {"true", "yes", "on", "1"});
    if (truth)
        *truth = yes;
    return yes || oneOf(lower, {"false", "no", "off", "0"});
}

// A number of seconds above 0 (from 0 when zero is allowed), at most 3600:
// a longer time per benchmark would hold the run for days.
inline bool seconds(const std::string& value, bool zero)
{
    if (value.empty() || value.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    char* end = nullptr;
    const double s = std::strtod(value.c_str(), &end);
    return *end == '\0' && std::isfinite(s) && (zero ? s >= 0 : s > 0) && s <= 3600;
}

// An extended regular expression as the library compiles it, after the '-'
// that makes a filter exclude what it matches.
inline bool filterExpression(const std::string& value)
{
    try {
        std::regex(value.compare(0, 1, "-") == 0 ? value.substr(1) : value, std::regex_constants::extended);
        return true;
    } catch (const std::regex_error&) {
        return false;
    }
}

// KEY=VALUE pairs separated by commas, each with one '=' (none at all is
// an empty context).
inline bool keyValuePairs(const std::string& value)
{
    size_t start = 0;
    while (!value.empty()) {
        const size_t comma = std::min(value.find(',', start), value.size());
        const std::string pair = value.substr(start, comma - start);
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || pair.find('=', equals + 1) != std::string::npos)
            return false;
        if (comma == value.size())
            break;
        start = comma + 1;
    }
    return true;
}

struct Option {
    const char* name;  // after "--"
    const char* form;  // its value as the usage shows it; "" for a flag
    const char* takes; // what a refusal says it takes
    const char* use;   // what it does, for the usage
    bool (*accepts)(const std::string&);
};

inline const std::vector<Option>& options()
{
    static const std::vector<Option>& table = *new std::vector<Option>{
        {"benchmark_list_tests", "", "true or false", "lists the benchmarks instead of running them",
         [](const std::string& v) { return flagWord(v); }},
        {"benchmark_filter", "REGEX", "an extended regular expression",
         "runs the benchmarks whose names match (a leading '-': those that do not)", filterExpression},
        {"benchmark_min_time", "SECONDS", "a number of seconds above 0, at most 3600",
         "measures each benchmark for at least that long (above 0, at most 3600; 0.5)",
         [](const std::string& v) { return seconds(v, false); }},
        {"benchmark_min_warmup_time", "SECONDS", "a number of seconds from 0 to 3600",
         "runs each benchmark that long before measuring it (0 to 3600; 0)",
         [](const std::string& v) { return seconds(v, true); }},
        {"benchmark_repetitions", "N", "a whole number from 1 to 10000",
         "measures each benchmark N times, then their mean, median, deviation (1 to 10000; 1)",
         [](const std::string& v) { return wholeNumber(v, 1, 10000); }},
        {"benchmark_enable_random_interleaving", "", "true or false",
         "runs the repetitions of all benchmarks in a random order", [](const std::string& v) { return flagWord(v); }},
        {"benchmark_report_aggregates_only", "", "true or false",
         "reports only the aggregates of the repetitions", [](const std::string& v) { return flagWord(v); }},
        {"benchmark_display_aggregates_only", "", "true or false",
         "shows only the aggregates of the repetitions (a --benchmark_out file has all)",
         [](const std::string& v) { return flagWord(v); }},
        {"benchmark_format", "console|json|csv", "console, json or csv", "the format of the results (console)",
         [](const std::string& v) { return oneOf(v, {"console", "json", "csv"}); }},
        {"benchmark_out", "FILE", "a file name", "also writes the results to FILE",
         [](const std::string&) { return true; }},
        {"benchmark_out_format", "json|console|csv", "json, console or csv",
         "the format of the --benchmark_out file (json)",
         [](const std::string& v) { return oneOf(v, {"json", "console", "csv"}); }},
        {"benchmark_color", "auto|true|false", "auto, true or false",
         "colour codes in the console's results (auto: when written to a terminal)",
         [](const std::string& v) { return v == "auto" || flagWord(v); }},
        {"benchmark_counters_tabular", "", "true or false", "shows the counters of the console's results as columns",
         [](const std::string& v) { return flagWord(v); }},
        {"benchmark_context", "KEY=VALUE,...", "KEY=VALUE pairs separated by commas",
         "adds the pairs to the context of the results", keyValuePairs},
        {"benchmark_time_unit", "ns|us|ms|s", "ns, us, ms or s",
         "the time unit of the benchmarks that set none", [](const std::string& v) {
             return oneOf(v, {"ns", "us", "ms", "s"});
         }},
        {"v", "N", "a whole number from 0 to 2147483647", "the verbosity of the library's own log (0)",
         [](const std::string& v) { return wholeNumber(v, 0, 2147483647); }},
    };
    return table;
}

// What the options chose for the display of the results.
struct Display {
    bool listing = false; // the benchmarks are listed, not run
    bool console = true;
    const char* colour = "auto"; // points into argv
    bool tabular = false;
    const char* file = "";       // --benchmark_out, points into argv
    const char* fileFormat = "json"; // --benchmark_out_format, points into argv
};

inline Display& display()
{
    static Display chosen;
    return chosen;
}

// The options of the console's reporter: colour as --benchmark_color says
// (auto: standard output a terminal that is not "dumb"), counters as
// columns when --benchmark_counters_tabular says so.
inline benchmark::ConsoleReporter::OutputOptions consoleOptions()
{
    bool colour = false;
    if (std::strcmp(display().colour, "auto") == 0) {
        const char* term = std::getenv("TERM");
        colour = isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
    } else {
        flagWord(display().colour, &colour);
    }
    int options = benchmark::ConsoleReporter::OO_None;
    if (colour)
        options |= benchmark::ConsoleReporter::OO_Color;
    if (display().tabular)
        options |= benchmark::ConsoleReporter::OO_Tabular;
    return static_cast<benchmark::ConsoleReporter::OutputOptions>(options);
}

// The usage on standard output; 0, or 2 with the reason when it could not
// be written.
inline int printUsage(const char* program, const char* environment)
{
    std::string usage = std::string("usage: ") + program + " [OPTION]...\n       " + program + " --help\n" +
                        "Runs the benchmarks and writes their results to standard output. The options\n"
                        "(Google Benchmark's; given twice, the last counts):\n";
    for (const Option& o : options()) {
        usage += std::string("  --") + o.name + (*o.form ? std::string("=") + o.form : "[={true|false}]") + "\n";
        usage += std::string("        ") + o.use + "\n";
    }
    usage += "  --help  prints this text.\n";
    if (environment)
        usage += environment;
    usage += "Exit status: 0 the benchmarks ran (those that match the filter, if any)\n"
             "and their results were written; 1 a benchmark failed; 2 a bad option or\n"
             "environment value, a standard output that is closed, open for reading\n"
             "only or a pipe without reader, results (or this usage) that could not be\n"
             "written.\n";
    return writeUsage(program, usage.c_str());
}

// Checks one argument and keeps what it chooses for the display; false,
// after the line on standard error, for one that cannot be taken.
inline bool takeOption(const char* program, char* argument)
{
    const auto unknown = [&](const char* what) {
        std::fprintf(stderr, "%s: unknown %s '%s' (%s --help lists the options)\n", program, what, argument,
                     program);
        return false;
    };
    if (argument[0] != '-')
        return unknown("argument");
    if (argument[1] != '-')
        return unknown("option");
    const char* equals = std::strchr(argument, '=');
    const char* const start = argument + 2;
    const std::string name = equals ? std::string(start, equals) : std::string(start);
    const Option* option = nullptr;
    for (const Option& o : options())
        if (name == o.name)
            option = &o;
    if (!option)
        return unknown("option");
    const bool flag = *option->form == '\0';
    if (!equals && !flag) {
        std::fprintf(stderr, "%s: --%s takes %s: --%s=%s\n", program, option->name, option->takes, option->name,
                     option->form);
        return false;
    }
    const char* value = equals ? equals + 1 : "true";
    if (!option->accepts(value)) {
        std::fprintf(stderr, "%s: --%s takes %s, not '%s'\n", program, option->name, option->takes, value);
        return false;
    }
    if (name == "benchmark_list_tests")
        flagWord(value, &display().listing);
    else if (name == "benchmark_format")
        display().console = std::strcmp(value, "console") == 0;
    else if (name == "benchmark_color")
        display().colour = value;
    else if (name == "benchmark_counters_tabular")
        flagWord(value, &display().tabular);
    else if (name == "benchmark_out")
        display().file = value;
    else if (name == "benchmark_out_format")
        display().fileFormat = value;
    return true;
}

// Whether standard output is a pipe or socket whose reader has gone.
inline bool readerGone(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
}

} // namespace benchmain

// Checks the options and hands them to the library; false when the program
// ends here, with its exit status in `status`: 0 after the usage (--help
// alone), 2 for --help among other arguments, an option refused, a usage or
// results that cannot be written or a standard output that cannot be used
// (said in one line on standard error).
// `environment`, when given, is the usage's account of the environment.
inline bool startBenchmarks(int& argc, char** argv, int& status, const char* environment = nullptr)
{
    reportBrokenPipes();
    const char* program = benchmarkProgramName(argv[0]);
    status = 2;
    switch (askedForHelp(program, argc, argv)) {
    case HelpAsked::ALONE:
        status = benchmain::printUsage(program, environment);
        return false;
    case HelpAsked::REFUSED:
        return false;
    case HelpAsked::NO:
        break;
    }
    for (int i = 1; i < argc; ++i) {
        if (!benchmain::takeOption(program, argv[i]))
            return false;
    }
    if (const int error = standardOutputError()) {
        std::fprintf(stderr, "%s: standard output cannot be used: %s\n", program, std::strerror(error));
        return false;
    }
    if (benchmain::readerGone(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s: the results cannot be written: %s\n", program, std::strerror(EPIPE));
        return false;
    }
    // The library ends the program (status 1) on a --benchmark_out file it
    // cannot open, past the cleaning of the program's directory: opened
    // here first.
    if (*benchmain::display().file) {
        const int fd = open(benchmain::display().file, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd < 0) {
            std::fprintf(stderr, "%s: --benchmark_out cannot be written: %s: %s\n", program,
                         benchmain::display().file, std::strerror(errno));
            return false;
        }
        close(fd);
        // The library opens the file too, after the program may have moved
        // to a directory of its own: it gets the file's absolute path.
        if (benchmain::display().file[0] != '/') {
            static std::string& absolute = *new std::string;
            absolute = "--benchmark_out=" + (std::filesystem::current_path() / benchmain::display().file).string();
            for (int i = 1; i < argc; ++i)
                if (std::strncmp(argv[i], "--benchmark_out=", 16) == 0)
                    argv[i] = &absolute[0];
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    status = 0;
    return true;
}

namespace benchmain {

// A stream over a descriptor (which it closes) that keeps the error number
// of the first write that failed and drops what follows it.
class CheckedStream : private std::streambuf {
public:
    explicit CheckedStream(int fd) : fd(fd), stream(this)
    {
        if (fd < 0)
            error = errno;
        setp(buffer, buffer + sizeof buffer);
    }
    ~CheckedStream() override
    {
        if (fd >= 0)
            close(fd);
    }
    CheckedStream(const CheckedStream&) = delete;
    CheckedStream& operator=(const CheckedStream&) = delete;

    std::ostream& out() { return stream; }

    // Writes out what is buffered; false once a write has failed, or the
    // reader of the pipe has gone.
    bool flush()
    {
        stream.flush();
        if (error == 0 && readerGone(fd))
            error = EPIPE;
        return error == 0;
    }

    // The error number of the first write that failed; 0 when none did.
    int failure() const { return error; }

private:
    int overflow(int c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

    // Writes out the buffer; false once a write has failed.
    bool drain()
    {
        for (const char* p = pbase(); p < pptr() && error == 0;) {
            const ssize_t n = write(fd, p, static_cast<size_t>(pptr() - p));
            if (n >= 0)
                p += n;
            else if (errno != EINTR)
                error = errno;
        }
        setp(buffer, buffer + sizeof buffer);
        return error == 0;
    }

    int fd;
    int error = 0;
    char buffer[4096];
    std::ostream stream;
};

} // namespace benchmain

// The results as they are written: to standard output, through a copy of
// descriptor 1 taken at the start (a benchmark that points descriptor 1
// elsewhere for a while, as cim_scale_bench does, diverts none of it), and,
// when the benchmarks run, to the --benchmark_out file, each keeping the
// first write that failed; and the first benchmark that failed.
class BenchmarkResults {
public:
    explicit BenchmarkResults(const char* argv0)
        : program(benchmarkProgramName(argv0)), standardOutput(dup(STDOUT_FILENO))
    {
        if (*benchmain::display().file && !benchmain::display().listing)
            file.reset(new benchmain::CheckedStream(
                open(benchmain::display().file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666)));
    }
    BenchmarkResults(const BenchmarkResults&) = delete;
    BenchmarkResults& operator=(const BenchmarkResults&) = delete;

    // Standard output, for the reporters and the program's own lines.
    benchmain::CheckedStream& results() { return standardOutput; }
    std::ostream& out() { return standardOutput.out(); }
    bool flush() { return standardOutput.flush(); }
    // The --benchmark_out file; null without one, or while listing.
    benchmain::CheckedStream* outFile() { return file.get(); }

    // A line of the program's own, written at once; false as flush().
    __attribute__((format(printf, 2, 3))) bool print(const char* format, ...)
    {
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        out() << line;
        return flush();
    }

    // A benchmark failed: the first such line is said on standard error at
    // the end.
    void failed(const std::string& line)
    {
        if (failure.empty())
            failure = line;
    }

    // The exit status once everything is printed: 2 with one line on
    // standard error when not all of it was written (to standard output or
    // the --benchmark_out file), 1 with one line when a benchmark failed,
    // else 0.
    int finish()
    {
        if (!flush()) {
            std::fprintf(stderr, "%s: the results cannot be written: %s\n", program,
                         std::strerror(standardOutput.failure()));
            return 2;
        }
        if (file && !file->flush()) {
            std::fprintf(stderr, "%s: --benchmark_out cannot be written: %s: %s\n", program,
                         benchmain::display().file, std::strerror(file->failure()));
            return 2;
        }
        if (failure.empty())
            return 0;
        std::fprintf(stderr, "%s: %s\n", program, failure.c_str());
        return 1;
    }

private:
    const char* program;
    benchmain::CheckedStream standardOutput;
    std::unique_ptr<benchmain::CheckedStream> file;
    std::string failure;
};

namespace benchmain {

// Thrown out of the run when results could not be written.
struct ResultsNotWritten {};

// Passes the results to the reporter that writes them in their format into
// a checked stream, writes them out as each benchmark ends and ends the run
// at the first write that failed; notes the benchmarks that failed in
// `failures`, when given.
class CheckedReporter : public benchmark::BenchmarkReporter {
public:
    CheckedReporter(benchmark::BenchmarkReporter& shown, CheckedStream& stream, BenchmarkResults* failures)
        : shown(shown), stream(stream), failures(failures)
    {
        shown.SetOutputStream(&stream.out());
        SetOutputStream(&stream.out());
    }

    bool ReportContext(const Context& context) override
    {
        return stream.flush() && shown.ReportContext(context) && stream.flush();
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred && failures)
                failures->failed(run.benchmark_name() + " failed: " + run.error_message);
        shown.ReportRuns(runs);
        if (!stream.flush())
            throw ResultsNotWritten{};
    }

    void Finalize() override
    {
        shown.Finalize();
        stream.flush();
    }

private:
    benchmark::BenchmarkReporter& shown;
    CheckedStream& stream;
    BenchmarkResults* failures;
};

// The library's reporter of the --benchmark_out file's format.
inline std::unique_ptr<benchmark::BenchmarkReporter> fileReporter()
{
    const std::string format = display().fileFormat;
    // The library marks its csv reporter as going, but still offers it: made
    // as the library itself makes it for --benchmark_out_format=csv.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (format == "csv")
        return std::unique_ptr<benchmark::BenchmarkReporter>(new benchmark::CSVReporter);
#pragma GCC diagnostic pop
    if (format == "console")
        return std::unique_ptr<benchmark::BenchmarkReporter>(
            new benchmark::ConsoleReporter(benchmark::ConsoleReporter::OO_None));
    return std::unique_ptr<benchmark::BenchmarkReporter>(new benchmark::JSONReporter);
}

} // namespace benchmain

// Runs the registered benchmarks after startBenchmarks, their results shown
// by `console` in the console's format, else by the library's reporter of
// the format asked for. What failed is left in `results` for its finish().
inline void runBenchmarks(BenchmarkResults& results, benchmark::BenchmarkReporter& console)
{
    benchmark::BenchmarkReporter& shown =
        benchmain::display().console ? console : *benchmark::CreateDefaultDisplayReporter();
    benchmain::CheckedReporter checked(shown, results.results(), &results);
    // The --benchmark_out file is written by a reporter of the program's,
    // through a checked stream of its own: the library opens the file too,
    // but would write it unchecked, and a file that cannot be written (a
    // full disk) would lose the results with success reported.
    std::unique_ptr<benchmark::BenchmarkReporter> format;
    std::unique_ptr<benchmain::CheckedReporter> file;
    if (benchmain::CheckedStream* out = results.outFile()) {
        format = benchmain::fileReporter();
        format->SetErrorStream(&out->out());
        file.reset(new benchmain::CheckedReporter(*format, *out, nullptr));
    }
    try {
        benchmark::RunSpecifiedBenchmarks(&checked, file.get());
    } catch (const benchmain::ResultsNotWritten&) {
    }
    benchmark::Shutdown();
}

// The console's reporter of a program that ends with a summary of its own:
// it keeps, for each benchmark, the time of an iteration in seconds (real
// time) and its counters, the medians of its repetitions when there are
// several.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            Figures& figures = run.run_type == Run::RT_Iteration ? runsOf[name] : mediansOf[name];
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
                continue;
            figures["seconds"].push_back(run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
            for (const auto& counter : run.counters)
                figures[counter.first].push_back(counter.second.value);
        }
    }

    // Seconds per iteration; negative when the benchmark did not run.
    double median(const std::string& name) const { return counterMedian(name, "seconds"); }
    // The median of a counter; negative when there is none.
    double counterMedian(const std::string& name, const std::string& counter) const
    {
        for (const std::map<std::string, Figures>* kept : {&mediansOf, &runsOf}) {
            const auto figures = kept->find(name);
            if (figures == kept->end())
                continue;
            const auto values = figures->second.find(counter);
            if (values != figures->second.end() && !values->second.empty())
                return medianOf(values->second);
        }
        return -1;
    }

private:
    using Figures = std::map<std::string, std::vector<double>>;
    std::map<std::string, Figures> runsOf;
    std::map<std::string, Figures> mediansOf;
};

// Runs the registered benchmarks after startBenchmarks in a fresh directory
// /tmp/<prefix>.XXXXXX, shown in the console's format by a Console made with
// the options' console options; then `summary`, when given, with the
// results and the console's reporter (its lines belong to the console's
// format only); the exit status (BenchmarkResults::finish).
template <class Console = benchmark::ConsoleReporter>
int runStartedBenchmarksInOwnDirectory(const char* argv0, const char* prefix,
                                       const std::function<void(BenchmarkResults&, const Console&)>& summary = nullptr)
{
    BenchmarkResults results(argv0);
    Console console(benchmain::consoleOptions());
    std::string dir = std::string("/tmp/") + prefix + ".XXXXXX";
    const bool moved = mkdtemp(&dir[0]) != nullptr && chdir(dir.c_str()) == 0;
    runBenchmarks(results, console);
    if (summary && benchmain::display().console && !benchmain::display().listing)
        summary(results, console);
    if (moved) {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
    return results.finish();
}

// The whole main of a program: startBenchmarks, then the run in a
// directory of its own, with its summary when it has one.
template <class Console = benchmark::ConsoleReporter>
int runBenchmarksInOwnDirectory(int argc, char** argv, const char* prefix,
                                const std::function<void(BenchmarkResults&, const Console&)>& summary = nullptr)
{
    int status = 0;
    if (!startBenchmarks(argc, argv, status))
        return status;
    return runStartedBenchmarksInOwnDirectory<Console>(argv[0], prefix, summary);
}

#endif
