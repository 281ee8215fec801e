#include "ui/qt/log_box.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tarnwick::ui::qt {

namespace {

// What a log box's document turns into a boundary between two blocks. Each block remembers in its
// user state which of these came before it, so that the text reads back as it was written; a
// block the operator starts with Enter has the state -1, and its break reads back as CR LF.
constexpr std::array<std::u16string_view, 6> BlockBreaks{u"\r\n",   u"\n",     u"\r",
                                                         u"\u2029", u"\uFDD0", u"\uFDD1"};

int blockState(std::size_t breakIndex) {
    return breakIndex == 0 ? -1 : static_cast<int>(breakIndex);
}

std::u16string_view blockBreak(int state) {
    return state > 0 && static_cast<std::size_t>(state) < BlockBreaks.size()
               ? BlockBreaks[static_cast<std::size_t>(state)]
               : BlockBreaks[0];
}

// A text as a document holds it: the runs between its breaks, and for each break the state of
// the block it starts.
struct Blocks {
    std::vector<std::u16string_view> runs;  // one more than states
    std::vector<int> states;
};

Blocks splitBlocks(std::u16string_view text) {
    Blocks blocks;
    std::size_t runStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::u16string_view rest = text.substr(at);
        const auto found = std::find_if(BlockBreaks.begin(), BlockBreaks.end(),
                                        [&](std::u16string_view b) { return rest.starts_with(b); });
        if (found == BlockBreaks.end()) {
            ++at;
            continue;
        }
        blocks.runs.push_back(text.substr(runStart, at - runStart));
        blocks.states.push_back(blockState(static_cast<std::size_t>(found - BlockBreaks.begin())));
        at += found->size();
        runStart = at;
    }
    blocks.runs.push_back(text.substr(runStart));
    return blocks;
}

// The runs of `blocks` from `first` on, one LF between two, as a document takes them in.
QString joinedRuns(const Blocks& blocks, std::size_t first) {
    QString joined;
    for (std::size_t i = first; i < blocks.runs.size(); ++i) {
        if (i > first) {
            joined.append(QLatin1Char('\n'));
        }
        joined.append(QStringView(blocks.runs[i]));
    }
    return joined;
}

void removeFront(QTextCursor& cursor, int end) {
    cursor.setPosition(0);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Drops the first `units` of the text that LogBox::text() reads.
void cutLogFront(QTextDocument& document, QTextCursor& cursor, std::size_t units) {
    std::size_t remaining = units;
    for (QTextBlock block = document.firstBlock(); block.isValid() && remaining > 0;
         block = block.next()) {
        const auto length = static_cast<std::size_t>(block.length() - 1);
        if (remaining <= length) {
            removeFront(cursor, block.position() + static_cast<int>(remaining));
            return;
        }
        remaining -= length;
        const QTextBlock next = block.next();
        if (!next.isValid()) {
            removeFront(cursor, block.position() + static_cast<int>(length));
            return;
        }
        const std::size_t breakLength = blockBreak(next.userState()).size();
        if (remaining < breakLength) {
            // Between the CR and the LF of a break: the LF stays and now starts the text.
            removeFront(cursor, next.position() - 1);
            document.firstBlock().next().setUserState(blockState(1));
            return;
        }
        remaining -= breakLength;
        if (remaining == 0) {
            removeFront(cursor, next.position());
        }
    }
}

// Appends `added` as LogBox::setText() would have read it after the text the document holds.
void appendLogText(QTextDocument& document, QTextCursor& cursor, std::u16string_view added) {
    const Blocks split = splitBlocks(added);
    cursor.movePosition(QTextCursor::End);
    std::size_t first = 0;
    QTextBlock last = document.lastBlock();
    // A CR that ends the text and an LF that starts what follows are one CR LF.
    if (!split.states.empty() && split.runs.front().empty() && split.states.front() == 1 &&
        last != document.firstBlock() && last.length() == 1 && last.userState() == 2) {
        last.setUserState(blockState(0));
        first = 1;
    }
    // One insertion: the layout forgets only the block it extends and those it adds, where
    // inserting run by run would lay out each block it passes and then forget it again. The runs
    // hold none of the units that insertText() makes a block break.
    QTextBlock block = last;
    cursor.insertText(joinedRuns(split, first));
    for (std::size_t i = first; i < split.states.size(); ++i) {
        block = block.next();
        block.setUserState(split.states[i]);
    }
}

// Keeps each block's shaped glyphs after its layout, so that a repaint of lines that did not
// change draws them again without shaping them anew; a log holds too little for the memory to
// matter.
void keepGlyphs(QTextDocument& document) {
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        block.layout()->setCacheEnabled(true);
    }
}

