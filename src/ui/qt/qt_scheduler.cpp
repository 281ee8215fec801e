#include "ui/qt/qt_scheduler.h"

#include <QMetaObject>
#include <QTimer>
#include <utility>

namespace tarnwick::ui::qt {

QtScheduler::~QtScheduler() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> task) {
    QTimer::singleShot(delay, &context_, std::move(task));
}

void QtScheduler::inBackground(std::function<void()> work, std::function<void()> done) {
    // The one before has handed its result over, or is about to.
    if (worker_.joinable()) {
        worker_.join();
    }
    worker_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        QMetaObject::invokeMethod(&context_, std::move(done), Qt::QueuedConnection);
    });
}

}  // namespace tarnwick::ui::qt
