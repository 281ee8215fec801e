#include "ui/error_notice.h"

#include <exception>
#include <stdexcept>

#include "platform/messages.h"

namespace tarnwick::ui {

namespace {

// The text of the exception being handled; empty for an overflow or outside a handler.
std::string describeCurrentException() {
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return {};
    }
    try {
        std::rethrow_exception(current);
    } catch (const std::overflow_error&) {
        return {};
    } catch (const std::exception& error) {
        const std::string_view what = error.what();
        return what.empty() ? platform::translate("an unknown error") : std::string(what);
    } catch (...) {
        return platform::translate("an unknown error");
    }
}

}  // namespace

void ErrorNotice::noteCurrentException() noexcept {
    try {
        const std::string message = describeCurrentException();
        if (message.empty() || written_.contains(message)) {
            return;
        }
        // Remembered first: a sink that throws is not asked again with the same line.
        written_.insert(message);
        sink_(message);
    } catch (...) {
        // Out of memory, or a sink that failed: the notice is lost, the handler goes on.
    }
}

void noticeCurrentException() noexcept {
    static ErrorNotice notice(&writeErrorNotice);
    notice.noteCurrentException();
}

}  // namespace tarnwick::ui