// The first block that a cut of `units` leaves whole, with the break before it: its layout and
// its pixels stay as they are. Invalid when the cut leaves no such block.
QTextBlock firstKeptBlock(const QTextDocument& document, std::size_t units) {
    std::size_t before = 0;  // the units before the block's text, its break included
    const QTextBlock first = document.firstBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const std::size_t breakLength = block == first ? 0 : blockBreak(block.userState()).size();
        if (block != first && before - breakLength >= units) {
            return block;
        }
        before += static_cast<std::size_t>(block.length() - 1);
        const QTextBlock next = block.next();
        if (next.isValid()) {
            before += blockBreak(next.userState()).size();
        }
    }
    return {};
}

// The break state of each block of `document`, in order.
std::vector<int> breakStates(const QTextDocument& document) {
    std::vector<int> states;
    states.reserve(static_cast<std::size_t>(document.blockCount()));
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        states.push_back(block.userState());
    }
    return states;
}

// A plain text edit that tells where a block stands in its view, and that gives its blocks back
// their breaks when the operator undoes or redoes: the document's undo restores the text and the
// blocks but not their user states, so a lone LF would come back as CR LF.
class LogView : public QPlainTextEdit {
  public:
    explicit LogView(QWidget* parent) : QPlainTextEdit(parent) {
        const QTextDocument* const log = document();
        connect(log, &QTextDocument::undoCommandAdded, this, [this] { stepAdded_ = true; });
        connect(log, &QTextDocument::contentsChanged, this, [this] { followUndo(); });
    }

    // Around the box's own edits, which leave nothing to undo: the breaks they leave are those
    // that undoing everything the operator does next comes back to.
    void beginOwnEdit() { ownEdit_ = true; }
    void endOwnEdit() {
        ownEdit_ = false;
        stepAdded_ = false;
        breaksAtStep_.assign(1, breakStates(*document()));
        lastStep_ = 0;
    }

    qreal top(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset()).top();
    }
    using QPlainTextEdit::blockBoundingRect;

  private:
    // After every change of the text: a new undo step keeps the breaks it leaves; a change that
    // moved to another step is an undo or a redo, and gets the breaks that step had. (Typing
    // merged into the last step leaves the blocks as they were.)
    void followUndo() {
        if (ownEdit_) {
            return;
        }
        const auto step = static_cast<std::size_t>(document()->availableUndoSteps());
        if (stepAdded_ || step == lastStep_ || step >= breaksAtStep_.size()) {
            stepAdded_ = false;
            // What lay beyond this step cannot be redone any more.
            breaksAtStep_.resize(step + 1);
            breaksAtStep_[step] = breakStates(*document());
        } else {
            const std::vector<int>& states = breaksAtStep_[step];
            if (states.size() == static_cast<std::size_t>(document()->blockCount())) {
                auto state = states.begin();
                for (QTextBlock block = document()->firstBlock(); block.isValid();
                     block = block.next()) {
                    block.setUserState(*state++);
                }
            }
        }
        lastStep_ = step;
    }

    bool ownEdit_ = false;
    bool stepAdded_ = false;
    // The breaks of the blocks at each undo step, from none done on.
    std::vector<std::vector<int>> breaksAtStep_;
    std::size_t lastStep_ = 0;

  protected:
    // The base draws every line that meets the bounding rectangle of what is to be drawn; after a
    // tick that is the line the cut shortened and the new lines, with the moved lines between
    // them. Each rectangle of it alone draws only its own lines.
    void paintEvent(QPaintEvent* event) override {
        const QRegion& region = event->region();
        if (region.rectCount() <= 1) {
            QPlainTextEdit::paintEvent(event);
            return;
        }
        for (const QRect& piece : region) {
            QPaintEvent pieceEvent(piece);
            QPlainTextEdit::paintEvent(&pieceEvent);
        }
    }
};

// Where the text of a view ends, from its top.
qreal textBottom(const LogView& view) {
    const QTextBlock last = view.document()->lastBlock();
    return view.top(last) + view.blockBoundingRect(last).height();
}

