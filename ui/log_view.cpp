/*
 * Each line's text is stored in lines_ together with its measured width, and paintEvent draws only
 * the rows the dirty rectangle covers. Row positions come from shownTop_, shownLeft_ and
 * lineHeight_. measureFont sets the row height, the baseline and, in a fixed-pitch face, a
 * per-character width that widthOf relies on. updateRanges turns the row count and widest_ into
 * scroll bar ranges, and scrollContentsBy moves the pixels already on screen. The mouse handlers
 * turn pointer positions into Places through placeAt, widen them with wordAt or lineAt, and store
 * them through setSelection, which repaints only the rows that the old and new selections span.
 */
#include "ui/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace hb::ui {

namespace {

// The space a plain text view leaves around its text.
constexpr int kMargin = 4;

// Letters, digits and the underscore form one class of word; wordAt groups every other non-blank
// character into runs of their own.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

LogView::LogView(QWidget* parent, const QString& name, const QRect& g) : QAbstractScrollArea(parent) {
    setObjectName(name);
    setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, this));
    setGeometry(g);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(logFont(font()));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(20);
    // This must come before updateRanges, which divides by lineHeight_; lineHeight_ is 0 until
    // measured.
    measureFont();
    dragScroll_.setInterval(50);
    connect(&dragScroll_, &QTimer::timeout, this, [this] { dragScrollTick(); });
    // The call receives the banded bar installed above, not the default one.
    followNewestLine(verticalScrollBar());
    updateRanges();
}

QStringList LogView::lines() const {
    QStringList out;
    out.reserve(lineCount());
    for (const Line& l : lines_) out.append(l.text);
    return out;
}

// Every line ends in a newline, the last one included, so lines "a" and "b" give "a\nb\n" and an
// empty log gives "".
QString LogView::toPlainText() const {
    QString out;
    for (const Line& l : lines_) {
        out += l.text;
        out += QLatin1Char('\n');
    }
    return out;
}

void LogView::clear() {
    lines_.clear();
    widest_ = 0;
    anchor_ = cursor_ = {};
    // Dropping selecting_ makes a drag already under way extend nothing, and it makes a pending
    // drag-scroll tick stop itself.
    selecting_ = false;
    dragScroll_.stop();
    updateRanges();
    viewport()->update();
}

void LogView::addLines(const QStringList& added) {
    if (added.isEmpty()) return;
    const int first = lineCount();
    for (const QString& text : added) {
        const qreal width = widthOf(text);
        // widest_ only grows here; it is rebuilt from zero only when the font changes.
        widest_ = std::max(widest_, width + 2 * kMargin);
        lines_.push_back({text, width});
    }
    // A following log scrolls here, moving what is on screen; the new lines are
    // then the only ones drawn.
    updateRanges();
    // rows() - 1 is the empty row after the last line. With 3 lines plus 2 added, first is 3 and
    // rows 3 to 5 are repainted.
    updateRows(first, rows() - 1);
}

void LogView::measureFont() {
    // One line as a plain text view lays it out: its height and its baseline.
    QTextLayout layout(QStringLiteral("0"), font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    qreal h = line.height();
    // A negative leading shrinks the row by its ceiling: a height of 17.4 with leading -1.5
    // becomes 16.4, then 16.
    if (line.leading() < 0) h += std::ceil(line.leading());
    // The minimum of 1 keeps every division by lineHeight_ away from zero.
    lineHeight_ = std::max(1, static_cast<int>(h));
    baseline_ = line.ascent() + std::max<qreal>(0, line.leading());
    // In a fixed-pitch face the advance of "0" stands for every character. A zero value sends
    // every width in widthOf to the font metrics.
    charWidth_ = QFontInfo(font()).fixedPitch() ? line.naturalTextWidth() : 0;
}

qreal LogView::widthOf(const QString& text) const {
    // Trailing blanks take no width, as in a laid-out line.
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' ')) --n;
    const QStringView shown = QStringView(text).left(n);
    // Printable ASCII in a fixed-pitch face is as wide as its characters; anything
    // else is measured.
    if (charWidth_ > 0 && std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; }))
        return static_cast<qreal>(n) * charWidth_;
    return QFontMetricsF(font()).horizontalAdvance(shown.toString());
}

