#include "app/ProcessMemory.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace app {

ProcessMemory ProcessMemory::Now() {
    ProcessMemory m;
    // /proc/self/status has both the current and the peak resident size, in kB.
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "VmRSS: %llu kB", &kb) == 1) {
                m.residentBytes = kb * 1024;
            } else if (std::sscanf(line, "VmHWM: %llu kB", &kb) == 1) {
                m.peakResidentBytes = kb * 1024;
            }
        }
        std::fclose(f);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    m.heapBytes = info.uordblks + info.hblkhd;
#endif
    return m;
}

}  // namespace app
