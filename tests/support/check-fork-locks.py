#!/usr/bin/python3
"""check-fork-locks.py ROOT TABLE COMPILE_COMMANDS [JOBS]: every lock of the
sources has a fork entry or a line of the table saying why it needs none.

Reads the C and C++ sources under ROOT/src and ROOT/external as the compiler
reads them (libclang, Debian's python3-clang-14), through the translation
units of the build's compile_commands.json: as few of them as hold every
source once (the build's unity batches), JOBS at a time (default 4). It
lists, by their types as the compiler resolves them (through aliases,
typedefs, a using-directive, and base classes):
  - every variable and member of a lock type: std::mutex and its timed,
    recursive and shared kinds, std::condition_variable(_any),
    std::once_flag, the standard semaphores, latch and barrier, the POSIX
    mutex, condition variable, read-write lock, spin lock, once, barrier
    and semaphore types, the project's osThreadLocker and cimple::Mutex, a
    class derived from one of them, an array of them and a container of
    them (a guard such as std::lock_guard, which refers to a lock held
    elsewhere, is none);
  - every lock made by a new-expression, known by the variable or member it
    initialises or is assigned to;
  - every function-local static whose initialisation runs code (a call of a
    function or constructor that is not constexpr, a new-expression, a
    lambda): its first use takes a guard that a thread may hold at a fork;
  - every call of a C library function that takes a lock of the C library's
    which a fork does not make anew (its time zone's: localtime_r, ctime_r,
    gmtime_r, mktime ...; the system log's: syslog, openlog ...).
A lock has a fork entry when a StorForkSafe or StorForkSafeMember entry, or
a StorForkSafe::Renew call, names that very declaration (a variable or a
member, through any object), or calls the function whose static or
new-made lock it is. A function-local static is made at load when the
initialiser of a variable of namespace scope calls its function. Every
other lock, static or call needs a line of TABLE: the file that declares it
(or makes the call), the kind (lock, static or call), its name
(Scope::name, as the failure prints it) and, after a colon, the reason.
Fails on one with neither, on a line that names nothing found (the table
stays true), and on a source under src/ or external/ that no translation
unit compiles; each failure names the file and the line.
"""
import json
import multiprocessing
import os
import re
import shlex
import sys

import clang.cindex as ci

K = ci.CursorKind

LOCK_TYPES = {
    "std::mutex", "std::recursive_mutex", "std::timed_mutex", "std::recursive_timed_mutex",
    "std::shared_mutex", "std::shared_timed_mutex", "std::condition_variable",
    "std::condition_variable_any", "std::once_flag", "std::counting_semaphore",
    "std::latch", "std::barrier",
    "pthread_mutex_t", "pthread_cond_t", "pthread_rwlock_t", "pthread_spinlock_t",
    "pthread_once_t", "pthread_barrier_t", "sem_t",
    "osThreadLocker", "cimple::Mutex",
}
# Templates whose argument is a lock that some other object holds.
GUARDS = {"std::lock_guard", "std::unique_lock", "std::scoped_lock", "std::shared_lock", "cimple::Auto_Mutex",
          "std::reference_wrapper"}
# The C library's functions that take a lock of its own which a fork does
# not make anew.
LOCKING_CALLS = {"localtime", "localtime_r", "gmtime", "gmtime_r", "ctime", "ctime_r", "mktime", "timelocal",
                 "timegm", "tzset", "strftime", "syslog", "vsyslog", "openlog", "closelog"}
ENTRY_CLASSES = {"StorForkSafe", "StorForkSafeMember"}
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx")
FUNCTIONS = {K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.FUNCTION_TEMPLATE,
             K.CONVERSION_FUNCTION}
CLASSES = {K.STRUCT_DECL, K.CLASS_DECL, K.UNION_DECL, K.CLASS_TEMPLATE,
           K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION}


