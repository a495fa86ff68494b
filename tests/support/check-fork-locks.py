#!/usr/bin/env python3
"""check-fork-locks.py ROOT TABLE: every lock of the sources has a fork entry
or a line of the table saying why it needs none.

Reads the C and C++ sources under ROOT/src and ROOT/external as a compiler
sees their declarations (comments, literals and preprocessor lines left out)
and lists every lock made there:
  - a variable or member of a lock type: std::mutex and its timed, recursive
    and shared kinds, std::condition_variable(_any), std::once_flag, the
    POSIX mutex, condition variable, read-write lock, spin lock, once and
    semaphore types, and the project's own osThreadLocker and cimple::Mutex;
    also a container of them;
  - a lock made by a new-expression;
  - a function-local static whose initialisation runs code (a call, a new,
    a lambda, a constructor with arguments, or a type with a constructor):
    its first use takes a guard that a thread may hold at a fork.
A lock has a fork entry when a StorForkSafe or StorForkSafeMember entry, or
a StorForkSafe::Renew call, names it (its name, or the function that makes
it) in its own file, in the file of the same name beside it (a header and
its source), or in a file that includes its file. Every other lock needs a
line of TABLE: its file, its name (Scope::name, as the failure prints it)
and, after a colon, the reason. Fails on a lock with neither, and on a line
that names no lock (the table stays true); each failure names the file and
the line.
"""
import os
import re
import sys

LOCK_TYPES = [
    "std::mutex", "std::recursive_mutex", "std::timed_mutex", "std::recursive_timed_mutex",
    "std::shared_mutex", "std::shared_timed_mutex", "std::condition_variable",
    "std::condition_variable_any", "std::once_flag", "std::counting_semaphore",
    "std::binary_semaphore", "std::latch", "std::barrier",
    "pthread_mutex_t", "pthread_cond_t", "pthread_rwlock_t", "pthread_spinlock_t",
    "pthread_once_t", "pthread_barrier_t", "sem_t",
    "osThreadLocker", "cimple::Mutex",
]
# Within the framework's own namespace its mutex goes by its short name.
SHORT_LOCK_TYPES = {"Mutex": "cimple::Mutex"}
# Templates whose argument is a lock that some other object holds.
GUARDS = {"lock_guard", "unique_lock", "scoped_lock", "shared_lock", "Auto_Mutex", "reference_wrapper"}
CONTAINERS = {"map", "unordered_map", "multimap", "list", "forward_list", "deque", "vector", "array",
              "unique_ptr", "shared_ptr", "optional", "pair", "tuple", "make_unique", "make_shared"}
FUNDAMENTAL = {"bool", "char", "signed", "unsigned", "short", "int", "long", "float", "double", "size_t",
               "ssize_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t", "int8_t", "int16_t", "int32_t",
               "int64_t", "time_t", "pid_t", "uintptr_t", "intptr_t", "wchar_t", "char16_t", "char32_t"}
ENTRY_TYPES = {"StorForkSafe", "StorForkSafeMember"}
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp")

TOKEN = re.compile(r"""
    (?P<id>[A-Za-z_][A-Za-z0-9_]*(?:\s*::\s*~?[A-Za-z_][A-Za-z0-9_]*)*)
  | (?P<num>\.?[0-9](?:[0-9A-Za-z_.']|[eEpP][+-])*)
  | (?P<punct>::|->\*?|\.\.\.|<<=?|>>=?|[-+*/%&|^!=<>]=|&&|\|\||\+\+|--|[][(){};:,.<>?~!%^&*|+=/-])
""", re.X)


def strip(text):
    """The text with comments, literals and preprocessor lines blanked (line
    breaks kept); string and character literals become "" and ''. Also the
    names of the files it includes."""
    out = []
    includes = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            j = i
            while j < n and text[j] != "\n":
                j += 2 if text[j] == "\\" and j + 1 < n else 1
            directive = text[i:j]
            m = re.match(r'#\s*include\s*[<"]([^>"]+)[>"]', directive)
            if m:
                includes.append(m.group(1))
            out.append(re.sub(r"[^\n]", " ", directive))
            i = j
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)  # a digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c + " " * (j - i - 1))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out), includes


class Lock:
    def __init__(self, path, line, kind, name, scope, function, static_local=False):
        self.path, self.line, self.kind, self.name = path, line, kind, name
        self.scope, self.function, self.static_local = scope, function, static_local

    def key(self):
        """How the table names it: the kind (lock, or static for the guard of
        a function-local static), and Scope::function::name."""
        parts = [p for p in (self.scope, self.function, self.name) if p]
        return ("static " if self.static_local else "lock ") + "::".join(parts)


