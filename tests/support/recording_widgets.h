#pragma once

// A Widgets double for tests of FormTarnwick: it holds each element's text, weight and shown
// setting, starting from the element table as a front end builds it, and records every change in
// order so a test can check what a handler touched.

#include <map>
#include <string>
#include <vector>

#include "ui/element_table.h"
#include "ui/widgets.h"

namespace tarnwick::testing {

class RecordingWidgets : public ui::Widgets {
  public:
    struct State {
        std::u16string text;
        bool bold = false;
        bool shown = true;
    };

    RecordingWidgets() {
        for (const ui::ElementSpec& spec : ui::Elements) {
            states_[spec.id] = State{std::u16string(spec.text), false, !spec.hidden};
        }
    }

    const State& state(ui::ElementId element) const { return states_.at(element); }
    // The changes in order, as "setText TextSigns", "setBold 1 LabelMouse", "show FrameMouse",
    // "setClipboardText".
    const std::vector<std::string>& changes() const { return changes_; }
    void clearChanges() { changes_.clear(); }
    // What the operator does: typing into a box.
    void type(ui::ElementId element, const std::u16string& text) { states_[element].text = text; }
    // What the clipboard holds; a test may put something there first.
    const std::u16string& clipboard() const { return clipboard_; }
    void setClipboard(const std::u16string& text) { clipboard_ = text; }
    void setTwipsPerPixel(float x, float y) {
        twipsX_ = x;
        twipsY_ = y;
    }

    std::u16string text(ui::ElementId element) const override { return states_.at(element).text; }
    void setText(ui::ElementId element, const std::u16string& text) override {
        record("setText", element);
        states_[element].text = text;
    }
    void setBold(ui::ElementId element, bool bold) override {
        record(bold ? "setBold 1" : "setBold 0", element);
        states_[element].bold = bold;
    }
    void show(ui::ElementId element) override {
        record("show", element);
        states_[element].shown = true;
    }
    void hide(ui::ElementId element) override {
        record("hide", element);
        states_[element].shown = false;
    }
    bool isShown(ui::ElementId element) const override { return states_.at(element).shown; }
    void startTimer() override {
        record("startTimer", ui::ElementId::Timer1);
        running_ = true;
    }
    void stopTimer() override {
        record("stopTimer", ui::ElementId::Timer1);
        running_ = false;
    }
    bool isTimerRunning() const override { return running_; }
    float twipsPerPixelX() const override { return twipsX_; }
    float twipsPerPixelY() const override { return twipsY_; }
    void setClipboardText(const std::u16string& text) override {
        changes_.push_back("setClipboardText");
        clipboard_ = text;
    }

  private:
    void record(const std::string& what, ui::ElementId element) {
        changes_.push_back(what + " " + std::string(ui::element(element).name));
    }

    std::map<ui::ElementId, State> states_;
    std::vector<std::string> changes_;
    std::u16string clipboard_;
    bool running_ = true;
    float twipsX_ = 15;
    float twipsY_ = 15;
};

}  // namespace tarnwick::testing