def identities(decl):
    """The identities (USRs) of a declaration as referenced: its own, its
    first declaration's, and that of the template it is a member of when it
    is a member of a template's specialisation."""
    found = {decl.get_usr(), decl.canonical.get_usr()}
    template = ci.conf.lib.clang_getSpecializedCursorTemplate(decl)
    if template is not None:
        found.add(template.get_usr())
    found.discard("")
    return found


def qualified(decl):
    """The name of a declaration with its namespaces and classes, without
    the inline and reserved namespaces of the standard library (std::_V2)."""
    parts = []
    while decl is not None and decl.kind != K.TRANSLATION_UNIT:
        if decl.kind == K.NAMESPACE and decl.spelling.startswith("_"):
            pass
        elif decl.spelling:
            parts.append(decl.spelling)
        decl = decl.semantic_parent
    return "::".join(reversed(parts))


class Unit:
    """What one translation unit holds of the project's files."""

    def __init__(self, root):
        self.root = root
        self.locks = {}        # usr -> (file, line, kind, key)
        self.entries = set()   # usrs of declarations and functions that entries name
        self.at_load = set()   # usrs of functions that initialisers of namespace scope call
        self.calls = {}        # (file, key) -> line
        self.files = set()     # the project's sources it compiles
        self.lock_types = {}   # usr of a record -> lock type name or None
        self.relatives = {}    # path -> its name below ROOT, or None
        self.holders = []

    def ours(self, cursor):
        f = cursor.location.file
        return f is not None and self.relative(f.name) is not None

    def relative(self, path):
        if path not in self.relatives:
            rel = os.path.relpath(os.path.realpath(path), self.root)
            self.relatives[path] = rel if rel.split(os.sep)[0] in ("src", "external") else None
        return self.relatives[path]

    # ---- types

    def record_lock(self, decl):
        """The lock type a record is or derives from, else None."""
        usr = decl.get_usr()
        if usr in self.lock_types:
            return self.lock_types[usr]
        self.lock_types[usr] = None
        name = qualified(decl)
        found = name if name in LOCK_TYPES else None
        if found is None and decl.kind in CLASSES:
            definition = decl.get_definition() or decl
            for child in definition.get_children():
                if child.kind == K.CXX_BASE_SPECIFIER:
                    base = self.type_lock(child.type, containers=False)
                    if base:
                        found = base
                        break
        self.lock_types[usr] = found
        return found

    def type_lock(self, t, containers=True):
        """The lock a type is, holds as an array or holds in a container (a
        description), else None."""
        t = t.get_canonical()
        while t.kind in (ci.TypeKind.CONSTANTARRAY, ci.TypeKind.INCOMPLETEARRAY, ci.TypeKind.VARIABLEARRAY):
            t = t.element_type.get_canonical()
        if t.kind in (ci.TypeKind.POINTER, ci.TypeKind.LVALUEREFERENCE, ci.TypeKind.RVALUEREFERENCE):
            return None
        decl = t.get_declaration()
        if decl.kind == K.NO_DECL_FOUND:
            return None
        name = qualified(decl)
        if name in LOCK_TYPES:
            return name
        if t.spelling in LOCK_TYPES:
            return t.spelling
        found = self.record_lock(decl)
        if found:
            return found
        if not containers or name in GUARDS:
            return None
        for i in range(max(t.get_num_template_arguments(), 0)):
            argument = t.get_template_argument_type(i)
            if argument.kind == ci.TypeKind.INVALID:
                continue
            inner = self.type_lock(argument)
            if inner:
                return inner + " in a " + name.split("::")[-1]
        return None

    # ---- names

    def key_of(self, decl):
        """Scope::function::name of a declaration: its classes and the
        function it lies in, without namespaces (anonymous or not)."""
        parts = [decl.spelling]
        parent = decl.semantic_parent
        while parent is not None and parent.kind != K.TRANSLATION_UNIT:
            if parent.kind in CLASSES or parent.kind in FUNCTIONS:
                parts.append(parent.spelling)
            parent = parent.semantic_parent
        return "::".join(reversed(parts))

    def place(self, cursor):
        return self.relative(cursor.location.file.name), cursor.location.line

    def add_lock(self, decl, kind, static_local=False, identity=None):
        canonical = decl.canonical
        usr = identity or canonical.get_usr()
        if not usr or usr in self.locks:
            return
        path, line = self.place(canonical if self.ours(canonical) else decl)
        if path is None:
            return
        self.locks[usr] = (path, line, kind, ("static " if static_local else "lock ") + self.key_of(canonical),
                           self.function_of(decl))

    @staticmethod
    def function_of(cursor):
        parent = cursor.semantic_parent
        while parent is not None and parent.kind != K.TRANSLATION_UNIT:
            if parent.kind in FUNCTIONS:
                return parent.get_usr()
            parent = parent.semantic_parent
        return None

    # ---- the walk

    def walk(self, tu):
        for path in tu.get_includes():
            rel = self.relative(path.include.name)
            if rel and rel.endswith(SOURCE_SUFFIXES):
                self.files.add(rel)
        main = self.relative(tu.spelling)
        if main:
            self.files.add(main)
        for child in tu.cursor.get_children():
            if self.ours(child):
                self.visit(child, None)

    def visit(self, cursor, function):
        kind = cursor.kind
        if kind in FUNCTIONS or kind == K.LAMBDA_EXPR:
            function = cursor
        if kind in (K.VAR_DECL, K.FIELD_DECL):
            self.declaration(cursor, function)
        elif kind == K.CXX_NEW_EXPR:
            self.new_expression(cursor)
        elif kind == K.CALL_EXPR:
            self.call(cursor)
        for child in cursor.get_children():
            self.visit(child, function)

    def declaration(self, decl, function):
        lock = self.type_lock(decl.type)
        local_static = (decl.kind == K.VAR_DECL and function is not None and
                        decl.storage_class == ci.StorageClass.STATIC)
        if lock:
            self.add_lock(decl, lock)
        if local_static and self.runs_code(decl):
            self.add_lock(decl, "function-local static", static_local=True, identity=decl.get_usr() + "#static")
        if decl.kind == K.VAR_DECL and function is None:
            # The initialiser of a variable of namespace scope or a static
            # member runs at load: what it calls.
            for node in decl.walk_preorder():
                if node.kind == K.CALL_EXPR and node.referenced is not None:
                    self.at_load.update(identities(node.referenced))

    def runs_code(self, decl):
        """Whether the initialisation of a static runs code: a call of a
        function or constructor that is not constexpr, a new-expression or
        a lambda; a class without a trivial default constructor when there
        is no initialiser."""
        children = [c for c in decl.get_children() if c.kind not in (K.TYPE_REF, K.NAMESPACE_REF, K.TEMPLATE_REF)]
        for child in children:
            for node in child.walk_preorder():
                if node.kind in (K.CXX_NEW_EXPR, K.LAMBDA_EXPR):
                    return True
                if node.kind == K.CALL_EXPR:
                    target = node.referenced
                    if target is None or not self.constexpr(target):
                        return True
        return False

    @staticmethod
    def constexpr(function):
        """Whether a function or constructor is declared constexpr (an
        implicit constructor of a class of constants counts as one)."""
        tokens = [t.spelling for t in function.get_tokens()]
        if not tokens:
            return function.kind == K.CONSTRUCTOR and function.is_default_constructor()
        return "constexpr" in tokens[:tokens.index("(") if "(" in tokens else len(tokens)]

    def new_expression(self, node):
        lock = self.type_lock(node.type.get_pointee())
        if not lock:
            return
        # Known by what it initialises or is assigned to, or the function
        # that makes it.
        target = self.initialised_by(node)
        if target is not None:
            self.add_lock(target, lock + " made by new", identity=target.canonical.get_usr())
        else:
            self.add_lock(node, lock + " made by new", identity="new@%s:%d" % self.place(node))

    def initialised_by(self, node):
        # libclang has no parent links: look for the declaration or the
        # assignment whose extent holds the expression.
        for decl in self.holders:
            if decl.extent.start.offset <= node.extent.start.offset and \
                    node.extent.end.offset <= decl.extent.end.offset and \
                    decl.extent.start.file.name == node.extent.start.file.name:
                return decl
        return None

    def call(self, node):
        target = node.referenced
        if target is None:
            return
        if target.kind == K.FUNCTION_DECL and target.spelling in LOCKING_CALLS and not self.ours(target):
            path, line = self.place(node)
            if path:
                self.calls.setdefault((path, "call " + target.spelling), line)
            return
        parent = target.semantic_parent
        is_entry = (target.kind == K.CONSTRUCTOR and parent is not None and parent.spelling in ENTRY_CLASSES) or (
            target.spelling == "Renew" and parent is not None and parent.spelling == "StorForkSafe")
        if not is_entry:
            return
        for argument in node.get_arguments():
            for inner in argument.walk_preorder():
                referenced = inner.referenced if inner.kind in (K.DECL_REF_EXPR, K.MEMBER_REF_EXPR,
                                                                K.CALL_EXPR) else None
                if referenced is not None:
                    self.entries.update(identities(referenced))


