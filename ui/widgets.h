// Small widget kit shared by every window: fixed-geometry construction helpers,
// coloured panels, shapes, LED check boxes and a line-oriented memo.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QWidget>
#include <functional>
#include <string_view>
#include <vector>

namespace hb::ui {

// The colours the program names.
namespace colors {
inline const QColor ButtonFace{240, 240, 240};
inline const QColor Light3D{227, 227, 227};
inline const QColor Red{255, 0, 0};
inline const QColor Lime{0, 255, 0};
inline const QColor Green{0, 128, 0};
inline const QColor Purple{128, 0, 128};
inline const QColor Orange{255, 128, 0};
inline const QColor White{255, 255, 255};
inline const QColor Black{0, 0, 0};
inline const QColor Yellow{255, 255, 0};
inline const QColor LightBlue{166, 202, 240};
}  // namespace colors

// A filled shape (rectangle, rounded rectangle or circle) whose fill colour is state.
// A colour that is back to the one on screen before the window draws again (one
// tick paints it red, another tick of the same wake-up paints it back) draws
// nothing.
class ShapeWidget : public QWidget {
public:
    enum class Kind { Rectangle, RoundRect, Circle };
    ShapeWidget(QWidget* parent, const QString& name, Kind kind, const QColor& fill, const QRect& geometry);
    void setColor(const QColor& c);
    QColor color() const { return fill_; }
    void setPenColor(const QColor& c) { pen_ = c; update(); }
    QColor penColor() const { return pen_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void drawShape(QPainter& p) const;
    void markDrawn() const { drawn_ = fill_; }  // the fill is on screen, drawn some other way

private:
    Kind kind_;
    QColor fill_;
    QColor pen_{0, 0, 0};
    mutable QColor drawn_;  // the fill last drawn
    bool checkPending_ = false;
};

// A round lamp that is lit or dark, such as an activity light that flashes many
// times a second. A flash draws the lamp alone: it paints what lies under it
// itself, from a copy taken once it is shown (and again after a change of its
// size, place, style, palette, font or enabled state, or of its parent's size), so
// the widgets beneath, a group box's caption and frame for instance, are not drawn
// again on every flash. It stays shown while dark, because showing a widget asks
// the window system where the pointer is, a round trip each time. Nothing under it
// may change otherwise.
class Lamp : public ShapeWidget {
public:
    Lamp(QWidget* parent, const QString& name, const QColor& colour, const QRect& geometry);
    void setLit(bool lit);
    bool lit() const { return lit_; }
    bool keepsWhatLiesUnder() const { return !under_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Until the next copy is taken, the widgets beneath draw what lies under it.
    void forgetWhatLiesUnder();
    void takeWhatLiesUnder();
    QPixmap under_;
    QPixmap litOver_;  // the lit lamp over the copy
    qint64 litUnder_ = 0;
    QColor litFill_, litPen_;
    bool lit_ = true;
    bool taking_ = false;
    bool takePending_ = false;
};

// A two-state LED with a caption, green when off and lime when on.
class LedCheckBox : public QAbstractButton {
public:
    LedCheckBox(QWidget* parent, const QString& name, const QString& text, const QRect& geometry);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A scroll bar drawn by the style in bands of less than 96 rows of pixels. The raster
// engine hands a gradient fill of 96 rows or more to its thread pool and waits
// for it; waking those threads costs about twice what the fill itself does, and a
// log's bar is drawn at every tick that adds lines. A band shows exactly the
// pixels the whole bar shows there. While the pointer is over the bar or a button
// is down, the bar is drawn whole as any scroll bar is, hover and pressed looks
// included.
class BandedScrollBar : public QScrollBar {
public:
    explicit BandedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    static constexpr int kBandRows = 95;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage band_;
};

// The monospaced face of the logs, drawn without shaping: Latin text in it needs
// none, and laying out a log's new lines then skips it, with the same glyphs in
// the same places.
QFont logFont(QFont base);

// A log's vertical bar follows the newest line unless the user has scrolled
// away from it: a user's scroll decides whether it follows, and a range that
// grows takes a following log to its end.
void followNewestLine(QScrollBar* bar);

// What a log of lines is written to: a memo or a log view.
class LineLog {
public:
    virtual ~LineLog() = default;
    virtual int lineCount() const = 0;
    virtual void clear() = 0;
    virtual void addLine(const QString& line) = 0;
    virtual void addLines(const QStringList& lines) = 0;
};

// A multi-line text kept the way the program's logs are: its lines can be counted
// (an empty line after the final line break is no line), added, and text appended
// to the current last line.
class Memo : public QPlainTextEdit, public LineLog {
public:
    Memo(QWidget* parent, const QString& name, const QRect& geometry, bool readOnly);
    // Long lines wrap on screen only: the text keeps its lines, and the log needs
    // no horizontal scroll bar.
    void wrapInView();
    int lineCount() const override;  // text lines, however they wrap on screen
    QStringList lines() const;
    void clear() override { QPlainTextEdit::clear(); }
    // Adds a line: after a final line break it is written with its own line break;
    // after an unfinished line it starts a new line and is left unfinished.
    // Adding an empty line so ends the current line.
    void addLine(const QString& line) override;
    // Adds several lines with one edit.
    void addLines(const QStringList& lines) override;
    // Appends text to the end of the current last line.
    void appendText(const QString& text);
};

// A bordered panel with a centred caption whose fill and text colours are state.
// It paints them itself: replies recolour panels many times a second, and a
// palette change per recolouring costs far more.
class Panel : public QLabel {
public:
    Panel(QWidget* parent, const QString& text) : QLabel(text, parent) {}
    void setColors(const QColor& fill, const QColor& text);
    QColor fill() const { return fill_; }
    QColor textColor() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor fill_{colors::Light3D};
    QColor text_{colors::Black};
};

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& g);
// A bordered panel with a centred caption and a fill colour (the fill is state).
QLabel* panel(QWidget* parent, const QString& name, const QString& text, const QRect& g,
              const QColor& fill = colors::Light3D, bool sunken = false);
void setPanelColors(QLabel* panel, const QColor& fill, const QColor& text);
// The status colours of a fault or flag panel: neutral 3-D light, lit red with
// white text, or the orange of a fault kind.
enum class PanelState { Neutral, Lit, Kind };
void paintPanel(QLabel* panel, PanelState state);
QColor panelColor(const QWidget* panel);
QColor panelTextColor(const QWidget* panel);
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& g);
QLineEdit* edit(QWidget* parent, const QString& name, const QString& text, const QRect& g, int maxLength = 0);
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, const QRect& g, bool checked);
QRadioButton* radio(QWidget* parent, const QString& name, const QString& text, const QRect& g, bool checked);
QGroupBox* group(QWidget* parent, const QString& name, const QString& title, const QRect& g);
QSlider* trackBar(QWidget* parent, const QString& name, int min, int max, int pos, const QRect& g);
// A plain container widget with a name and a fixed place.
QWidget* area(QWidget* parent, const QString& name, const QRect& g);

}  // namespace hb::ui

