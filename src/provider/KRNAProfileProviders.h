#ifndef KRNAPROFILEPROVIDERS_H
#define KRNAPROFILEPROVIDERS_H

// The registered profiles the module implements, published in the CIM
// server's interop namespace: one fixed instance per profile class, and the
// associations that tie them to what conforms to them (the host's computer
// system, every controller's port controller) and to each other. Nothing is
// kept between requests; none of these providers creates configuration
// builders, so the two that walk the controllers see what the inventory
// providers loaded (nothing, without them).
//
// A CIM server serves the conformance associations from both ends'
// namespaces, and names its interop namespace in its own way: sfcb serves the
// profiles in "root/interop" (and answers to "root/PG_InterOp" too),
// OpenPegasus in "root/PG_InterOp". Every path into the interop namespace
// names the one the server serves the profiles in, whichever namespace the
// request came in, so that an association has one path whichever end a
// client starts from.

#include <mutex>

#include "KRNAControllerPortProviders.h"
#include "KRNAProviderPattern.h"
#include "KRNA_Classes.h"

namespace corvanecimple {

// The namespaces of the ends of the profile associations.
extern const char* const KRNA_INTEROP_NAMESPACE;      // "root/PG_InterOp", OpenPegasus's
extern const char* const KRNA_DMTF_INTEROP_NAMESPACE; // "root/interop", sfcb's
extern const char* const KRNA_HOST_NAMESPACE;         // "root/zeqag"
extern const char* const KRNA_NAMESPACE;              // "root/krna"

// The interop namespace of the request the calling thread serves: within a
// scope, the namespace the CIM server serves the profiles in, asked of the
// server when the scope began; otherwise KRNA_INTEROP_NAMESPACE.
const char* krnaInteropNamespace();

// The request's interop namespace: KRNA_DMTF_INTEROP_NAMESPACE when the
// server has that namespace for its interop classes, else
// KRNA_INTEROP_NAMESPACE. The server is asked once (an up-call, made before
// the operation takes a lock of its own) and its answer kept while a
// provider that names the interop namespace is loaded, so that every request
// names the same; an up-call that fails otherwise than for want of the
// namespace is asked again at the next request (this one names
// KRNA_INTEROP_NAMESPACE). A scope within another keeps the outer one's
// answer.
// The providers that name the interop namespace count themselves at their
// load and unload: after the last unload the server is asked again, as a new
// server process would.
void krnaInteropUserLoaded();
void krnaInteropUserUnloaded();
// The lock of the answer and the count, for a test that holds it while
// another thread forks.
std::mutex& krnaInteropLockForTest();

class KRNAInteropScope {
public:
    KRNAInteropScope();
    ~KRNAInteropScope();
    KRNAInteropScope(const KRNAInteropScope&) = delete;
    KRNAInteropScope& operator=(const KRNAInteropScope&) = delete;

private:
    const char* previous;
};

// The values of one profile's instance; null texts stay unset.
struct KRNAProfileRow {
    const char* instanceID;
    const char* registeredName;
    const char* caption;
    const char* description;
    const char* elementName;
    // The instance carries the interop namespace in its own path, and a get
    // that matches logs "Keys Matched".
    bool interopPath;
};

// One profile provider: Derived gives `static const KRNAProfileRow ROW`.
// A get whose key is not the instance's answers 60.
template <class Derived, class CIMClass>
class KRNAProfileProvider : public KRNAProviderCommon<Derived, CIMClass> {
    typedef KRNAProviderCommon<Derived, CIMClass> Common;

public:
    static const bool REGISTERS_WITH_BASE = false;

    int load() override
    {
        krnaInteropUserLoaded();
        return Common::load();
    }
    int unload() override
    {
        const int answer = Common::unload();
        krnaInteropUserUnloaded();
        return answer;
    }

    // Fills a created instance with the row; keysOnly is not honoured.
    static void krnaBuildInstance(CIMClass* instance, bool keysOnly);
    // A new full instance, or null.
    static CIMClass* krnaNew();
    // The end of an association: the instance in the server's interop
    // namespace.
    static cimple::Ref<CIMClass> krnaEnd();

    // Hooks at the end of the two operations; nothing here.
    static void onEnumEnd() {}
    static void onGetEnd() {}

    int enum_instances(const CIMClass*, cimple::Enum_Instances_Handler<CIMClass>* handler);
    int get_instance(const CIMClass* model, CIMClass*& instance);
};

#define KRNA_PROFILE_PROVIDER(NAME)                                                                  \
    class NAME##_Provider final : public KRNAProfileProvider<NAME##_Provider, cimple::NAME> {       \
    public:                                                                                          \
        static const KRNAProfileRow ROW;                                                             \
    }

KRNA_PROFILE_PROVIDER(KRNA_ProfileHHRRegisteredProfile);
KRNA_PROFILE_PROVIDER(KRNA_ProfileHHRCRegisteredProfile);
KRNA_PROFILE_PROVIDER(KRNA_ProfileCDMv2RegisteredProfile);
KRNA_PROFILE_PROVIDER(KRNA_ProfileDiskDriveLiteRegisteredProfile);
KRNA_PROFILE_PROVIDER(KRNA_ProfilePhysicalAssetRegisteredProfile);
KRNA_PROFILE_PROVIDER(KRNA_ProfileSoftwareInventoryRegisteredProfile);

// The indication profile also logs the end of its get and enumeration.
class KRNA_ProfileIndicationRegisteredProfile_Provider final
    : public KRNAProfileProvider<KRNA_ProfileIndicationRegisteredProfile_Provider,
                                 cimple::KRNA_ProfileIndicationRegisteredProfile> {
public:
    static const KRNAProfileRow ROW;
    static void onEnumEnd();
    static void onGetEnd();
};

