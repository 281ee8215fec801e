#include "reading/whole_reading.h"

namespace tarnwick::moments {

Verdict judge(platform::Screen& screen, const std::optional<ModuleMain::ReadingReport>& report,
              bool pointInside) {
    if (screen.lostConnection()) {
        return Verdict::LostConnection;
    }
    if (!report) {
        return Verdict::NoWindow;
    }
    const platform::ReadingMoment moment = screen.lastReadingMoment();
    if (moment.known && moment.gone) {
        return Verdict::Gone;
    }
    if (moment.known && moment.hidden) {
        return Verdict::Hidden;
    }
    if (report->width <= 0 || report->height <= 0) {
        return Verdict::Empty;
    }
    if (moment.known && moment.changed) {
        return Verdict::Changing;
    }
    if (moment.known && moment.reads > 0 && moment.readsOnScreen == 0) {
        return Verdict::OffScreen;
    }
    if (pointInside && (report->x < 0 || report->y < 0 || report->x >= report->width ||
                        report->y >= report->height)) {
        return Verdict::PointOutside;
    }
    return Verdict::Whole;
}

Judged takeWholeReading(platform::Screen& screen, std::int16_t fixedPoint, std::int32_t presetX,
                        std::int32_t presetY, Options options) {
    Judged judged;
    for (int attempt = 0; attempt < options.attempts; ++attempt) {
        ModuleMain::KeptReport kept;
        judged.width = 0;
        judged.height = 0;
        judged.lines = ModuleMain::TakeReading(screen, fixedPoint, presetX, presetY, judged.width,
                                               judged.height, &kept);
        judged.report = std::move(kept.report);
        judged.verdict = judge(screen, judged.report, options.pointInside);
        if (judged.verdict != Verdict::Changing) {
            break;
        }
    }
    return judged;
}

JudgedReadings takeWholeReadingsAt(platform::Screen& screen,
                                   std::span<const platform::POINT> points, int attempts) {
    JudgedReadings judged;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        judged.reports = ModuleMain::TakeReadingsAt(screen, points);
        const bool none = judged.reports && judged.reports->empty();
        judged.verdict =
            none ? Verdict::Whole
                 : judge(screen,
                         judged.reports ? std::optional(judged.reports->front()) : std::nullopt,
                         false);
        if (judged.verdict != Verdict::Changing) {
            break;
        }
    }
    return judged;
}

}  // namespace tarnwick::moments
