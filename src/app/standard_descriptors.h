#pragma once

// Standard input, output and error as the program starts. A descriptor among 0, 1 and 2 that the
// caller left closed would be taken by the next file or connection opened, and what is written
// to standard output or error would then go into it (into the X connection, as protocol).

namespace tarnwick::app {

struct ClosedDescriptors {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens the null device, read-only, on each of descriptors 0, 1 and 2 that is closed: reading it
// gives nothing, writing to it fails as a write error. Call first, before anything opens a file or
// a connection; later calls find them open. Gives which were closed at the first call.
const ClosedDescriptors& guardStandardDescriptors();

}  // namespace tarnwick::app
