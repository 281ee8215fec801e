// The Win32 cross window in the user's interface language, under wine, which takes it from
// LC_ALL: run once in Spanish and once in English, each hint's box shows what DrawTextW gives for
// that language's text in the window's font.

#include "ui/win32/cross_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/language.h"
#include "support/readings.h"
#include "support/recording_widgets.h"
#include "support/win32/fixture_window.h"

namespace tarnwick::testing {
namespace {

// A top-down 32-bit picture of `width` x `height`, filled by `draw` on a memory DC.
template <typename Draw>
std::vector<std::uint32_t> pictureOf(int width, int height, Draw draw) {
    const BITMAPINFO info = topDownRgb32(width, height);
    void* bits = nullptr;
    const ::HDC screen = ::GetDC(nullptr);
    const ::HDC memory = ::CreateCompatibleDC(screen);
    const ::HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const ::HGDIOBJ old = ::SelectObject(memory, bitmap);
    draw(memory);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> picture(pixels, pixels + static_cast<std::size_t>(width) * height);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return picture;
}

// `text` as the cross window draws a line of its own: the interface font, left, centred across.
std::vector<std::uint32_t> drawnText(const std::u16string& text, const ui::PixelRect& box,
                                     platform::COLORREF ink, std::int32_t pixelHeight) {
    return pictureOf(box.width, box.height, [&](::HDC dc) {
        ::RECT all{0, 0, box.width, box.height};
        ::SetDCBrushColor(dc, ui::CrossBackground);
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(DC_BRUSH)));
        LOGFONTW font{};
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        font.lfHeight = -pixelHeight;
        font.lfWidth = 0;
        const ::HFONT made = ::CreateFontIndirectW(&font);
        const ::HGDIOBJ old = ::SelectObject(dc, made);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ink);
        const std::wstring wide(text.begin(), text.end());
        ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &all,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        ::SelectObject(dc, old);
        ::DeleteObject(made);
    });
}

TEST(Win32Language, TheCrossWindowShowsItsHintsInTheUsersLanguage) {
    const std::vector<std::string> run = languagesOfThisRun();
    ASSERT_EQ(run.size(), 1u);
    const InLanguage language(run.front());
    ASSERT_TRUE(run.front() == Spanish || run.front() == English) << run.front();
    ASSERT_TRUE(language.entered());
    const bool spanish = run.front() == Spanish;
    const std::u16string hints[4] = {
        spanish ? u"plano" : u"flat",
        spanish ? u"vale para toda zona lisa de este tama\u00F1o"
                : u"matches any plain area of this size",
        spanish ? u"borde" : u"edge",
        spanish ? u"el \u00E1rea cliente acorta un barrido" : u"the client area cuts a scan short",
    };

    RecordingWidgets scale;  // 15 twips per pixel
    ui::LastReports reports;
    reports.add(reportOf(FakeWindow::filled(200, 200, Grey), {5, 5}));  // flat, and at the edge
    ui::win32::CrossWindow cross(reports, scale, nullptr);
    const ui::CrossGeometry geometry(15);
    const std::vector<std::uint32_t> shown =
        pictureOf(geometry.width(), geometry.height(),
                  [&](::HDC dc) { ASSERT_TRUE(::PrintWindow(cross.window(), dc, PW_CLIENTONLY)); });
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool word = i % 2 == 0;
        const int line = 4 + i / 2;  // under the point, the size and the two scans
        const ui::PixelRect box = word ? geometry.hintWord(line) : geometry.hintReason(line);
        std::vector<std::uint32_t> boxShown;
        for (std::int32_t y = box.top; y < box.top + box.height; ++y) {
            const auto row = shown.begin() + static_cast<std::ptrdiff_t>(y) * geometry.width();
            boxShown.insert(boxShown.end(), row + box.left, row + box.left + box.width);
        }
        EXPECT_EQ(boxShown, drawnText(hints[i], box, word ? ui::CrossHintInk : ui::CrossInk,
                                      geometry.textHeight()));
    }
}

}  // namespace
}  // namespace tarnwick::testing