#undef KRNA_PROFILE_PROVIDER

// The base of the nine profile associations: no builders unless a provider
// says otherwise, its own locking; the profile ends in the server's interop
// namespace.
template <class Derived, class CIMClass>
class KRNAProfileAssociationProvider : public KRNAAssociationProvider<Derived, CIMClass> {
    typedef KRNAAssociationProvider<Derived, CIMClass> Base;

public:
    static const bool REGISTERS_WITH_BASE = false;

    int load() override
    {
        krnaInteropUserLoaded();
        return Base::load();
    }
    int unload() override
    {
        const int answer = Base::unload();
        krnaInteropUserUnloaded();
        return answer;
    }

    int get_instance(const CIMClass* model, CIMClass*& instance)
    {
        KRNAInteropScope interop;
        return Base::get_instance(model, instance);
    }

    int enum_instances(const CIMClass* model, cimple::Enum_Instances_Handler<CIMClass>* handler)
    {
        KRNAInteropScope interop;
        return Base::enum_instances(model, handler);
    }
};

// The host hardware RAID profile and the host's computer system, found in
// "root/zeqag" through the CIM server; locked only while enumerating. The
// system end is the instance the server returned, with the path it gave
// (class ZEQXJP_ComputerSystem, the host agent's) and the properties
// CIM_ComputerSystem declares.
class KRNA_ProfileHHRRegisteredProfileElementConformsToProfileHostComputerSystem_Provider final
    : public KRNAProfileAssociationProvider<
          KRNA_ProfileHHRRegisteredProfileElementConformsToProfileHostComputerSystem_Provider,
          cimple::KRNA_ProfileHHRRegisteredProfileElementConformsToProfileHostComputerSystem> {
public:
    static bool krnaLocks(bool enumerating) { return enumerating; }
    static void krnaBuildMap(cimple::Instance_Map<Class>& map);
};

// The controller profile and every controller's port controller. It reads
// the configuration, so it counts with the base as the inventory providers
// do: its builders exist from its own load on, whatever else is loaded.
class KRNA_ProfileHHRCRegisteredProfileElementConformsToProfileControllerPortController_Provider final
    : public KRNAProfileAssociationProvider<
          KRNA_ProfileHHRCRegisteredProfileElementConformsToProfileControllerPortController_Provider,
          cimple::KRNA_ProfileHHRCRegisteredProfileElementConformsToProfileControllerPortController> {
public:
    static const bool REGISTERS_WITH_BASE = true;
    static void krnaBuildMap(cimple::Instance_Map<Class>& map);
};

// The host's computer system holds every controller's port controller; it
// counts with the base like the controller profile's conformance.
class KRNA_ProfileHostComputerSystemSystemDevicePortController_Provider final
    : public KRNAProfileAssociationProvider<KRNA_ProfileHostComputerSystemSystemDevicePortController_Provider,
                                            cimple::KRNA_ProfileHostComputerSystemSystemDevicePortController> {
public:
    static const bool REGISTERS_WITH_BASE = true;
    static void krnaBuildMap(cimple::Instance_Map<Class>& map);
};

// The host hardware RAID profile references another profile (Dependent,
// built by DependentProvider); from constants, without a lock.
template <class Derived, class CIMClass, class DependentProvider>
class KRNAReferencedProfileProvider : public KRNAProfileAssociationProvider<Derived, CIMClass> {
public:
    static bool krnaLocks(bool) { return false; }
    static void krnaBuildMap(cimple::Instance_Map<CIMClass>& map)
    {
        KRNAReferencedProfileProvider::krnaLink(map, &CIMClass::Antecedent,
                                                KRNA_ProfileHHRRegisteredProfile_Provider::krnaEnd(),
                                                &CIMClass::Dependent, DependentProvider::krnaEnd());
    }
};

#define KRNA_REFERENCED_PROFILE_PROVIDER(NAME, DEPENDENT)                                              \
    class NAME##_Provider final                                                                        \
        : public KRNAReferencedProfileProvider<NAME##_Provider, cimple::NAME, DEPENDENT##_Provider> {} \

KRNA_REFERENCED_PROFILE_PROVIDER(KRNA_ProfileHHRReferencedCDMv2Profile, KRNA_ProfileCDMv2RegisteredProfile);
KRNA_REFERENCED_PROFILE_PROVIDER(KRNA_ProfileHHRReferencedDiskDriveLiteProfile,
                                 KRNA_ProfileDiskDriveLiteRegisteredProfile);
KRNA_REFERENCED_PROFILE_PROVIDER(KRNA_ProfileHHRReferencedIndicationProfile,
                                 KRNA_ProfileIndicationRegisteredProfile);
KRNA_REFERENCED_PROFILE_PROVIDER(KRNA_ProfileHHRReferencedPhysicalAssetProfile,
                                 KRNA_ProfilePhysicalAssetRegisteredProfile);
KRNA_REFERENCED_PROFILE_PROVIDER(KRNA_ProfileHHRReferencedSoftwareInventoryProfile,
                                 KRNA_ProfileSoftwareInventoryRegisteredProfile);

#undef KRNA_REFERENCED_PROFILE_PROVIDER

// The controller profile's reference also logs a get that finds nothing.
class KRNA_ProfileHHRReferencedHHRCProfile_Provider final
    : public KRNAReferencedProfileProvider<KRNA_ProfileHHRReferencedHHRCProfile_Provider,
                                           cimple::KRNA_ProfileHHRReferencedHHRCProfile,
                                           KRNA_ProfileHHRCRegisteredProfile_Provider> {
public:
    static void onGetNotFound();
};

} // namespace corvanecimple

#endif
