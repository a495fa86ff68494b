#ifndef TESTS_ALLOC_PROGRAMSWEEP_H
#define TESTS_ALLOC_PROGRAMSWEEP_H

// A program built with the sweeps' allocator (FailingAllocator.cpp), run
// with one request of the libraries failed from its start on: the load of
// the libraries included, which comes before main, or within a dlopen of
// the program's. The first request, then every seventh (every seventieth
// under ThreadSanitizer), until a run in which no request is left to fail;
// four runs at a time, each in a folder of its own. Every run ends with an
// exit status, never a signal; one that fails says why on its standard
// error, one that passes gives the whole answer, and no run reports a
// sanitizer's finding (a leak included).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SweepPoints.h"
#include "support/TestUtil.h"

namespace allocfail {

struct ProgramRun {
    std::string folder;
    pid_t pid = -1;
    // The exit status; 128 + the signal that ended it; -1 when it was
    // killed, not ended by the guard's time.
    int status = -1;
};

// Starts the program with its arguments in the folder, its standard output
// and error into the files "out" and "err" there, and the environment
// variables given besides; failing request n (0: none).
inline ProgramRun startProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& environment,
                               const std::string& folder, unsigned long n)
{
    ProgramRun run;
    run.folder = folder;
    mkdir(folder.c_str(), 0700);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The child's environment: this process's, with the variables set.
    std::vector<std::pair<std::string, std::string>> set = environment;
    if (n > 0) {
        set.emplace_back("ALLOCFAIL_AT", std::to_string(n));
        set.emplace_back("ALLOCFAIL_REPORT", folder + "/failed");
    }
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        const std::string name = variable.substr(0, variable.find('='));
        bool replaced = false;
        for (const auto& s : set)
            replaced = replaced || s.first == name;
        if (!replaced)
            variables.push_back(variable);
    }
    for (const auto& s : set)
        variables.push_back(s.first + "=" + s.second);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);
    // Spawned, not forked: the run never copies this (large, sanitized)
    // process's page tables only to replace them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        run.pid = -1;
        run.status = 127;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Waits for the runs, each killed when not ended by the guard's time.
inline void waitForPrograms(std::vector<ProgramRun>& runs)
{
    const auto giveUp = std::chrono::steady_clock::now() + testsupport::hangLimit(std::chrono::minutes(2));
    for (ProgramRun& run : runs) {
        int status = 0;
        while (run.pid > 0 && waitpid(run.pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                testsupport::printStacksOfTree(run.pid);
                kill(run.pid, SIGKILL);
                waitpid(run.pid, &status, 0);
                run.pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (run.pid > 0)
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

// The sweep (above), in folders under `dir`; `whole(out)` says whether the
// standard output of a run that passed is the whole answer. Each fault is
// a failure of the test; answers the runs made.
inline unsigned long sweepProgram(const std::string& dir, const std::string& program,
                                  const std::vector<std::string>& args,
                                  const std::vector<std::pair<std::string, std::string>>& environment,
                                  const std::function<bool(const std::string& out)>& whole)
{
#if defined(TARNELL_UNDER_TSAN)
    const unsigned long STEP = 70;
#else
    const unsigned long STEP = 7;
#endif
    const unsigned RUNS_AT_ONCE = 4;
    // Far beyond its requests: a guard against a sweep that never ends.
    const unsigned long LAST = 200000;
    std::vector<std::string> faults;
    unsigned long runsMade = 0;
    bool swept = false;
    for (unsigned long next = 1; !swept && next <= LAST && faults.size() < REPORTED_FAULTS;) {
        std::vector<ProgramRun> runs;
        std::vector<unsigned long> failing;
        for (unsigned i = 0; i < RUNS_AT_ONCE; ++i, next += STEP) {
            runs.push_back(startProgram(program, args, environment, dir + "/" + std::to_string(next), next));
            failing.push_back(next);
        }
        waitForPrograms(runs);
        for (size_t i = 0; i < runs.size(); ++i) {
            const ProgramRun& run = runs[i];
            ++runsMade;
            std::string failed = testsupport::readFile(run.folder + "/failed");
            if (!failed.empty() && failed.back() == '\n')
                failed.pop_back();
            const std::string said = testsupport::readFile(run.folder + "/err");
            const std::string name = "request " + std::to_string(failing[i]) +
                                     (failed.empty() ? " (none failed)" : " (" + failed + ")");
            if (run.status < 0 || run.status > 125)
                faults.push_back(name + ": ended by a signal or killed (" + std::to_string(run.status) + "): " + said);
            else if (said.find("Sanitizer") != std::string::npos)
                faults.push_back(name + ": " + said);
            else if (run.status != 0 && said.empty())
                faults.push_back(name + ": status " + std::to_string(run.status) + " and nothing said");
            else if (run.status == 0 && !whole(testsupport::readFile(run.folder + "/out")))
                faults.push_back(name + ": status 0 without the whole answer");
            swept = swept || failed.empty();
        }
    }
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
    EXPECT_TRUE(swept || !faults.empty()) << "no run without a failed request up to request " << LAST;
    EXPECT_GT(runsMade, RUNS_AT_ONCE);
    std::printf("%lu runs of %s\n", runsMade, program.c_str());
    return runsMade;
}

} // namespace allocfail

#endif
