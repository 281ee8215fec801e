#include "cli/book_text.h"

#include <cstdint>

#include "platform/messages.h"
#include "platform/utf8.h"

namespace tarnwick::cli {

namespace {

// The length of the UTF-8 sequence at `at`, 0 where none starts there.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    const std::size_t length = first < 0x80             ? 1
                               : (first & 0xE0) == 0xC0 ? 2
                               : (first & 0xF0) == 0xE0 ? 3
                               : (first & 0xF8) == 0xF0 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size() || (length == 2 && first < 0xC2)) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8Length(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

BookText notText(std::string problem, std::string_view text, std::size_t at) {
    BookText book;
    book.problem = std::move(problem);
    book.problemLine = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        book.problemLine += text[i] == '\n';
    }
    return book;
}

BookText fromUtf16(std::string_view bytes, bool bigEndian) {
    const auto unit = [&](std::size_t i) {
        const auto high = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const auto low = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return static_cast<std::uint32_t>(high << 8 | low);
    };
    BookText book;
    book.text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        if (i + 1 >= bytes.size()) {
            return notText(platform::translate("the UTF-16 text ends in the middle of a character"),
                           book.text, book.text.size());
        }
        std::uint32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;  // half of a pair: no character of its own
        }
        if (code == 0) {
            return notText(platform::translate("a NUL character: this is no text"), book.text,
                           book.text.size());
        }
        platform::appendUtf8(book.text, code);
    }
    return book;
}

}  // namespace

std::string escapedLegacyText(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 0xF];
        }
    }
    return text;
}

BookText decodeBook(std::string bytes, const LegacyText& legacy) {
    const std::string_view view = bytes;
    if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
        return fromUtf16(view, view.starts_with("\xFE\xFF"));
    }
    if (const std::size_t nul = view.find('\0'); nul != std::string_view::npos) {
        return notText(
            platform::translate(
                "a NUL byte: this is no text (UTF-8, or UTF-16 with its byte order mark)"),
            view, nul);
    }
    BookText book;
    if (isUtf8(view)) {
        book.text = std::move(bytes);
        return book;
    }
    // Line by line, so that a line of UTF-8 among the others stays as it is.
    book.legacy = true;
    for (std::size_t start = 0; start < view.size();) {
        const std::size_t end = std::min(view.find('\n', start), view.size());
        const std::string_view line = view.substr(start, end - start);
        book.text += isUtf8(line) ? std::string(line) : legacy(line);
        if (end < view.size()) {
            book.text += '\n';
        }
        start = end + 1;
    }
    return book;
}

}  // namespace tarnwick::cli