class Scanner:
    """Walks one file's tokens scope by scope: a namespace or class scope reads
    declarations; a function body or an initialiser is a code region."""

    def __init__(self, path, text, short_types):
        self.path = path
        stripped, self.includes = strip(text)
        self.toks = self._tokens(stripped)
        self.n = len(self.toks)
        self.short_types = short_types
        self.locks = []
        self.entries = set()
        self.called_at_load = set()

    @staticmethod
    def _tokens(text):
        found = []
        pattern = re.compile(TOKEN.pattern + r"|(?P<lit>\"\"|'')", re.X)
        line, pos = 1, 0
        for m in pattern.finditer(text):
            line += text.count("\n", pos, m.start())
            pos = m.start()
            kind = m.lastgroup
            value = re.sub(r"\s+", "", m.group()) if kind == "id" else m.group()
            found.append((kind, value, line))
        return found

    def v(self, i):
        return self.toks[i][1] if 0 <= i < self.n else ""

    def k(self, i):
        return self.toks[i][0] if 0 <= i < self.n else ""

    def line(self, i):
        return self.toks[min(i, self.n - 1)][2] if self.n else 0

    def match(self, i, opening):
        closing = {"(": ")", "[": "]", "{": "}"}[opening]
        depth = 0
        while i < self.n:
            if self.v(i) == opening:
                depth += 1
            elif self.v(i) == closing:
                depth -= 1
                if depth == 0:
                    return i
            i += 1
        return self.n - 1

    def lock_type(self, value):
        if value in LOCK_TYPES:
            return value
        if value.startswith("::") and value[2:] in LOCK_TYPES:
            return value[2:]
        return self.short_types.get(value)

    def scan(self):
        self.scope(0, "")
        self.find_entries()
        return self

    # ---- namespace and class scopes

    def scope(self, i, name, in_class=False):
        start = i
        while i < self.n:
            v = self.v(i)
            if v == "}":
                self.declaration(start, i, name, in_class)
                return i + 1
            if v == ";":
                self.declaration(start, i, name, in_class)
                i += 1
                start = i
                continue
            if v in ("(", "["):
                end = self.match(i, v)
                self.code(i + 1, end, name, None)
                i = end + 1
                continue
            if v == "{":
                head = [self.v(j) for j in range(start, i)]
                kind = self.head_kind(head)
                if kind == "namespace":
                    i = self.scope(i + 1, name)
                    start = i
                elif kind == "class":
                    i = self.scope(i + 1, self.qualify(name, self.class_name(head)), True)
                    # The declarators after a class body (struct X {...} x;)
                    start = i
                elif kind == "function":
                    end = self.match(i, "{")
                    self.declaration(start, i, name, True)
                    self.code(i + 1, end, name, self.function_name(head))
                    i = end + 1
                    start = i
                    if self.v(i) == ";":
                        i += 1
                        start = i
                else:  # an initialiser, or an enumeration
                    end = self.match(i, "{")
                    self.code(i + 1, end, name, None)
                    i = end + 1
                continue
            i += 1
        self.declaration(start, i, name, in_class)
        return i

    @staticmethod
    def qualify(outer, inner):
        return inner if not outer else outer + "::" + inner if inner else outer

    @staticmethod
    def head_kind(head):
        words = list(head)
        # An operator's name (operator=, operator()) is one word here.
        for j, w in enumerate(words):
            if w == "operator" or w.endswith("::operator"):
                end = j + 1
                if words[end:end + 2] == ["(", ")"]:
                    end += 2
                while end < len(words) and words[end] != "(":
                    end += 1
                words[j:end] = [w + "@"]
                break
        # template <...>, attributes and export macros ahead of the head
        while words and words[0] == "template":
            depth, j = 0, 1
            while j < len(words):
                depth += {"<": 1, ">": -1, ">>": -2}.get(words[j], 0)
                j += 1
                if depth <= 0:
                    break
            words = words[j:]
        if not words:
            return "other"
        if words[0] in ("namespace", "inline") and "namespace" in words[:2]:
            return "namespace"
        if words[0] == "extern" and len(words) >= 2 and words[1] == '""':
            return "namespace"
        if "=" in Scanner.outside_parentheses(words):
            return "initialiser"
        first = next((w for w in words if w not in ("typedef", "static", "const", "inline")), "")
        if first in ("class", "struct", "union") and "(" not in words[:words.index(first) + 3]:
            return "class"
        if first == "enum":
            return "enum"
        if ")" in words or "->" in words:
            last = words[-1]
            if last in (")", "}", "const", "noexcept", "override", "final", "mutable", "try", "volatile", "&",
                        "&&") or "->" in words or ":" in words[words.index(")"):]:
                return "function"
        return "initialiser"

    @staticmethod
    def outside_parentheses(words):
        """The words at the top level: those within parentheses or brackets
        (parameters, default arguments) left out."""
        top, depth = [], 0
        for w in words:
            if w in ("(", "["):
                depth += 1
            elif w in (")", "]"):
                depth -= 1
            elif depth == 0:
                top.append(w)
        return top

    @staticmethod
    def class_name(head):
        words = list(head)
        for key in ("class", "struct", "union"):
            if key in words:
                after = [w for w in words[words.index(key) + 1:] if re.match(r"^[A-Za-z_]", w)]
                # An export macro stands before the name: the name is the last
                # word before a base list or the body.
                names = []
                for w in words[words.index(key) + 1:]:
                    if w in (":", "final", "{"):
                        break
                    if re.match(r"^[A-Za-z_]", w):
                        names.append(w)
                return (names[-1] if names else (after[0] if after else "")).split("::")[-1]
        return ""

    @staticmethod
    def function_name(head):
        depth = 0
        for j, w in enumerate(head):
            # (A name in capitals before it is a macro's.)
            if w == "(" and depth == 0 and j > 0 and re.match(r"^~?[A-Za-z_]", head[j - 1]):
                if head[j - 1] != "operator" and not head[j - 1].isupper():
                    return head[j - 1].split("::")[-1]
            if w == "<":
                depth += 1
            elif w == ">":
                depth = max(0, depth - 1)
        return ""

    # ---- declarations of a namespace or class scope

    def declaration(self, start, end, scope, in_class):
        self.lock_declarations(start, end, scope, None)
        if in_class:
            return
        # The functions that the initialiser of a variable of namespace scope
        # calls, or an entry's: they run at load.
        words = [self.v(j) for j in range(start, end)]
        top = self.outside_parentheses(words)
        if "=" in top:
            first = start + words.index("=") if "=" in words else end
            depth = 0
            for j in range(start, end):
                depth += {"(": 1, ")": -1}.get(self.v(j), 0)
                if depth == 0 and self.v(j) == "=":
                    first = j
                    break
        elif words[:1] and words[0] in ENTRY_TYPES:
            first = start
        else:
            return
        for j in range(first + 1, end):
            if self.v(j) == "(" and self.k(j - 1) == "id":
                self.called_at_load.add(self.v(j - 1).split("::")[-1])

    # ---- code: a function body or an initialiser

    def code(self, start, end, scope, function):
        self.lock_declarations(start, end, scope, function)
        if function is None and not any(self.v(j) == "{" for j in range(start, end)):
            return
        i = start
        while i < end:
            if self.v(i) == "static" and self.v(i - 1) in (";", "{", "}", ":", ")") and function is not None:
                j = i
                depth = 0
                while j < end and not (depth == 0 and self.v(j) == ";"):
                    if self.v(j) in "({[":
                        depth += 1
                    elif self.v(j) in ")}]":
                        depth -= 1
                    j += 1
                self.static_local(i, j, scope, function)
                i = j
            i += 1

    def static_local(self, start, end, scope, function):
        words = [self.v(j) for j in range(start + 1, end)]
        if not words or words[0] in ("constexpr", "thread_local") or "constexpr" in words[:3]:
            return
        # The declared name: the last identifier before the initialiser.
        # alignas(...) is no part of the type.
        while "alignas" in words:
            at = words.index("alignas")
            depth, end = 0, at + 1
            while end < len(words):
                depth += {"(": 1, ")": -1}.get(words[end], 0)
                end += 1
                if depth == 0:
                    break
            words = words[:at] + words[end:]
        init = len(words)
        depth = 0
        skip_to = -1
        for j, w in enumerate(words):
            if j < skip_to:
                continue
            if w == "[" and j > 0 and re.match(r"^[A-Za-z_]", words[j - 1]) and words[j - 1] not in ("new",):
                # an array declarator: name[N]
                close = words.index("]", j)
                skip_to = close + 1
                continue
            if w == "<":
                depth += 1
            elif w in (">", ">>"):
                depth = max(0, depth - len(w))
            elif depth == 0 and w in ("=", "{", "(", "["):
                if w == "(" and j > 0 and words[j - 1] in ("alignas", "decltype", "sizeof"):
                    continue
                init = j
                break
        declarator, depth = [], 0
        for w in words[:init]:
            depth += {"[": 1, "]": -1}.get(w, 0)
            if depth == 0 and w != "]":
                declarator.append(w)
        names = [w for w in declarator if re.match(r"^[A-Za-z_]", w) and w not in ("const", "volatile")]
        if not names:
            return
        name = names[-1]
        type_words = [w for w in declarator if w not in ("const", "volatile", "&", name)]
        initialiser = words[init:]
        if self.runs_code(type_words, initialiser):
            self.locks.append(Lock(self.path, self.line(start), "function-local static", name, scope, function,
                                   static_local=True))

    @staticmethod
    def runs_code(type_words, initialiser):
        """Whether the initialisation of a static of this type and
        initialiser runs code (takes a guard): a new, a call or a
        constructor with arguments, a lambda, or a class type's constructor
        without an initialiser. An initialiser of constants alone (an
        aggregate's, a literal's) is constant."""
        code = initialiser[1:] if initialiser[:1] == ["="] else initialiser
        if "new" in code or code[:1] == ["("]:
            return True
        for j, w in enumerate(code):
            if w == "(" and j > 0 and re.match(r"^[A-Za-z_]", code[j - 1]) and code[j - 1] not in ("sizeof",
                                                                                                  "alignof"):
                return True
            if w == "[" and (j == 0 or code[j - 1] in ("(", ",", "{", "*")):
                return True
        if code:
            return False
        return not all(w in FUNDAMENTAL or w in ("*", "&", "[", "]") or w.startswith("std::atomic") or
                       w in ("<", ">") or w.endswith("_t") for w in type_words)

    # ---- lock declarations and new-expressions in a range of tokens

    def lock_declarations(self, start, end, scope, function):
        i = start
        while i < end:
            v = self.v(i)
            kind = self.lock_type(v)
            if v == "new":
                self.new_expression(i, end, scope, function)
            elif kind and self.v(i - 1) not in ("::", ".", "->", "new") and not self.v(i - 1) == "sizeof":
                self.declarators(i, kind, end, scope, function)
            i += 1

    def inside_template(self, i):
        """The template whose argument list holds token i, if any."""
        depth = 0
        j = i - 1
        while j >= 0 and self.v(j) not in (";", "{", "}", "("):
            w = self.v(j)
            if w in (">", ">>"):
                depth += len(w)
            elif w == "<":
                if depth == 0:
                    return self.v(j - 1).split("::")[-1]
                depth -= 1
            j -= 1
        return None

    def declarators(self, i, kind, end, scope, function):
        template = self.inside_template(i)
        after = self.v(i + 1)
        if template is not None:
            if template in CONTAINERS and after in (">", ",", ">>"):
                self.locks.append(Lock(self.path, self.line(i), kind + " in a " + template,
                                       self.container_name(i), scope, function))
            return
        j = i + 1
        while True:
            name = self.v(j)
            if self.k(j) != "id" or name in ("const", "volatile") or self.v(j + 1) == "(" and self.v(j + 2) in (
                    ")", "") or self.v(j + 1) == "(" and self.k(j + 2) == "id" and self.v(j + 2) not in (
                    "true", "false"):
                return
            if self.v(j + 1) not in (";", "=", "{", "[", ",", "(", ")") or self.v(j + 1) == ")":
                return
            qualifier, _, short = name.rpartition("::")
            self.locks.append(Lock(self.path, self.line(j), kind, short, self.qualify(scope, qualifier), function))
            # Further declarators: skip this one's initialiser.
            k = j + 1
            depth = 0
            while k < end:
                w = self.v(k)
                if w in "({[":
                    depth += 1
                elif w in ")}]":
                    depth -= 1
                elif depth == 0 and w in (",", ";"):
                    break
                k += 1
            if self.v(k) != ",":
                return
            j = k + 1

    def container_name(self, i):
        # The declared name after the closing angle bracket.
        depth = 1
        j = i + 1
        while j < self.n and depth > 0:
            w = self.v(j)
            if w == "<":
                depth += 1
            elif w in (">", ">>"):
                depth -= len(w)
            j += 1
        while self.v(j) in ("&", "*", "const"):
            j += 1
        return self.v(j).split("::")[-1] if self.k(j) == "id" else "(unnamed)"

    def new_expression(self, i, end, scope, function):
        j = i + 1
        if self.v(j) == "(":
            j = self.match(j, "(") + 1
        kind = self.lock_type(self.v(j))
        if not kind:
            return
        # The name it is given: the variable or member assigned.
        k = i - 1
        while self.v(k) in ("*", "(", "&"):
            k -= 1
        name = "new " + kind
        qualifier = ""
        if self.v(k) == "=":
            k -= 1
            if self.k(k) == "id":
                qualifier, _, name = self.v(k).rpartition("::")
        self.locks.append(Lock(self.path, self.line(i), kind + " made by new", name,
                               self.qualify(scope, qualifier), function))

    # ---- entries

    def find_entries(self):
        for i in range(self.n):
            v = self.v(i)
            if v in ENTRY_TYPES and self.k(i + 1) == "id" and self.v(i + 2) in ("(", "{"):
                self.entries.update(self.named(i + 2))
            elif v == "StorForkSafe::Renew" and self.v(i + 1) == "(":
                self.entries.update(self.named(i + 1))

    def named(self, opening):
        """The names an entry's argument names: its last identifier, and the
        function it calls."""
        end = self.match(opening, self.v(opening))
        words = [self.v(j) for j in range(opening + 1, end)]
        names = set()
        ids = [w for w in words if re.match(r"^[A-Za-z_]", w)]
        if ids:
            names.add(ids[-1].split("::")[-1])
        for j, w in enumerate(words):
            if w == "(" and j > 0 and re.match(r"^[A-Za-z_]", words[j - 1]):
                names.add(words[j - 1].split("::")[-1])
        return names


