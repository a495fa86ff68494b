// The whole module under the rules of real CIM servers, as the test broker
// keeps them: objects handed over are kept by pointer (an array's string and
// datetime elements read only when the array is stored), and an empty string
// key comes back into the provider null. Every class is enumerated, every
// instance found at a path of its own and gotten back by it, every
// association traversed from each of its ends, and a diagnostic run on the
// controller whose key is empty.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cimple/Provider.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ModuleTestSupport.h"

using namespace cimbroker;
using moduletest::diagDevice;
using moduletest::diagService;

namespace {

struct Served {
    std::string cls;
    bool association;
};

// The classes the module serves (its indications aside).
std::vector<Served> servedClasses()
{
    std::vector<Served> served;
    void* handle = dlopen(KRNACIM_MODULE, RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        return served;
    auto entry = reinterpret_cast<cimple::Module* (*)()>(dlsym(handle, "cimple_module"));
    for (cimple::Registration* r = entry ? entry()->registrations : nullptr; r; r = r->next) {
        if (r->kind == cimple::Registration::INDICATION)
            continue;
        const std::string name = r->provider_name;
        served.push_back({name.substr(0, name.size() - std::string("_Provider").size()),
                          r->kind == cimple::Registration::ASSOCIATION});
    }
    return served;
}

// True when a key of the path, or of a path it refers to, is an empty string.
bool hasEmptyKey(const Path& p)
{
    for (const auto& key : p.keys) {
        if (key.second.type == CMPI_string && !key.second.null && key.second.text.empty())
            return true;
        if (key.second.ref && hasEmptyKey(*key.second.ref))
            return true;
    }
    return false;
}

// A path's text without its own namespace, which follows the request's (a
// reference's keep theirs).
std::string named(const Path& p)
{
    Path q = p;
    q.ns.clear();
    return q.text();
}

std::set<std::string> texts(const std::vector<Path>& paths)
{
    std::set<std::string> out;
    for (const Path& p : paths)
        out.insert(named(p));
    return out;
}

std::set<std::string> texts(const std::vector<Inst>& insts)
{
    std::set<std::string> out;
    for (const Inst& i : insts)
        out.insert(named(i.path));
    return out;
}

class CimServerRulesModule : public moduletest::ModuleTest {
protected:
    void SetUp() override
    {
        moduletest::ModuleTest::SetUp();
        broker->answerHostUpcalls();
    }

    // The diagnostic's job and record go after their five minutes, as the
    // module's other tests expect.
    void TearDown() override
    {
        moduletest::now() += 301ull * 1000000ull;
        EXPECT_TRUE(enumerate("KRNA_DiagConcreteJob").empty());
        moduletest::ModuleTest::TearDown();
    }

    // A diagnostic on the controller without a serial number, whose
    // KRNA_Device key is empty: the run leaves a job and a record behind.
    void runOnTheControllerWithAnEmptyKey()
    {
        const std::vector<Inst> devices = enumerate("KRNA_Device");
        const auto empty = std::find_if(devices.begin(), devices.end(),
                                        [](const Inst& d) { return moduletest::text(d, "DeviceID") == "\"\""; });
        ASSERT_NE(empty, devices.end()) << "no controller without a serial number";
        EXPECT_EQ(diagDevice(""), empty->path);
        const size_t jobs = enumerate("KRNA_DiagConcreteJob").size();
        Named out;
        Value ret;
        const Named in = {{"ManagedElement", Value::reference(empty->path)}};
        const Status st = broker->invokeMethod(diagService("TestAdapterInfo"), "RunKRNADiagnostic", in, out, ret);
        ASSERT_TRUE(st.ok()) << rcName(st.rc) << " " << st.msg;
        EXPECT_EQ("0", valueText(ret));
        EXPECT_EQ(jobs + 1, enumerate("KRNA_DiagConcreteJob").size());
    }
};

// Every instance of every class has a path of its own, and comes back from
// a get by that path with the values the enumeration gave; paths with an
// empty key among them.
TEST_F(CimServerRulesModule, EveryEnumeratedInstanceIsGottenBackByItsPath)
{
    runOnTheControllerWithAnEmptyKey();
    size_t gotten = 0, emptyKeys = 0;
    for (const Served& s : servedClasses()) {
        SCOPED_TRACE(s.cls);
        const std::vector<Inst> all = enumerate(s.cls);
        std::map<std::string, const Inst*> byPath;
        for (const Inst& i : all) {
            const auto placed = byPath.emplace(i.path.text(), &i);
            EXPECT_TRUE(placed.second) << "two instances at " << placed.first->first << ":\n"
                                       << mofText(*placed.first->second) << mofText(i);
        }
        for (const auto& entry : byPath) {
            Inst got;
            const Status st = broker->getInstance(entry.second->path, got);
            ASSERT_TRUE(st.ok()) << entry.first << ": " << rcName(st.rc) << " " << st.msg;
            EXPECT_EQ(mofText(*entry.second), mofText(got));
            gotten++;
            emptyKeys += hasEmptyKey(entry.second->path) ? 1 : 0;
        }
    }
    EXPECT_GT(gotten, 0u);
    EXPECT_GT(emptyKeys, 0u);
}

// From the ends of each association, in each role: the references and
// their names are the instances that hold the end there, the associators
// and their names the other ends of those. Of each role's ends: the first,
// the last and the first with an empty key (every end would take minutes).
TEST_F(CimServerRulesModule, EveryAssociationIsTraversedFromItsEnds)
{
    runOnTheControllerWithAnEmptyKey();
    size_t traversed = 0, emptyKeys = 0;
    for (const Served& s : servedClasses()) {
        if (!s.association)
            continue;
        SCOPED_TRACE(s.cls);
        const std::vector<Inst> all = enumerate(s.cls);
        // End (role and path) -> the association paths and the other ends.
        struct End {
            Path path;
            std::set<std::string> associations, others;
        };
        std::map<std::pair<std::string, std::string>, End> ends;
        // Role -> its ends in the order met.
        std::map<std::string, std::vector<std::string>> roles;
        for (const Inst& a : all)
            for (const auto& role : a.props) {
                if (role.second.type != CMPI_ref || !role.second.ref)
                    continue;
                const auto key = std::make_pair(role.first, role.second.ref->text());
                End& end = ends[key];
                if (end.associations.empty()) {
                    end.path = *role.second.ref;
                    roles[role.first].push_back(key.second);
                }
                end.associations.insert(named(a.path));
                for (const auto& other : a.props)
                    if (other.second.type == CMPI_ref && other.second.ref && other.first != role.first)
                        end.others.insert(named(*other.second.ref));
            }
        std::set<std::pair<std::string, std::string>> chosen;
        for (const auto& r : roles) {
            chosen.insert({r.first, r.second.front()});
            chosen.insert({r.first, r.second.back()});
            for (const std::string& p : r.second)
                if (hasEmptyKey(ends.at({r.first, p}).path)) {
                    chosen.insert({r.first, p});
                    break;
                }
        }
        for (const auto& key : chosen) {
            const std::string& role = key.first;
            const End& e = ends.at(key);
            const Path& end = e.path;
            SCOPED_TRACE(role + " " + key.second);
            emptyKeys += hasEmptyKey(end) ? 1 : 0;
            std::vector<Path> names;
            std::vector<Inst> insts;
            ASSERT_TRUE(broker->referenceNames(s.cls, end, nullptr, role.c_str(), names).ok());
            EXPECT_EQ(e.associations, texts(names));
            ASSERT_TRUE(broker->references(s.cls, end, nullptr, role.c_str(), insts).ok());
            EXPECT_EQ(e.associations, texts(insts));
            ASSERT_TRUE(broker->associatorNames(s.cls, end, nullptr, nullptr, role.c_str(), nullptr, names).ok());
            EXPECT_EQ(e.others, texts(names));
            ASSERT_TRUE(broker->associators(s.cls, end, nullptr, nullptr, role.c_str(), nullptr, insts).ok());
            EXPECT_EQ(e.others, texts(insts));
            traversed++;
        }
    }
    EXPECT_GT(traversed, 0u);
    EXPECT_GT(emptyKeys, 0u);
}

} // namespace
