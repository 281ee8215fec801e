#include "ui/win32/log_box.h"

#include <algorithm>
#include <stdexcept>

#include "platform/messages.h"
#include "platform/win32/text.h"

namespace tarnwick::ui::win32 {

using platform::win32::toWide;

LogBox::LogBox(::HWND parent, int id, std::u16string_view text, bool shown)
    : control_(::CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", toWide(text).c_str(),
                                 WS_CHILD | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                                     ES_WANTRETURN | WS_VSCROLL | (shown ? WS_VISIBLE : 0u),
                                 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 ::GetModuleHandleW(nullptr), nullptr)) {
    if (control_ == nullptr) {
        throw std::runtime_error(platform::translate("cannot create a log box"));
    }
}

std::u16string LogBox::text() const {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control_, text.data(), static_cast<int>(text.size()))));
    return platform::win32::fromWide(text);
}

void LogBox::setText(std::u16string_view text) {
    ::SetWindowTextW(control_, toWide(text).c_str());
}

void LogBox::edit(std::size_t cut, std::u16string_view added) {
    // Setting the whole text makes the control measure and lay out every line again. Cutting the
    // front and appending costs only what changes; the box then ends as setting its text leaves it:
    // caret and view at the start, nothing to undo, not modified. It is drawn once, at the end,
    // not at each step's scrolling.
    ::SendMessageW(control_, WM_SETREDRAW, FALSE, 0);
    const auto length = static_cast<std::size_t>(::GetWindowTextLengthW(control_));
    if (cut > 0) {
        ::SendMessageW(control_, EM_SETSEL, 0, static_cast<LPARAM>(std::min(cut, length)));
        ::SendMessageW(control_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
    if (!added.empty()) {
        const auto end = static_cast<WPARAM>(::GetWindowTextLengthW(control_));
        ::SendMessageW(control_, EM_SETSEL, end, static_cast<LPARAM>(end));
        ::SendMessageW(control_, EM_REPLACESEL, FALSE,
                       reinterpret_cast<LPARAM>(toWide(added).c_str()));
    }
    ::SendMessageW(control_, EM_SETSEL, 0, 0);
    ::SendMessageW(control_, EM_SCROLLCARET, 0, 0);
    ::SendMessageW(control_, EM_EMPTYUNDOBUFFER, 0, 0);
    ::SendMessageW(control_, EM_SETMODIFY, FALSE, 0);
    ::SendMessageW(control_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(control_, nullptr, TRUE);
}

}  // namespace tarnwick::ui::win32
