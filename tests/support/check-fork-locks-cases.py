#!/usr/bin/python3
"""check-fork-locks-cases.py CHECK PROJECT COMPILER: the lock listing check
(CHECK, check-fork-locks.py) finds a lock by its type however it is
spelled. Each case below is a source of its own, in a tree of its own with
an empty table, compiled as the project's sources are (PROJECT's headers);
the check must fail on it naming each lock the case lists, and none it
lists as renewed, or pass where the case says it must. Fails, naming the
case, otherwise.
"""
import json
import os
import subprocess
import sys
import tempfile

CASES = [
    # (name, source, locks the check must name, names it must not, passes)
    ("an alias", """#include <mutex>
using ProbeLock = std::mutex;
ProbeLock probeUnlisted;
""", ["probeUnlisted"], [], False),
    ("a typedef, and an array of the type", """#include <mutex>
typedef std::recursive_mutex ProbeLock;
ProbeLock probeTypedef;
struct Holder {
    ProbeLock probes[2];
};
""", ["probeTypedef", "Holder::probes"], [], False),
    ("a class derived from a lock", """#include <condition_variable>
#include <mutex>
struct ProbeDerived : std::mutex {};
struct ProbeFurther : ProbeDerived {};
ProbeFurther probeDerived;
struct ProbeCondition : std::condition_variable {};
ProbeCondition probeCondition;
""", ["probeDerived", "probeCondition"], [], False),
    ("a name without std:: after a using-directive", """#include <mutex>
using namespace std;
mutex probeUnqualified;
""", ["probeUnqualified"], [], False),
    ("a member of the same name as a renewed one", """#include <mutex>
#include "RaidLib/Util/StorForkSafe.h"
struct Renewed {
    std::mutex lock;
    StorForkSafeMember lockRenewed{lock};
};
struct Unrenewed {
    std::mutex lock;
};
Renewed renewed;
Unrenewed unrenewed;
""", ["Unrenewed::lock"], ["Renewed::lock"], False),
    ("a lock in a container, and one made by new", """#include <map>
#include <mutex>
using ProbeLock = std::mutex;
std::map<int, ProbeLock> probeTable;
ProbeLock* probeMade = new ProbeLock;
""", ["probeTable", "probeMade"], [], False),
    ("a call that takes the C library's time zone lock", """#include <ctime>
void stamp()
{
    time_t now = time(nullptr);
    struct tm fields;
    localtime_r(&now, &fields);
}
""", ["call of localtime_r"], [], False),
    ("locks with their entries", """#include <mutex>
#include "RaidLib/Util/StorForkSafe.h"
using ProbeLock = std::mutex;
ProbeLock listed;
StorForkSafe listedRenewed(listed);
struct Member {
    ProbeLock lock;
    StorForkSafeMember lockRenewed{lock};
};
""", [], [], True),
]


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: check-fork-locks-cases.py CHECK PROJECT COMPILER")
    check, project, compiler = sys.argv[1:]
    faults = []
    for name, source, found, not_found, passes in CASES:
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "src"))
            path = os.path.join(root, "src", "case.cpp")
            with open(path, "w", encoding="utf-8") as f:
                f.write(source)
            table = os.path.join(root, "table.txt")
            open(table, "w", encoding="utf-8").close()
            database = os.path.join(root, "compile_commands.json")
            with open(database, "w", encoding="utf-8") as f:
                json.dump([{"directory": root, "file": path,
                            "command": "%s -std=c++17 -I%s/src -c %s" % (compiler, project, path)}], f)
            run = subprocess.run([sys.executable, check, root, table, database, "1"], capture_output=True,
                                 text=True, check=False)
            said = run.stdout + run.stderr
            if passes and run.returncode != 0:
                faults.append("%s: the check failed: %s" % (name, said))
            if not passes and run.returncode != 1:
                faults.append("%s: the check did not fail (status %d): %s" % (name, run.returncode, said))
            for lock in found:
                if " %s " % lock not in said and " %s," % lock not in said:
                    faults.append("%s: %s not named: %s" % (name, lock, said))
            for lock in not_found:
                if " %s " % lock in said:
                    faults.append("%s: %s named, though renewed: %s" % (name, lock, said))
    for fault in faults:
        print(fault)
    print("%d cases, %d faults" % (len(CASES), len(faults)))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
