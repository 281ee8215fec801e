#include "ui/qt/system_keys.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

// The grabs live on Qt's own connection rather than on a second one of their own. Copying the
// last reading makes Tarnwick the owner of the clipboard selection, and Qt sets the owner with the
// time of the last event it has seen; the X server ignores an owner set at a time older than the
// last change of owner, so once another program has copied something, a copy started by a press
// that only a second connection saw would quietly not happen. On Qt's connection the press itself
// gives Qt its time. It also spares a second socket and its event handling. The filter sees each
// event before Qt takes its time and lets it through, so the action runs queued, after that.

namespace tarnwick::ui::qt {

namespace {

std::vector<platform::x11::KeyChord> chords() {
    std::vector<platform::x11::KeyChord> chords;
    for (const SystemKeySpec& key : SystemKeys) {
        chords.push_back({key.functionKey, key.control, key.shift, key.alt});
    }
    return chords;
}

KeyStatus statusOf(platform::x11::GrabResult result) {
    switch (result) {
        case platform::x11::GrabResult::Grabbed:
            return KeyStatus::Registered;
        case platform::x11::GrabResult::HeldElsewhere:
            return KeyStatus::HeldElsewhere;
        case platform::x11::GrabResult::Unavailable:
            break;
    }
    return KeyStatus::Unavailable;
}

}  // namespace

OperatorKeys::OperatorKeys(FormTarnwick& form, QWidget& window, QWidget& commandStop)
    : form_(form), commandStop_(commandStop) {
    copyShortcut_ = std::make_unique<QShortcut>(
        QKeySequence(Qt::CTRL | Qt::SHIFT | static_cast<Qt::Key>(InWindowCopyLetter)), &window);
    connect(copyShortcut_.get(), &QShortcut::activated, this,
            [this] { form_.OnCopyLastReading(); });

    statuses_.fill(KeyStatus::Unavailable);
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        grabs_ = std::make_unique<platform::x11::KeyGrabs>(x11->connection(), chords());
        QCoreApplication::instance()->installNativeEventFilter(this);
        grabAll();
    } else {
        report();
    }
}

OperatorKeys::~OperatorKeys() {
    if (grabs_) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
        }
    }
}

void OperatorKeys::grabAll() {
    grabs_->grabAll();
    for (std::size_t i = 0; i < SystemKeys.size(); ++i) {
        statuses_[static_cast<std::size_t>(SystemKeys[i].id)] = statusOf(grabs_->results()[i]);
    }
    ++grabRounds_;
    report();
}

void OperatorKeys::scheduleGrab() {
    // A change of layout comes as several events; one new set of grabs covers them all.
    if (!grabScheduled_) {
        grabScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            grabScheduled_ = false;
            grabAll();
        });
    }
}

void OperatorKeys::report() {
    KeyStatuses unreported = statuses_;
    bool any = false;
    for (std::size_t i = 0; i < unreported.size(); ++i) {
        if (unreported[i] == KeyStatus::Registered || reported_[i]) {
            unreported[i] = KeyStatus::Registered;
        } else {
            reported_[i] = true;
            any = true;
        }
    }
    if (any) {
        std::fprintf(stderr, "tarnwick: %s\n", lostKeysNotice(unreported).c_str());
    }
    commandStop_.setToolTip(
        QString::fromStdU16String(keysTooltip(statuses_)).replace(QLatin1String("\r\n"), "\n"));
}

bool OperatorKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const platform::x11::KeyGrabs::Seen seen =
        grabs_->see(*static_cast<const xcb_generic_event_t*>(message));
    if (seen.pressed) {
        const SystemKeyId key = SystemKeys[*seen.pressed].id;
        QTimer::singleShot(0, this, [this, key] { press(form_, key); });
    } else if (seen.mappingChanged) {
        scheduleGrab();
    }
    // Qt sees every event too: it takes the time of a key press from it.
    return false;
}

}  // namespace tarnwick::ui::qt
