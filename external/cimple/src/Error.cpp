// The message of a provider's failure, kept per thread: a fixed buffer, so
// that no thread-exit handler is registered and nothing is allocated.
#include <cimple/Provider.h>

#include <cstring>

namespace cimple {

namespace {

thread_local char t_message[256];
thread_local bool t_set = false;

} // namespace

void set_error_message(const char* message)
{
    const char* text = message ? message : "";
    size_t n = strnlen(text, sizeof t_message - 1);
    // A cut text ends before a whole character: the server refuses a text
    // that is not UTF-8.
    while (n > 0 && text[n] != '\0' && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    memcpy(t_message, text, n);
    t_message[n] = '\0';
    t_set = true;
}

const char* error_message() { return t_set ? t_message : nullptr; }

void clear_error_message() { t_set = false; }

} // namespace cimple
