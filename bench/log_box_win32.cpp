// What the Win32 front end's log box costs per tick once the log holds its full 1024 units, on
// Windows or under wine: the real operator window over the real Win32 screen, in preset mode at
// (50, 100) of a fixture window of this process in front. Three things are timed, interleaved
// round by round in the one run:
//   - the reading alone (TakeReading on the same screen, the same point), the reference;
//   - the log box's update as the tick makes it (the log read back, the edit worked out, the edit
//     made through the front end) and the box's repaint, and the edit alone without it;
//   - the same with the whole text set instead (the front-end-neutral edit), for comparison;
//   - the whole tick (Timer1's WM_TIMER sent to the window) and its repaint.
// Each is given in wall time per tick (part of the work runs in wineserver and the X server) and
// as a ratio to the reading; the figures are the medians of the rounds.
//   log_box_win32.exe [ROUNDS [TICKS_PER_ROUND]]

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/win32_screen.h"
#include "preset_window_win32.h"
#include "reading/module_main.h"
#include "support/win32/message_loop.h"
#include "ui/element_table.h"
#include "ui/form_texts.h"
#include "ui/win32/form_window.h"

namespace {

using tarnwick::ui::ElementId;

// The id the operator window gives Timer1's SetTimer.
constexpr WPARAM Timer1Id = 1;

// Paints what the last step left invalid, as the message loop would before the next tick.
void repaint(::HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Milliseconds per call of `body`, over `count` calls.
template <class Body>
double msPerCall(long count, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        body();
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(count);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const long rounds = argc > 1 ? std::max(1L, std::atol(argv[1])) : 15;
    const long perRound = argc > 2 ? std::max(1L, std::atol(argv[2])) : 100;
    tarnwick::bench::PresetWindow preset;
    tarnwick::platform::win32::Win32Screen& screen = preset.screen;
    tarnwick::ui::win32::FormWindow& form = preset.form;
    const ElementId log = ElementId::TextSigns2;
    const auto translate = [&](const MSG& message) { return form.translate(message); };

    const auto reading = [&] {
        std::int32_t width = 0;
        std::int32_t height = 0;
        return tarnwick::ModuleMain::TakeReading(screen, -1, 50, 100, width, height);
    };
    const auto tick = [&] {
        ::SendMessageW(form.window(), WM_TIMER, Timer1Id, 0);
        repaint(form.window());
    };
    // Until the log holds its full 1024 units, and the fonts and caches are warm.
    for (int i = 0; i < 200; ++i) {
        tick();
    }
    tarnwick::testing::pumpUntil([] { return true; }, std::chrono::milliseconds(0), translate);
    const std::u16string lines = reading();
    const std::u16string full = form.text(log);
    if (full.size() != tarnwick::ui::LogLimit ||
        full.find(u"IfVisualForcingSizing:50,100,200,150,") == std::u16string::npos) {
        std::fprintf(stderr, "the ticks did not fill the log with the fixture's reading\n");
        return 1;
    }
    // The tick's own steps for the log box, the reading's lines given.
    const auto edit = [&] {
        const tarnwick::ui::LogEdit change = tarnwick::ui::logEdit(form.text(log), lines);
        form.editLog(log, change.cut, change.added);
    };
    const auto update = [&] {
        edit();
        repaint(form.window());
    };
    // The same edit made by setting the whole text, as the toolkit-neutral default does.
    const auto replace = [&] {
        const tarnwick::ui::LogEdit change = tarnwick::ui::logEdit(form.text(log), lines);
        form.Widgets::editLog(log, change.cut, change.added);
    };
    const auto replaceUpdate = [&] {
        replace();
        repaint(form.window());
    };

    std::vector<double> readingMs;
    std::vector<double> updateMs;
    std::vector<double> editMs;
    std::vector<double> replaceUpdateMs;
    std::vector<double> replaceMs;
    std::vector<double> tickMs;
    for (long round = 0; round < rounds; ++round) {
        readingMs.push_back(msPerCall(perRound, reading));
        updateMs.push_back(msPerCall(perRound, update));
        editMs.push_back(msPerCall(perRound, edit));
        repaint(form.window());
        replaceUpdateMs.push_back(msPerCall(perRound, replaceUpdate));
        replaceMs.push_back(msPerCall(perRound, replace));
        repaint(form.window());
        tickMs.push_back(msPerCall(perRound, tick));
        // Whatever else has come meanwhile, so that it does not pile up in a later round.
        tarnwick::testing::pumpUntil([] { return true; }, std::chrono::milliseconds(0), translate);
    }
    if (form.text(log).size() != tarnwick::ui::LogLimit) {
        std::fprintf(stderr, "the log did not stay at its full length\n");
        return 1;
    }
    const double readingMedian = median(readingMs);
    const double updateMedian = median(updateMs);
    const double editMedian = median(editMs);
    const double replaceUpdateMedian = median(replaceUpdateMs);
    const double replaceMedian = median(replaceMs);
    const double tickMedian = median(tickMs);
    std::printf("%ld rounds of %ld ticks, log at %zu units; medians, wall time per tick\n", rounds,
                perRound, full.size());
    std::printf("%-34s %10s %12s\n", "", "ms", "vs_reading");
    std::printf("%-34s %10.3f %12.2f\n", "reading (TakeReading)", readingMedian, 1.0);
    std::printf("%-34s %10.3f %12.2f\n", "log box update and repaint", updateMedian,
                updateMedian / readingMedian);
    std::printf("%-34s %10.3f %12.2f\n", "  of which the edit alone", editMedian,
                editMedian / readingMedian);
    std::printf("%-34s %10.3f %12.2f\n", "whole text set and repaint", replaceUpdateMedian,
                replaceUpdateMedian / readingMedian);
    std::printf("%-34s %10.3f %12.2f\n", "  of which setting the text alone", replaceMedian,
                replaceMedian / readingMedian);
    std::printf("%-34s %10.3f %12.2f\n", "whole tick and repaint", tickMedian,
                tickMedian / readingMedian);
    std::printf("log box range over the rounds: %.3f to %.3f ms\n",
                *std::min_element(updateMs.begin(), updateMs.end()),
                *std::max_element(updateMs.begin(), updateMs.end()));
    return 0;
}