// Asks for what an edit changed in a view at its top to be drawn: the pixels of the blocks from
// `kept` on, which stood `keptTop` from the top before and whose text ended `keptBottom` from it,
// are moved where they stand now, and only the blocks above them (what the cut shortened) and
// those from `added` on are drawn anew.
void redrawChanged(LogView& view, const QTextBlock& kept, qreal keptTop, qreal keptBottom,
                   const QTextBlock& added) {
    QWidget& viewport = *view.viewport();
    const int width = viewport.width();
    const int height = viewport.height();
    int movedFrom = height;
    if (kept.isValid()) {
        const qreal keptNow = view.top(kept);
        const qreal shift = keptNow - keptTop;
        // Whole pixels only, within the view, upwards: otherwise everything is drawn anew.
        if (shift <= 0 && shift == std::floor(shift) && keptNow >= 0 && keptNow < height) {
            movedFrom = static_cast<int>(keptNow);
            // Only the rows the kept text covered: below them the view was empty and stays so,
            // and moving and drawing that emptiness again would be work for nothing. The rows the
            // move leaves open, which scrolling asks to draw itself, are where the added text
            // goes, or were text and are now below it.
            const int movedUntil =
                std::min(height, static_cast<int>(std::ceil(std::max(keptBottom, keptTop))));
            if (shift < 0 && movedFrom < movedUntil) {
                viewport.scroll(0, static_cast<int>(shift),
                                QRect(0, movedFrom, width, movedUntil - movedFrom));
            }
        }
    }
    viewport.update(QRect(0, 0, width, movedFrom));
    // Below the text, the view was empty and stays so.
    if (added.isValid()) {
        const QTextBlock last = view.document()->lastBlock();
        const auto from = static_cast<int>(std::max<qreal>(0, std::floor(view.top(added))));
        const auto to =
            static_cast<int>(std::ceil(view.top(last) + view.blockBoundingRect(last).height()));
        if (from < height && from < to) {
            viewport.update(QRect(0, from, width, std::min(to, height) - from));
        }
    }
}

}  // namespace

LogBox::LogBox(QWidget& parent, std::u16string_view text) : box_(new LogView(&parent)) {
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box_->setTabChangesFocus(true);
    setText(text);
}

QWidget* LogBox::widget() const {
    return box_;
}

// Block texts hold no-break spaces and line separators as they are, which toPlainText() does not.
std::u16string LogBox::text() const {
    std::u16string text;
    const QTextBlock first = box_->document()->firstBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block != first) {
            text += blockBreak(block.userState());
        }
        text += block.text().toStdU16String();
    }
    return text;
}

void LogBox::setText(std::u16string_view text) {
    auto& view = static_cast<LogView&>(*box_);
    view.beginOwnEdit();
    const Blocks split = splitBlocks(text);
    box_->setPlainText(joinedRuns(split, 0));
    QTextBlock block = box_->document()->firstBlock();
    block.setUserState(-1);
    for (const int state : split.states) {
        block = block.next();
        block.setUserState(state);
    }
    view.endOwnEdit();
}

void LogBox::edit(std::size_t cut, std::u16string_view added) {
    auto& view = static_cast<LogView&>(*box_);
    QTextDocument& document = *view.document();
    QWidget& viewport = *view.viewport();
    QScrollBar& scrollBar = *view.verticalScrollBar();
    // A tick finds the box as the last one left it: caret at the start, view at the top. The text
    // that stays then only moves up, and its pixels are moved instead of being laid out and drawn
    // again. From anywhere else, the whole view is drawn anew.
    const QTextCursor caret = view.textCursor();
    const bool asLeft = scrollBar.value() == scrollBar.minimum() && caret.position() == 0 &&
                        !caret.hasSelection() && viewport.isVisible();
    const QTextBlock kept = asLeft ? firstKeptBlock(document, cut) : QTextBlock();
    const qreal keptTop = kept.isValid() ? view.top(kept) : 0;
    const qreal keptBottom = kept.isValid() ? textBottom(view) : 0;
    int addedFrom = 0;

    // Replacing the text would forget what could be undone; so does this.
    view.beginOwnEdit();
    document.setUndoRedoEnabled(false);
    // Without its signals the layout asks for no repaint of the whole view; what must be drawn
    // is asked for below.
    QAbstractTextDocumentLayout& layout = *document.documentLayout();
    const bool wasQuiet = layout.blockSignals(asLeft);
    // The cut and the append apart, not in one edit block: one change from the start to the end
    // would make the layout forget every block, those the cut leaves whole included.
    QTextCursor cursor(&document);
    cutLogFront(document, cursor, cut);
    addedFrom = document.characterCount() - 1;
    appendLogText(document, cursor, added);
    keepGlyphs(document);
    layout.blockSignals(wasQuiet);
    document.setUndoRedoEnabled(true);
    view.endOwnEdit();
    if (asLeft) {
        // The scroll bar's range follows the document's new height.
        emit layout.documentSizeChanged(layout.documentSize());
    }
    // Where setText() leaves them.
    view.setTextCursor(QTextCursor(&document));
    scrollBar.setValue(scrollBar.minimum());
    if (asLeft) {
        redrawChanged(view, kept, keptTop, keptBottom, document.findBlock(addedFrom));
    }
}

}  // namespace tarnwick::ui::qt
