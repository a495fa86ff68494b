// log_rotation_writer FOLDER NAME ENTRIES PAUSE_MS [SIZE]
// One process of the provider module's logger writing krnaprov.log in
// FOLDER: ENTRIES lines "writer NAME entry <n> <padding>", n from 1, each
// at least SIZE characters long (default none beyond the text), with
// PAUSE_MS milliseconds between two of them. A line outside a request is
// written at once, as the module writes its lines outside a provider
// operation. For the checks of rotations by outside tools
// (check-logrotate.sh), which look for every line afterwards.
// Exit status 0 when every line was handed to the logger, 2 for bad
// arguments.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "KRNALogger.h"

namespace {

bool wholeNumber(const char* text, long max, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value >= 0 && value <= max;
}

} // namespace

int main(int argc, char** argv)
{
    long entries = 0, pauseMs = 0, size = 0;
    if ((argc != 5 && argc != 6) || !wholeNumber(argv[3], 10000000, entries) ||
        !wholeNumber(argv[4], 60000, pauseMs) || (argc == 6 && !wholeNumber(argv[5], 100000, size))) {
        std::fprintf(stderr, "usage: log_rotation_writer FOLDER NAME ENTRIES PAUSE_MS [SIZE]\n");
        return 2;
    }
    KRNALogger::setLogDirectory(argv[1]);
    KRNALogger logger("krnaprov.log", KRNALogger::DEBUG_FLAG);
    for (long n = 1; n <= entries; n++) {
        std::string text = std::string("writer ") + argv[2] + " entry " + std::to_string(n) + " ";
        if (text.size() < static_cast<size_t>(size))
            text.append(static_cast<size_t>(size) - text.size(), 'x');
        logger.debug("%s", text.c_str());
        if (pauseMs > 0 && n < entries)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return 0;
}
