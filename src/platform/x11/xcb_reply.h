#pragma once

// An xcb reply (or error) that is freed with free() when it goes, as xcb asks.

#include <cstdlib>
#include <memory>

namespace tarnwick::platform::x11 {

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

template <class T>
Reply<T> own(T* reply) {
    return Reply<T>(reply);
}

}  // namespace tarnwick::platform::x11
