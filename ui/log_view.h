// A read-only log of whole lines, drawn the way a read-only Memo draws the same
// lines, that costs little to add to: it keeps its lines as strings, without a
// text document, and lines that arrive while the log follows its end scroll the
// view on screen and only they are drawn. Its text can be selected with the
// mouse and copied.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <utility>
#include <vector>

#include "ui/widgets.h"

namespace hb::ui {

class LogView : public QAbstractScrollArea, public LineLog {
public:
    LogView(QWidget* parent, const QString& name, const QRect& geometry);

    int lineCount() const override { return static_cast<int>(lines_.size()); }
    QStringList lines() const;
    QString toPlainText() const;
    void clear() override;
    void addLine(const QString& line) override { addLines({line}); }
    void addLines(const QStringList& lines) override;

    QString selectedText() const;
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    struct Line {
        QString text;
        qreal width = 0;
    };
    // A place in the text: a row (the row after the last line is the empty one
    // after its line break) and a column in it.
    struct Place {
        int row = 0;
        int column = 0;
        bool operator<(const Place& o) const { return row != o.row ? row < o.row : column < o.column; }
        bool operator==(const Place& o) const { return row == o.row && column == o.column; }
    };

    int rows() const { return lineCount() + 1; }
    int topOffset(int top) const;  // where row 0 is drawn when the first shown row is top
    int rowTop(int row) const;     // in the viewport, as shown now
    qreal textX(int row, int column) const;
    qreal widthOf(const QString& text) const;
    Place placeAt(const QPoint& viewportPos) const;
    // The word at a place between characters: the one ending there, else the one
    // starting there; a word is a run of letters and digits, or of other marks.
    // Empty between blanks.
    std::pair<Place, Place> wordAt(const Place& p) const;
    std::pair<Place, Place> lineAt(int row) const;  // the whole line, without its break
    std::pair<Place, Place> selection() const;      // its start and its end, in order
    void extendSelectionTo(const QPoint& viewportPos);
    void dragScrollTick();
    QString rowText(int row) const;
    void measureFont();
    void updateRanges();
    void setSelection(const Place& anchor, const Place& cursor);
    void updateRows(int first, int last);
    void publishSelection() const;

    std::vector<Line> lines_;
    int lineHeight_ = 0;
    qreal baseline_ = 0;
    qreal charWidth_ = 0;  // the advance of every character, in a fixed-pitch font
    qreal widest_ = 0;
    int shownTop_ = 0;    // the vertical value the viewport shows
    int shownLeft_ = 0;   // the horizontal value the viewport shows
    Place anchor_, cursor_;
    bool selecting_ = false;
    // What a drag selects: characters, or whole words after a double click, or
    // whole lines after a triple click, from the unit first clicked.
    enum class Unit { Character, Word, Line };
    Unit unit_ = Unit::Character;
    Place unitFrom_, unitTo_;
    QPoint dragAt_;        // where the pointer is while a selection is dragged
    QTimer dragScroll_;    // scrolls while it is held past an edge
    QElapsedTimer sinceDoubleClick_;
    QPoint doubleClickAt_;
};

}  // namespace hb::ui
