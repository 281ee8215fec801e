#include "reading/module_main.h"

#include "capture/module_capture_visual.h"
#include "platform/screen_objects.h"
#include "reading/checked_arithmetic.h"
#include "reading/text.h"

namespace tarnwick::ModuleMain {

using namespace platform;

namespace {

// Counts colour changes from `first` to `last` along one line through the point and appends one
// digit at every coordinate that is a multiple of 4 (the absolute coordinate, not the position in
// the scan), standing for the changes seen since the previous one.
template <class ReadAt>
void scan(std::int32_t first, std::int32_t last, ReadAt readAt, std::u16string& signs) {
    COLORREF lastColour = ScanStartColor;
    // At most four pixels fall between two reports, so this never leaves -1 ... 4.
    std::int16_t counter = -1;
    for (std::int32_t i = first; i <= last; ++i) {
        const COLORREF colour = readAt(i);
        if (colour != lastColour) {
            lastColour = colour;
            ++counter;
        }
        if (i % 4 == 0) {
            signs += static_cast<char16_t>(u'0' + counter);
            counter = 0;
        }
    }
}

}  // namespace

std::u16string TakeReading(Screen& screen, const std::int16_t& fixedPoint, std::int32_t presetX,
                           std::int32_t presetY, std::int32_t& width, std::int32_t& height) {
    const HWND window = screen.GetForegroundWindow();
    if (!window) {
        return {};
    }

    RECT client;
    screen.GetClientRect(window, client);
    const std::int32_t clientWidth = client.right;
    const std::int32_t clientHeight = client.bottom;
    POINT origin;
    screen.ClientToScreen(window, origin);
    POINT cursor;
    screen.GetCursorPos(cursor);

    std::int32_t px = presetX;
    std::int32_t py = presetY;
    if (fixedPoint == 0) {
        py = checked::sub(cursor.y, origin.y);
        px = checked::sub(cursor.x, origin.x);
    }

    std::u16string result = u"IfVisual:" + toText(px) + u"," + toText(py) + u",";

    const ModuleCaptureVisual::Image image =
        ModuleCaptureVisual::CaptureClientArea(screen, window, -1, 0, 0, clientWidth, clientHeight);
    MemoryDC memory(screen, HDC{});
    SelectedBitmap selected(screen, memory.get(), HBITMAP{image.Handle()});

    std::int32_t rowFirst = checked::sub(py, 32);
    std::int32_t rowLast = checked::add(py, 31);
    std::int32_t columnFirst = checked::sub(px, 32);
    std::int32_t columnLast = checked::add(px, 31);
    if (rowFirst < 0) {
        rowFirst = 0;
    }
    if (rowLast >= clientHeight) {
        rowLast = checked::sub(clientHeight, 1);
    }
    if (columnFirst < 0) {
        columnFirst = 0;
    }
    if (columnLast >= clientWidth) {
        columnLast = checked::sub(clientWidth, 1);
    }

    width = clientWidth;
    height = clientHeight;

    std::u16string signs;
    const HDC dc = memory.get();
    scan(
        rowFirst, rowLast, [&](std::int32_t y) { return screen.GetPixel(dc, px, y); }, signs);
    scan(
        columnFirst, columnLast, [&](std::int32_t x) { return screen.GetPixel(dc, x, py); }, signs);

    // The bitmap must be out of the context before the image lets it go.
    selected.restore();
    memory.reset();

    result += signs + u"\r\n" + u"IfVisualForcingSizing:" + toText(px) + u"," + toText(py) + u"," +
              toText(clientWidth) + u"," + toText(clientHeight) + u"," + signs;
    return result;
}

}  // namespace tarnwick::ModuleMain