def holders_of(tu, unit):
    """The variables and members of the project's files with an initialiser,
    and the left sides of assignments, for new-expressions to be named by."""
    found = []
    for top in tu.cursor.get_children():
        if not unit.ours(top):
            continue
        for cursor in top.walk_preorder():
            if cursor.kind in (K.VAR_DECL, K.FIELD_DECL):
                found.append(cursor)
            elif cursor.kind == K.BINARY_OPERATOR:
                children = list(cursor.get_children())
                if len(children) == 2 and children[0].referenced is not None and any(
                        t.spelling == "=" for t in cursor.get_tokens()):
                    found.append(Assigned(children[0].referenced, cursor.extent))
    # The innermost first.
    found.sort(key=lambda d: d.extent.end.offset - d.extent.start.offset)
    return found


class Assigned:
    """The declaration an assignment assigns to, with the assignment's
    extent."""

    def __init__(self, decl, extent):
        self.decl, self.extent = decl, extent
        self.canonical = decl.canonical
        self.kind = decl.kind
        self.spelling = decl.spelling
        self.semantic_parent = decl.semantic_parent
        self.location = decl.location

    def get_usr(self):
        return self.decl.get_usr()


def compile_arguments(entry):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [], False
    for w in words[1:]:
        if skip:
            skip = False
            continue
        if w in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if w in ("-MD", "-MMD") or w.startswith("-fsanitize") or w.startswith("-Werror") or w == entry["file"]:
            continue
        if w.startswith("-fpch") or w in ("-Xclang",) or w.startswith("-include-pch"):
            continue
        out.append(w)
    return out


