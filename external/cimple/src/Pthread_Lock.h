// A pthread mutex held for a scope, for the framework's own sources.
#ifndef CIMPLE_SRC_PTHREAD_LOCK_H
#define CIMPLE_SRC_PTHREAD_LOCK_H

#include <pthread.h>

namespace cimple {

class Pthread_Lock {
public:
    explicit Pthread_Lock(pthread_mutex_t& m) : _m(m) { pthread_mutex_lock(&_m); }
    ~Pthread_Lock() { pthread_mutex_unlock(&_m); }
    Pthread_Lock(const Pthread_Lock&) = delete;
    Pthread_Lock& operator=(const Pthread_Lock&) = delete;

private:
    pthread_mutex_t& _m;
};

} // namespace cimple

#endif
