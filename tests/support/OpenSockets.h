#pragma once

#include <dirent.h>
#include <unistd.h>

#include <string>

namespace Tollgard::Tests {

// Sockets the process holds open right now.
inline int OpenSockets()
{
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dirent* entry = ::readdir(dir)) {
        char target[64] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(path.c_str(), target, sizeof(target) - 1) > 0 && std::string(target).rfind("socket:", 0) == 0) {
            ++count;
        }
    }
    ::closedir(dir);
    return count;
}

} // namespace Tollgard::Tests
