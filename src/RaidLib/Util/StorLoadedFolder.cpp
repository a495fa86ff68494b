#include "RaidLib/Util/StorLoadedFolder.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

bool StorLoadedFolder(const void* addressIN, char* folderOUT, size_t sizeIN)
{
    if (sizeIN == 0)
        return false;
    folderOUT[0] = '\0';
    Dl_info info;
    struct link_map* map = nullptr;
    if (!dladdr1(addressIN, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map || !map->l_name)
        return false;
    // The program's name is empty in its link map; a library's holds a '/'
    // whether the loader found it in a folder or was given a path.
    const char* name = map->l_name;
    const char* slash = strrchr(name, '/');
    if (!slash)
        return false;
    size_t length = 0;
    if (name[0] != '/') {
        if (!getcwd(folderOUT, sizeIN)) {
            folderOUT[0] = '\0';
            return false;
        }
        length = strlen(folderOUT);
        if (folderOUT[length - 1] != '/')
            folderOUT[length++] = '/';
    }
    const size_t part = static_cast<size_t>(slash + 1 - name);
    if (length >= sizeIN || part >= sizeIN - length) {
        folderOUT[0] = '\0';
        return false;
    }
    memcpy(folderOUT + length, name, part);
    folderOUT[length + part] = '\0';
    return true;
}
