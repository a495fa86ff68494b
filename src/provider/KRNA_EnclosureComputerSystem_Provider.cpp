// The enclosure computer system provider: every SAF-TE enclosure and SES-2
// enclosure services device as a KRNA_EnclosureComputerSystem.
#include "KRNA_EnclosureComputerSystem_Provider.h"

#include "KRNAControllerUtil.h"
#include "KRNAEnclosureElements.h"

namespace corvanecimple {

// Describes one storage enclosure as a computer system by filling in the instance it is handed.
// The KRNAInstanceProvider base supplies the device, so this code does no searching of its own.
// Two values come from the device, the model text and its adapter's unique id; the rest are
// constants.
void KRNA_EnclosureComputerSystem_Provider::krnaBuildInstance(cimple::KRNA_EnclosureComputerSystem* instance,
                                                              PhysicalDevice* enclosure, bool)
{
    KRNADebugTrace trace("KRNA_EnclosureComputerSystem_Provider::krnaBuildInstance()");
    instance->CreationClassName.set(cimple::KRNA_EnclosureComputerSystem::static_meta_class.name);
    cimple::String model;
    KRNAProvUtil::getEnclosureModel(enclosure, model);
    instance->Name.set(model);
    instance->Caption.set("Corvane Enclosure");
    instance->Description.set("Corvane Enclosure");
    instance->ElementName.set(krnaAdapterUniqueID(enclosure->getAdapter()));
    KRNAElementStatus status;
    status.add(2, "Ok");
    status.setOn(instance);
    instance->OtherEnabledState.set("");
    instance->NameFormat.set("Other");
    instance->OtherIdentifyingInfo.set(krnaOne(cimple::String("Other")));
    // Dedicated and the descriptions beside it are array properties, so krnaOne wraps each single
    // value as an array of one.
    instance->Dedicated.set(krnaOne<cimple::uint16>(3));
    instance->OtherDedicatedDescriptions.set(krnaOne(cimple::String("Other")));
}

CIMPLE_INSTANCE_PROVIDER(KRNA_EnclosureComputerSystem_Provider);

} // namespace corvanecimple