// The margin above row 0 shows only while the view is at the top. Once it scrolls, the first shown
// row starts at y 0.
int LogView::topOffset(int top) const { return top == 0 ? kMargin : 0; }

// With lineHeight_ 16, row 2 is drawn at 4 + 32 = 36 when shownTop_ is 0. When shownTop_ is 5, row
// 7 is drawn at 32. Rows above the view get negative values.
int LogView::rowTop(int row) const { return topOffset(shownTop_) + (row - shownTop_) * lineHeight_; }

QString LogView::rowText(int row) const {
    // Any row out of range, the row after the last line included, reads as an empty line.
    return row >= 0 && row < lineCount() ? lines_[static_cast<size_t>(row)].text : QString();
}

qreal LogView::textX(int row, int column) const {
    const QString text = rowText(row);
    const qreal x = kMargin - shownLeft_;
    if (column <= 0) return x;
    // The prefix is measured rather than taken from the stored width, so columns inside
    // proportional text land exactly.
    return x + QFontMetricsF(font()).horizontalAdvance(text.left(column));
}

LogView::Place LogView::placeAt(const QPoint& pos) const {
    Place p;
    const int rowsAbove = pos.y() - topOffset(shownTop_);
    // floor, unlike integer division, keeps points above the view above shownTop_: y = -5 with a
    // line height of 16 gives -1, one row up.
    p.row = shownTop_ + static_cast<int>(std::floor(static_cast<double>(rowsAbove) / lineHeight_));
    if (p.row < 0) return {0, 0};
    // Points below the text land at the start of the empty row after the last line.
    if (p.row >= rows()) return {rows() - 1, 0};
    const QString text = rowText(p.row);
    const QFontMetricsF fm(font());
    qreal x = kMargin - shownLeft_;
    int column = 0;
    // A column is chosen by the nearer character edge. With an 8-pixel character starting at x 4,
    // pointer x 7 gives column 0 and pointer x 9 gives column 1.
    for (; column < text.size(); ++column) {
        const qreal w = fm.horizontalAdvance(text.at(column));
        if (pos.x() < x + w / 2) break;
        x += w;
    }
    p.column = column;
    return p;
}

void LogView::updateRanges() {
    const int viewHeight = viewport()->height();
    // Whole lines that fit above the bottom margin, the last one's included.
    const int fit = (viewHeight - 2 * kMargin - 1) / lineHeight_;
    const int shown = std::clamp(fit, 0, rows());
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // Horizontal values are pixels, running up to the widest line less the viewport width.
    h->setRange(0, std::max(0, static_cast<int>(widest_) - viewport()->width()));
    h->setPageStep(viewport()->width());
    v->setPageStep(shown);
    // Vertical values count rows, and the empty row after the last line is among them. With 10
    // lines and 5 shown, the range is 0 to 6.
    v->setRange(0, std::max(0, rows() - shown));
}

void LogView::updateRows(int first, int last) {
    // The band is clipped to the viewport, so rows wholly off screen repaint nothing.
    const int top = std::max(0, rowTop(first));
    const int bottom = std::min(viewport()->height(), rowTop(last + 1));
    if (bottom > top) viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
}

// The deltas Qt passes are ignored, because the top margin appears or disappears along with row 0.
// Moving from value 0 to value 1 with 16-pixel lines takes row 0 from y 4 to y -16, a shift of
// -20.
void LogView::scrollContentsBy(int, int) {
    const int oldY = topOffset(shownTop_) - shownTop_ * lineHeight_;
    const int oldX = shownLeft_;
    shownTop_ = verticalScrollBar()->value();
    shownLeft_ = horizontalScrollBar()->value();
    const int dy = topOffset(shownTop_) - shownTop_ * lineHeight_ - oldY;
    const int dx = oldX - shownLeft_;
    if (dx != 0 || dy != 0) viewport()->scroll(dx, dy);
}

void LogView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The viewport size decides how many rows fit and how far the view can scroll sideways.
    updateRanges();
}

