// Up-calls to the CIM server, with the context of the request being served.
#include <cimple/Ref.h>
#include <cimple/cimom.h>

#include "Convert.h"
#include "Request.h"

namespace cimple {

// Asks the CIM server for instances, or for a count of their names, through the broker and context
// of this thread's current request; outside a request both up-calls return -1. Instance_Enum owns
// what enum_instances puts into it: append takes an instance over, and clear destroys those held
// and rewinds the position.
Instance_Enum::~Instance_Enum() { clear(); }

void Instance_Enum::append(Instance* instance)
{
    // Held by the Ref until the vector has the pointer, so that a throwing push_back does not leak
    // it; steal then gives up the Ref's claim.
    Ref<Instance> owned(instance);
    if (!owned)
        return;
    _items.push_back(instance);
    owned.steal();
}

void Instance_Enum::clear()
{
    for (Instance* inst : _items)
        destroy(inst);
    _items.clear();
    _pos = 0;
}

namespace cimom {

int enum_instances(const char* name_space, const Instance* model, Instance_Enum& enumerator)
{
    // Emptied before the checks, so a call that fails leaves no instances from an earlier one.
    enumerator.clear();
    cmpi::Request* request = cmpi::current_request();
    if (!request || !name_space || !model)
        return -1;
    const CMPIBroker* mb = request->broker;
    const Meta_Class* mc = model->meta_class;
    CMPIStatus st = {CMPI_RC_OK, 0};
    CMPIObjectPath* op = mb->eft->newObjectPath(mb, name_space, mc->name, &st);
    if (!op)
        return -1;
    CMPIEnumeration* en = mb->bft->enumerateInstances(mb, request->context, op, 0, &st);
    // Released before the result is looked at, so that success and failure both give the path
    // back.
    op->ft->release(op);
    if (!en || st.rc != CMPI_RC_OK) {
        // An enumeration can come together with an error status and must still be released.
        if (en)
            en->ft->release(en);
        return -1;
    }
    while (en->ft->hasNext(en, 0)) {
        CMPIData d = en->ft->getNext(en, &st);
        if (st.rc != CMPI_RC_OK)
            break;
        // By the instance: some servers mark every item CMPI_nullValue.
        if (d.type != CMPI_instance || !d.value.inst)
            continue;
        // As the module's class of that name when it has one derived from the
        // model's class, else as the model's class.
        const Meta_Class* target = mc;
        CMPIObjectPath* path = d.value.inst->ft->getObjectPath(d.value.inst, 0);
        if (path) {
            const Meta_Class* named = find_meta_class(request->repository, cmpi::path_class(path).c_str());
            if (named && is_subclass(mc, named))
                target = named;
            path->ft->release(path);
        }
        CMPIrc rc;
        enumerator.append(cmpi::from_instance(d.value.inst, target, request->repository, cmpi::LENIENT, &rc));
    }
    en->ft->release(en);
    return 0;
}

long count_instance_names(const char* name_space, const char* class_name, int* cim_status)
{
    int ignored;
    // Bound to a local when the caller passes null, so the assignments below need no test. The
    // early returns leave it at CMPI_RC_ERR_FAILED.
    int& refused = cim_status ? *cim_status : ignored;
    refused = CMPI_RC_ERR_FAILED;
    cmpi::Request* request = cmpi::current_request();
    if (!request || !name_space || !class_name)
        return -1;
    const CMPIBroker* mb = request->broker;
    CMPIStatus st = {CMPI_RC_OK, 0};
    CMPIObjectPath* op = mb->eft->newObjectPath(mb, name_space, class_name, &st);
    if (!op)
        return -1;
    CMPIEnumeration* en = mb->bft->enumerateInstanceNames(mb, request->context, op, &st);
    op->ft->release(op);
    if (!en || st.rc != CMPI_RC_OK) {
        if (en)
            en->ft->release(en);
        // With no enumeration but an OK status the general failure is reported, so -1 never comes
        // with CMPI_RC_OK.
        refused = st.rc != CMPI_RC_OK ? st.rc : CMPI_RC_ERR_FAILED;
        return -1;
    }
    refused = CMPI_RC_OK;
    long count = 0;
    while (en->ft->hasNext(en, 0)) {
        // Fetched only to advance the enumeration and learn the status; the name itself is not
        // used.
        en->ft->getNext(en, &st);
        if (st.rc != CMPI_RC_OK)
            break;
        count++;
    }
    en->ft->release(en);
    return count;
}

} // namespace cimom
} // namespace cimple