namespace hb::ui {

// Runs a handler when the widget loses keyboard focus (the "Exit" of an edit).
void onFocusOut(QWidget* widget, std::function<void()> handler);

// Runs an entry's commit unless one is already running: a message box taking the
// focus away from the edit does not commit it a second time. `committing` is the
// flag the entries of one window share.
void commitOnce(bool& committing, const std::function<void()>& commit);

}  // namespace hb::ui

namespace hb::ui {

// Runs a handler after the widget has handled a mouse-button release over it
// (a click made with the mouse, never one made with the keyboard).
void onMouseUp(QWidget* widget, std::function<void()> handler);

// A log of at most 50 lines kept in a memo or a log view: it is cleared before a line is
// added when it holds more than 49. While batching, lines and clears are
// collected and applied in one edit by flush(), with the same result as adding
// them one by one, and the memo is drawn once for the whole edit.
class BatchedLog {
public:
    explicit BatchedLog(LineLog* memo) : memo_(memo) {}
    int lineCount() const { return batching_ ? count_ : memo_->lineCount(); }
    void clear();
    void addLine(const QString& line);
    // Clears first when the log is full, then adds the line.
    void addLogLine(const QString& line);
    // The same for a line given as UTF-8. While batching, the line is kept in
    // storage reused from tick to tick: adding costs no allocation, and only the
    // lines that survive the clears of the tick reach the memo.
    void addLogLine(std::string_view line);
    void beginBatch();
    void flush();

private:
    QString& nextSlot();
    LineLog* memo_;
    bool batching_ = false;
    bool cleared_ = false;
    QStringList pending_;  // the first used_ entries are the lines of this tick
    int used_ = 0;
    int count_ = 0;
};

}  // namespace hb::ui
