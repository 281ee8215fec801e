#include "ui/qt/foreground_events.h"

#include <QAbstractEventDispatcher>

namespace tarnwick::ui::qt {

ForegroundListener::ForegroundListener(platform::ForegroundEvents& events, QObject* parent)
    : QObject(parent), events_(events) {
    const int descriptor = events_.listen();
    if (descriptor < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { events_.handleEvents(); });
    // A reading waits for replies on the same connection and may read events off it on the way,
    // which leaves the descriptor quiet: they are handled before the loop sleeps.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { events_.handleEvents(); });
    }
}

}  // namespace tarnwick::ui::qt
