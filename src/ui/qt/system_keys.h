#pragma once

// The operator keys of the Qt front end: every system-wide key of the key table as a passive grab
// on the X root windows, routed to FormTarnwick, and Ctrl+Shift+C inside the window.

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QShortcut>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/form_tarnwick.h"
#include "ui/system_keys.h"

struct xcb_connection_t;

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
    // One passive grab that this holds.
    struct Grab {
        std::uint32_t root;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };
    // A key code and modifiers (without the locks) that mean a key of the table.
    struct Binding {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        SystemKeyId key;
    };

    void grabAll();
    void ungrabAll();
    void scheduleGrab();
    void onKeyPress(std::uint8_t keycode, std::uint16_t state, std::uint32_t time);
    void report();

    FormTarnwick& form_;
    QWidget& commandStop_;
    std::unique_ptr<QShortcut> copyShortcut_;
    xcb_connection_t* connection_ = nullptr;
    std::uint8_t xkbFirstEvent_ = 0;  // 0: no XKB on the server
    std::vector<std::uint32_t> roots_;
    std::vector<Grab> grabs_;
    std::vector<Binding> bindings_;
    std::uint16_t lockModifiers_ = 0;
    bool grabScheduled_ = false;
    int grabRounds_ = 0;
    // Auto-repeat: the key that is down, and the last release (a repeat comes as a release and a
    // press of the same time unless the server tells repeats apart).
    std::uint8_t downKeycode_ = 0;
    std::uint8_t releasedKeycode_ = 0;
    std::uint32_t releaseTime_ = 0;
    KeyStatuses statuses_{};
    std::array<bool, SystemKeys.size()> reported_{};  // said on standard error already
};

}  // namespace tarnwick::ui::qt
