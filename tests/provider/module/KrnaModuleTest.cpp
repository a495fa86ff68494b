// libkrnacim as a CIM server sees it: loadable through CMPI alone, the module
// "KRNA_Module", for each registered provider the factories of its kind, and
// every class served as the broker's class checks want it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cimple/Provider.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Broker.h"
#include "ModuleTestSupport.h"

namespace {

cimple::Module* krnaModule()
{
    void* handle = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<cimple::Module* (*)()>(dlsym(handle, "cimple_module"));
    return entry ? entry() : nullptr;
}

} // namespace

TEST(KrnaModule, RegistersItsProvidersWithTheirFactories)
{
    cimbroker::Broker broker;
    std::string error;
    ASSERT_TRUE(broker.loadModule(KRNACIM_MODULE, &error)) << error;
    cimple::Module* module = krnaModule();
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->name, "KRNA_Module");
    for (cimple::Registration* r = module->registrations; r; r = r->next) {
        std::string name = r->provider_name;
        const std::string suffix = "_Provider";
        ASSERT_GT(name.size(), suffix.size());
        ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix) << name;
        std::string cls = name.substr(0, name.size() - suffix.size());
        const bool indication = r->kind == cimple::Registration::INDICATION;
        EXPECT_EQ(broker.hasFactory(cls, cimbroker::MIKind::Instance), !indication) << name;
        EXPECT_TRUE(broker.hasFactory(cls, cimbroker::MIKind::Method)) << name;
        EXPECT_EQ(broker.hasFactory(cls, cimbroker::MIKind::Association),
                  r->kind == cimple::Registration::ASSOCIATION)
            << name;
        EXPECT_EQ(broker.hasFactory(cls, cimbroker::MIKind::Indication), indication) << name;
    }
}

// Every class the module serves, enumerated and its first and last instance
// gotten by path, while the broker checks each value against the class
// table: a get answers what the enumeration listed.
class KrnaModuleClasses : public moduletest::ModuleTest {};

TEST_F(KrnaModuleClasses, EveryClassIsEnumeratedAndGottenAsTheClassTableHasIt)
{
    broker->answerHostUpcalls();
    cimple::Module* module = krnaModule();
    ASSERT_NE(module, nullptr);
    size_t served = 0, listed = 0;
    for (cimple::Registration* r = module->registrations; r; r = r->next) {
        if (r->kind == cimple::Registration::INDICATION)
            continue;
        const std::string cls = moduletest::servedClass(*r);
        SCOPED_TRACE(cls);
        served++;
        const std::vector<cimbroker::Inst> all = enumerate(cls);
        if (all.empty())
            continue;
        listed++;
        for (const cimbroker::Inst* i : {&all.front(), &all.back()}) {
            cimbroker::Inst got;
            const cimbroker::Status st = broker->getInstance(i->path, got);
            ASSERT_TRUE(st.ok()) << i->path.text() << ": " << cimbroker::rcName(st.rc) << " " << st.msg;
            // Of instances that share their keys, the first.
            const auto first =
                std::find_if(all.begin(), all.end(), [&](const cimbroker::Inst& j) { return j.path == i->path; });
            EXPECT_EQ(cimbroker::mofText(*first), cimbroker::mofText(got));
        }
    }
    // Empty in the default scenarios: the diagnostics' job, its two records
    // and their three associations, and the power supplies' collection.
    EXPECT_EQ(served - 7, listed);
}

namespace {

// The empty lines of a text, each named by its number and the line before.
std::vector<std::string> emptyLines(const std::string& text)
{
    std::vector<std::string> found;
    std::string previous;
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        number++;
        if (line.empty())
            found.push_back("line " + std::to_string(number) + " is empty, after \"" + previous + '"');
        previous = line;
        at = end + 1;
    }
    return found;
}

} // namespace

// Every line the module logs has text: for each class, whatever its providers
// write to the module's log while they are loaded, enumerate, get or traverse
// from each end of an association, and are unloaded. And so has every line
// of every file in the logs folder afterwards (the test's directory, where
// the core library and the family libraries write their debug files, such
// as the configuration documents they read).
TEST_F(KrnaModuleClasses, EveryLineInTheLogsFolderHasText)
{
    broker->answerHostUpcalls();
    // Past the families' caches: each reads its configuration again.
    moduletest::now() += 181ull * 1000000ull;
    cimple::Module* module = krnaModule();
    ASSERT_NE(module, nullptr);
    const cimbroker::MIKind kinds[] = {cimbroker::MIKind::Instance, cimbroker::MIKind::Method,
                                       cimbroker::MIKind::Association};
    for (cimple::Registration* r = module->registrations; r; r = r->next) {
        if (r->kind == cimple::Registration::INDICATION)
            continue;
        const std::string cls = moduletest::servedClass(*r);
        SCOPED_TRACE(cls);
        // A new log for each class: the module follows a removed file.
        std::remove("krnaprov.log");
        std::remove("krnaprov.log.1");
        for (cimbroker::MIKind kind : kinds) {
            if (broker->hasFactory(cls, kind)) {
                ASSERT_TRUE(broker->loadMI(cls, kind).ok());
            }
        }
        const std::vector<cimbroker::Inst> all = enumerate(cls);
        if (!all.empty() && broker->hasFactory(cls, cimbroker::MIKind::Association)) {
            for (const auto& end : all.front().props) {
                if (end.second.type != CMPI_ref || !end.second.ref)
                    continue;
                std::vector<cimbroker::Inst> others;
                EXPECT_TRUE(broker->associators(cls, *end.second.ref, nullptr, nullptr, nullptr, nullptr, others).ok())
                    << end.first;
            }
        } else if (!all.empty()) {
            cimbroker::Inst got;
            EXPECT_TRUE(broker->getInstance(all.front().path, got).ok());
        }
        for (cimbroker::MIKind kind : kinds)
            if (broker->hasFactory(cls, kind))
                broker->cleanupMI(cls, kind, true);
        EXPECT_EQ(std::vector<std::string>(),
                  emptyLines(testsupport::readFile("krnaprov.log.1") + testsupport::readFile("krnaprov.log")));
    }
    std::vector<std::string> files;
    DIR* folder = opendir(".");
    ASSERT_NE(folder, nullptr);
    while (const dirent* entry = readdir(folder)) {
        struct stat st;
        if (lstat(entry->d_name, &st) == 0 && S_ISREG(st.st_mode))
            files.push_back(entry->d_name);
    }
    closedir(folder);
    // The configuration documents that the Tarnell and Pelm families read
    // are among them.
    for (const char* document : {"tarnellconfig.xml", "tlconfig.xml"})
        EXPECT_NE(std::find(files.begin(), files.end(), document), files.end()) << document;
    for (const std::string& file : files)
        EXPECT_EQ(std::vector<std::string>(), emptyLines(testsupport::readFile(file))) << file;
}