void LogView::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() != QEvent::FontChange) return;
    measureFont();
    // A new font changes every width, and the widest one may shrink, so widest_ restarts from
    // zero.
    widest_ = 0;
    for (Line& l : lines_) {
        l.width = widthOf(l.text);
        widest_ = std::max(widest_, l.width + 2 * kMargin);
    }
    updateRanges();
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    p.setFont(font());
    const QRect area = e->rect();
    const QPalette& pal = palette();
    // Integer division maps the dirty rectangle to rows. last stops at the final real line, so the
    // empty row after it is never drawn.
    const int first = std::max(shownTop_, shownTop_ + (area.top() - topOffset(shownTop_)) / lineHeight_);
    const int last = std::min(lineCount() - 1, shownTop_ + (area.bottom() - topOffset(shownTop_)) / lineHeight_);
    const auto [from, to] = selection();
    // anchor_ equal to cursor_ is an empty selection, drawn as plain text.
    const bool selected = !(from == to);
    const qreal x = kMargin - shownLeft_;
    for (int row = first; row <= last; ++row) {
        const Line& line = lines_[static_cast<size_t>(row)];
        const int y = rowTop(row);
        if (!selected || row < from.row || row > to.row) {
            p.setPen(pal.color(QPalette::Text));
            p.drawText(QPointF(x, y + baseline_), line.text);
            continue;
        }
        // The selected part of the row; past the line's end it covers one blank
        // more, for the line break.
        const qreal left = row == from.row ? textX(row, from.column) : x;
        const qreal right = row == to.row ? textX(row, to.column)
                                          : x + line.width + QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
        const QRect marked(QPointF(left, y).toPoint(), QPointF(right, y + lineHeight_).toPoint());
        p.save();
        // The row is drawn twice: once in the text colour outside the marked rectangle, once in
        // the highlight colour inside it. A selection edge can therefore split a glyph.
        p.setClipRegion(QRegion(viewport()->rect()).subtracted(marked));
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QPointF(x, y + baseline_), line.text);
        p.setClipRect(marked);
        p.fillRect(marked, pal.color(QPalette::Highlight));
        p.setPen(pal.color(QPalette::HighlightedText));
        p.drawText(QPointF(x, y + baseline_), line.text);
        p.restore();
    }
}

std::pair<LogView::Place, LogView::Place> LogView::selection() const {
    // Places order by row, then by column, so a drag upward still yields the earlier place first.
    return {std::min(anchor_, cursor_), std::max(anchor_, cursor_)};
}

QString LogView::selectedText() const {
    const auto [from, to] = selection();
    if (from == to) return {};
    QString out;
    for (int row = from.row; row <= to.row; ++row) {
        const QString text = rowText(row);
        const int start = row == from.row ? from.column : 0;
        const int end = row == to.row ? to.column : static_cast<int>(text.size());
        // From {0,2} to {1,0} over the line "abcd", the text is "cd\n".
        out += text.mid(start, end - start);
        if (row < to.row) out += QLatin1Char('\n');
    }
    return out;
}

void LogView::setSelection(const Place& anchor, const Place& cursor) {
    const auto [oldFrom, oldTo] = selection();
    anchor_ = anchor;
    cursor_ = cursor;
    const auto [from, to] = selection();
    // The old rows are repainted too, so rows that leave the selection lose their highlight.
    if (!(oldFrom == oldTo)) updateRows(oldFrom.row, oldTo.row);
    if (!(from == to)) updateRows(from.row, to.row);
}

void LogView::selectAll() {
    // The selection ends at the empty row after the last line, so lines "a" and "b" copy as
    // "a\nb\n". An empty log gives an empty selection.
    setSelection({0, 0}, {rows() - 1, 0});
    publishSelection();
}