def sources(root):
    for top in ("src", "external"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(folder, f)


def read_table(path):
    reasons = {}
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip("\n")
            if not text.strip() or text.lstrip().startswith("#"):
                continue
            m = re.match(r"^(\S+)\s+(lock|static)\s+(\S+):\s+(\S.*)$", text)
            if not m:
                problems.append("%s:%d: not a line of the table (FILE lock|static NAME: REASON): %s" %
                                (path, number, text))
                continue
            reasons[(m.group(1), m.group(2) + " " + m.group(3))] = number
    return reasons, problems


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: check-fork-locks.py ROOT TABLE")
    root, table = sys.argv[1], sys.argv[2]
    scanned = {}
    for path in sources(root):
        relative = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        short = SHORT_LOCK_TYPES if relative.startswith("external/cimple/") else {}
        scanned[relative] = Scanner(relative, text, short).scan()
    # The files whose entries count for a file's locks.
    by_name = {}
    for relative in scanned:
        by_name.setdefault(os.path.basename(relative), []).append(relative)
    includers = {}
    for relative, s in scanned.items():
        for included in s.includes:
            for target in by_name.get(os.path.basename(included), []):
                if target.endswith(included) or os.path.basename(target) == included:
                    includers.setdefault(target, set()).add(relative)

    def entries_for(relative):
        """The names that entries name, and the functions called at load, in
        the file and those beside it or including it."""
        stem = os.path.splitext(relative)[0]
        names, at_load = set(), set()
        for other in scanned:
            if other == relative or os.path.splitext(other)[0] == stem or other in includers.get(relative, ()):
                names |= scanned[other].entries
                at_load |= scanned[other].called_at_load
        return names, at_load

    reasons, problems = read_table(table)
    used = set()
    locks = 0
    for relative in sorted(scanned):
        names = None
        for lock in scanned[relative].locks:
            locks += 1
            key = (relative, lock.key())
            if key in reasons:
                used.add(key)
                continue
            if names is None:
                names, at_load = entries_for(relative)
            # A function-local static is safe when made at load; a lock when
            # an entry names it.
            if lock.static_local and lock.function in at_load:
                continue
            if not lock.static_local and (lock.name in names or (lock.function and lock.function in names)):
                continue
            if lock.static_local:
                problems.append("%s:%d: the function-local static %s is neither made at load nor in %s" %
                                (relative, lock.line, lock.key().split(" ", 1)[1], os.path.relpath(table, root)))
            else:
                problems.append("%s:%d: %s %s has no fork entry (StorForkSafe.h) and no line in %s" %
                                (relative, lock.line, lock.kind, lock.key().split(" ", 1)[1],
                                 os.path.relpath(table, root)))
    for key, number in sorted(reasons.items(), key=lambda item: item[1]):
        if key not in used:
            problems.append("%s:%d: %s %s: no such lock without an entry" %
                            (os.path.relpath(table, root), number, key[0], key[1]))
    for p in problems:
        print(p)
    print("%d locks in %d files; %d without an entry, each with its reason; %d problems" %
          (locks, len(scanned), len(used), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
