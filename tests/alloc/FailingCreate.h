#ifndef TESTS_ALLOC_FAILINGCREATE_H
#define TESTS_ALLOC_FAILINGCREATE_H

// Instances that cannot be made, on demand, for the programs that link
// FailingCreate.cpp. It defines the framework's cimple::create in the
// program, where it stands for the framework's own for every library of the
// process, and hands each call to the framework's. An armed failure makes one
// call answer null, as the framework's create does when memory is exhausted.
//
// Only the calls of the provider module count and may fail: those it makes
// itself or through the framework (a copy of an instance); not those of the
// framework's adapter on the server's behalf, nor of the program.

namespace createfail {

// Arms one failure: the module's n-th call from now (n counts from 1)
// answers null; every other is served.
void failAt(unsigned long n);
// Counts the module's calls from now on without failing any.
void startCount();
// Disarms; returns whether the armed failure happened.
bool disarm();
// The module's calls seen since the last failAt or startCount.
unsigned long count();

} // namespace createfail

#endif