void LogView::copy() const {
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void LogView::publishSelection() const {
    QClipboard* clipboard = QApplication::clipboard();
    const QString text = selectedText();
    // The text goes only to the clipboard's selection mode, and only where the platform supports
    // one.
    if (clipboard->supportsSelection() && !text.isEmpty()) clipboard->setText(text, QClipboard::Selection);
}

std::pair<LogView::Place, LogView::Place> LogView::wordAt(const Place& p) const {
    const QString text = rowText(p.row);
    const int at = std::min(p.column, static_cast<int>(text.size()));
    int i = -1;
    // The character before the place wins over the one after it.
    if (at > 0 && !text.at(at - 1).isSpace()) i = at - 1;
    else if (at < text.size() && !text.at(at).isSpace()) i = at;
    if (i < 0) return {{p.row, at}, {p.row, at}};
    const bool word = isWordChar(text.at(i));
    // Text in "foo.bar" at column 3 gives 0 to 3, "foo". At column 4 it gives 3 to 4, ".".
    auto same = [&](QChar d) { return !d.isSpace() && isWordChar(d) == word; };
    int start = i, end = i + 1;
    while (start > 0 && same(text.at(start - 1))) --start;
    while (end < text.size() && same(text.at(end))) ++end;
    return {{p.row, start}, {p.row, end}};
}

std::pair<LogView::Place, LogView::Place> LogView::lineAt(int row) const {
    return {{row, 0}, {row, static_cast<int>(rowText(row).size())}};
}

void LogView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    const Place at = placeAt(pos);
    selecting_ = true;
    dragAt_ = pos;
    // A press within the double-click interval and the drag distance of the last double click
    // counts as a third click.
    if (sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (pos - doubleClickAt_).manhattanLength() <= QApplication::startDragDistance()) {
        // A third click: the whole line.
        sinceDoubleClick_.invalidate();
        unit_ = Unit::Line;
        std::tie(unitFrom_, unitTo_) = lineAt(at.row);
        setSelection(unitFrom_, unitTo_);
        return;
    }
    unit_ = Unit::Character;
    // With Shift the anchor stays and only the cursor moves. Without it the selection collapses to
    // an empty one at the press point.
    setSelection(e->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    const auto [from, to] = wordAt(placeAt(pos));
    unit_ = Unit::Word;
    unitFrom_ = from;
    unitTo_ = to;
    selecting_ = true;
    dragAt_ = pos;
    // The next press checks this timer for a triple click.
    sinceDoubleClick_.start();
    doubleClickAt_ = pos;
    setSelection(from, to);
}

void LogView::extendSelectionTo(const QPoint& pos) {
    const Place at = placeAt(pos);
    Place from = at, to = at;
    if (unit_ == Unit::Word) {
        std::tie(from, to) = wordAt(at);
    } else if (unit_ == Unit::Line) {
        std::tie(from, to) = lineAt(at.row);
    }
    // Words and lines keep the first-clicked unit whole. A drag before the unit anchors at its
    // end; any other drag anchors at its start and runs to the later end. With "bar" at 4 to 7 and
    // a drag onto 0 to 3, the selection is {r,7} to {r,0}.
    if (unit_ == Unit::Character) setSelection(anchor_, at);
    else if (from < unitFrom_) setSelection(unitTo_, from);
    else setSelection(unitFrom_, std::max(to, unitTo_));
}

void LogView::mouseMoveEvent(QMouseEvent* e) {
    // Moves after a release, or with the left button up, leave the selection alone.
    if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
    dragAt_ = e->position().toPoint();
    // Held past an edge, the log scrolls on its own a step at a time.
    if (viewport()->rect().contains(dragAt_)) dragScroll_.stop();
    else if (!dragScroll_.isActive()) dragScroll_.start();
    extendSelectionTo(dragAt_);
}

void LogView::dragScrollTick() {
    if (!selecting_) {
        dragScroll_.stop();
        return;
    }
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // Each tick scrolls one step for each edge the pointer is past. That is one row vertically, or
    // 20 pixels sideways.
    if (dragAt_.y() < 0) v->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (dragAt_.y() >= viewport()->height()) v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (dragAt_.x() < 0) h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (dragAt_.x() >= viewport()->width()) h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The text under the pointer has moved, so the selection is extended again.
    extendSelectionTo(dragAt_);
}

void LogView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        dragScroll_.stop();
        // A finished drag offers its text to the platform's selection.
        publishSelection();
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void LogView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (e->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (e->matches(QKeySequence::MoveToEndOfDocument)) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void LogView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    // The menu is built on each request and lives only for exec. Copy is enabled only when text is
    // selected, Select All only when there are lines.
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &LogView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(!selectedText().isEmpty());
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select All"), this, &LogView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(lineCount() > 0);
    menu.exec(e->globalPos());
}

}  // namespace hb::ui
