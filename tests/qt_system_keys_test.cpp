// The Qt front end's operator keys on a real X server, pressed through XTEST with xdotool: every
// key in every lock state, the key codes looked up again when the keyboard mapping changes (as
// xmodmap changes it, and as a new XKB keymap does), a key that another client holds, the grabs
// let go with the window, and Ctrl+Shift+C inside the window.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reading/text.h"
#include "support/memory_screen.h"
#include "support/readings.h"
#include "support/screen_assertions.h"
#include "support/x11/key_client.h"
#include "ui/element_table.h"
#include "ui/qt/form_window.h"
#include "ui/qt/qt_scheduler.h"
#include "ui/system_keys.h"

namespace tarnwick::testing {
namespace {

using ui::ElementId;
using ui::KeyStatus;
using ui::qt::FormWindow;
using x11::ControlShift;
using x11::KeyClient;

const std::u16string Reading = lines(50, 100, 200, 150, repeat(u'0', 32));

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// What the X server makes of xdotool's keys only shows after Qt has read the events.
void press(const char* keys) {
    xdotool({"key", keys});
}

QString run(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(20000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::u16string clipboard() {
    return QGuiApplication::clipboard()->text().toStdU16String();
}

// Counts the presses of one key code that reach the application's X connection, auto-repeats
// included, as the test sees them beside the window's own filter.
class PressesSeen final : public QAbstractNativeEventFilter {
  public:
    explicit PressesSeen(std::uint8_t keycode) : keycode_(keycode) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PressesSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    int count() const { return count_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<const xcb_key_press_event_t*>(event)->detail == keycode_) {
            ++count_;
        }
        return false;
    }

  private:
    std::uint8_t keycode_;
    int count_ = 0;
};

class QtSystemKeys : public ::testing::Test {
  protected:
    QtSystemKeys() {
        showGreyWindow(screen);
        QGuiApplication::clipboard()->setText("before");
    }

    void open() {
        window = std::make_unique<FormWindow>(screen);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Start/Stop pressed: true when the timer and the button followed.
    bool startStopToggles(const char* keys) {
        const bool wasRunning = window->isTimerRunning();
        press(keys);
        return QTest::qWaitFor([&] { return window->isTimerRunning() != wasRunning; }, 5000) &&
               window->text(ElementId::CommandStop) == (wasRunning ? u"Start" : u"Stop");
    }

    // Waits until the keys have been grabbed again after a change of mapping.
    bool grabbedAgain(int before) {
        return QTest::qWaitFor([&] { return window->keys().grabRounds() > before; }, 5000);
    }

    // Copy the last reading pressed: true when the clipboard then holds the reading. The keys
    // are handled in the order pressed, so whatever came before has been handled by then.
    bool copiesTheReading() {
        QGuiApplication::clipboard()->setText("before");
        press("ctrl+shift+F11");
        return QTest::qWaitFor([&] { return clipboard() == Reading; }, 20000);
    }

    // Read now pressed: true when exactly one more reading is in the log.
    bool readNowReads() {
        const std::u16string before = window->text(ElementId::TextSigns);
        press("ctrl+shift+F9");
        return QTest::qWaitFor([&] { return window->text(ElementId::TextSigns) != before; },
                               5000) &&
               window->text(ElementId::TextSigns) == before + Reading + u"\r\n";
    }

    MemoryScreen screen;
    std::unique_ptr<FormWindow> window;
};

TEST_F(QtSystemKeys, EveryKeyInEveryLockState) {
    open();
    QTest::mouseClick(window->element(ElementId::LabelMouse), Qt::LeftButton);
    ASSERT_TRUE(window->isShown(ElementId::FrameMouse));
    EXPECT_EQ(window->keys().statuses(),
              (ui::KeyStatuses{KeyStatus::Registered, KeyStatus::Registered, KeyStatus::Registered,
                               KeyStatus::Registered}));
    EXPECT_EQ(window->element(ElementId::CommandStop)->toolTip().toStdU16String(),
              QString::fromStdU16String(ui::keysTooltip(window->keys().statuses()))
                  .replace("\r\n", "\n")
                  .toStdU16String());

    const std::vector<const char*> locks{"Caps_Lock", "Num_Lock", "Scroll_Lock"};
    for (unsigned state = 0; state < 8; ++state) {
        SCOPED_TRACE("locks " + std::to_string(state));
        for (unsigned lock = 0; lock < locks.size(); ++lock) {
            if ((state & 1u << lock) != 0) {
                press(locks[lock]);
            }
        }
        EXPECT_TRUE(startStopToggles("ctrl+shift+F10"));
        EXPECT_TRUE(startStopToggles("ctrl+shift+F10"));
        EXPECT_TRUE(readNowReads());
        EXPECT_TRUE(copiesTheReading());
        for (unsigned lock = 0; lock < locks.size(); ++lock) {
            if ((state & 1u << lock) != 0) {
                press(locks[lock]);
            }
        }
    }
    // Another modifier is another key: a later key's effect shows that both have been handled.
    press("ctrl+shift+alt+F10");
    press("ctrl+F10");
    EXPECT_TRUE(copiesTheReading());
    EXPECT_TRUE(window->isTimerRunning());
}

TEST_F(QtSystemKeys, ReadNowWhileStoppedLeavesTheTimerStopped) {
    open();
    QTest::mouseClick(window->element(ElementId::LabelMouse), Qt::LeftButton);
    window->stopTimer();
    EXPECT_TRUE(readNowReads());
    EXPECT_TRUE(readNowReads());
    EXPECT_FALSE(window->isTimerRunning());
    EXPECT_EQ(window->text(ElementId::CommandStop), u"Stop");  // only a Start/Stop sets it
}

TEST_F(QtSystemKeys, AHeldKeyDoesNotRepeat) {
    open();
    QTest::mouseClick(window->element(ElementId::LabelMouse), Qt::LeftButton);
    window->stopTimer();
    const PressesSeen presses(KeyClient().keycodeOf(x11::KeysymF9));
    xdotool({"keydown", "ctrl+shift+F9"});
    // Held until the server's auto-repeat has sent a few presses more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses.count() >= 4; }, 20000));
    xdotool({"keyup", "ctrl+shift+F9"});
    EXPECT_TRUE(readNowReads());
    EXPECT_EQ(window->text(ElementId::TextSigns), Reading + u"\r\n" + Reading + u"\r\n");
}

TEST_F(QtSystemKeys, KeyCodesFollowAChangedMapping) {
    KeyClient other;
    const std::uint8_t usual = other.keycodeOf(x11::KeysymF10);
    ASSERT_NE(usual, 0);
    const std::uint8_t spare = other.unusedKeycode();
    const std::vector<std::uint32_t> f10 = other.keysymsOf(usual);
    const std::vector<std::uint32_t> none(f10.size(), 0);
    open();

    // As xmodmap moves F10 to another key.
    int rounds = window->keys().grabRounds();
    other.setKeysyms(spare, f10);
    other.setKeysyms(usual, none);
    ASSERT_TRUE(grabbedAgain(rounds));
    EXPECT_TRUE(startStopToggles("ctrl+shift+F10"));
    // The old key code gives nothing now and is no longer held: another client can have it.
    EXPECT_TRUE(other.grab(usual, ControlShift));
    other.ungrab(usual, ControlShift);
    EXPECT_FALSE(other.grab(spare, ControlShift));
    rounds = window->keys().grabRounds();
    other.setKeysyms(usual, f10);
    other.setKeysyms(spare, none);
    ASSERT_TRUE(grabbedAgain(rounds));
    EXPECT_TRUE(startStopToggles("ctrl+shift+F10"));

    // A whole new XKB keymap in which F10 sits on the key code of F12.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString original = dir.filePath("original.xkb");
    run("xkbcomp", {"-xkb", display, original});
    QFile file(original);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString keymap = QString::fromUtf8(file.readAll());
    file.close();
    const QRegularExpression f10Code("<FK10> = (\\d+);");
    const QRegularExpression f12Code("<FK12> = (\\d+);");
    const QString code10 = f10Code.match(keymap).captured(1);
    const QString code12 = f12Code.match(keymap).captured(1);
    ASSERT_FALSE(code10.isEmpty());
    ASSERT_FALSE(code12.isEmpty());
    keymap.replace(f10Code, "<FK10> = " + code12 + ";");
    keymap.replace(f12Code, "<FK12> = " + code10 + ";");
    QFile swapped(dir.filePath("swapped.xkb"));
    ASSERT_TRUE(swapped.open(QIODevice::WriteOnly));
    swapped.write(keymap.toUtf8());
    swapped.close();
    rounds = window->keys().grabRounds();
    run("xkbcomp", {swapped.fileName(), display});
    ASSERT_TRUE(grabbedAgain(rounds));
    ASSERT_EQ(other.keycodeOf(x11::KeysymF10), code12.toInt());
    EXPECT_TRUE(startStopToggles("ctrl+shift+F10"));
    EXPECT_FALSE(other.grab(static_cast<std::uint8_t>(code12.toInt()), ControlShift));
    rounds = window->keys().grabRounds();
    run("xkbcomp", {original, display});
    ASSERT_TRUE(grabbedAgain(rounds));
    ASSERT_EQ(other.keycodeOf(x11::KeysymF10), usual);
    EXPECT_TRUE(startStopToggles("ctrl+shift+F10"));
    EXPECT_EQ(window->keys().statuses()[1], KeyStatus::Registered);
}

TEST_F(QtSystemKeys, AKeyAnotherClientHoldsIsLeftOutAndSaidOnce) {
    KeyClient other;
    const std::uint8_t f10 = other.keycodeOf(x11::KeysymF10);
    // Held only without any lock: a key that works in some lock states only is no key at all.
    ASSERT_TRUE(other.grab(f10, ControlShift));
    ::testing::internal::CaptureStderr();
    open();
    // A change of mapping grabs again, and says nothing again.
    const std::uint8_t spare = other.unusedKeycode();
    const std::vector<std::uint32_t> none = other.keysymsOf(spare);
    const int rounds = window->keys().grabRounds();
    other.setKeysyms(spare, other.keysymsOf(other.keycodeOf(x11::KeysymF11)));
    ASSERT_TRUE(grabbedAgain(rounds));
    other.setKeysyms(spare, none);
    ASSERT_TRUE(grabbedAgain(rounds + 1));
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(window->keys().statuses(),
              (ui::KeyStatuses{KeyStatus::Registered, KeyStatus::HeldElsewhere,
                               KeyStatus::Registered, KeyStatus::Registered}));
    EXPECT_EQ(said,
              "tarnwick: teclas del sistema no registradas: Ctrl+Shift+F10 (la usa otro "
              "programa); Tarnwick sigue sin ellas\n");
    EXPECT_EQ(window->element(ElementId::CommandStop)->toolTip(),
              "Ctrl+Shift+F9: leer ahora\n"
              "Ctrl+Shift+F10: Start / Stop (no disponible: la usa otro programa)\n"
              "Ctrl+Shift+F11: copiar la \u00FAltima lectura\n"
              "Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross\n"
              "Ctrl+Shift+F7: sugerir un punto");

    // The other two work; with Num Lock on, where Tarnwick could have had F10, it has not.
    QTest::mouseClick(window->element(ElementId::LabelMouse), Qt::LeftButton);
    EXPECT_TRUE(readNowReads());
    press("ctrl+shift+F11");
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard() == Reading; }, 5000));
    press("Num_Lock");
    press("ctrl+shift+F10");
    press("Num_Lock");
    EXPECT_TRUE(copiesTheReading());
    EXPECT_TRUE(window->isTimerRunning());
    EXPECT_TRUE(other.grab(f10, ControlShift | XCB_MOD_MASK_LOCK));
}

TEST_F(QtSystemKeys, TheGrabsGoWithTheWindow) {
    KeyClient other;
    open();
    const std::uint8_t f9 = other.keycodeOf(x11::KeysymF9);
    EXPECT_FALSE(other.grab(f9, ControlShift));
    EXPECT_FALSE(other.grab(f9, ControlShift | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2));
    window.reset();
    for (const int locks :
         {0, XCB_MOD_MASK_LOCK + 0, XCB_MOD_MASK_2 + 0, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}) {
        EXPECT_TRUE(other.grab(f9, static_cast<std::uint16_t>(ControlShift | locks))) << locks;
    }
}

TEST_F(QtSystemKeys, CtrlShiftCCopiesInsideTheWindow) {
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(window->element(ElementId::LabelMouse), Qt::LeftButton);
    window->setText(ElementId::TextSigns,
                    u"note\r\n" + Reading + u"\r\n" + lines(1, 2, 3, 4, u"0") + u"\r\nmore notes");
    window->element(ElementId::TextSigns)->setFocus();
    xdotool({"key", "ctrl+shift+c"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard() == lines(1, 2, 3, 4, u"0"); }, 5000));
    const std::u16string log =
        u"note\r\n" + Reading + u"\r\n" + lines(1, 2, 3, 4, u"0") + u"\r\nmore notes";
    EXPECT_EQ(window->text(ElementId::TextSigns), log);
    // Plain Ctrl+C is still the box's own copy of its selection.
    xdotool({"key", "ctrl+a", "ctrl+c"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return QGuiApplication::clipboard()->text() ==
                   QString::fromStdU16String(log).replace("\r\n", "\n");
        },
        5000));
}

