#pragma once

// The last reading in a log box: what "copy the last reading" puts on the clipboard.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::ui {

// The newest complete pair of rule lines in `log`: an "IfVisual:" line and, directly after it,
// an "IfVisualForcingSizing:" line, as one text with CR LF between them and nothing after. Empty
// when the log holds no such pair.
//
// Only whole lines count: each ends in CR LF and starts at a CR LF or at the start of the log
// (also after a lone LF there, the second half of a break that the 1024 cut split). At the start
// the cut may have left the tail of a line, but the tail of a rule line never has the form of
// one. A line counts as a rule line only in the form a reading writes it: the prefix, the
// point as two integers, for the second line the client width and height, then the signs (any
// number of "/" and "0" to "4"), separated by commas. A line cut short or edited out of that form
// does not count; one edited by hand within it counts as it stands.
std::optional<std::u16string> newestCompletePair(std::u16string_view log);

}  // namespace tarnwick::ui
