#include "ui/win32/cross_window.h"

#include <stdexcept>

#include "platform/messages.h"
#include "platform/win32/text.h"
#include "ui/cross_place.h"
#include "ui/win32/window_class.h"

namespace tarnwick::ui::win32 {

using platform::win32::UniqueFont;
using platform::win32::UniqueWindow;

namespace {

// Fixed size, no minimise box: an owned window is minimised with its owner.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
// It takes no activation, so that the window read stays in front and stays the one read, and it
// stays above that window.
constexpr DWORD WindowExStyle = WS_EX_NOACTIVATE | WS_EX_TOPMOST;

::RECT toRect(const PixelRect& box) {
    // RECT's right and bottom edges are exclusive: left 10 with width 5 gives right 15, and pixel
    // column 15 is not filled.
    return {box.left, box.top, box.left + box.width, box.top + box.height};
}

PixelRect toPixelRect(const ::RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The user's interface font, `pixelHeight` pixels high.
UniqueFont makeFont(std::int32_t pixelHeight) {
    LOGFONTW font{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    // A negative height asks GDI for the character height, without the internal leading that a
    // positive (cell) height would include.
    font.lfHeight = -pixelHeight;
    // Zero lets GDI pick the width that suits the new height; the width of the stock font would
    // belong to its old height.
    font.lfWidth = 0;
    return UniqueFont(::CreateFontIndirectW(&font));
}

}  // namespace

CrossWindow::CrossWindow(const LastReports& reports, const Widgets& scale, ::HWND owner)
    : reports_(reports), scale_(scale), owner_(owner) {
    // No background: the layout paints every pixel.
    static const ATOM windowClass = registerWindowClass(
        CrossWindowClassName, &WindowProcedure<CrossWindow>::procedure, nullptr);
    if (windowClass == 0) {
        throw std::runtime_error(platform::translate("cannot register the cross window's class"));
    }
    window_ = UniqueWindow(::CreateWindowExW(WindowExStyle, CrossWindowClassName, CrossCaption,
                                             WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                             CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                             ::GetModuleHandleW(nullptr), this));
    if (!window_) {
        throw std::runtime_error(platform::translate("cannot create the cross window"));
    }
    redraw();
}

CrossWindow::~CrossWindow() {
    window_.close();
}

LRESULT CrossWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const ::HWND window = window_.get();
    switch (message) {
        case WM_PAINT: {
            const PaintContext context(window);
            paint(context.get());
            return 0;
        }
        case WM_PRINTCLIENT:
            paint(reinterpret_cast<::HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEACTIVATE:
            // A click or a drag on it leaves the foreground where it is.
            return MA_NOACTIVATE;
        case WM_EXITSIZEMOVE:
            // Dropped over the window read, it goes clear before the next reading.
            keepClear(false);
            return 0;
        case WM_CLOSE:
            close();
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool CrossWindow::handBack(::HWND before) const {
    if (!isOpen() || before == nullptr || before == window_.get() || before == owner_ ||
        ::IsWindow(before) == 0) {
        return false;
    }
    // The frame a window manager draws may lie outside the rectangle Windows knows: its title bar
    // above, its borders round it.
    constexpr int FrameReach = 40;
    ::RECT frame;
    ::POINT cursor;
    if (::GetWindowRect(window_.get(), &frame) == 0 || ::GetCursorPos(&cursor) == 0) {
        return false;
    }
    ::InflateRect(&frame, FrameReach, FrameReach);
    // A click into the main window itself, however near, activates it as it should.
    ::RECT main;
    if (::PtInRect(&frame, cursor) == 0 ||
        (owner_ != nullptr && ::GetWindowRect(owner_, &main) != 0 &&
         ::PtInRect(&main, cursor) != 0)) {
        return false;
    }
    ::SetForegroundWindow(before);
    return true;
}

bool CrossWindow::isOpen() const {
    return ::IsWindowVisible(window_.get()) != 0;
}

void CrossWindow::open() {
    redraw();
    if (!placed_ && reports_.place()) {
        keepClear(true);
    } else if (!placed_ && owner_ != nullptr) {
        ::RECT owner;
        ::RECT frame;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (::GetWindowRect(owner_, &owner) && ::GetWindowRect(window_.get(), &frame) &&
            ::GetMonitorInfoW(::MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor)) {
            const PixelRect place =
                placeBeside(toPixelRect(owner), frame.right - frame.left, frame.bottom - frame.top,
                            toPixelRect(monitor.rcWork));
            ::SetWindowPos(window_.get(), nullptr, place.left, place.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    placed_ = true;
    keepClear(false);
    // The foreground stays where it is: that window is the one being read.
    ::ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
}

void CrossWindow::keepClear(bool opening) {
    if (!reports_.place()) {
        return;
    }
    const ReadArea read = readAreaOf(*reports_.place());
    const ::RECT client = toRect(read.client);
    ::RECT frame;
    ::RECT own;
    ::POINT ownOrigin{0, 0};
    ::RECT owner{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetWindowRect(window_.get(), &frame) || !::GetClientRect(window_.get(), &own) ||
        !::ClientToScreen(window_.get(), &ownOrigin) ||
        !::GetMonitorInfoW(::MonitorFromRect(&client, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return;
    }
    if (owner_ == nullptr || !::IsWindowVisible(owner_) || !::GetWindowRect(owner_, &owner)) {
        owner = {};
    }
    const PixelRect ownClient{ownOrigin.x, ownOrigin.y, own.right, own.bottom};
    if (const std::optional<PixelRect> place =
            placeClear(toPixelRect(frame), ownClient, toPixelRect(monitor.rcWork),
                       toPixelRect(owner), read, opening)) {
        ::SetWindowPos(window_.get(), nullptr, place->left, place->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CrossWindow::close() {
    ::ShowWindow(window_.get(), SW_HIDE);
}

void CrossWindow::redraw() {
    layout_ = layoutCross(reports_, scale_.twipsPerPixelX());
    fit();
    ::InvalidateRect(window_.get(), nullptr, FALSE);
    if (isOpen()) {
        keepClear(false);
    }
}

void CrossWindow::fit() {
    ::RECT client;
    ::GetClientRect(window_.get(), &client);
    // A client rectangle starts at (0, 0), so right and bottom are its width and height.
    if (client.right == layout_.width && client.bottom == layout_.height) {
        return;
    }
    ::RECT frame{0, 0, layout_.width, layout_.height};
    ::AdjustWindowRectEx(&frame, WindowStyle, FALSE, WindowExStyle);
    ::SetWindowPos(window_.get(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CrossWindow::paint(::HDC dc) const {
    const int saved = ::SaveDC(dc);
    ::SelectObject(dc, ::GetStockObject(DC_BRUSH));
    const auto brush = static_cast<HBRUSH>(::GetStockObject(DC_BRUSH));
    for (const FilledRect& rect : layout_.rects) {
        const ::RECT box = toRect(rect.box);
        ::SetDCBrushColor(dc, rect.colour);
        ::FillRect(dc, &box, brush);
    }
    ::SetBkMode(dc, TRANSPARENT);
    // Two sizes at most: the digits and the lines under the cross.
    UniqueFont font;
    std::int32_t fontHeight = 0;
    for (const PlacedText& text : layout_.texts) {
        if (!font || text.pixelHeight != fontHeight) {
            fontHeight = text.pixelHeight;
            UniqueFont next = makeFont(fontHeight);
            ::SelectObject(dc, next.get());
            font = std::move(next);
        }
        ::SetTextColor(dc, text.colour);
        ::RECT box = toRect(text.box);
        const std::wstring wide = platform::win32::toWide(text.text);
        ::DrawTextW(
            dc, wide.c_str(), static_cast<int>(wide.size()), &box,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (text.centred ? DT_CENTER : DT_LEFT));
    }
    // Puts the old font back before ours goes.
    ::RestoreDC(dc, saved);
}

}  // namespace tarnwick::ui::win32
