#ifndef BENCH_BENCHMAIN_H
#define BENCH_BENCHMAIN_H

// The main of a benchmark program: its arguments, its results on standard
// output, and for the programs over the core library, which writes its logs
// to the current directory, a directory of their own, removed afterwards.
//
// Results that cannot be written fail the program: one line on standard
// error with the system's reason, exit status 2. A standard output that is
// closed or open for reading only is refused so before anything runs, and a
// reader that has gone (a broken pipe) counts as a failed write rather than
// ending the program by SIGPIPE.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <unistd.h>

#include "StandardOutput.h"

// The name a program gives in its messages: its path's last part.
inline const char* benchmarkProgramName(const char* argv0)
{
    const char* slash = std::strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

// Takes the benchmark options out of the arguments (Google Benchmark's own
// --help prints its usage and ends the program there); 0 to go on, else the
// exit status: 1 for unrecognised arguments, 2 for a standard output that
// cannot be used (said in one line on standard error).
inline int startBenchmarks(int& argc, char** argv)
{
    reportBrokenPipes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (const int error = standardOutputError()) {
        std::fprintf(stderr, "%s: standard output cannot be used: %s\n", benchmarkProgramName(argv[0]),
                     std::strerror(error));
        return 2;
    }
    return 0;
}

// Standard output as the results are written to it: a stream over a copy
// of descriptor 1 taken at the start (a benchmark that points descriptor 1
// elsewhere for a while, as cim_scale_bench does, diverts none of it) that
// keeps the error number of the first write that failed and drops what
// follows it.
class BenchmarkResults : private std::streambuf {
public:
    explicit BenchmarkResults(const char* argv0)
        : program(benchmarkProgramName(argv0)), fd(dup(STDOUT_FILENO)), stream(this)
    {
        if (fd < 0)
            error = errno;
        setp(buffer, buffer + sizeof buffer);
    }
    ~BenchmarkResults() override
    {
        if (fd >= 0)
            close(fd);
    }
    BenchmarkResults(const BenchmarkResults&) = delete;
    BenchmarkResults& operator=(const BenchmarkResults&) = delete;

    // For the reporters (SetOutputStream) and the program's own lines.
    std::ostream& out() { return stream; }

    __attribute__((format(printf, 2, 3))) void print(const char* format, ...)
    {
        char line[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        stream << line;
    }

    // The exit status once everything is printed: 0 when all of it was
    // written, else 2, with one line on standard error giving the reason.
    int finish()
    {
        stream.flush();
        if (error == 0)
            return 0;
        std::fprintf(stderr, "%s: the results cannot be written: %s\n", program, std::strerror(error));
        return 2;
    }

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

    const char* program;
    int fd;
    int error = 0;
    char buffer[4096];
    std::ostream stream;
};

// Runs the registered benchmarks in a fresh directory /tmp/<prefix>.XXXXXX,
// shown by the reporter given or else the one the options ask for; the exit
// status: 0, 1 for unrecognised arguments, 2 for results that could not be
// written.
inline int runBenchmarksInOwnDirectory(int argc, char** argv, const char* prefix,
                                       benchmark::BenchmarkReporter* display = nullptr)
{
    if (const int status = startBenchmarks(argc, argv))
        return status;
    BenchmarkResults results(argv[0]);
    if (!display)
        display = benchmark::CreateDefaultDisplayReporter();
    display->SetOutputStream(&results.out());
    std::string dir = std::string("/tmp/") + prefix + ".XXXXXX";
    const bool moved = mkdtemp(&dir[0]) != nullptr && chdir(dir.c_str()) == 0;
    benchmark::RunSpecifiedBenchmarks(display);
    benchmark::Shutdown();
    if (moved) {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
    return results.finish();
}

#endif
