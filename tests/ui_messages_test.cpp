// The operator's language: the lookup in Spanish, in English and for any other language (which
// falls back to English), its plural forms, and the cross window's texts and the keys' tooltip
// through it.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "support/language.h"
#include "support/readings.h"
#include "ui/cross_layout.h"
#include "ui/rule_hints.h"
#include "ui/system_keys.h"

namespace tarnwick::testing {
namespace {

using platform::translate;
using platform::translate16;

struct Said {
    std::string english;
    std::string spanish;
};

const Said Texts[] = {
    {"flat", "plano"},
    {"matches any plain area of this size", "vale para toda zona lisa de este tama\u00F1o"},
    {"nothing read", "nada le\u00EDdo"},
    {"No reading yet.", "A\u00FAn no hay lectura."},
    {"suggest a point", "sugerir un punto"},
    // Not in any catalog: as it is, in every language.
    {"Start / Stop", "Start / Stop"},
    {"no such text anywhere", "no such text anywhere"},
};

TEST(Lookup, AnswersInTheRunsLanguage) {
    for (const std::string& locale : languagesOfThisRun()) {
        SCOPED_TRACE(locale);
        const InLanguage language(locale);
        ASSERT_TRUE(language.entered()) << "scripts/install-deps.sh generates the locale";
        for (const Said& said : Texts) {
            const std::string& expected = locale == Spanish ? said.spanish : said.english;
            EXPECT_EQ(translate(said.english), expected);
            EXPECT_EQ(translate16(said.english), platform::utf16(expected));
        }
    }
}

TEST(Lookup, PluralFormsFollowTheLanguage) {
    struct Case {
        unsigned long count;
        std::string english;
        std::string spanish;
    };
    const Case cases[] = {
        {0, "%1 ranges", "%1 tramos"},
        {1, "%1 range", "%1 tramo"},
        {2, "%1 ranges", "%1 tramos"},
        {21, "%1 ranges", "%1 tramos"},
    };
    for (const std::string& locale : languagesOfThisRun()) {
        SCOPED_TRACE(locale);
        const InLanguage language(locale);
        ASSERT_TRUE(language.entered());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.count);
            EXPECT_EQ(translate("%1 range", "%1 ranges", c.count),
                      locale == Spanish ? c.spanish : c.english);
            // A text no catalog holds takes English's rule.
            EXPECT_EQ(translate("one thing", "many things", c.count),
                      c.count == 1 ? "one thing" : "many things");
        }
    }
}

#ifndef _WIN32
// LANGUAGE comes before the locale's language; a language without a catalog falls back to
// English, and so does the C locale.
TEST(Lookup, FollowsLanguageAndFallsBackToEnglish) {
    struct Case {
        const char* locale;
        const char* language;
        std::string expected;
    };
    const Case cases[] = {
        {"C.UTF-8", "", "flat"},     {"C", "", "flat"},       {English, "es", "plano"},
        {English, "fr:es", "plano"}, {Spanish, "fr", "flat"}, {Spanish, "en", "flat"},
        {Spanish, "", "plano"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " LANGUAGE=" + c.language);
        const InLanguage language(c.locale);
        ASSERT_TRUE(language.entered());
        setenv("LANGUAGE", c.language, 1);
        // A change of locale is what tells gettext to forget the texts it found.
        std::setlocale(LC_ALL, c.locale);
        EXPECT_EQ(translate("flat"), c.expected);
        unsetenv("LANGUAGE");
    }
}
#endif

TEST(Lookup, Utf16OfUtf8) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"plano", u"plano"},
        {"\xC3\xBA", u"\u00FA"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        // Malformed: a lone continuation, a cut sequence, an overlong form, a surrogate.
        {"a\x80z", u"a\uFFFDz"},
        {"\xC3", u"\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::utf16(c.utf8), c.utf16);
    }
}

