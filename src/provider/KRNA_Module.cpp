// The CIM provider module: registers the module "KRNA_Module" with the
// provider framework, with its answer to an idle cleanup of any of its MIs,
// its log of what the framework says about them, and its step after each
// unload of a provider.
// Each provider registers itself in its own source unit.
#include "KRNADiagUtils.h"
#include "KRNAIndicationLog.h"
#include "KRNALogger.h"
#include "KRNA_Classes.h"
#include "KRNA_RaidMonitorAlertIndication_Provider.h"

CIMPLE_MODULE(KRNA_Module);

namespace {

// Not now while the diagnostics hold runs' jobs that have not expired, or
// indications are enabled (their threads would stop with the module; sfcb
// does not disable them when the last subscription goes): a server's idle
// unload would take them, and sfcb asks only some of the module's MIs.
int moduleCanUnload()
{
    if (corvanecimple::KRNA_RaidMonitorAlertIndication_Provider::indicationsRunning())
        return cimple::UNLOAD_NOT_NOW;
    return corvanecimple::KRNA_DiagUtils::moduleCanUnload();
}

// What the framework says of the module's providers (an alert dropped or
// refused) goes to the indication log: sfcb keeps no log for providers.
void frameworkLine(const char* line) noexcept
{
    try {
        corvanecimple::indicationLogger.warn("%s", line);
    } catch (...) {
    }
}

// A provider was unloaded (the server stops the module, or found it idle):
// the debug lines held by requests under way go to the log, and the log's
// writer of held lines ends (a later request starts it again).
void providerUnloaded() noexcept
{
    try {
        KRNALogger::stopWriter();
    } catch (...) {
    }
}

} // namespace

CIMPLE_MODULE_CAN_UNLOAD(moduleCanUnload);
CIMPLE_MODULE_LOG(frameworkLine);
CIMPLE_MODULE_UNLOADED(providerUnloaded);