// Ctrl+Shift+F7 with another window in front: the preset page shows the best point of the window
// read, a column that changes colour every two rows, whose best point is (120, 33); the next tick
// reads there.
TEST_F(QtSystemKeys, CtrlShiftF7FromAnotherWindowFillsThePresetPage) {
    const FakeWindow column = FakeWindow::painted(160, 140, [](std::int32_t x, std::int32_t y) {
        return x == 120 ? ((y / 2) % 2 ? Red : Blue) : Grey;
    });
    screen.setForeground(screen.addWindow(column));
    open();
    QTest::mouseClick(window->element(ElementId::LabelMouse), Qt::LeftButton);
    QWidget other;
    other.setWindowTitle("other");
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    xdotool({"search", "--sync", "--name", "^other$", "windowactivate", "--sync"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 20000));

    press("ctrl+shift+F7");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->isShown(ElementId::FrameFixed) &&
                   window->text(ElementId::TextX) == u"120" &&
                   window->text(ElementId::TextY) == u"33";
        },
        20000));
    EXPECT_FALSE(window->isShown(ElementId::FrameMouse));
    EXPECT_FALSE(window->isSuggesting());
    const std::u16string expected = expectedReading(column, Preset, {120, 33}).text + u"\r\n";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->text(ElementId::TextSigns2) == expected; }, 20000));
    EXPECT_TRUE(allReleased(screen));
}

// The scheduler's work runs on a thread of its own: the event loop goes on while it runs, and what
// it hands over comes back on the interface thread.
TEST(QtScheduler, WorkLeavesTheEventLoopRunning) {
    QWidget context;
    ui::qt::QtScheduler scheduler(context);
    const std::thread::id interfaceThread = std::this_thread::get_id();
    std::atomic<bool> release{false};
    std::atomic<bool> working{false};
    std::thread::id workThread;
    std::thread::id doneThread;
    bool done = false;
    scheduler.inBackground(
        [&] {
            workThread = std::this_thread::get_id();
            working = true;
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        [&] {
            doneThread = std::this_thread::get_id();
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return working.load(); }, 20000));
    bool ticked = false;
    QTimer::singleShot(std::chrono::milliseconds(10), &context, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 20000)) << "the event loop goes on";
    EXPECT_FALSE(done);
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_NE(workThread, interfaceThread);
    EXPECT_EQ(doneThread, interfaceThread);

    bool later = false;
    scheduler.after(std::chrono::milliseconds(50), [&] { later = true; });
    EXPECT_FALSE(later);
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 20000));
}

}  // namespace
}  // namespace tarnwick::testing