def scan(job):
    root, entry = job
    unit = Unit(root)
    index = ci.Index.create()
    os.chdir(entry["directory"])
    tu = index.parse(entry["file"], args=compile_arguments(entry) + ["-Wno-everything"])
    errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if errors:
        return {"error": "%s: %s" % (entry["file"], "; ".join(str(d) for d in errors[:3]))}
    unit.holders = holders_of(tu, unit)
    unit.walk(tu)
    return {"locks": unit.locks, "entries": sorted(unit.entries), "at_load": sorted(unit.at_load),
            "calls": unit.calls, "files": sorted(unit.files)}


def units_to_parse(root, database):
    """As few entries of the database as compile every source of src/ and
    external/ once: each entry with the sources it compiles (a unity batch's
    includes), chosen greedily."""
    root = os.path.realpath(root)

    def ours(path):
        rel = os.path.relpath(os.path.realpath(path), root)
        return rel if rel.split(os.sep)[0] in ("src", "external") else None

    candidates = []
    for entry in database:
        path = os.path.join(entry["directory"], entry["file"])
        if os.path.basename(os.path.dirname(path)) == "Unity":
            with open(path, encoding="utf-8") as f:
                compiled = {ours(p) for p in re.findall(r'#include "([^"]+)"', f.read())}
        else:
            compiled = {ours(path)}
        compiled.discard(None)
        if compiled:
            candidates.append((entry, compiled))
    chosen, covered = [], set()
    everything = set().union(*(c for _, c in candidates)) if candidates else set()
    while covered != everything:
        entry, compiled = max(candidates, key=lambda c: len(c[1] - covered))
        chosen.append(entry)
        covered |= compiled
    return chosen, covered


