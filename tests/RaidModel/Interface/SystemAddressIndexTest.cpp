// The system's address index against the searches it stands in for, when an
// address changes in place after the index was built: the answers the
// header describes, and the same answers as the searches once the changer
// calls shapeChanged().
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RaidModel/Interface/Adapter.h"
#include "RaidModel/Interface/LogicalDrive.h"
#include "RaidModel/Interface/System.h"
#include "RaidModel/ModelTestUtil.h"

using modeltest::objectAt;
using modeltest::TestSystem;

namespace {

using modeltest::U;
using modeltest::UC;

// Asks twice, so that the index is built and answers.
RaidObject* indexed(System& system, const Addr& a)
{
    system.findObject(a);
    return system.findObject(a);
}

TEST(SystemAddressIndex, AddressChangedInPlace)
{
    struct Case {
        const char* what;
        // Builds the tree; returns the object whose address changes, the
        // address it takes (another object's, met after it by the search)
        // and that other object.
        std::function<void(System&, RaidObject*&, Addr&, RaidObject*&)> build;
    };
    const Case cases[] = {
        {"a device takes a later device's address",
         [](System& system, RaidObject*& changed, Addr& to, RaidObject*& other) {
             RaidObject* first = objectAt(&system, Addr(4));
             changed = objectAt(first, Addr(4, U, U, 1, 2, UC, U, U));
             RaidObject* second = objectAt(&system, Addr(5));
             to = Addr(5, U, U, 1, 3, UC, U, U);
             other = objectAt(second, to);
         }},
        {"a logical drive takes a later drive's number",
         [](System& system, RaidObject*& changed, Addr& to, RaidObject*& other) {
             Adapter* adapter = new Adapter();
             adapter->getAddr2().setAdapterID(4);
             system.addChild(adapter);
             changed = new LogicalDrive(adapter, 1);
             adapter->addChild(changed);
             other = new LogicalDrive(adapter, 2);
             adapter->addChild(other);
             to = Addr(4, U, 2, U, U, UC, U, U);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSystem system;
        RaidObject* changed = nullptr;
        RaidObject* other = nullptr;
        Addr to;
        c.build(system, changed, to, other);
        const Addr from = changed->getAddr();
        ASSERT_EQ(indexed(system, from), changed);
        ASSERT_EQ(indexed(system, to), other);

        changed->getAddr().setLogicalDriveID(to.getLogicalDriveID());
        changed->getAddr().setAdapterID(to.getAdapterID());
        changed->getAddr().setChannelID(to.getChannelID());
        changed->getAddr().setDeviceID(to.getDeviceID());
        // The search meets the changed object first; the index still holds
        // the other one at that address, which still has it. The old
        // address is not answered by either.
        EXPECT_EQ(system.getObject(to), changed);
        EXPECT_EQ(system.findObject(to), other);
        EXPECT_EQ(system.findObject(from), nullptr);
        EXPECT_EQ(system.getObject(from), nullptr);

        system.shapeChanged();
        EXPECT_EQ(indexed(system, to), changed);
        EXPECT_EQ(indexed(system, from), nullptr);
        system.deleteAllChildren();
    }
}

} // namespace
