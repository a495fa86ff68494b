// The broker's class repository: the classes a provider module was built
// with, read from the meta records its cimple_module record reaches, as a
// CIM server holds them after compiling the module's class file.
#include <dlfcn.h>
#include <strings.h>

#include <cstring>
#include <set>

#include <cimple/Provider.h>

#include "Objects.h"

namespace cimbroker {

namespace {

CMPIType cmpiType(cimple::Type type)
{
    switch (type) {
    case cimple::BOOLEAN:
        return CMPI_boolean;
    case cimple::UINT8:
        return CMPI_uint8;
    case cimple::SINT8:
        return CMPI_sint8;
    case cimple::UINT16:
        return CMPI_uint16;
    case cimple::SINT16:
        return CMPI_sint16;
    case cimple::UINT32:
        return CMPI_uint32;
    case cimple::SINT32:
        return CMPI_sint32;
    case cimple::UINT64:
        return CMPI_uint64;
    case cimple::SINT64:
        return CMPI_sint64;
    case cimple::REAL32:
        return CMPI_real32;
    case cimple::REAL64:
        return CMPI_real64;
    case cimple::CHAR16:
        return CMPI_char16;
    case cimple::STRING:
        return CMPI_string;
    case cimple::DATETIME:
        return CMPI_dateTime;
    }
    return CMPI_null;
}

FeatureDef featureOf(const cimple::Meta_Feature* f)
{
    FeatureDef d;
    d.name = f->name;
    if (f->flags & cimple::CIMPLE_FLAG_REFERENCE)
        d.type = CMPI_ref;
    else
        d.type = static_cast<CMPIType>(cmpiType(f->type) | (f->array ? CMPI_ARRAY : 0));
    d.key = (f->flags & cimple::CIMPLE_FLAG_KEY) != 0;
    d.out = (f->flags & cimple::CIMPLE_FLAG_OUT) != 0;
    return d;
}

ClassDef classOf(const cimple::Meta_Class* mc)
{
    ClassDef c;
    c.name = mc->name;
    if (mc->super_meta_class)
        c.superclass = mc->super_meta_class->name;
    for (size_t i = 0; i < mc->num_features; i++) {
        const cimple::Meta_Feature* f = mc->features[i];
        if (f->flags & (cimple::CIMPLE_FLAG_PROPERTY | cimple::CIMPLE_FLAG_REFERENCE)) {
            c.props.push_back(featureOf(f));
        } else if ((f->flags & cimple::CIMPLE_FLAG_METHOD) && f->meta_class) {
            MethodDef m;
            m.name = f->name;
            m.type = cmpiType(f->type);
            // The parameters' record ends with the return value (an array
            // where the method returns one), which goes through the result,
            // not the arguments.
            for (size_t j = 0; j < f->meta_class->num_features; j++) {
                const cimple::Meta_Feature* p = f->meta_class->features[j];
                if (strcasecmp(p->name, "return_value") != 0)
                    m.params.push_back(featureOf(p));
                else
                    m.type = featureOf(p).type;
            }
            c.methods.push_back(m);
        }
    }
    c.propIndex.build(c.props);
    return c;
}

// A name's hash, without regard to the case of ASCII letters, from its
// length and five of its characters: names that share it are told apart by
// comparing them.
uint32_t foldedHash(const char* name, size_t length)
{
    auto at = [&](size_t i) -> uint32_t {
        unsigned char c = static_cast<unsigned char>(name[i]);
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    };
    uint32_t h = static_cast<uint32_t>(length) * 2654435761u;
    if (length)
        h ^= at(0) ^ (at(length / 4) << 6) ^ (at(length / 2) << 12) ^ (at(length * 3 / 4) << 18) ^
             (at(length - 1) << 24);
    return h ^ (h >> 15);
}

// True when the names (of that length) are the same without regard to case;
// a provider mostly writes a name as its class does.
bool sameName(const std::string& a, const char* b, size_t length)
{
    return a.size() == length && (memcmp(a.data(), b, length) == 0 || strcasecmp(a.c_str(), b) == 0);
}

} // namespace

void FeatureIndex::build(const std::vector<FeatureDef>& features)
{
    // At most half full: a search ends at an empty slot after few steps.
    size_t size = 8;
    while (size < 2 * features.size())
        size *= 2;
    _slots.assign(size, 0);
    for (size_t i = 0; i < features.size(); i++) {
        const std::string& name = features[i].name;
        // Of two features with one name, the first is found, as a search of the list finds it.
        if (find(features, name.c_str(), name.size()))
            continue;
        size_t slot = foldedHash(name.c_str(), name.size()) & (size - 1);
        while (_slots[slot])
            slot = (slot + 1) & (size - 1);
        _slots[slot] = static_cast<uint32_t>(i + 1);
    }
}

const FeatureDef* FeatureIndex::find(const std::vector<FeatureDef>& features, const char* name, size_t length) const
{
    if (_slots.empty())
        return nullptr;
    const size_t mask = _slots.size() - 1;
    for (size_t slot = foldedHash(name, length) & mask; _slots[slot]; slot = (slot + 1) & mask) {
        const FeatureDef& f = features[_slots[slot] - 1];
        if (sameName(f.name, name, length))
            return &f;
    }
    return nullptr;
}

const FeatureDef* findFeature(const std::vector<FeatureDef>& features, const char* name)
{
    if (!name)
        return nullptr;
    // Names of another length are passed over without comparing them.
    const size_t length = strlen(name);
    for (const FeatureDef& f : features)
        if (f.name.size() == length && strcasecmp(f.name.c_str(), name) == 0)
            return &f;
    return nullptr;
}

const FeatureDef* findProperty(const ClassDef& c, const char* name)
{
    return name ? c.propIndex.find(c.props, name, strlen(name)) : nullptr;
}

const MethodDef* findMethod(const ClassDef& c, const char* name)
{
    for (const MethodDef& m : c.methods)
        if (name && strcasecmp(m.name.c_str(), name) == 0)
            return &m;
    return nullptr;
}

void readClassTable(void* module, std::map<std::string, ClassDef>& classes)
{
    auto entry = reinterpret_cast<cimple::Module* (*)()>(dlsym(module, "cimple_module"));
    cimple::Module* m = entry ? entry() : nullptr;
    if (!m)
        return;
    std::set<const cimple::Meta_Repository*> read;
    for (cimple::Registration* r = m->registrations; r; r = r->next) {
        const cimple::Meta_Repository* repository = nullptr;
        r->proc(r, cimple::OPERATION_GET_REPOSITORY, &repository, 0, 0, 0, 0, 0, 0, 0);
        if (!repository || !read.insert(repository).second)
            continue;
        for (size_t i = 0; i < repository->num_meta_classes; i++) {
            const cimple::Meta_Class* mc = repository->meta_classes[i];
            classes.emplace(lower(mc->name), classOf(mc));
        }
    }
}

std::vector<std::string> Broker::Internals::classAndSubclasses(const std::string& name) const
{
    std::lock_guard<std::mutex> g(classesMutex);
    std::vector<std::string> out;
    for (const auto& entry : classes) {
        for (const ClassDef* c = &entry.second; c;) {
            if (lower(c->name) == lower(name)) {
                out.push_back(entry.second.name);
                break;
            }
            auto super = c->superclass.empty() ? classes.end() : classes.find(lower(c->superclass));
            c = super == classes.end() ? nullptr : &super->second;
        }
    }
    return out;
}

const ClassDef* Broker::Internals::findClass(const std::string& name, bool* known) const
{
    std::lock_guard<std::mutex> g(classesMutex);
    if (known)
        *known = !classes.empty();
    auto it = classes.find(lower(name));
    return it == classes.end() ? nullptr : &it->second;
}

} // namespace cimbroker
