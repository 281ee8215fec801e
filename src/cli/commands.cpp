#include "cli/commands.h"

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <stdexcept>

#include "cli/rule_book.h"
#include "cli/wording.h"
#include "platform/messages.h"
#include "reading/covered_scans.h"
#include "reading/module_main.h"
#include "reading/off_screen.h"
#include "reading/point_suggestion.h"

namespace tarnwick::cli {

namespace {

using platform::fill;
using platform::translatable;
using platform::translate;

// The most candidates a suggestion asks the scoring for while counter-examples refuse them.
constexpr std::size_t MostAsked = 4096;

// The windows watched a copy a second over the span, and the best points to read at: steady in
// each, the same IfVisual line in all, matched by no window of another program.
int suggest(const Command& command, platform::Screen& screen,
            const std::vector<platform::HWND>& windows, Environment& environment,
            Console& console) {
    if (!windows.front()) {
        console.err(join({"tarnwick: ", nothingToRead(screen.lostConnection()
                                                          ? ModuleMain::Verdict::LostConnection
                                                          : ModuleMain::Verdict::NoWindow,
                                                      command)}));
        return Failure;
    }
    const auto clientOf = [&](platform::HWND window) {
        platform::RECT client{};
        screen.GetClientRect(window, client);
        return client;
    };
    const auto watch = [&](platform::HWND window) {
        const platform::RECT client = clientOf(window);
        return ModuleMain::WatchClientArea(screen, window, client.right, client.bottom);
    };
    std::vector<ModuleMain::Example> examples;
    bool copied = true;
    try {
        for (const platform::HWND window : windows) {
            std::optional<ModuleMain::Watch> first = watch(window);
            copied = copied && first;
            if (copied) {
                examples.push_back({std::move(*first), {}});
            }
        }
        // Only the first copy is kept: each later one is compared a band at a time and leaves
        // only what changed.
        for (std::int64_t second = 1; copied && second <= command.span.count(); ++second) {
            environment.wait(ModuleMain::SuggestionGap);
            for (std::size_t i = 0; copied && i < windows.size(); ++i) {
                const platform::RECT client = clientOf(windows[i]);
                copied = ModuleMain::AddCopy(examples[i].watch, screen, windows[i], client.right,
                                             client.bottom);
            }
        }
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    if (screen.lostConnection()) {
        console.err(
            join({"tarnwick: ", nothingToRead(ModuleMain::Verdict::LostConnection, command)}));
        return Failure;
    }
    if (!copied) {
        console.err("tarnwick: " + translate("cannot copy the client area of the window"));
        return Failure;
    }
    // What other windows cover is theirs, not the window's, and what lies off the screen is
    // nobody's: no point reads through either.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        screen.GetWindowsAbove(windows[i], examples[i].above);
        ModuleMain::AddOffScreen(screen, windows[i], examples[i].above);
    }
    const ModuleMain::ClientCopy& target = examples.front().watch.first();
    const bool sameSize =
        std::all_of(examples.begin(), examples.end(), [&](const ModuleMain::Example& example) {
            return example.watch.first().width == target.width &&
                   example.watch.first().height == target.height;
        });
    if (windows.size() == 1) {
        console.err("tarnwick: " +
                    translate("one window watched; give another window of its program with a "
                              "second --window (another document, another size), so that the "
                              "rule keeps off what differs"));
    }
    std::vector<platform::ShownWindow> shown;
    const bool listed = screen.listShownWindows(shown);
    const std::vector<platform::HWND> counters = ModuleMain::CounterExamples(shown, windows);
    const ModuleMain::Accept holds = ModuleMain::HoldsInAll(std::span(examples).subspan(1));
    std::map<std::pair<std::int32_t, std::int32_t>, bool> matched;  // by point, once each
    const auto matchedElsewhere = [&](const ModuleMain::SuggestedPoint& point) {
        const auto [at, fresh] = matched.try_emplace({point.x, point.y}, false);
        if (fresh) {
            at->second = std::any_of(counters.begin(), counters.end(), [&](platform::HWND other) {
                return ModuleMain::MatchedBy(screen, other, point);
            });
        }
        return at->second;
    };
    ModuleMain::Suggestion suggestion;
    std::vector<ModuleMain::SuggestedPoint> points;
    try {
        // Counter-examples are read on the screen, so they are asked of the best candidates only,
        // more of them while they refuse too many.
        for (std::size_t asked = command.count;; asked *= 4) {
            suggestion = ModuleMain::SuggestPoints(examples.front().watch, asked,
                                                   examples.front().above, holds);
            points.clear();
            for (const ModuleMain::SuggestedPoint& point : suggestion.points) {
                if (points.size() < command.count && !matchedElsewhere(point)) {
                    points.push_back(point);
                }
            }
            if (points.size() == command.count || suggestion.points.size() < asked ||
                asked >= MostAsked) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Translators: %1 is the client size, as "640 x 480".
        console.err("tarnwick: " + fill(translate("not enough memory to score a client area of %1"),
                                        {size(target.width, target.height)}));
        return Failure;
    }
    if (points.empty()) {
        const ModuleMain::NoCandidate none =
            suggestion.points.empty() ? suggestion.none : ModuleMain::NoCandidate::Refused;
        console.err(
            join({"tarnwick: ", ModuleMain::whyNoPoint(none, target.width, target.height)}));
        return Failure;
    }
    console.err("tarnwick: " +
                (listed ? fill(translate("the rule was tested against %1 window of other programs",
                                         "the rule was tested against %1 windows of other programs",
                                         counters.size()),
                               {std::to_string(counters.size())})
                        : translate("the shown windows cannot be listed here, so the rule was "
                                    "tested against no other program's window")));
    if (!sameSize) {
        console.err("tarnwick: " + translate("the example windows differ in size, so only "
                                             "IfVisual lines are offered"));
    }
    const auto cut = std::count_if(points.begin(), points.end(),
                                   [](const ModuleMain::SuggestedPoint& p) { return !p.whole; });
    if (cut > 0) {
        // Translators: %1 is the client size, as "640 x 480".
        console.err(
            "tarnwick: " +
            fill(cut == static_cast<std::ptrdiff_t>(points.size())
                     ? translate("no point has both scans inside the client area of %1, so points "
                                 "whose scans its edges cut short are offered, after every whole "
                                 "one")
                     : translate("too few points have both scans inside the client area of %1, so "
                                 "points whose scans its edges cut short are offered, after every "
                                 "whole one"),
                 {size(target.width, target.height)}));
    }
    for (const ModuleMain::SuggestedPoint& point : points) {
        if (ModuleMain::IsWeak(point)) {
            // Translators: %1,%2 is the point, %3 its count of signs above 0.
            console.err(
                "tarnwick: " +
                fill(translate("warning: the rule at %1,%2 is weak: %3 sign above 0, fewer than "
                               "8, so other windows may match it",
                               "warning: the rule at %1,%2 is weak: %3 signs above 0, fewer than "
                               "8, so other windows may match it",
                               static_cast<unsigned long>(point.aboveZero)),
                     {std::to_string(point.x), std::to_string(point.y),
                      std::to_string(point.aboveZero)}));
        }
        const std::u16string lines = ModuleMain::RuleLinesOf(point, target.width, target.height);
        const std::size_t lineBreak = lines.find(u"\r\n");
        console.out(narrow(std::u16string_view(lines).substr(0, lineBreak)));
        if (sameSize) {
            console.out(narrow(std::u16string_view(lines).substr(lineBreak + 2)));
        }
    }
    return Success;
}

// The screen to read and the window on it that --window names.
struct Target {
    std::unique_ptr<platform::Screen> screen;
    std::optional<platform::HWND> window;

    // The window a look reads: the one named, or the one in the foreground now.
    platform::HWND now() const { return window ? *window : screen->GetForegroundWindow(); }
};

// How a watch ends when its waiting says so: interrupted is the way to stop it, a reader gone
// away ends it quietly as a failure.
int endOfWatch(const Interruption& interruption) {
    return interruption.readerGone() ? Failure : Success;
}

// Connects and waits; the exit status when there is no screen, or when a watch's `interruption`
// ended it during the wait.
std::optional<int> connect(const Command& command, Environment& environment, Console& console,
                           Target& target, Interruption* interruption = nullptr) {
    try {
        target.screen = environment.connect();
    } catch (const std::runtime_error& error) {
        console.err(join({"tarnwick: ", error.what()}));
        return Failure;
    }
    if (command.delay.count() > 0) {
        if (interruption == nullptr) {
            environment.wait(command.delay);
        } else if (!interruption->wait(command.delay)) {
            return endOfWatch(*interruption);
        }
    }
    if (command.window) {
        target.window = environment.windowNamed(*target.screen, *command.window);
    }
    return {};
}

// One look at the window: what it gives now, or why nothing could be read.
struct Look {
    int status = Success;
    std::string problem;  // nothing was read: why, for standard error without "tarnwick: "
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string verdict;                    // --check: "match" or "no match: ..."
    std::vector<const BookRule*> matching;  // --match
    // --match: per point of the book, where the screen showed other than the window's own
    // contents, as the covered warning names it; empty where it did not or could not tell.
    std::vector<std::string> differs;
};

// Where a look's problem goes: into a watch line on standard output, or to standard error.
Reader readerOf(const Command& command) {
    return command.watch ? Reader::Script : Reader::Person;
}

// A compositor's shadow or fade lay on the scans: the rule holds for what the screen showed.
std::string differsWarning(const reading::CoveredScans& differs) {
    return platform::fill(
        platform::translate(
            "warning: the screen differs from the window there: a shadow or a fading window (%1)"),
        {reading::describeCovered(differs)});
}

std::string notShown(const Command& command) {
    // Translators: %1 is the window's id.
    return fill(said(readerOf(command), translatable("window %1 does not exist or is not shown")),
                {command.windowText});
}

// Whether the window given by id, if one is, is there to read; asked before a look that would
// otherwise read an empty area and say nothing of why.
bool namedWindowThere(const Command& command, Target& target, Look& look) {
    platform::RECT client;
    if (target.window && !target.screen->GetClientRect(*target.window, client)) {
        look.status = Failure;
        look.problem =
            target.screen->lostConnection()
                ? nothingToRead(ModuleMain::Verdict::LostConnection, command, readerOf(command))
                : notShown(command);
        return false;
    }
    return true;
}

// What a reading gave: the two lines, the client size and what it read, and which of its pixels
// another window covered or lay off the screen, where that was asked.
struct TakenReading {
    std::u16string text;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<ModuleMain::ReadingReport> report;
    reading::CoveredScans covered;
    reading::CoveredScans offScreen;
};

// --read and --check: one reading, at the cursor or the preset point.
Look lookOnce(const Command& command, Target& target, TakenReading& taken) {
    Look look;
    const bool check = command.action == Action::Check;
    const bool atCursor = !check && !command.at;
    const platform::POINT point =
        check ? command.rule.point : command.at.value_or(platform::POINT{});
    // Known without asking the server: nothing to read through a connection that broke.
    if (target.screen->lostConnection()) {
        look.status = Failure;
        look.problem =
            nothingToRead(ModuleMain::Verdict::LostConnection, command, readerOf(command));
        return look;
    }
    ModuleMain::WindowRequest request;
    request.window = target.now();
    if (!atCursor) {
        request.at = point;
    }
    // A window named by id is read at the cursor only where the cursor lies on it.
    request.pointInside = command.window && atCursor;
    // A watch looks again and again; a single look also tells what covers the scans.
    request.covered = !command.watch;
    request.attempts = 3;
    ModuleMain::WindowReading reading;
    try {
        reading = ModuleMain::ReadWindow(*target.screen, request);
    } catch (const std::overflow_error&) {
        platform::RECT client;
        if (target.window && !target.screen->GetClientRect(*target.window, client)) {
            look.status = Failure;
            look.problem = notShown(command);
            return look;
        }
        look.status = Usage;
        look.problem =
            tooCloseToTheEnd(atCursor ? translate("cursor")
                                      : std::to_string(point.x) + "," + std::to_string(point.y));
        return look;
    }
    // A window given by id that the reading's first question did not find was never there to
    // read.
    const bool missing = target.window && !reading.measured &&
                         reading.verdict != ModuleMain::Verdict::LostConnection;
    if (missing || reading.verdict != ModuleMain::Verdict::Whole) {
        look.status = Failure;
        look.problem = missing ? notShown(command)
                               : nothingToRead(reading.verdict, command, readerOf(command));
        return look;
    }
    // Without a sign the lines would match every window: nothing was read at the point.
    if (!check && reading.report.signs().empty()) {
        look.status = Failure;
        look.problem =
            said(readerOf(command), translatable("the point is outside the window's client area"));
        return look;
    }
    taken.text = std::move(reading.lines);
    taken.width = reading.width;
    taken.height = reading.height;
    taken.report = std::move(reading.report);
    taken.covered = std::move(reading.covered);
    taken.offScreen = std::move(reading.offScreen);
    look.width = taken.width;
    look.height = taken.height;
    if (!check) {
        return look;
    }
    const ModuleMain::ReadingReport& window = *taken.report;
    // A pair matches when both of its lines do; the first line that does not is named.
    for (const rules::RuleLine* rule : {&command.rule, command.sized ? &*command.sized : nullptr}) {
        if (rule == nullptr) {
            break;
        }
        const rules::Difference difference = rules::compare(*rule, window);
        if (difference.kind != rules::Difference::Kind::None) {
            const char* line = !command.sized ? ""
                               : rule->kind == rules::Kind::VisualForcingSizing
                                   ? "IfVisualForcingSizing line: "
                                   : "IfVisual line: ";
            look.status = Failure;
            look.verdict = join({"no match: ", line, describe(difference, *rule, window)});
            return look;
        }
    }
    look.verdict = "match";
    return look;
}

// --match: one reading per distinct point of the book, from one capture, of `window`. With
// `covered`, also which of the book's points another window covers the scans of; with
// `offScreen`, what of each point's scans lies off every monitor.
Look lookAtBookIn(const Command& command, const RuleBook& book, platform::Screen& screen,
                  platform::HWND window, std::vector<bool>* covered = nullptr,
                  std::vector<reading::CoveredScans>* offScreen = nullptr) {
    Look look;
    BookCheck check(book);
    look.differs.assign(book.points.size(), {});
    std::vector<platform::RECT> above;
    if (covered != nullptr) {
        covered->assign(book.points.size(), false);
        screen.GetWindowsAbove(window, above);
    }
    const ModuleMain::WindowLook judged = ModuleMain::ReadWindowAtEach(
        screen, window, book.points,
        [&](std::size_t point, const ModuleMain::ReadingReport& report) {
            check.read(point, report);
            const reading::CoveredScans under = reading::coveredScans(report, above);
            const reading::CoveredScans differs = reading::differingScans(report, under);
            look.differs[point] = differs.any() ? reading::describeCovered(differs) : "";
            if (!above.empty()) {
                (*covered)[point] = under.any();
            }
        },
        3, offScreen != nullptr, !command.watch);
    if (judged.verdict != ModuleMain::Verdict::Whole) {
        look.status = Failure;
        look.problem = nothingToRead(judged.verdict, command, readerOf(command));
        return look;
    }
    std::vector<platform::RECT> monitors;
    if (offScreen != nullptr && judged.origin && screen.GetMonitorRects(monitors)) {
        const std::vector<platform::RECT> off =
            reading::offScreen(monitors, *judged.origin, {0, 0, judged.width, judged.height});
        // Where the monitors cut the scans is known only once the reading told where the window
        // lies; the scans' place alone says what they cut, so no report is kept for it.
        for (const platform::POINT point : book.points) {
            offScreen->push_back(reading::coveredScansAt(point, judged.width, judged.height, off));
        }
    }
    look.width = judged.width;
    look.height = judged.height;
    look.matching = check.matching();
    look.status = look.matching.empty() ? Failure : Success;
    return look;
}

Look lookAtBook(const Command& command, const RuleBook& book, Target& target,
                std::vector<reading::CoveredScans>* offScreen = nullptr) {
    Look look;
    if (!namedWindowThere(command, target, look)) {
        return look;
    }
    return lookAtBookIn(command, book, *target.screen, target.now(), nullptr, offScreen);
}

// --match --all: the book against each shown window, where it is shown.
struct WindowLookAtBook {
    platform::ShownWindow shown;
    Look look;
    std::vector<bool> covered;                     // per point of the book
    std::vector<reading::CoveredScans> offScreen;  // per point of the book, where known

    bool offScreenAt(std::uint32_t point) const {
        return point < offScreen.size() && offScreen[point].any();
    }
};

struct LooksAtBook {
    std::vector<WindowLookAtBook> windows;  // top first
    std::string problem;                    // nothing could be listed: why
};

LooksAtBook lookAtBookInAll(const Command& command, const RuleBook& book, Target& target) {
    LooksAtBook looks;
    std::vector<platform::ShownWindow> shown;
    if (!target.screen->listShownWindows(shown)) {
        looks.problem =
            target.screen->lostConnection()
                ? nothingToRead(ModuleMain::Verdict::LostConnection, command, readerOf(command))
                : said(readerOf(command), translatable("the windows shown cannot be listed"));
        return looks;
    }
    for (platform::ShownWindow& window : shown) {
        WindowLookAtBook& look = looks.windows.emplace_back();
        // Why a window could not be read names it, as --window would.
        Command named = command;
        named.window = window.window;
        named.windowText = windowId(window.window);
        look.look = lookAtBookIn(named, book, *target.screen, window.window, &look.covered,
                                 &look.offScreen);
        look.shown = std::move(window);
    }
    if (target.screen->lostConnection()) {
        looks.problem =
            nothingToRead(ModuleMain::Verdict::LostConnection, command, readerOf(command));
    }
    return looks;
}

// The programs each rule matches uncovered windows of, where they are two or more: a rule that
// would recognise another program than the one it was made for. A match whose scans run off the
// screen read blank pixels, nobody's, and proves nothing of its window either.
std::map<const BookRule*, std::set<std::string>> conflictsOf(const LooksAtBook& looks) {
    std::map<const BookRule*, std::set<std::string>> programs;
    for (const WindowLookAtBook& window : looks.windows) {
        for (const BookRule* rule : window.look.matching) {
            if (!window.covered[rule->point] && !window.offScreenAt(rule->point)) {
                programs[rule].insert(window.shown.program);
            }
        }
    }
    std::erase_if(programs, [](const auto& entry) { return entry.second.size() < 2; });
    return programs;
}

// Each rule of the book `where` whose point's scans showed a compositor's shadow or fade, in the
// book's order, named as the off-screen warnings name it; `shown` is the window where several are
// read.
void warnWhereDiffering(const RuleBook& book, const std::string& where, const Look& look,
                        const platform::ShownWindow* shown, Console& console) {
    for (const BookRule& rule : book.rules) {
        if (rule.point >= look.differs.size() || look.differs[rule.point].empty()) {
            continue;
        }
        const std::string line = std::to_string(rule.line);
        console.err(
            shown == nullptr
                // Translators: %1:%2 is the book and its line, %3 which scans.
                ? fill(translate("warning: %1:%2: the screen differs from the window there: a "
                                 "shadow or a fading window (%3)"),
                       {where, line, look.differs[rule.point]})
                // Translators: %1 is the window, %2 its program, %3:%4 the book and its line, %5
                // which scans.
                : fill(translate("warning: %1 %2: %3:%4: the screen differs from the window "
                                 "there: a shadow or a fading window (%5)"),
                       {windowId(shown->window), field(shown->program), where, line,
                        look.differs[rule.point]}));
    }
}

int matchAll(const Command& command, const RuleBook& book, const std::string& where, Target& target,
             Console& console) {
    const LooksAtBook looks = lookAtBookInAll(command, book, target);
    if (!looks.problem.empty()) {
        console.err("tarnwick: " + looks.problem);
        return Failure;
    }
    for (const WindowLookAtBook& window : looks.windows) {
        warnWhereDiffering(book, where, window.look, &window.shown, console);
    }
    bool matched = false;
    for (const WindowLookAtBook& window : looks.windows) {
        for (const BookRule* rule : window.look.matching) {
            matched = true;
            console.out(join({windowId(window.shown.window), "\t", field(window.shown.program),
                              "\t", std::to_string(rule->line), "\t", rule->name, "\t", rule->text,
                              window.covered[rule->point] ? "\tcovered" : ""}));
        }
    }
    // Of the matches only: a book meets every window shown, and most rules match none of them.
    for (const WindowLookAtBook& window : looks.windows) {
        for (const BookRule* rule : window.look.matching) {
            if (window.offScreenAt(rule->point)) {
                // Translators: %1 is the window, %2 its program, %3:%4 the book and its line, %5
                // which scans, as "row 100 columns 180-199".
                console.err(fill(translate("warning: %1 %2: %3:%4: the scans run off the screen "
                                           "at %5"),
                                 {windowId(window.shown.window), field(window.shown.program), where,
                                  std::to_string(rule->line),
                                  reading::describeCovered(window.offScreen[rule->point])}));
            }
        }
    }
    const std::map<const BookRule*, std::set<std::string>> conflicts = conflictsOf(looks);
    // In the book's order, as the matches are.
    std::vector<std::pair<const BookRule*, const std::set<std::string>*>> ordered;
    for (const auto& [rule, programs] : conflicts) {
        ordered.emplace_back(rule, &programs);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first->line < b.first->line; });
    for (const auto& [rule, programs] : ordered) {
        std::string line =
            join({"conflict\t", std::to_string(rule->line), "\t", rule->name, "\t", rule->text});
        for (const std::string& program : *programs) {
            line += "\t" + field(program);
        }
        console.out(line);
    }
    return !conflicts.empty() ? Conflict : matched ? Success : Failure;
}

// What a watch line says after its time: the client size and what matches, or why nothing was
// read.
std::string watchLine(const Command& command, const Look& look) {
    if (!look.problem.empty()) {
        return look.problem;
    }
    std::string says = look.verdict;
    if (command.action == Action::Match) {
        says = look.matching.empty() ? "no rule matches" : "match:";
        for (const BookRule* rule : look.matching) {
            says += join({rule == look.matching.front() ? " line " : ", line ",
                          std::to_string(rule->line),
                          rule->name.empty() ? "" : join({" (", rule->name, ")"})});
        }
    }
    return join({size(look.width, look.height), ": ", says});
}

// What one look of a watch saw of one window: `about` names the window where a look sees
// several, empty where it sees one; `says` is what the watch line says of it.
struct WatchLine {
    std::string about;
    std::string says;
};

// What one look of a watch saw, or a usage problem that ends the watch.
struct Seen {
    std::vector<WatchLine> lines;
    std::string usage;
};

// Looks again every period and prints a line whenever what it sees of a window changes, and
// once when a window it named is no longer seen, until interrupted.
int watch(const Command& command, Environment& environment, Console& console,
          const std::function<Seen(Target&)>& lookNow) {
    // Before anything is read, so that an interruption at any time ends the watch cleanly.
    const std::unique_ptr<Interruption> interruption = environment.interruptions();
    Target target;
    if (const std::optional<int> status =
            connect(command, environment, console, target, interruption.get())) {
        return *status;
    }
    std::map<std::string, std::string> shown;
    do {
        const Seen seen = lookNow(target);
        if (!seen.usage.empty()) {
            console.err("tarnwick: " + seen.usage);
            return Usage;
        }
        std::vector<std::string> changed;
        std::map<std::string, std::string> now;
        for (const WatchLine& line : seen.lines) {
            now[line.about] = line.says;
            if (shown.count(line.about) == 0 || shown[line.about] != line.says) {
                changed.push_back(line.about.empty() ? line.says : line.about + ": " + line.says);
            }
        }
        for (const auto& [about, says] : shown) {
            if (now.count(about) == 0) {
                changed.push_back(about + ": not shown");
            }
        }
        shown = std::move(now);
        for (const std::string& line : changed) {
            console.out(join({environment.timestamp(), " ", line}));
        }
        if (!changed.empty() && !console.finish()) {
            return Failure;
        }
        // Nothing more can be read through a connection that broke, and it does not come back.
        if (target.screen->lostConnection()) {
            return Failure;
        }
    } while (interruption->wait(command.every));
    return endOfWatch(*interruption);
}

// A watch of one window: its one line a look.
Seen seenOnce(const Command& command, const Look& look) {
    if (look.status == Usage) {
        return {{}, look.problem};
    }
    return {{{"", watchLine(command, look)}}, {}};
}

// A watch of every shown window: a line for each, named by its id and program.
Seen seenInAll(const Command& command, const RuleBook& book, Target& target) {
    const LooksAtBook looks = lookAtBookInAll(command, book, target);
    Seen seen;
    if (!looks.problem.empty()) {
        seen.lines.push_back({"", looks.problem});
        return seen;
    }
    for (const WindowLookAtBook& window : looks.windows) {
        std::string says = watchLine(command, window.look);
        for (const BookRule* rule : window.look.matching) {
            if (window.covered[rule->point]) {
                says += join({"; line ", std::to_string(rule->line), " covered"});
            }
        }
        seen.lines.push_back(
            {join({windowId(window.shown.window), " ", field(window.shown.program)}), says});
    }
    return seen;
}

int read(const Command& command, Environment& environment, Console& console) {
    if (command.watch) {
        return watch(command, environment, console, [&](Target& target) {
            TakenReading taken;
            return seenOnce(command, lookOnce(command, target, taken));
        });
    }
    Target target;
    if (const std::optional<int> status = connect(command, environment, console, target)) {
        return *status;
    }
    TakenReading taken;
    const Look look = lookOnce(command, target, taken);
    if (taken.covered.any()) {
        // Translators: %1 is which scans, as "column 50 rows 68-90".
        console.err(fill(translate("warning: another window covers %1"),
                         {reading::describeCovered(taken.covered)}));
    }
    if (taken.report) {
        if (const reading::CoveredScans differs =
                reading::differingScans(*taken.report, taken.covered);
            differs.any()) {
            console.err(differsWarning(differs));
        }
    }
    if (taken.offScreen.any()) {
        console.err(fill(translate("warning: the scans run off the screen at %1"),
                         {reading::describeCovered(taken.offScreen)}));
    }
    if (!look.problem.empty()) {
        console.err("tarnwick: " + look.problem);
    } else if (command.action == Action::Check) {
        console.out(look.verdict);
    } else {
        const std::size_t lineBreak = taken.text.find(u"\r\n");
        console.out(narrow(std::u16string_view(taken.text).substr(0, lineBreak)));
        console.out(narrow(std::u16string_view(taken.text).substr(lineBreak + 2)));
    }
    return look.status;
}

int suggestFor(const Command& command, Environment& environment, Console& console) {
    Target target;
    if (const std::optional<int> status = connect(command, environment, console, target)) {
        return *status;
    }
    Look look;
    if (!namedWindowThere(command, target, look)) {
        console.err("tarnwick: " + look.problem);
        return look.status;
    }
    std::vector<platform::HWND> windows{target.now()};
    for (const platform::HWND example : command.examples) {
        const platform::HWND window = environment.windowNamed(*target.screen, example);
        platform::RECT client;
        if (!target.screen->GetClientRect(window, client)) {
            console.err("tarnwick: " + translate("an example window given with --window does not "
                                                 "exist or is not shown"));
            return Failure;
        }
        windows.push_back(window);
    }
    return suggest(command, *target.screen, windows, environment, console);
}

int match(const Command& command, Environment& environment, Console& console) {
    const bool standardInput = command.book == "-";
    // Translators: %1 is the file's name.
    const std::string book = standardInput
                                 ? translate("the rule book on standard input")
                                 : fill(translate("the rule book %1"), {cli::quoted(command.book)});
    std::string text;
    std::string problem;
    if (!environment.readText(command.book, text, problem)) {
        // Translators: %1 is "the rule book ...", %2 what is wrong with it, as "does not exist".
        console.err("tarnwick: " + fill(translate("%1 %2"), {book, problem}));
        return Usage;
    }
    const std::string where = standardInput ? translate("standard input") : command.book;
    BookText decoded = decodeBook(std::move(text), environment.legacyText);
    if (!decoded.problem.empty()) {
        console.err(join({"tarnwick: ", where, ":", std::to_string(decoded.problemLine), ": ",
                          decoded.problem}));
        return Usage;
    }
    if (decoded.legacy) {
        // Translators: %1 is the file, %2 how its names were read.
        console.err(fill(translate("warning: %1 is not UTF-8 throughout: its names are %2"),
                         {where, environment.legacyReading}));
    }
    const RuleBook rules = parseRuleBook(std::move(decoded.text));
    for (const BookProblem& wrong : rules.problems) {
        console.err(
            join({"tarnwick: ", where, ":", std::to_string(wrong.line), ": ", wrong.problem}));
    }
    if (rules.rules.empty()) {
        if (rules.problems.empty()) {
            console.err("tarnwick: " + fill(translate("%1 holds no rule (a rule begins with "
                                                      "IfVisual: or IfVisualForcingSizing:)"),
                                            {book}));
        }
        return Usage;
    }
    // A book with lines that are no rule is exit status 2, whatever the window gives.
    const auto withProblems = [&](int status) { return rules.problems.empty() ? status : Usage; };

    if (command.watch) {
        if (command.all) {
            return withProblems(watch(command, environment, console, [&](Target& target) {
                return seenInAll(command, rules, target);
            }));
        }
        return withProblems(watch(command, environment, console, [&](Target& target) {
            return seenOnce(command, lookAtBook(command, rules, target));
        }));
    }
    Target target;
    if (const std::optional<int> status = connect(command, environment, console, target)) {
        return withProblems(*status);
    }
    if (command.all) {
        return withProblems(matchAll(command, rules, where, target, console));
    }
    std::vector<reading::CoveredScans> offScreen;  // per point of the book
    const Look look = lookAtBook(command, rules, target, &offScreen);
    if (!look.problem.empty()) {
        console.err("tarnwick: " + look.problem);
    }
    for (const BookRule& rule : rules.rules) {
        if (rule.point < offScreen.size() && offScreen[rule.point].any()) {
            // Translators: %1:%2 is the book and its line, %3 which scans.
            console.err(fill(translate("warning: %1:%2: the scans run off the screen at %3"),
                             {where, std::to_string(rule.line),
                              reading::describeCovered(offScreen[rule.point])}));
        }
    }
    warnWhereDiffering(rules, where, look, nullptr, console);
    for (const BookRule* rule : look.matching) {
        console.out(join({std::to_string(rule->line), "\t", rule->name, "\t", rule->text}));
    }
    return withProblems(look.status);
}

}  // namespace

// --list: the client windows shown, top first, one a line.
int list(const Command& command, Environment& environment, Console& console) {
    Target target;
    if (const std::optional<int> status = connect(command, environment, console, target)) {
        return *status;
    }
    std::vector<platform::ShownWindow> windows;
    if (!target.screen->listShownWindows(windows)) {
        console.err(
            join({"tarnwick: ", target.screen->lostConnection()
                                    ? nothingToRead(ModuleMain::Verdict::LostConnection, command)
                                    : translate("the windows shown cannot be listed")}));
        return Failure;
    }
    for (const platform::ShownWindow& window : windows) {
        console.out(join({windowId(window.window), "\t", areaText(window.client), "\t",
                          field(window.program), "\t", field(window.title)}));
    }
    return windows.empty() ? Failure : Success;
}

// --check -: the line or pair read from standard input, then checked as if it had been given.
int checkFromInput(const Command& command, Environment& environment, Console& console) {
    std::string text;
    std::string problem;
    if (!environment.readText("-", text, problem)) {
        // Translators: %1 is what is wrong with it, as "cannot be read".
        console.err("tarnwick: " + fill(translate("the rule on standard input %1"), {problem}));
        return Usage;
    }
    CheckedText checked = parseCheckedText(text);
    if (!checked.problem.empty()) {
        console.err(withHint(fill(translate("--check -: %1"), {checked.problem})));
        return Usage;
    }
    Command given = command;
    given.checkInput = false;
    given.rule = std::move(checked.lines.front());
    if (checked.lines.size() == 2) {
        given.sized = std::move(checked.lines.back());
    }
    return read(given, environment, console);
}

int runCommand(const Command& command, Environment& environment, Console& console) {
    switch (command.action) {
        case Action::Help:
            for (const std::string& line : helpText()) {
                console.out(line);
            }
            return Success;
        case Action::Version:
            for (const std::string& line : versionText()) {
                console.out(line);
            }
            return Success;
        case Action::Match:
            return match(command, environment, console);
        case Action::Suggest:
            return suggestFor(command, environment, console);
        case Action::List:
            return list(command, environment, console);
        case Action::Check:
            if (command.checkInput) {
                return checkFromInput(command, environment, console);
            }
            break;
        case Action::Window:
        case Action::Read:
            break;
    }
    return read(command, environment, console);
}

}  // namespace tarnwick::cli
