#pragma once

// Every text that a label, frame or button of the operator window shows: the table's own, and the
// longest of those the window writes into them later.

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "ui/element_table.h"
#include "ui/form_texts.h"

namespace tarnwick::testing {

inline std::vector<std::pair<ui::ElementId, std::u16string>> captionTexts() {
    std::vector<std::pair<ui::ElementId, std::u16string>> texts;
    for (const ui::ElementSpec& spec : ui::Elements) {
        if (!spec.text.empty() && spec.kind != ui::ElementKind::TextBox) {
            texts.emplace_back(spec.id, spec.text);
        }
    }
    texts.emplace_back(ui::ElementId::CommandStop, u"Start");
    // Seven significant digits, and the widest integers.
    texts.emplace_back(ui::ElementId::Label3, ui::twipsLineX(1440.0f / 110));
    texts.emplace_back(ui::ElementId::Label4, ui::twipsLineY(1440.0f / 110));
    texts.emplace_back(ui::ElementId::LabelSize, ui::clientSizeLine(INT32_MIN, INT32_MIN));
    return texts;
}

}  // namespace tarnwick::testing