def sources(root):
    for top in ("src", "external"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, f), root)


def read_table(path):
    reasons = {}
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip("\n")
            if not text.strip() or text.lstrip().startswith("#"):
                continue
            m = re.match(r"^(\S+)\s+(lock|static|call)\s+(\S+):\s+(\S.*)$", text)
            if not m:
                problems.append("%s:%d: not a line of the table (FILE lock|static|call NAME: REASON): %s" %
                                (path, number, text))
                continue
            reasons[(m.group(1), m.group(2) + " " + m.group(3))] = number
    return reasons, problems


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: check-fork-locks.py ROOT TABLE COMPILE_COMMANDS [JOBS]")
    root, table, database = os.path.realpath(sys.argv[1]), sys.argv[2], sys.argv[3]
    jobs = int(sys.argv[4]) if len(sys.argv) == 5 else 4
    with open(database, encoding="utf-8") as f:
        chosen, _ = units_to_parse(root, json.load(f))
    with multiprocessing.Pool(max(1, min(jobs, len(chosen)))) as pool:
        results = pool.map(scan, [(root, entry) for entry in chosen], chunksize=1)
    problems = [r["error"] for r in results if "error" in r]
    results = [r for r in results if "error" not in r]
    locks, entries, at_load, calls, compiled = {}, set(), set(), {}, set()
    for r in results:
        for usr, lock in r["locks"].items():
            locks.setdefault(usr, lock)
        entries.update(r["entries"])
        at_load.update(r["at_load"])
        for key, line in r["calls"].items():
            calls.setdefault(key, line)
        compiled.update(r["files"])
    for source in sources(root):
        if source not in compiled:
            problems.append("%s: compiled by no translation unit of %s, so not read" % (source, database))

    reasons, table_problems = read_table(table)
    problems += table_problems
    used = set()
    for usr, (path, line, kind, key, function) in sorted(locks.items(), key=lambda item: item[1][:2]):
        if (path, key) in reasons:
            used.add((path, key))
            continue
        static_local = key.startswith("static ")
        if static_local and function in at_load:
            continue
        if not static_local and (usr in entries or (function is not None and function in entries)):
            continue
        name = key.split(" ", 1)[1]
        if static_local:
            problems.append("%s:%d: the function-local static %s is neither made at load nor in %s" %
                            (path, line, name, os.path.relpath(table, root)))
        else:
            problems.append("%s:%d: %s %s has no fork entry (StorForkSafe.h) and no line in %s" %
                            (path, line, kind, name, os.path.relpath(table, root)))
    for (path, key), line in sorted(calls.items()):
        if (path, key) in reasons:
            used.add((path, key))
            continue
        problems.append("%s:%d: a call of %s, which takes a lock of the C library that a fork does not make anew "
                        "(StorClock.h), and no line in %s" % (path, line, key.split(" ", 1)[1],
                                                               os.path.relpath(table, root)))
    for key, number in sorted(reasons.items(), key=lambda item: item[1]):
        if key not in used:
            problems.append("%s:%d: %s %s: no such lock without an entry" %
                            (os.path.relpath(table, root), number, key[0], key[1]))
    for p in problems:
        print(p)
    print("%d locks and %d calls in %d files of %d translation units; %d without an entry, each with its "
          "reason; %d problems" % (len(locks), len(calls), len(compiled), len(chosen), len(used), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
