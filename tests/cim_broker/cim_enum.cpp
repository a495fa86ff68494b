// cim_enum: what a provider module gives a CIM server through CMPI: the
// instances of one CIM class printed as MOF-like text, the invocation of an
// extrinsic method on an instance, the alert indications it sends, or the
// list of the classes its providers serve. USAGE below says how to call it.
//
// Like a CIM server, it serves a module's classes in their namespaces only:
// the modules it knows (KNOWN_MODULES) have their classes in one namespace,
// and libkrnacim its registered profiles, with the associations between
// them, in the interop namespace, as the module's deployment registers
// them. A request for a namespace the module does not serve fails with
// CMPI_RC_ERR_INVALID_NAMESPACE, one for a class served in another namespace
// with CMPI_RC_ERR_INVALID_CLASS. Class and namespace names are matched
// without regard to case, as CIM names are.
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <cimple/Provider.h>
#include <cimple/Served_Namespaces.h>

#include "Broker.h"
#include "HelpOption.h"
#include "StandardOutput.h"
#include "WholeNumber.h"

namespace {

// The default module, as defaultModule() finds it: the installed one of the
// packages, else the one of the build beside this program.
#ifdef CIM_ENUM_DEFAULT_MODULE
#define DEFAULT_MODULE_TEXT "\n                  " CIM_ENUM_DEFAULT_MODULE
#else
#define DEFAULT_MODULE_TEXT " libkrnacim.so in the lib/\n                  folder beside this program's folder"
#endif

const char USAGE[] =
    "usage: cim_enum [--module FILE] [--namespace NS] CLASS...\n"
    "       cim_enum [--module FILE] [--namespace NS] --invoke PATH METHOD [NAME=VALUE]... [--list CLASS]...\n"
    "       cim_enum [--module FILE] [--namespace NS] --indications SECONDS [--until CLASS]\n"
    "       cim_enum [--module FILE] [--namespace NS] --classes\n"
    "       cim_enum --help\n"
    "Loads a CIM provider module through CMPI, as a CIM server does, and prints\n"
    "the instances its provider gives for CLASS as MOF-like text (for each\n"
    "CLASS in turn, a blank line before each but the first, until one fails).\n"
    "  --module FILE   the provider module; default" DEFAULT_MODULE_TEXT ".\n"
    "                  A FILE that is not a regular file (a FIFO, a device, a\n"
    "                  folder) is refused without being opened.\n"
    "  --namespace NS  the namespace of the request; default the module's own\n"
    "                  (root/krna for libkrnacim, whose registered profiles and\n"
    "                  their associations are in root/PG_InterOp, also named\n"
    "                  root/interop; an association between a profile and a\n"
    "                  class of root/krna is served in both).\n"
    "  --invoke PATH METHOD [NAME=VALUE]...\n"
    "                  invokes METHOD on the instance PATH, written\n"
    "                  Class.Key=\"value\",... (a value without blanks or commas\n"
    "                  may stand unquoted), and prints its return value and\n"
    "                  output arguments as \"Name = value;\" lines. An argument\n"
    "                  VALUE of the form of a PATH is a reference to that\n"
    "                  instance, any other VALUE a string.\n"
    "  --list CLASS    after --invoke: then prints the instances of CLASS as the\n"
    "                  same process holds them after the call.\n"
    "  --indications SECONDS\n"
    "                  enables the module's alert indications, prints each one\n"
    "                  as it arrives during SECONDS (a whole number from 1 to\n"
    "                  3600), then disables them.\n"
    "  --until CLASS   with --indications: ends the watch as soon as an\n"
    "                  indication of CLASS has been printed, before SECONDS\n"
    "                  have passed.\n"
    "  --classes       lists the classes the module's providers serve, one a\n"
    "                  line: the class, its namespace and the kinds of its\n"
    "                  provider (instance, association, method, indication);\n"
    "                  with --namespace, those of that namespace.\n"
    "  --help          prints this text.\n"
    "Class and namespace names are matched without regard to case.\n"
    "Exit status: 0 done; 1 no provider of the module serves CLASS (with\n"
    "--indications: the module sends no alert indications; with --classes: no\n"
    "provider of the module serves a class); 2 a bad argument, a module that\n"
    "cannot be loaded, output that could not be written or no memory left; 3 the\n"
    "request failed: a namespace the module does not serve\n"
    "(CMPI_RC_ERR_INVALID_NAMESPACE), a class it serves in another namespace\n"
    "(CMPI_RC_ERR_INVALID_CLASS), or the provider's own error.\n";

// The error number of the first write to standard output that failed, taken
// as it failed.
int outputError = 0;

void noteOutputError()
{
    if (outputError == 0)
        outputError = errno != 0 ? errno : EIO;
}

// printf to standard output, noting a failed write.
__attribute__((format(printf, 1, 2))) void print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    errno = 0;
    const int written = vprintf(format, args);
    va_end(args);
    if (written < 0)
        noteOutputError();
}

