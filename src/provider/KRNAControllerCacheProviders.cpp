// The controller cache memory and battery providers and their associations
// with the controller's computer system.
#include "KRNAControllerCacheProviders.h"

#include "RaidModel/Implementation/Tarnell/TarnellAdapter.h"
#include "VeskAdapter.h"

namespace corvanecimple {

namespace {

// Builds the CIM instances for a controller's cache memory and cache battery, and links each of
// them to the controller's computer system. Both builds take one adapter and key the instance by
// its unique id, then copy or derive the remaining properties from the adapter's readings. The
// battery build first turns the adapter's battery status into CIM codes; unless that gives the
// fallback status, it goes on to the estimates. The associations hold no data of their own: they
// name the provider of each end and pass the same adapter to both.
KRNALogger& cacheLogger = KRNALogger::unitLogger("krnaprov.log", KRNALogger::DEBUG_FLAG);

// A non-negative estimate truncated toward zero, held below limit + 1.
template <class T>
T truncated(long double value, T limit)
{
    // The comparison comes before the cast because converting a floating value that does not fit
    // the integer type is undefined in C++. With a limit of 65535, 65534.9 becomes 65534, while
    // 65535.5 and 70000 both give 65535.
    return value < static_cast<long double>(limit) ? static_cast<T>(value) : limit;
}

} // namespace

// ---- KRNA_ControllerCacheMemory -------------------------------------------------------

void KRNA_ControllerCacheMemory_Provider::krnaBuildInstance(cimple::KRNA_ControllerCacheMemory* instance,
                                                           Adapter* adapter, bool)
{
    KRNADebugTrace trace("KRNA_ControllerCacheMemory_Provider::krnaBuildInstance()");
    krnaSetDeviceKeys(instance, krnaAdapterUniqueID(adapter));
    instance->Caption.set("Corvane Cache Memory");
    // A block size of 1 lets NumberOfBlocks carry the installed memory figure unscaled; another
    // size here would need a matching division there.
    instance->BlockSize.set(1);
    // Widened with its sign, as the model keeps it.
    instance->NumberOfBlocks.set(static_cast<cimple::uint64>(static_cast<int64_t>(adapter->getInstalledMemory())));
    instance->Volatile.set(true);
}

void KRNA_ControllerCacheMemory_Provider::onEnumStart(unsigned long adapters)
{
    // The count is cast to int to match the %d in the format, since an unsigned long may be wider
    // than %d reads.
    cacheLogger.debug("(KRNA_ControllerCacheMemory_Provider) enum_instances() No of adapters = %d\n",
                 static_cast<int>(adapters));
}

void KRNA_ControllerCacheMemory_Provider::onEnumEnd(unsigned long)
{
    cacheLogger.debug("Exiting - (KRNA_ControllerCacheMemory_Provider) enum_instances()\n");
}

void KRNA_ControllerCacheMemory_Provider::onGetStart(unsigned long adapters)
{
    cacheLogger.debug("(KRNA_ControllerCacheMemory_Provider) get_instance() No of adapters = %d\n",
                 static_cast<int>(adapters));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerCacheMemory_Provider);

// ---- KRNA_ControllerCacheBattery -------------------------------------------------------

KRNA_ControllerCacheBattery_Provider::Estimates KRNA_ControllerCacheBattery_Provider::estimates(uint32_t remaining,
                                                                                              uint32_t full,
                                                                                              uint32_t draw)
{
    // Floating point keeps remaining x 10 from wrapping at 32 bits and keeps the fraction of the
    // division. Remaining 1300 and draw 400 give 32.5 x 60 = 1950, where integer division would
    // give 32 x 60 = 1920.
    const long double R = remaining, F = full, D = draw;
    Estimates e;
    // The zero test guards the division, so an adapter that reports no draw gets a run time of 0
    // rather than the limit.
    e.runTime = D == 0 ? 0 : truncated<cimple::uint32>(R * 10 / D * 60, 0xFFFFFFFFu);
    // 1500 of 2000 gives 75. The result is held to the 16-bit range, not to 100: 2100 of 2000
    // gives 105.
    e.charge = F == 0 ? 0 : truncated<cimple::uint16>(static_cast<double>(remaining) * 100 / full, 0xFFFF);
    // A full capacity of 1000 gives 3600, and 7 gives 25 from 25.2. The 32-bit limit takes over
    // from a full capacity of 1193046471 upward.
    e.capacity = truncated<cimple::uint32>(static_cast<double>(full) * 3.6, 0xFFFFFFFFu);
    return e;
}

// Filters the enumeration only. DISCHARGING and MAINTENANCE are listed here although
// krnaBuildInstance has no case of its own for them, so a new status constant has to be considered
// in both switches.
bool KRNA_ControllerCacheBattery_Provider::krnaEnumerates(Adapter* adapter)
{
    switch (adapter->getBatStatus()) {
    case BATTERY_STATUS_OTHER:
    case BATTERY_STATUS_OK:
    case BATTERY_STATUS_FAILED:
    case BATTERY_STATUS_CHARGING:
    case BATTERY_STATUS_DISCHARGING:
    case BATTERY_STATUS_MAINTENANCE:
        return true;
    default:
        return false;
    }
}

void KRNA_ControllerCacheBattery_Provider::krnaBuildInstance(cimple::KRNA_ControllerCacheBattery* instance,
                                                            Adapter* adapter, bool)
{
    KRNADebugTrace trace("KRNA_ControllerCacheBattery_Provider::krnaBuildInstance()");
    krnaSetDeviceKeys(instance, krnaAdapterUniqueID(adapter));
    instance->ElementName.set("Controller Cache Battery");
    instance->Name.set("Controller Cache Battery");

    // Stays empty for a charging battery, whose case appends nothing; OperationalStatus is then
    // set to an empty array.
    cimple::Array_uint16 operational;
    // Has no initial value, so every case, the default included, must assign it before it is
    // stored and tested below.
    cimple::uint16 status;
    switch (adapter->getBatStatus()) {
    case BATTERY_STATUS_OK:
        operational.append(2);
        status = 3;
        break;
    case BATTERY_STATUS_FAILED:
        operational.append(6);
        status = 5;
        break;
    case BATTERY_STATUS_CHARGING:
        status = 6;
        break;
    case BATTERY_STATUS_OTHER:
        operational.append(1);
        status = 1;
        break;
    // Takes in DISCHARGING and MAINTENANCE as well as adapters that krnaEnumerates leaves out,
    // since get_instance and the associations also build those.
    default:
        operational.append(0);
        status = 2;
        break;
    }
    instance->OperationalStatus.set(operational);
    instance->BatteryStatus.set(status);
    instance->EnabledState.set(5);
    instance->RequestedState.set(12);
    instance->EnabledDefault.set(5);

    // The class name test must come before the cast: static_cast does not check that the adapter
    // really is of the derived type. An adapter of neither type leaves batteryFRU unset.
    if (adapter->isInstanceOf("VeskAdapter")) {
        instance->batteryFRU.set(static_cast<VeskAdapter*>(adapter)->getBatteryFRU());
    } else if (adapter->isInstanceOf("TarnellAdapter")) {
        const AdapterVPDInfo* vpd = static_cast<TarnellAdapter*>(adapter)->getAdapterVPDInfo();
        // Without product data the FRU number stays unset and the build goes on.
        if (vpd)
            instance->batteryFRU.set(vpd->batteryFRU.c_str());
    }

    // Status 2 comes only from the default case above. Such an instance keeps its keys, states and
    // FRU number, but its four estimate properties stay unset rather than 0.
    if (status == 2)
        return;
    // All three arguments are plain 32-bit numbers, so the compiler would not notice a swapped
    // order: remaining, full, draw.
    const Estimates e =
        estimates(adapter->getBatRemainingCapacity(), adapter->getBatFullCapacity(), adapter->getBatCurrentDraw());
    instance->EstimatedRunTime.set(e.runTime);
    instance->EstimatedChargeRemaining.set(e.charge);
    // Both capacities get the same value, derived from the full capacity reading; there is no
    // separate design reading here.
    instance->DesignCapacity.set(e.capacity);
    instance->FullChargeCapacity.set(e.capacity);
}

CIMPLE_INSTANCE_PROVIDER(KRNA_ControllerCacheBattery_Provider);

// ---- the associations -------------------------------------------------------------------

void KRNA_ControllerAssociatedCacheMemory_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map,
                                                                    Adapter* adapter)
{
    // Both ends come from one adapter, which ties a cache to its own controller and not to
    // another's.
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerCacheMemory_Provider>(adapter), &Class::Dependent,
             krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerAssociatedCacheMemory_Provider);

void KRNA_ControllerBatterySystemDevice_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map, Adapter* adapter)
{
    // krnaEnumerates is not asked here, so the link does not depend on the battery status.
    krnaLink(map, &Class::GroupComponent, krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter),
             &Class::PartComponent, krnaEnd<KRNA_ControllerCacheBattery_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerBatterySystemDevice_Provider);

void KRNA_ControllerBatteryConcreteDependency_Provider::krnaLinkAdapter(cimple::Instance_Map<Class>& map,
                                                                        Adapter* adapter)
{
    // Joins the same two ends as the system device association, but with the battery in the
    // Antecedent role.
    krnaLink(map, &Class::Antecedent, krnaEnd<KRNA_ControllerCacheBattery_Provider>(adapter), &Class::Dependent,
             krnaEnd<KRNA_ControllerComputerSystem_Provider>(adapter));
}

CIMPLE_ASSOCIATION_PROVIDER(KRNA_ControllerBatteryConcreteDependency_Provider);

} // namespace corvanecimple
