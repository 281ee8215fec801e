#pragma once

// A rule book's bytes as the text the book parser reads: UTF-8, whatever encoding the editor that
// wrote it used. Notepad saves UTF-16 with a byte order mark ("Unicode"), UTF-8 with or without
// one, or for years by default the machine's 8-bit code page ("ANSI").

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarnwick::cli {

struct BookText {
    std::string text;  // UTF-8
    // Bytes that are not UTF-8 were taken in the 8-bit encoding that `legacy` reads.
    bool legacy = false;
    // Not text at all (a NUL, a UTF-16 file cut in the middle of a unit): what is wrong, and on
    // which line; then `text` says nothing.
    std::string problem;
    std::size_t problemLine = 0;
};

// Text of an 8-bit encoding other than UTF-8, as UTF-8: the platform's own code page where it
// has one, else each byte that is not ASCII written as \xHH.
using LegacyText = std::function<std::string(std::string_view bytes)>;
std::string escapedLegacyText(std::string_view bytes);

// UTF-16 (little or big endian) behind its byte order mark; UTF-8, with or without its mark; else
// each line that is not UTF-8 through `legacy`. A UTF-8 mark is left for the parser, which skips
// it.
BookText decodeBook(std::string bytes, const LegacyText& legacy);

}  // namespace tarnwick::cli
