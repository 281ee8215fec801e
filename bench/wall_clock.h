#pragma once

// Wall-clock timing shared by the benchmarks: a part of the work may run in another process (the
// X server), and the references they are set against are measured the same way.

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tarnwick::bench {

// Seconds per iteration of `body`, measured over the benchmark's own loop in wall time.
template <class Body>
double timeLoop(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
}

// Seconds per memcpy of `bytes`, the reference that the other figures are ratios of.
inline double timeMemcpy(benchmark::State& state, std::size_t bytes) {
    std::vector<unsigned char> from(bytes, 0x5A);
    std::vector<unsigned char> to(bytes, 0);
    const double seconds = timeLoop(state, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    return seconds;
}

// Seconds per X round trip (GetInputFocus) on a connection of its own to `display`.
inline double timeRoundTrip(benchmark::State& state, const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        state.SkipWithError("cannot connect");
    }
    const double seconds = timeLoop(state, [&] {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    });
    xcb_disconnect(connection);
    return seconds;
}

}  // namespace tarnwick::bench
