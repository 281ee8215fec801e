// A day of the window program's ticks in minutes: the Qt front end over the real X11 screen, on an
// Xvfb of its own with openbox, reading a fixture window in preset mode. Timer1 is made to fire
// 43,200 times (a day at one tick every two seconds) by handing it its own timer event, so every
// tick runs exactly as the timer runs it: the reading, the log, the size line, the cross window's
// report. It measures the process's resident memory and open descriptors, and the X resources and
// pixmap bytes that the server holds for this process's clients (X-Resource), after a warm-up,
// at the middle and at the end, and reports the growth from the start as Google Benchmark
// counters (a ratio end / start of 1 and a growth of 0 is flat).
//   tick_soak_qt [--ticks=N] [benchmark flags]

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QTimer>
#include <QTimerEvent>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/x11_screen.h"
#include "reading/scan_geometry.h"
#include "support/x11/fixture_display.h"
#include "support/x11/reading_oracle.h"
#include "support/x11/x_server.h"
#include "ui/element_table.h"
#include "ui/qt/form_window.h"

namespace {

namespace fixtures = tarnwick::testing::x11;
using tarnwick::ui::ElementId;

long ticksWanted = 43200;

struct Figures {
    long rssKiB = 0;
    long descriptors = 0;
    long xResources = 0;
    long xPixmapBytes = 0;
};

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

long openDescriptors() {
    long count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            count += entry->d_name[0] != '.';
        }
        closedir(fds);
    }
    return count - 1;  // the directory being read
}

template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> own(Reply* reply) {
    return {reply, &std::free};
}

// What the server holds for the clients of this process, found by their process id.
void countXResources(xcb_connection_t* c, Figures& figures) {
    const auto clients = own(xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr));
    if (!clients) {
        figures.xResources = figures.xPixmapBytes = -1;
        return;
    }
    const pid_t self = getpid();
    for (auto client = xcb_res_query_clients_clients_iterator(clients.get()); client.rem > 0;
         xcb_res_client_next(&client)) {
        const std::uint32_t base = client.data->resource_base;
        xcb_res_client_id_spec_t spec{base, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        const auto ids =
            own(xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
        bool ours = false;
        for (auto id = xcb_res_query_client_ids_ids_iterator(ids.get()); ids && id.rem > 0;
             xcb_res_client_id_value_next(&id)) {
            ours = ours || (xcb_res_client_id_value_value_length(id.data) == 1 &&
                            static_cast<pid_t>(*xcb_res_client_id_value_value(id.data)) == self);
        }
        if (!ours || base == xcb_get_setup(c)->resource_id_base) {
            continue;  // another program's, or the counting connection itself
        }
        const auto resources = own(xcb_res_query_client_resources_reply(
            c, xcb_res_query_client_resources(c, base), nullptr));
        for (auto type = xcb_res_query_client_resources_types_iterator(resources.get());
             resources && type.rem > 0; xcb_res_type_next(&type)) {
            figures.xResources += type.data->count;
        }
        const auto bytes = own(xcb_res_query_client_pixmap_bytes_reply(
            c, xcb_res_query_client_pixmap_bytes(c, base), nullptr));
        if (bytes) {
            figures.xPixmapBytes += bytes->bytes;
        }
    }
}

void soak(benchmark::State& state) {
    const fixtures::XServer server(fixtures::XServer::Options{
        .screen = "1280x1024x24", .windowManager = true, .extraArguments = {}});
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int argc = 1;
    char name[] = "tick_soak_qt";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    tarnwick::ui::qt::startDrawingThread();
    const auto screen = tarnwick::platform::x11::X11Screen::connect(tarnwick::reading::ScanReach,
                                                                    server.display().c_str());
    tarnwick::ui::qt::FormWindow window(*screen);
    window.show();
    QApplication::processEvents();
    // A fixture window in front, read at a preset point as an operator would set it up.
    fixtures::FixtureDisplay fixture(server.display());
    const xcb_window_t target =
        fixture.createWindow(fixtures::Geometry{700, 100, 320, 240}, fixtures::stripes());
    if (!fixture.waitUntilActive(target)) {
        state.SkipWithError("the fixture window did not come to the front");
        return;
    }
    window.hide(ElementId::FrameMouse);
    window.show(ElementId::FrameFixed);
    window.setText(ElementId::TextX, u"50");
    window.setText(ElementId::TextY, u"100");

    xcb_connection_t* counting = xcb_connect(server.display().c_str(), nullptr);
    auto& timer = const_cast<QTimer&>(window.timer());
    long ticks = 0;
    const auto tick = [&](long count) {
        for (long i = 0; i < count; ++i, ++ticks) {
            QTimerEvent event(timer.timerId());
            QCoreApplication::sendEvent(&timer, &event);
            if (ticks % 50 == 0) {
                QApplication::processEvents();  // paints, as the event loop would between ticks
            }
        }
        QApplication::processEvents();
    };
    const auto measure = [&] {
        Figures figures{residentKiB(), openDescriptors(), 0, 0};
        countXResources(counting, figures);
        return figures;
    };

    Figures start;
    Figures middle;
    Figures end;
    for (auto _ : state) {
        // Warm-up: caches, fonts, the log at its full 1024 units, and the helper threads (each
        // with an eventfd) that Qt starts in its first seconds.
        tick(2000);
        ticks = 0;
        start = measure();
        tick(ticksWanted / 2);
        middle = measure();
        tick(ticksWanted - ticksWanted / 2);
        end = measure();
    }
    xcb_disconnect(counting);
    const std::u16string log = window.text(ElementId::TextSigns2);
    if (log.find(u"IfVisualForcingSizing:50,100,320,240,") == std::u16string::npos) {
        state.SkipWithError("the ticks did not read the fixture window");
    }

    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["rss_start_KiB"] = static_cast<double>(start.rssKiB);
    state.counters["rss_middle_KiB"] = static_cast<double>(middle.rssKiB);
    state.counters["rss_end_KiB"] = static_cast<double>(end.rssKiB);
    state.counters["rss_end_vs_start"] = static_cast<double>(end.rssKiB) / start.rssKiB;
    state.counters["fds_start"] = static_cast<double>(start.descriptors);
    state.counters["fds_growth"] = static_cast<double>(end.descriptors - start.descriptors);
    state.counters["xres_start"] = static_cast<double>(start.xResources);
    state.counters["xres_middle"] = static_cast<double>(middle.xResources);
    state.counters["xres_end"] = static_cast<double>(end.xResources);
    state.counters["xpixmap_bytes_growth"] =
        static_cast<double>(end.xPixmapBytes - start.xPixmapBytes);
    std::printf(
        "ticks %ld: RSS %ld / %ld / %ld KiB, descriptors %ld / %ld / %ld, X resources "
        "%ld / %ld / %ld, X pixmap bytes %ld / %ld / %ld (start / middle / end)\n",
        ticks, start.rssKiB, middle.rssKiB, end.rssKiB, start.descriptors, middle.descriptors,
        end.descriptors, start.xResources, middle.xResources, end.xResources, start.xPixmapBytes,
        middle.xPixmapBytes, end.xPixmapBytes);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--ticks=", 8) == 0) {
            ticksWanted = std::atol(argv[i] + 8);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RegisterBenchmark("tick_soak_qt", soak)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
