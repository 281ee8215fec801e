#pragma once

// The operator keys of the Qt front end: every system-wide key of the key table as a passive grab
// on the X root windows, routed to FormTarnwick, and Ctrl+Shift+C inside the window.

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QShortcut>
#include <QWidget>
#include <array>
#include <memory>

#include "platform/x11/key_grabs.h"
#include "ui/form_tarnwick.h"
#include "ui/system_keys.h"

namespace tarnwick::ui::qt {

class OperatorKeys final : public QObject, public QAbstractNativeEventFilter {
  public:
    // Grabs the keys on Qt's own X connection, whatever the state of Caps Lock, Num Lock and
    // Scroll Lock, and grabs them again when the keyboard mapping changes. A key that another
    // client holds, or that the keyboard lacks, is left out: `commandStop`'s tooltip marks it and
    // one line on standard error says so, once per key. Without an X connection (another
    // platform plugin) every key is marked so. `window` gets Ctrl+Shift+C. `form`, `window` and
    // `commandStop` must outlive this.
    OperatorKeys(FormTarnwick& form, QWidget& window, QWidget& commandStop);
    OperatorKeys(const OperatorKeys&) = delete;
    OperatorKeys& operator=(const OperatorKeys&) = delete;
    // Lets go of every grab.
    ~OperatorKeys() override;

    const KeyStatuses& statuses() const { return statuses_; }
    // How many times the keys have been grabbed: once at the start, then once more after each
    // change of the keyboard mapping.
    int grabRounds() const { return grabRounds_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void grabAll();
    void scheduleGrab();
    void report();

    FormTarnwick& form_;
    QWidget& commandStop_;
    std::unique_ptr<QShortcut> copyShortcut_;
    std::unique_ptr<platform::x11::KeyGrabs> grabs_;
    bool grabScheduled_ = false;
    int grabRounds_ = 0;
    KeyStatuses statuses_{};
    std::array<bool, SystemKeys.size()> reported_{};  // said on standard error already
};

}  // namespace tarnwick::ui::qt
