/*
 * Pairs faulty argument lists with the message expected for each, so that different ways of
 * running them are held to one wording. A caller walks the rows of usageCases(), runs the
 * arguments of a row and hands its problem to usageLine() for the complete line to expect. The
 * problem is kept apart from the text round it, so a change to the prefix or to the hint is made
 * in one place. No row depends on another, so rows can be added or moved without touching the
 * rest.
 */
#pragma once

// Command lines that are not quite right, and the problem each is refused with (exit status 2,
// "tarnwick: " + problem + " (see tarnwick --help)" on standard error, nothing on standard output).
// The same table is run in-process and against the real programs.

#include <string>
#include <vector>

namespace tarnwick::testing {

// An aggregate without constructors: the rows below fill it by position, first the braced argument
// list and then the problem. A member put in front of these two, or a swap of them, would change
// what the rows mean. In {{"-r"}, ...} the outer braces make the case and the inner ones a vector
// of one string.
struct UsageCase {
    // One element for each argument that follows the program's name, with no shell to split or
    // unquote it. {""} is thus one empty argument, not an empty command line, and "5, 6" is a
    // single value with a blank inside. An option and its value are two elements, or one when
    // joined as in "--at=,".
    std::vector<std::string> arguments;
    // Only the middle of the message; usageLine() adds the rest, so a row that held the prefix or
    // the hint would show it twice. Where two options clash, they are named in the order given:
    // --match before --check expects "--match and --check do not go together". A rejected --at or
    // --window value is quoted as typed.
    std::string problem;
};

// For "--at needs X,Y" the result is "tarnwick: --at needs X,Y (see tarnwick --help)". It ends at
// the closing bracket without a line break, so a comparison with captured output has to account
// for a break there.
inline std::string usageLine(const std::string& problem) {
    // The first + has a std::string on its right, which makes the whole chain string
    // concatenation; two bare literals side by side could not be added.
    return "tarnwick: " + problem + " (see tarnwick --help)";
}

// Several rows sit one step past a limit: 2147483648 is one more than the largest signed 32-bit
// integer, 4294967296 equals 0x100000000, and 86401 is one over the 86400 its message names.
// Others hold two mistakes and settle which is told: for --read --at 50 100 it is the bad value
// 50, not the stray 100. An option name is not taken as a value, so --at --window 5 lacks its X,Y,
// but -3 after --count is taken and then refused.
inline const std::vector<UsageCase>& usageCases() {
    // Built on the first call and kept until the program ends. As the function is inline, the
    // source files that include it share this one object, and the language guards its construction
    // when threads race for it. Among the rows with line breaks, \r\n counts as one break, but
    // \n\n as two, so the empty line between them brings the count to 3.
    static const std::vector<UsageCase> cases = {
        // Options and arguments.
        {{"--foo"}, "unknown option \"--foo\""},
        {{"-r"}, "unknown option \"-r\""},
        {{"--Read"}, "unknown option \"--Read\""},
        {{"read"}, "unexpected argument \"read\""},
        {{"-"}, "unexpected argument \"-\""},
        {{""}, "unexpected argument \"\""},
        {{"--read", "extra"}, "unexpected argument \"extra\""},
        {{"--read=yes"}, "--read takes no value"},
        {{"--read", "--read"}, "--read is given twice"},
        {{"--read", "--at", "1,2", "--at", "3,4"}, "--at is given twice"},
        // Which options go together.
        {{"--read", "--check", "IfVisual:1,2,0"}, "--read and --check do not go together"},
        {{"--version", "--help"}, "--version and --help do not go together"},
        {{"--help", "--window", "5"}, "--help goes alone"},
        {{"--version", "--delay", "1"}, "--version goes alone"},
        {{"--at", "1,2"}, "--at goes with --read"},
        {{"--window", "5"}, "--window goes with --read, --check, --match or --suggest"},
        {{"--delay", "1"}, "--delay goes with --read, --check, --match or --suggest"},
        {{"--match", "rules.txt", "--check", "IfVisual:1,2,0"},
         "--match and --check do not go together"},
        {{"--match", "rules.txt", "--at", "1,2"},
         "--at goes with --read; --match reads at the point of each rule"},
        {{"--count", "3"}, "--count goes with --suggest"},
        {{"--all"}, "--all goes with --match"},
        {{"--read", "--all"}, "--all goes with --match"},
        {{"--match", "rules.txt", "--all", "--window", "5"},
         "--all reads every shown window; it does not go with --window"},
        {{"--list", "--delay", "1"}, "--list goes alone"},
        {{"--list", "--read"}, "--list and --read do not go together"},
        {{"--read", "--count", "3"}, "--count goes with --suggest"},
        {{"--suggest", "--read"}, "--suggest and --read do not go together"},
        {{"--suggest", "--at", "1,2"}, "--at goes with --read; --suggest finds the point itself"},
        {{"--suggest", "--count"}, "--count needs N"},
        {{"--suggest", "--count", "0"},
         "--count \"0\": expected a whole number of points, 1 or more"},
        {{"--suggest", "--count", "-3"},
         "--count \"-3\": expected a whole number of points, 1 or more"},
        {{"--suggest", "--count", "2147483648"},
         "--count \"2147483648\": expected a whole number of points, 1 or more"},
        {{"--for", "5"}, "--for goes with --suggest"},
        {{"--read", "--for", "5"}, "--for goes with --suggest"},
        {{"--suggest", "--for"}, "--for needs SECONDS"},
        {{"--suggest", "--for", "0"},
         "--for \"0\": expected a whole number of seconds, 1 to 86400"},
        {{"--suggest", "--for", "1.5"},
         "--for \"1.5\": expected a whole number of seconds, 1 to 86400"},
        {{"--suggest", "--for", "86401"},
         "--for \"86401\": expected a whole number of seconds, 1 to 86400"},
        {{"--suggest", "--for", "2", "--for", "3"}, "--for is given twice"},
        {{"--read", "--window", "5", "--window", "6"},
         "--window is given twice; more than one window goes with --suggest only"},
        {{"--suggest", "--window", "5", "--window", "x"},
         "--window \"x\": expected a window id, decimal or hexadecimal with 0x"},
        {{"--suggest", "--watch"}, "--watch goes with --check or --match"},
        {{"--check", "IfVisual:1,2,0", "--at", "1,2"},
         "--at goes with --read; --check reads at the point of its line"},
        // Missing values.
        {{"--read", "--at"}, "--at needs X,Y"},
        {{"--read", "--at", "--window", "5"}, "--at needs X,Y"},
        {{"--check"}, "--check needs LINE"},
        {{"--match"}, "--match needs FILE"},
        {{"--match", "--window", "5"}, "--match needs FILE"},
        {{"--read", "--window"}, "--window needs ID"},
        {{"--read", "--delay"}, "--delay needs SECONDS"},
        // --at X,Y
        {{"--read", "--at", "5"},
         "--at \"5\": expected X,Y, two whole numbers separated by a comma"},
        {{"--read", "--at", "50", "100"},
         "--at \"50\": expected X,Y, two whole numbers separated by a comma"},
        {{"--read", "--at", "5,6,7"},
         "--at \"5,6,7\": expected X,Y, two whole numbers separated by a comma"},
        {{"--read", "--at", "x,6"}, "--at \"x,6\": X \"x\" is not a whole number"},
        {{"--read", "--at", "5, 6"}, "--at \"5, 6\": Y \" 6\" is not a whole number"},
        {{"--read", "--at", "1.5,6"}, "--at \"1.5,6\": X \"1.5\" is not a whole number"},
        {{"--read", "--at", "+5,6"}, "--at \"+5,6\": X \"+5\" is not a whole number"},
        {{"--read", "--at=,"}, "--at \",\": X \"\" is not a whole number"},
        {{"--read", "--at=2147483648,0"},
         "--at \"2147483648,0\": X \"2147483648\" is out of the 32-bit range"},
        {{"--read", "--at", "0,-2147483649"},
         "--at \"0,-2147483649\": Y \"-2147483649\" is out of the 32-bit range"},
        // --window ID
        {{"--read", "--window", "window1"},
         "--window \"window1\": expected a window id, decimal or hexadecimal with 0x"},
        {{"--read", "--window", "0x"},
         "--window \"0x\": expected a window id, decimal or hexadecimal with 0x"},
        {{"--read", "--window", "-5"},
         "--window \"-5\": expected a window id, decimal or hexadecimal with 0x"},
        {{"--read", "--window", "2a00007"},
         "--window \"2a00007\": hexadecimal needs 0x in front, as in 0x2a00007"},
        {{"--read", "--window", "0"}, "--window \"0\": names no window"},
        {{"--read", "--window", "0x0"}, "--window \"0x0\": names no window"},
        {{"--read", "--window", "0x100000000"},
         "--window \"0x100000000\": is out of the 32-bit range of window ids"},
        {{"--read", "--window", "4294967296"},
         "--window \"4294967296\": is out of the 32-bit range of window ids"},
        // --delay SECONDS
        {{"--read", "--delay", "-1"},
         "--delay \"-1\": expected seconds, a whole number or a decimal such as 0.5"},
        {{"--read", "--delay", "1e3"},
         "--delay \"1e3\": expected seconds, a whole number or a decimal such as 0.5"},
        {{"--read", "--delay", ".5"},
         "--delay \".5\": expected seconds, a whole number or a decimal such as 0.5"},
        {{"--read", "--delay", "2."},
         "--delay \"2.\": expected seconds, a whole number or a decimal such as 0.5"},
        {{"--read", "--delay", "2147483648"},
         "--delay \"2147483648\": more than 2147483647 seconds"},
        // --check LINE
        {{"--check", "IfFoo:1,2,0"},
         "--check: \"IfFoo:1,2,0\" does not begin with IfVisual: or IfVisualForcingSizing:"},
        {{"--check", "IfVisual:1,2"},
         "--check: IfVisual: is followed by X,Y,SIGNS, 3 parts separated by commas, not 2"},
        {{"--check", "IfVisual:1,x,0"}, "--check: Y \"x\" is not a whole number"},
        {{"--check", "IfVisualForcingSizing:1,2,3,-4,"},
         "--check: HEIGHT \"-4\" is negative; a client size never is"},
        {{"--check", "IfVisual:1,2,0009"},
         "--check: SIGNS \"0009\" hold \"9\", which is not a sign (/ or 0 to 4)"},
        {{"--check", "IfVisual:1,2,0 0"},
         "--check: SIGNS \"0 0\" hold \" \", which is not a sign (/ or 0 to 4)"},
        // --check with a line break: the pair of one reading, or nothing.
        {{"--check", "IfVisual:1,2,00\nIfVisualForcingSizing:1,2,3,4,00\nIfVisual:1,2,00"},
         "--check: 3 lines at line breaks; LINE is one rule line, or the IfVisual: and "
         "IfVisualForcingSizing: lines of one reading with a line break between"},
        {{"--check", "IfVisualForcingSizing:1,2,3,4,00\r\nIfVisual:1,2,00"},
         "--check: two lines at a line break are the IfVisual: line and then the "
         "IfVisualForcingSizing: line of one reading"},
        {{"--check", "IfVisual:1,2,00\nIfVisual:1,2,00"},
         "--check: two lines at a line break are the IfVisual: line and then the "
         "IfVisualForcingSizing: line of one reading"},
        {{"--check", "IfVisual:1,2,00\r\nIfVisualForcingSizing:1,3,3,4,00"},
         "--check: the two lines at the line break are not of one reading: points 1,2 and 1,3"},
        {{"--check", "IfVisual:1,2,00\nIfVisualForcingSizing:1,2,3,4,01"},
         "--check: the two lines at the line break are not of one reading: their signs differ"},
        {{"--check", "IfVisual:1,2,00\nIfVisualForcingSizing:1,2,3,4"},
         "--check: the line after the line break: IfVisualForcingSizing: is followed by "
         "X,Y,WIDTH,HEIGHT,SIGNS, 5 parts separated by commas, not 4"},
        {{"--check", "IfVisual:1,2,00,\nIfVisualForcingSizing:1,2,3,4,00"},
         "--check: the line before the line break: IfVisual: is followed by X,Y,SIGNS, 3 parts "
         "separated by commas, not 4"},
        {{"--check", "IfVisual:1,2,00\n\nIfVisualForcingSizing:1,2,3,4,00"},
         "--check: 3 lines at line breaks; LINE is one rule line, or the IfVisual: and "
         "IfVisualForcingSizing: lines of one reading with a line break between"},
    };
    // Hands out the static itself, so references to rows stay valid between calls; const keeps one
    // test from changing a row for the next.
    return cases;
}

}  // namespace tarnwick::testing
