#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "app/standard_descriptors.h"

namespace tarnwick::app {

namespace {

bool isClosed(int descriptor) {
    return ::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

ClosedDescriptors guard() {
    ClosedDescriptors closed{isClosed(0), isClosed(1), isClosed(2)};
    for (const bool was : {closed.input, closed.output, closed.error}) {
        // The lowest free descriptor is the closed one, in order.
        if (was && ::open("/dev/null", O_RDONLY) < 0) {
            // Without the null device the descriptor stays closed; nothing better is at hand.
            break;
        }
    }
    return closed;
}

}  // namespace

const ClosedDescriptors& guardStandardDescriptors() {
    static const ClosedDescriptors closed = guard();
    return closed;
}

}  // namespace tarnwick::app