// Flushes standard output; false once a write has failed.
bool outputWritten()
{
    errno = 0;
    if (fflush(stdout) != 0 || ferror(stdout))
        noteOutputError();
    return outputError == 0;
}

// The exit status once everything is printed: 2, with the message, when
// something was not written.
int finish(int status, const char* what = "the output")
{
    if (outputWritten())
        return status;
    fprintf(stderr, "cim_enum: %s cannot be written: %s\n", what, strerror(outputError));
    return 2;
}

// A bad argument: one line saying what was wrong; the exit status 2.
__attribute__((format(printf, 1, 2))) int refuse(const char* format, ...)
{
    fputs("cim_enum: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    return 2;
}

bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool validClassName(const std::string& s)
{
    if (s.empty() || !(isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool validName(const std::string& s) { return validClassName(s); }

// Class.Key="value",Key=value in namespace ns; false when it is not one.
bool parsePath(const std::string& text, const std::string& ns, cimbroker::Path& path)
{
    const size_t dot = text.find('.');
    path = cimbroker::Path();
    path.ns = ns;
    path.cls = text.substr(0, dot);
    if (!validClassName(path.cls))
        return false;
    if (dot == std::string::npos)
        return true;
    size_t pos = dot + 1;
    while (pos < text.size()) {
        const size_t eq = text.find('=', pos);
        if (eq == std::string::npos || !validName(text.substr(pos, eq - pos)))
            return false;
        const std::string name = text.substr(pos, eq - pos);
        std::string value;
        pos = eq + 1;
        if (pos < text.size() && text[pos] == '"') {
            for (pos++; pos < text.size() && text[pos] != '"'; pos++) {
                if (text[pos] == '\\' && pos + 1 < text.size())
                    pos++;
                value += text[pos];
            }
            if (pos >= text.size())
                return false; // no closing quotation mark
            pos++;
        } else {
            while (pos < text.size() && text[pos] != ',')
                value += text[pos++];
        }
        path.keys.push_back({name, cimbroker::Value::string(value)});
        if (pos < text.size() && text[pos++] != ',')
            return false;
        if (pos == text.size() && text.back() == ',')
            return false;
    }
    return !path.keys.empty();
}

// Whether the text has the form of an object path with keys.
bool looksLikePath(const std::string& text)
{
    const size_t dot = text.find('.');
    const size_t eq = text.find('=');
    return dot != std::string::npos && eq != std::string::npos && dot < eq && validClassName(text.substr(0, dot));
}

// The namespaces of the modules whose deployment is known: the namespace of
// their classes, and the class from which those served in the interop
// namespace derive (null: none are).
struct KnownModule {
    const char* name; // the CIMPLE module name
    const char* ns;
    const char* interopBase;
};
const KnownModule KNOWN_MODULES[] = {
    {"KRNA_Module", "root/krna", "CIM_RegisteredProfile"},
    {"Test_Module", "root/test", nullptr},
};
// The interop namespace, as the module's own instances name it, and the
// names servers give it (sfcb's own, OpenPegasus's, the short one).
const char* const INTEROP_NAMESPACE = "root/PG_InterOp";
const char* const INTEROP_NAMES[] = {"root/PG_InterOp", "root/interop", "interop"};

// What the loaded module serves: its classes, its providers' classes and
// the namespaces of both.
class Module {
public:
    // Reads the module's record; a module without one serves nothing known.
    explicit Module(const std::string& file) : path(file)
    {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto entry = handle ? reinterpret_cast<cimple::Module* (*)()>(dlsym(handle, "cimple_module")) : nullptr;
        const cimple::Module* record = entry ? entry() : nullptr;
        if (handle)
            dlclose(handle); // the broker keeps the module loaded
        if (!record)
            return;
        for (const KnownModule& known : KNOWN_MODULES)
            if (record->name && strcmp(record->name, known.name) == 0)
                deployment = &known;
        for (cimple::Registration* r = record->registrations; r; r = r->next) {
            const cimple::Meta_Class* mc = nullptr;
            if (r->proc(r, cimple::OPERATION_GET_META_CLASS, &mc, 0, 0, 0, 0, 0, 0, 0) == 0 && mc)
                providers.push_back(mc);
            // The providers of a module usually share one repository.
            const cimple::Meta_Repository* repository = nullptr;
            if (r->proc(r, cimple::OPERATION_GET_REPOSITORY, &repository, 0, 0, 0, 0, 0, 0, 0) != 0 || !repository ||
                std::find(repositories.begin(), repositories.end(), repository) != repositories.end())
                continue;
            repositories.push_back(repository);
            for (size_t i = 0; i < repository->num_meta_classes; i++)
                classes.push_back(repository->meta_classes[i]);
        }
    }

    // The class's name as the module spells it; the name itself when the
    // module has no such class.
    std::string spelling(const std::string& cls) const
    {
        const cimple::Meta_Class* mc = find(cls);
        return mc ? mc->name : cls;
    }

    // The namespace as the module spells it, or empty when the module does
    // not serve it; the namespace itself when the module's are not known.
    std::string servedNamespace(const std::string& ns) const
    {
        if (!deployment)
            return ns;
        if (sameName(ns, deployment->ns))
            return deployment->ns;
        if (deployment->interopBase)
            for (const char* name : INTEROP_NAMES)
                if (sameName(ns, name))
                    return INTEROP_NAMESPACE;
        return "";
    }

    // The namespaces the module serves the class in ("A, B" for an
    // association between the two); empty when not known.
    std::string namespaceOf(const std::string& cls) const
    {
        const cimple::Meta_Class* mc = find(cls);
        if (!deployment || !mc)
            return "";
        const bool inInterop = interop(mc), inOwn = own(mc);
        if (inInterop && inOwn)
            return std::string(deployment->ns) + ", " + INTEROP_NAMESPACE;
        return inInterop ? INTEROP_NAMESPACE : deployment->ns;
    }

    // Whether the class is served in the namespace, spelt as the module does.
    bool servedIn(const std::string& cls, const std::string& ns) const
    {
        const cimple::Meta_Class* mc = find(cls);
        if (!deployment || !mc)
            return true;
        return ns == INTEROP_NAMESPACE ? interop(mc) : own(mc);
    }

    // Whether a request for the class in the namespace reaches its provider,
    // as a server whose repository holds the module's classes where its
    // deployment puts them answers it. The namespace becomes the module's
    // spelling of it.
    cimbroker::Status check(std::string& ns, const std::string& cls) const
    {
        cimbroker::Status st;
        const std::string served = servedNamespace(ns);
        if (served.empty()) {
            st.rc = CMPI_RC_ERR_INVALID_NAMESPACE;
            st.msg = "the module serves no namespace " + ns + " (its namespaces: " + namespaces() + ")";
            return st;
        }
        ns = served;
        if (!servedIn(cls, ns)) {
            st.rc = CMPI_RC_ERR_INVALID_CLASS;
            st.msg = "the module serves " + spelling(cls) + " in " + namespaceOf(cls) + ", not in " + ns;
        }
        return st;
    }

    // The namespace of a request that names none: the module's own.
    std::string home() const { return deployment ? deployment->ns : "root/krna"; }

    std::string namespaces() const
    {
        if (!deployment)
            return "";
        return std::string(deployment->ns) + (deployment->interopBase ? std::string(", ") + INTEROP_NAMESPACE : "");
    }

    // The module's file, as it was loaded.
    const std::string path;
    // The classes of the module's providers, in the order of registration.
    std::vector<const cimple::Meta_Class*> providers;

private:
    const cimple::Meta_Class* find(const std::string& cls) const
    {
        for (const cimple::Meta_Class* mc : classes)
            if (sameName(mc->name, cls))
                return mc;
        return nullptr;
    }

    bool derives(const cimple::Meta_Class* mc, const char* base) const
    {
        for (; mc; mc = mc->super_meta_class)
            if (sameName(mc->name, base))
                return true;
        return false;
    }

    // Whether the class derives from the interop base.
    bool isInterop(const cimple::Meta_Class* mc) const
    {
        return deployment->interopBase && derives(mc, deployment->interopBase);
    }

    // Served in the interop namespace, in the module's own, or in both, as
    // the deployment registers the class.
    bool interop(const cimple::Meta_Class* mc) const
    {
        return cimple::served_in_interop(mc, [this](const cimple::Meta_Class* c) { return isInterop(c); });
    }
    bool own(const cimple::Meta_Class* mc) const
    {
        return cimple::served_in_own(mc, [this](const cimple::Meta_Class* c) { return isInterop(c); });
    }

    const KnownModule* deployment = nullptr;
    std::vector<const cimple::Meta_Repository*> repositories;
    std::vector<const cimple::Meta_Class*> classes;
};

// Prints the instances of the class; the exit status of main.
int list(cimbroker::Broker& broker, const Module& module, std::string ns, const std::string& cls)
{
    cimbroker::Status st = module.check(ns, cls);
    if (st.rc == CMPI_RC_ERR_INVALID_NAMESPACE) {
        fprintf(stderr, "cim_enum: enumerating %s failed: %s: %s\n", cls.c_str(), cimbroker::rcName(st.rc),
                st.msg.c_str());
        return 3;
    }
    if (!broker.hasFactory(cls, cimbroker::MIKind::Instance)) {
        fprintf(stderr, "cim_enum: no provider of %s enumerates %s\n", module.path.c_str(), cls.c_str());
        return 1;
    }
    std::vector<cimbroker::Inst> instances;
    if (st.ok())
        st = broker.enumerateInstances(ns, cls, instances);
    if (!st.ok()) {
        fprintf(stderr, "cim_enum: enumerating %s failed: %s%s%s\n", cls.c_str(), cimbroker::rcName(st.rc),
                st.msg.empty() ? "" : ": ", st.msg.c_str());
        return 3;
    }
    for (size_t i = 0; i < instances.size() && outputError == 0; i++)
        print("%s%s", i ? "\n" : "", cimbroker::mofText(instances[i]).c_str());
    return 0;
}

// The arguments of --invoke: PATH METHOD [NAME=VALUE]...
struct Invocation {
    cimbroker::Path path;
    std::string method;
    cimbroker::Named in;
};

// Reads the arguments of --invoke, with the classes spelt as the module
// spells them when it is given; 0, or 2 after saying what was wrong.
int readInvocation(const std::vector<std::string>& args, const std::string& ns, const Module* module,
                   Invocation& call)
{
    if (args.size() < 2)
        return refuse("--invoke needs an instance path and a method name (cim_enum --help shows them)");
    if (!parsePath(args[0], ns, call.path))
        return refuse("--invoke takes an instance path Class.Key=\"value\",..., not '%s'", args[0].c_str());
    if (module)
        call.path.cls = module->spelling(call.path.cls);
    if (!validName(args[1]))
        return refuse("'%s' is not a method name", args[1].c_str());
    call.method = args[1];
    for (size_t i = 2; i < args.size(); i++) {
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos || !validName(args[i].substr(0, eq)))
            return refuse("a method argument is NAME=VALUE, not '%s'", args[i].c_str());
        const std::string value = args[i].substr(eq + 1);
        cimbroker::Path ref;
        if (looksLikePath(value)) {
            if (!parsePath(value, ns, ref))
                return refuse("not an object path: '%s'", value.c_str());
            if (module)
                ref.cls = module->spelling(ref.cls);
            call.in.push_back({args[i].substr(0, eq), cimbroker::Value::reference(ref)});
        } else {
            call.in.push_back({args[i].substr(0, eq), cimbroker::Value::string(value)});
        }
    }
    return 0;
}

// Invokes the method, then lists the classes; the exit status of main.
int invoke(cimbroker::Broker& broker, const Module& module, const Invocation& call,
           const std::vector<std::string>& listed)
{
    cimbroker::Path path = call.path;
    const cimbroker::Status checked = module.check(path.ns, path.cls);
    if (checked.rc == CMPI_RC_ERR_INVALID_NAMESPACE) {
        fprintf(stderr, "cim_enum: %s failed: %s: %s\n", call.method.c_str(), cimbroker::rcName(checked.rc),
                checked.msg.c_str());
        return 3;
    }
    if (!broker.hasFactory(path.cls, cimbroker::MIKind::Method)) {
        fprintf(stderr, "cim_enum: no provider serves the methods of %s\n", path.cls.c_str());
        return 1;
    }
    cimbroker::Named out;
    cimbroker::Value ret;
    cimbroker::Status st = checked;
    if (st.ok())
        st = broker.invokeMethod(path, call.method, call.in, out, ret);
    if (!st.ok()) {
        fprintf(stderr, "cim_enum: %s failed: %s%s%s\n", call.method.c_str(), cimbroker::rcName(st.rc),
                st.msg.empty() ? "" : ": ", st.msg.c_str());
        print("ReturnValue = %s;\n", cimbroker::valueText(ret).c_str());
        return 3;
    }
    print("ReturnValue = %s;\n", cimbroker::valueText(ret).c_str());
    for (const auto& arg : out)
        print("%s = %s;\n", arg.first.c_str(), cimbroker::valueText(arg.second).c_str());
    for (const std::string& cls : listed) {
        print("\n");
        if (!outputWritten())
            return 0;
        if (int status = list(broker, module, path.ns, module.spelling(cls)))
            return status;
    }
    return 0;
}

// The class of the module's alert indications.
const char* const ALERT_CLASS = "KRNA_RaidMonitorAlertIndication";

// Enables the alert indications, prints what arrives during the time, then
// disables them; the exit status of main.
int watchIndications(cimbroker::Broker& broker, const Module& module, std::string ns, int seconds,
                     const std::string& until)
{
    cimbroker::Status st = module.check(ns, ALERT_CLASS);
    if (st.rc == CMPI_RC_ERR_INVALID_NAMESPACE) {
        fprintf(stderr, "cim_enum: enabling indications failed: %s: %s\n", cimbroker::rcName(st.rc), st.msg.c_str());
        return 3;
    }
    if (!broker.hasFactory(ALERT_CLASS, cimbroker::MIKind::Indication)) {
        fprintf(stderr, "cim_enum: no provider of the module delivers %s\n", ALERT_CLASS);
        return 1;
    }
    if (st.ok())
        st = broker.activateFilter(ns, ALERT_CLASS);
    if (st.ok())
        st = broker.enableIndications(ALERT_CLASS);
    if (!st.ok()) {
        fprintf(stderr, "cim_enum: enabling indications failed: %s%s%s\n", cimbroker::rcName(st.rc),
                st.msg.empty() ? "" : ": ", st.msg.c_str());
        return 3;
    }
    size_t printed = 0;
    bool arrived = false;
    auto printNew = [&] {
        const std::vector<cimbroker::Broker::Delivery> all = broker.deliveries();
        for (; printed < all.size(); printed++) {
            print("%s%s", printed ? "\n" : "", cimbroker::mofText(all[printed].indication).c_str());
            arrived = arrived || (!until.empty() && sameName(all[printed].indication.path.cls, until));
        }
    };
    // Output that cannot be written ends the watch early, and so does the
    // indication awaited (--until) once it is printed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!arrived && std::chrono::steady_clock::now() < end && outputWritten()) {
        broker.waitForDeliveries(printed + 1, std::chrono::milliseconds(200));
        printNew();
    }
    st = broker.disableIndications(ALERT_CLASS);
    broker.deactivateFilter(ns, ALERT_CLASS);
    printNew();
    if (!st.ok()) {
        fprintf(stderr, "cim_enum: disabling indications failed: %s\n", cimbroker::rcName(st.rc));
        return 3;
    }
    return 0;
}

// The kinds of a provider's factories, as --classes names them.
const std::pair<cimbroker::MIKind, const char*> PROVIDER_KINDS[] = {{cimbroker::MIKind::Instance, "instance"},
                                                                    {cimbroker::MIKind::Association, "association"},
                                                                    {cimbroker::MIKind::Method, "method"},
                                                                    {cimbroker::MIKind::Indication, "indication"}};

// Lists the classes of the module's providers with their namespaces and
// the kinds of their factories, those of one namespace when it is given;
// the exit status of main: 1, as for a class without a provider, when there
// is none to list.
int listClasses(cimbroker::Broker& broker, const Module& module, const std::string* only)
{
    std::string ns;
    if (only) {
        ns = module.servedNamespace(*only);
        if (ns.empty()) {
            fprintf(stderr, "cim_enum: listing the classes failed: %s: the module serves no namespace %s (its "
                            "namespaces: %s)\n",
                    cimbroker::rcName(CMPI_RC_ERR_INVALID_NAMESPACE), only->c_str(), module.namespaces().c_str());
            return 3;
        }
    }
    struct Row {
        std::string cls, ns, kinds;
    };
    std::vector<Row> rows;
    size_t width[2] = {0, 0};
    for (const cimple::Meta_Class* mc : module.providers) {
        Row row{mc->name, module.namespaceOf(mc->name), ""};
        if (row.ns.empty())
            row.ns = "-";
        if (only && !module.servedIn(mc->name, ns))
            continue;
        for (const auto& kind : PROVIDER_KINDS)
            if (broker.hasFactory(row.cls, kind.first))
                row.kinds += (row.kinds.empty() ? "" : " ") + std::string(kind.second);
        width[0] = std::max(width[0], row.cls.size());
        width[1] = std::max(width[1], row.ns.size());
        rows.push_back(row);
    }
    if (rows.empty()) {
        fprintf(stderr, "cim_enum: no provider of %s serves a class%s%s\n", module.path.c_str(),
                only ? " in " : "", only ? ns.c_str() : "");
        return 1;
    }
    for (const Row& row : rows)
        print("%-*s  %-*s  %s\n", static_cast<int>(width[0]), row.cls.c_str(), static_cast<int>(width[1]),
              row.ns.c_str(), row.kinds.c_str());
    return 0;
}

std::string defaultModule()
{
#ifdef CIM_ENUM_DEFAULT_MODULE // the installed module of the Debian packages
    return CIM_ENUM_DEFAULT_MODULE;
#endif
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "libkrnacim.so";
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/') + 1) + "lib/libkrnacim.so";
}

} // namespace

int main(int argc, char** argv)
try {
    reportBrokenPipes();
    // The arguments after --invoke are the method call's (a NAME=VALUE).
    switch (askedForHelp("cim_enum", argc, argv, "--invoke")) {
    case HelpAsked::ALONE:
        errno = 0;
        if (fputs(USAGE, stdout) == EOF)
            noteOutputError();
        return finish(0, "the usage");
    case HelpAsked::REFUSED:
        return 2;
    case HelpAsked::NO:
        break;
    }
    std::string module = defaultModule();
    std::string ns;
    bool nsGiven = false;
    std::vector<std::string> listedClasses;
    bool invoking = false, classes = false;
    int indicationSeconds = 0;
    std::string until;
    std::vector<std::string> invokeArgs, listed;
    // The request named so far, for the messages about arguments that do
    // not go with it.
    auto request = [&]() -> std::string {
        if (invoking)
            return "--invoke";
        if (indicationSeconds)
            return "--indications";
        if (classes)
            return "--classes";
        return listedClasses.empty() ? "" : "the class " + listedClasses[0];
    };
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (invoking && arg == "--list") {
            if (!hasValue)
                return refuse("--list needs a value: a class name");
            if (!validClassName(argv[i + 1]))
                return refuse("--list takes a class name, not '%s'", argv[i + 1]);
            listed.push_back(argv[++i]);
        } else if (invoking) {
            invokeArgs.push_back(arg);
        } else if (arg == "--module") {
            if (!hasValue)
                return refuse("--module needs a value: the provider module's file");
            module = argv[++i];
        } else if (arg == "--namespace") {
            if (!hasValue)
                return refuse("--namespace needs a value: a namespace such as root/krna");
            ns = argv[++i];
            nsGiven = true;
            if (ns.empty())
                return refuse("--namespace takes a namespace such as root/krna, not ''");
        } else if (arg == "--indications") {
            if (!hasValue)
                return refuse("--indications needs a value: a whole number of seconds from 1 to 3600");
            const std::string value = argv[++i];
            long long seconds = 0;
            if (!wholeNumber(value, 1, 3600, &seconds))
                return refuse("--indications takes a whole number of seconds from 1 to 3600, not '%s'", value.c_str());
            if (!request().empty())
                return refuse("--indications does not go with %s", request().c_str());
            indicationSeconds = static_cast<int>(seconds);
        } else if (arg == "--until") {
            if (!hasValue)
                return refuse("--until needs a value: a class name");
            if (!validClassName(argv[i + 1]))
                return refuse("--until takes a class name, not '%s'", argv[i + 1]);
            until = argv[++i];
        } else if (arg == "--invoke" || arg == "--classes") {
            if (!request().empty())
                return refuse("%s does not go with %s", arg.c_str(), request().c_str());
            (arg == "--invoke" ? invoking : classes) = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return refuse("unknown option '%s' (cim_enum --help lists the options)", arg.c_str());
        } else if (!request().empty() && listedClasses.empty()) {
            return refuse("'%s' does not go with %s", arg.c_str(), request().c_str());
        } else if (!validClassName(arg)) {
            return refuse("'%s' is not a class name", arg.c_str());
        } else {
            listedClasses.push_back(arg);
        }
    }
    if (request().empty())
        return refuse("no class given (cim_enum --help lists the options)");
    if (!until.empty() && !indicationSeconds)
        return refuse("--until goes with --indications alone");
    if (invoking) {
        Invocation call;
        if (int status = readInvocation(invokeArgs, ns, nullptr, call))
            return status;
    }
    // Before the module is loaded, which starts its work and its logs.
    if (const int error = standardOutputError()) {
        fprintf(stderr, "cim_enum: standard output cannot be used: %s\n", strerror(error));
        return 2;
    }

    cimbroker::Broker broker;
    std::string error;
    if (!broker.loadModule(module, &error)) {
        fprintf(stderr, "cim_enum: cannot load %s: %s\n", module.c_str(), error.c_str());
        return 2;
    }
    const Module served(module);
    if (!nsGiven)
        ns = served.home();
    else if (!served.servedNamespace(ns).empty())
        ns = served.servedNamespace(ns);
    if (classes)
        return finish(listClasses(broker, served, nsGiven ? &ns : nullptr));
    // The host's management agent, as a server with it installed shows it.
    broker.answerHostUpcalls();
    if (invoking) {
        Invocation call;
        if (int status = readInvocation(invokeArgs, ns, &served, call))
            return status;
        return finish(invoke(broker, served, call, listed));
    }
    if (indicationSeconds)
        return finish(watchIndications(broker, served, ns, indicationSeconds, until));
    for (size_t i = 0; i < listedClasses.size(); i++) {
        if (i > 0) {
            print("\n");
            if (!outputWritten())
                break;
        }
        if (int status = list(broker, served, ns, served.spelling(listedClasses[i])))
            return finish(status);
    }
    return finish(0);
} catch (const std::bad_alloc&) {
    fputs("cim_enum: out of memory\n", stderr);
    return 2;
}
