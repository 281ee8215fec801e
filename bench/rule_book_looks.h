#pragma once

// What the rule-book benchmarks hold against a striped fixture window: a book of 200 rules at 50
// distinct points of it, and the command line run on a screen of the benchmark's, its lines kept
// only as the last one, a watch looking a set number of times without waiting in between.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "client_size.h"
#include "platform/forwarding_screen.h"
#include "support/readings.h"
#include "support/x11/reading_oracle.h"

namespace tarnwick::bench {

constexpr int DistinctPoints = 50;
constexpr int RulesPerPoint = 4;

// 200 rules at 50 distinct points of a window of `size` showing `pattern`: at each point the two
// lines of its reading, and the same two with one sign changed, so half of them match.
inline std::string bookFor(Size size, const testing::x11::Pattern& pattern) {
    namespace fixtures = testing::x11;
    const fixtures::Geometry client{0, 0, size.width, size.height};
    const fixtures::Pattern shown =
        fixtures::screenShowing(size.width, size.height, {{client, pattern}});
    std::mt19937 random(7);
    std::string book = "# " + std::to_string(DistinctPoints * RulesPerPoint) + " rules\n";
    for (int i = 0; i < DistinctPoints; ++i) {
        const platform::POINT point{static_cast<std::int32_t>(random() % size.width),
                                    static_cast<std::int32_t>(random() % size.height)};
        const std::u16string text =
            fixtures::expectedReading(shown, client, testing::Preset, point).text;
        std::string lines(text.begin(), text.end());
        const std::size_t lineBreak = lines.find("\r\n");
        for (std::string line : {lines.substr(0, lineBreak), lines.substr(lineBreak + 2)}) {
            book += "Rule " + std::to_string(i) + " = " + line + "\n";
            line.back() = line.back() == '0' ? '1' : '0';
            book += "Changed " + std::to_string(i) + " = " + line + "\n";
        }
    }
    return book;
}

// Lines go nowhere but the last, which tells whether the rules matched.
class LastLine : public cli::Console {
  public:
    void out(std::string_view line) override { last.assign(line); }
    void err(std::string_view) override {}
    bool finish() override { return true; }

    std::string last;
};

// A watch that looks `looks` times, without waiting in between.
class Looks : public cli::Interruption {
  public:
    explicit Looks(int looks) : looks_(looks) {}
    bool wait(std::chrono::milliseconds) override { return ++done_ < looks_; }

  private:
    int looks_;
    int done_ = 1;
};

// The command line on `screen` (which it never disconnects), with `book` as every rule book and
// watches of `looks` looks.
inline cli::Environment environmentOn(platform::Screen& screen, const std::string& book,
                                      int looks) {
    return cli::Environment{
        .connect = [&screen]() -> std::unique_ptr<platform::Screen> {
            return std::make_unique<platform::ForwardingScreen>(screen);
        },
        .readText =
            [book](const std::string&, std::string& text, std::string&) {
                text = book;
                return true;
            },
        .interruptions = [looks]() -> std::unique_ptr<cli::Interruption> {
            return std::make_unique<Looks>(looks);
        },
        .timestamp = [] { return std::string("now"); },
    };
}

// The first rule line of `book`, as --check is given it.
inline std::string firstRule(const std::string& book) {
    const std::string rule = book.substr(book.find("IfVisual:"));
    return rule.substr(0, rule.find('\n'));
}

}  // namespace tarnwick::bench
