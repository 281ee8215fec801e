#pragma once

// How the command line words what it was given and what is wrong with it.

#include <string>
#include <string_view>

#include "reading/rule_line.h"

namespace tarnwick::cli {

// `text` in double quotes, control characters written as \xHH, for messages that show what was
// given; beyond 80 characters only its first 72 and its length.
std::string quoted(std::string_view text);

// "is not a whole number", "is out of the 32-bit range"; empty for no problem.
std::string_view wording(rules::NumberProblem problem);

// One phrase naming what is wrong with a line that is not a rule line, such as
// "X \"5a\" is not a whole number".
std::string wording(const rules::RuleProblem& problem);

}  // namespace tarnwick::cli
