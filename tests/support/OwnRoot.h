#ifndef TESTSUPPORT_OWNROOT_H
#define TESTSUPPORT_OWNROOT_H

namespace testsupport {

// Gives this process namespaces and a root directory of its own, where the
// system allows it (as root); its threads and children share them. Called
// before any thread starts (every test program's main does, and
// in_own_root for the programs that the shell checks run). What the
// libraries take by a fixed name of the machine is then the process's own,
// so that two checkouts, or a checkout and a CIM server of the machine,
// run side by side without waiting for each other or touching each other's
// locks:
// - an IPC namespace: the System V semaphore sets of the inter-process
//   locks;
// - a mount namespace whose "/" is a fresh file system holding the
//   machine's folders: the lock markers and record queues made in "/"
//   (such as "/StorLock512" and "/StorShMem-512"), and any lock taken on
//   "/", are its own, and go with the process;
// - a fresh lock folder (/var/lock), where the record queues lay before:
//   what a test plants there is its own.
// Everything else is the machine's, at the same paths. Answers whether the
// process has its own root; without the privilege it keeps the machine's
// (and an IPC namespace of its own where it can have one).
bool takeRootOfItsOwn();

// Whether takeRootOfItsOwn gave this process its own root.
bool hasRootOfItsOwn();

} // namespace testsupport

#endif
