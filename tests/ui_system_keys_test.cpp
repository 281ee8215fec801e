/*
 * Holds the system key table to what users read and what the form does. The user documents are
 * searched for the name of each key in the table, the ids are matched with literal key names and
 * form handlers, and the Spanish tooltip and notice are compared with texts written out in full.
 * Statuses are matched to keys by position alone, so a new or moved table entry changes the
 * expected texts of the last test as well. The search of the documents is built only where
 * TARNWICK_SOURCE_DIR is defined.
 */
#include "ui/system_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/language.h"

namespace tarnwick::testing {
namespace {

using ui::KeyStatus;
using ui::KeyStatuses;
using ui::SystemKeyId;

#ifdef TARNWICK_SOURCE_DIR
// The texts a user reads of the keys (the README, the man page, the Windows README.txt) name
// every one of them.
TEST(SystemKeys, AreInEveryTextOfThem) {
    for (const char* path :
         {"/README.md", "/packaging/tarnwick.1.in", "/packaging/README.txt.in"}) {
        // The path is appended as it stands, so it has to begin with a slash.
        std::ifstream file(std::string(TARNWICK_SOURCE_DIR) + path);
        // Stops at a file that cannot be opened; otherwise its empty text would be reported as
        // lacking every key.
        ASSERT_TRUE(file) << path;
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        for (const ui::SystemKeySpec& key : ui::SystemKeys) {
            const std::u16string name = ui::keyName(key);
            // Narrowing unit by unit suits only ASCII names. The spelling must match exactly, but
            // a longer name also satisfies a shorter one: "Ctrl+Shift+F1" would be found inside
            // "Ctrl+Shift+F10".
            EXPECT_NE(text.find(std::string(name.begin(), name.end())), std::string::npos)
                << path << " lacks " << std::string(name.begin(), name.end());
        }
    }
}
#endif

TEST(SystemKeys, TheTable) {
    EXPECT_EQ(ui::keyName(ui::systemKey(SystemKeyId::ReadNow)), u"Ctrl+Shift+F9");
    EXPECT_EQ(ui::keyName(ui::systemKey(SystemKeyId::StartStop)), u"Ctrl+Shift+F10");
    EXPECT_EQ(ui::keyName(ui::systemKey(SystemKeyId::CopyLastReading)), u"Ctrl+Shift+F11");
    EXPECT_EQ(ui::keyName(ui::systemKey(SystemKeyId::Cross)), u"Ctrl+Shift+F8");
    EXPECT_EQ(ui::keyName(ui::systemKey(SystemKeyId::SuggestPoint)), u"Ctrl+Shift+F7");
    // The key shares the timer's handler, so a press runs the same code as a tick.
    EXPECT_EQ(ui::systemKey(SystemKeyId::ReadNow).action, &ui::FormTarnwick::OnTimerTick);
    EXPECT_EQ(ui::systemKey(SystemKeyId::StartStop).action, &ui::FormTarnwick::OnStartStop);
    EXPECT_EQ(ui::systemKey(SystemKeyId::CopyLastReading).action,
              &ui::FormTarnwick::OnCopyLastReading);
    EXPECT_EQ(ui::systemKey(SystemKeyId::Cross).action, &ui::FormTarnwick::OnToggleCross);
    EXPECT_EQ(ui::systemKey(SystemKeyId::SuggestPoint).action, &ui::FormTarnwick::OnSuggestPoint);
    // Reaches entries added to the table later, which the lines above do not name.
    for (const ui::SystemKeySpec& key : ui::SystemKeys) {
        EXPECT_NE(key.action, nullptr) << key.functionKey;
    }
    // A combination from outside the table: with no control the name starts at Shift, Alt follows
    // it, and 12 becomes F12.
    ui::SystemKeySpec other{.functionKey = 12, .control = false, .shift = true, .alt = true};
    EXPECT_EQ(ui::keyName(other), u"Shift+Alt+F12");
}

// The tooltip and the notice on standard error as a Spanish-speaking operator sees them.
TEST(SystemKeys, TooltipAndNotice) {
    const InLanguage spanish(Spanish);
    // The expected texts hold only in Spanish, so the test fails here where the language cannot be
    // entered.
    ASSERT_TRUE(spanish.entered());
    constexpr KeyStatus R = KeyStatus::Registered;
    constexpr KeyStatus H = KeyStatus::HeldElsewhere;
    constexpr KeyStatus U = KeyStatus::Unavailable;
    struct Case {
        // One status for each tooltip line, in the same order: {R, H, R, R, R} marks the second
        // line, F10.
        KeyStatuses statuses;
        std::u16string tooltip;
        std::string notice;
    };
    // With all keys registered the notice is empty. The two texts word a loss differently:
    // HeldElsewhere adds "no disponible" in the tooltip only, and Unavailable gains "aquí" in the
    // notice only. Two lost keys are joined by a comma, in table order.
    const Case cases[] = {
        {{R, R, R, R, R},
         u"Ctrl+Shift+F9: leer ahora\r\n"
         u"Ctrl+Shift+F10: Start / Stop\r\n"
         u"Ctrl+Shift+F11: copiar la \u00FAltima lectura\r\n"
         u"Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross\r\n"
         u"Ctrl+Shift+F7: sugerir un punto",
         ""},
        {{R, H, R, R, R},
         u"Ctrl+Shift+F9: leer ahora\r\n"
         u"Ctrl+Shift+F10: Start / Stop (no disponible: la usa otro programa)\r\n"
         u"Ctrl+Shift+F11: copiar la \u00FAltima lectura\r\n"
         u"Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross\r\n"
         u"Ctrl+Shift+F7: sugerir un punto",
         "teclas del sistema no registradas: Ctrl+Shift+F10 (la usa otro programa); Tarnwick sigue "
         "sin "
         "ellas"},
        {{H, R, U, R, R},
         u"Ctrl+Shift+F9: leer ahora (no disponible: la usa otro programa)\r\n"
         u"Ctrl+Shift+F10: Start / Stop\r\n"
         u"Ctrl+Shift+F11: copiar la \u00FAltima lectura (no disponible)\r\n"
         u"Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross\r\n"
         u"Ctrl+Shift+F7: sugerir un punto",
         "teclas del sistema no registradas: Ctrl+Shift+F9 (la usa otro programa), "
         "Ctrl+Shift+F11 (no disponible aquí); Tarnwick sigue sin ellas"},
        {{R, R, R, H, R},
         u"Ctrl+Shift+F9: leer ahora\r\n"
         u"Ctrl+Shift+F10: Start / Stop\r\n"
         u"Ctrl+Shift+F11: copiar la \u00FAltima lectura\r\n"
         u"Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross (no disponible: la usa otro programa)\r\n"
         u"Ctrl+Shift+F7: sugerir un punto",
         "teclas del sistema no registradas: Ctrl+Shift+F8 (la usa otro programa); Tarnwick sigue "
         "sin "
         "ellas"},
        {{R, R, R, R, H},
         u"Ctrl+Shift+F9: leer ahora\r\n"
         u"Ctrl+Shift+F10: Start / Stop\r\n"
         u"Ctrl+Shift+F11: copiar la \u00FAltima lectura\r\n"
         u"Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross\r\n"
         u"Ctrl+Shift+F7: sugerir un punto (no disponible: la usa otro programa)",
         "teclas del sistema no registradas: Ctrl+Shift+F7 (la usa otro programa); Tarnwick sigue "
         "sin "
         "ellas"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::keysTooltip(c.statuses), c.tooltip);
        EXPECT_EQ(ui::lostKeysNotice(c.statuses), c.notice);
    }
}

}  // namespace
}  // namespace tarnwick::testing
