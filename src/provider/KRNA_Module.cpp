// The CIM provider module: registers the module "KRNA_Module" with the
// provider framework, with the diagnostics' answer to an idle cleanup of
// any of its MIs. Each provider registers itself in its own source unit.
#include "KRNADiagUtils.h"
#include "KRNA_Classes.h"

CIMPLE_MODULE(KRNA_Module);
CIMPLE_MODULE_CAN_UNLOAD(corvanecimple::KRNA_DiagUtils::moduleCanUnload);