TEST(Lookup, FillPutsValuesWhereThePatternSays) {
    struct Case {
        const char* pattern;
        std::initializer_list<std::string_view> values;
        std::string filled;
    };
    const Case cases[] = {
        {"row %1 columns %2", {"300", "268-331"}, "row 300 columns 268-331"},
        // A translation may put the values in another order.
        {"columnas %2 de la fila %1", {"300", "268-331"}, "columnas 268-331 de la fila 300"},
        // Values are put in as they are: a "%1" inside one is not filled again.
        {"%1 and %2", {"%2", "b"}, "%2 and b"},
        {"100%% of %1", {"x"}, "100% of x"},
        // A number with no value, and a lone % at the end, stay as written.
        {"%3 %", {"a"}, "%3 %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::fill(c.pattern, c.values), c.filled) << c.pattern;
    }
}

// What the cross window says, word for word, in each language: its lines and its hints.
TEST(Lookup, TheCrossWindowSpeaksTheLanguage) {
    ui::LastReports readings;
    const FakeWindow grey = FakeWindow::filled(200, 200, Grey);
    readings.add(reportOf(grey, {5, 5}));
    for (const std::string& locale : languagesOfThisRun()) {
        SCOPED_TRACE(locale);
        const InLanguage language(locale);
        ASSERT_TRUE(language.entered());
        const bool spanish = locale == Spanish;
        std::vector<std::u16string> texts;
        for (const ui::PlacedText& text : ui::layoutCross(readings, 15).texts) {
            if (!text.centred) {  // the digits along the scans say no words
                texts.push_back(text.text);
            }
        }
        const std::vector<std::u16string> expected = {
            u"X=5, Y=5",
            u"WndWidth=200, WndHeight=200",
            (spanish ? u"Columna 5: " : u"Column 5: ") + std::u16string(10, u'0'),
            (spanish ? u"Fila 5: " : u"Row 5: ") + std::u16string(10, u'0'),
            spanish ? u"plano" : u"flat",
            spanish ? u"vale para toda zona lisa de este tama\u00F1o"
                    : u"matches any plain area of this size",
            spanish ? u"borde" : u"edge",
            spanish ? u"el \u00E1rea cliente acorta un barrido"
                    : u"the client area cuts a scan short",
        };
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(ui::layoutCross(ui::LastReports{}, 15).texts.front().text,
                  spanish ? u"A\u00FAn no hay lectura." : u"No reading yet.");
    }
}

TEST(Lookup, TheKeysTooltipSpeaksTheLanguage) {
    using ui::KeyStatus;
    const ui::KeyStatuses statuses = {KeyStatus::HeldElsewhere, KeyStatus::Registered,
                                      KeyStatus::Unavailable, KeyStatus::Registered,
                                      KeyStatus::Registered};
    for (const std::string& locale : languagesOfThisRun()) {
        SCOPED_TRACE(locale);
        const InLanguage language(locale);
        ASSERT_TRUE(language.entered());
        EXPECT_EQ(ui::keysTooltip(statuses),
                  locale == Spanish
                      ? u"Ctrl+Shift+F9: leer ahora (no disponible: la usa otro programa)\r\n"
                        u"Ctrl+Shift+F10: Start / Stop\r\n"
                        u"Ctrl+Shift+F11: copiar la \u00FAltima lectura (no disponible)\r\n"
                        u"Ctrl+Shift+F8: abrir / cerrar Tarnwick - Cross\r\n"
                        u"Ctrl+Shift+F7: sugerir un punto"
                      : u"Ctrl+Shift+F9: read now (not available: another program holds it)\r\n"
                        u"Ctrl+Shift+F10: Start / Stop\r\n"
                        u"Ctrl+Shift+F11: copy the last reading (not available)\r\n"
                        u"Ctrl+Shift+F8: open / close Tarnwick - Cross\r\n"
                        u"Ctrl+Shift+F7: suggest a point");
    }
}

}  // namespace
}  // namespace tarnwick::testing
