#pragma once

// What this process holds outside its handle tables: heap bytes and System V shared segments.

#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; GCC does not ship the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace tarnwick::testing::x11 {

// Bytes of heap in use by this process.
inline std::size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

struct SharedSegment {
    unsigned long mode = 0;  // permission bits, and SHM_DEST once marked for removal
    std::size_t size = 0;
};

// The shared memory segments this process created that still exist.
inline std::vector<SharedSegment> sharedSegmentsOfThisProcess() {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // column names
    std::vector<SharedSegment> segments;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string key, id, permissions;
        std::size_t size = 0;
        long creator = 0;
        fields >> key >> id >> permissions >> size >> creator;
        if (creator == getpid()) {
            segments.push_back(SharedSegment{std::stoul(permissions, nullptr, 8), size});
        }
    }
    return segments;
}

}  // namespace tarnwick::testing::x11
