#pragma once

// How the command line words what it was given, what it found and what is wrong: its messages,
// the help and the version.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "reading/module_main.h"
#include "reading/rule_line.h"

namespace tarnwick::cli {

// `text` in double quotes, control characters written as \xHH, for messages that show what was
// given; beyond 80 characters only its first 72 and its length.
std::string quoted(std::string_view text);

// Who reads a message: a person on standard error, in the system's language, or a script on
// standard output (a watch line), in English whatever the language.
enum class Reader { Person, Script };

// `english` for `reader`: translated for a person, as it is for a script.
std::string said(Reader reader, std::string_view english);

// "is not a whole number", "is out of the 32-bit range"; empty for no problem.
std::string wording(rules::NumberProblem problem);

// One phrase naming what is wrong with a line that is not a rule line, such as
// "X \"5a\" is not a whole number".
std::string wording(const rules::RuleProblem& problem);

// The parts one after another.
std::string join(std::initializer_list<std::string_view> parts);

// "tarnwick: PROBLEM (see tarnwick --help)", for a command line that is refused.
std::string withHint(std::string_view problem);

// A text the reading wrote, which is ASCII, as a line for the console.
std::string narrow(std::u16string_view text);

// `text` as one field of a line of tab-separated fields: tabs, line feeds and the other control
// characters written as \t, \n and \xHH.
std::string field(std::string_view text);

// A window's id as --list prints it and --window takes it: hexadecimal with 0x.
std::string windowId(platform::HWND window);

// Where a client area lies, as --list prints it: "640x480+10+20", the corner's coordinates with
// their signs ("+-5" is never written: a corner left of the screen is "-5").
std::string areaText(const platform::RECT& client);

// "640 x 480".
std::string size(std::int32_t width, std::int32_t height);

// What differs between a rule and the window's reading, for a line after "no match: ".
std::string describe(const rules::Difference& difference, const rules::RuleLine& rule,
                     const ModuleMain::ReadingReport& window);

// Why a reading gave nothing to read, without "tarnwick: ": for standard error, or for a watch
// line when a script reads it.
std::string nothingToRead(ModuleMain::Verdict verdict, const Command& command,
                          Reader reader = Reader::Person);

}  // namespace tarnwick::cli
