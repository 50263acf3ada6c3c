/*
 * Implements the shared widget kit: helpers that create a widget with a name and a fixed geometry,
 * self-painted shapes, lamps and panels, an LED check box, a scroll bar painted in bands, a
 * line-oriented memo, event-filter hooks and a log that batches lines. ShapeWidget records a new
 * colour at once but decides whether to repaint in a queued call, so a colour that changes and
 * then changes back within one wake-up draws nothing. Lamp builds on ShapeWidget by keeping a
 * render of what lies beneath it, and it paints that render itself. Memo installs a
 * BandedScrollBar and calls followNewestLine on it. BatchedLog writes through LineLog, collecting
 * lines between beginBatch and flush.
 */
#include "ui/widgets.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleOptionSlider>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "util/log_limit.h"

namespace hb::ui {

ShapeWidget::ShapeWidget(QWidget* parent, const QString& name, Kind kind, const QColor& fill, const QRect& g)
    : QWidget(parent), kind_(kind), fill_(fill), drawn_(fill) {
    setObjectName(name);
    setGeometry(g);
    // Clicks pass through the shape to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A rectangle covers every pixel of its widget: a change of colour need not
    // draw what lies under it first.
    if (kind == Kind::Rectangle) setAttribute(Qt::WA_OpaquePaintEvent);
}

void ShapeWidget::setColor(const QColor& c) {
    if (c == fill_) return;
    fill_ = c;
    // Decided once the handlers of this wake-up have run, before the window
    // draws: only a colour that differs from the one drawn is drawn.
    if (checkPending_) return;
    // The flag limits a burst of changes to one queued check, and the check clears the flag before
    // it compares, so a later change queues a new check.
    checkPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkPending_ = false;
            if (fill_ != drawn_) update();
        },
        Qt::QueuedConnection);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawShape(p);
}

// Records the colour it paints in drawn_, which is mutable so this const method can set it;
// setColor's queued check compares against it. The half-pixel inset centres the 1-pixel pen on
// whole pixels inside the widget.
void ShapeWidget::drawShape(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pen_, 1));
    p.setBrush(fill_);
    drawn_ = fill_;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (kind_) {
        case Kind::Rectangle: p.drawRect(r); break;
        case Kind::RoundRect: p.drawRoundedRect(r, 4, 4); break;
        case Kind::Circle: p.drawEllipse(r); break;
    }
}

Lamp::Lamp(QWidget* parent, const QString& name, const QColor& colour, const QRect& g)
    : ShapeWidget(parent, name, Kind::Circle, colour, g) {
    // Watching the parent lets a resize of the parent drop the copy as well.
    if (parent) parent->installEventFilter(this);
}

void Lamp::setLit(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    if (taking_) return;  // the copy shows what lies under the lamp, without it
    QPainter p(this);
    // With no copy, WA_OpaquePaintEvent is off, so a dark lamp draws nothing and the widgets
    // beneath show through.
    if (under_.isNull()) {
        if (lit_) drawShape(p);
        return;
    }
    if (!lit_) {
        p.drawPixmap(0, 0, under_);
        return;
    }
    // Lit over the copy: the round, smoothed shape is drawn once for its colours
    // and the copy it lies on, and each flash shows that picture.
    if (litOver_.isNull() || litUnder_ != under_.cacheKey() || litFill_ != color() || litPen_ != penColor()) {
        litOver_ = under_.copy();
        QPainter over(&litOver_);
        drawShape(over);
        litUnder_ = under_.cacheKey();
        litFill_ = color();
        litPen_ = penColor();
    }
    p.drawPixmap(0, 0, litOver_);
    // The shape may have been drawn onto the cache during an earlier paint, so drawn_ is set here
    // to the colour now on screen; this keeps setColor's queued check from repainting for nothing.
    markDrawn();
}

void Lamp::showEvent(QShowEvent* e) {
    ShapeWidget::showEvent(e);
    // At a new place or size the old copy shows the wrong pixels.
    forgetWhatLiesUnder();
}

void Lamp::moveEvent(QMoveEvent* e) {
    ShapeWidget::moveEvent(e);
    forgetWhatLiesUnder();
}

void Lamp::resizeEvent(QResizeEvent* e) {
    ShapeWidget::resizeEvent(e);
    forgetWhatLiesUnder();
}

void Lamp::changeEvent(QEvent* e) {
    ShapeWidget::changeEvent(e);
    switch (e->type()) {
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        // Each of these changes can alter what the window draws at the lamp's place.
        case QEvent::EnabledChange: forgetWhatLiesUnder(); break;
        default: break;
    }
}

bool Lamp::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parent() && e->type() == QEvent::Resize) forgetWhatLiesUnder();
    // Returning false lets the parent handle its own resize as usual.
    return false;
}

void Lamp::forgetWhatLiesUnder() {
    if (!under_.isNull()) {
        under_ = QPixmap();
        // Without the copy the lamp no longer paints every pixel, so Qt must draw the widgets
        // beneath again.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        update();
    }
    // Taken once the events at hand are handled: a show or a move comes before
    // the widgets beneath have their final state.
    if (takePending_ || !isVisible()) return;
    // Several calls within one pass of events share one zero-delay take. A hidden lamp schedules
    // none, because its show event calls this again.
    takePending_ = true;
    QTimer::singleShot(0, this, [this] { takeWhatLiesUnder(); });
}

void Lamp::takeWhatLiesUnder() {
    takePending_ = false;
    // The state may have changed before the timer fired: a lamp that was hidden, already holds a
    // copy or has no area takes nothing.
    if (!isVisible() || !under_.isNull() || size().isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels; for example, a 12×12 lamp at ratio 2 gets a 24×24
    // pixmap marked with ratio 2, so drawing it at (0, 0) covers the lamp exactly.
    QPixmap under(size() * ratio);
    under.setDevicePixelRatio(ratio);
    {
        // The window draws this place as it shows it, every widget beneath
        // included, with the lamp drawing nothing.
        QScopedValueRollback<bool> taking(taking_, true);
        QWidget* w = window();
        // The source region is the lamp's rectangle in window coordinates, and its corner lands at
        // the pixmap's origin; taking_ makes the lamp's own paintEvent return at once during this
        // render.
        w->render(&under, QPoint(), QRegion(QRect(mapTo(w, QPoint(0, 0)), size())),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    under_ = under;
    // With a copy, both the dark and the lit branch cover the whole widget, so Qt can skip drawing
    // what lies beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LedCheckBox::LedCheckBox(QWidget* parent, const QString& name, const QString& text, const QRect& g)
    : QAbstractButton(parent) {
    setObjectName(name);
    setText(text);
    setCheckable(true);
    setGeometry(g);
    setFocusPolicy(Qt::StrongFocus);
}

// The text starts at x = 18 (the 12-pixel LED plus a 6-pixel gap); the extra 22 pixels also leave
// 4 pixels after the text.
QSize LedCheckBox::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 22, 16}; }

void LedCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = 12;
    // The LED is centred vertically; at a height of 16 its top is at 2.
    const QRectF led(1.5, (height() - d) / 2.0, d, d);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(isChecked() ? colors::Lime : colors::Green);
    p.drawEllipse(led);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(d + 6, 0, width() - d - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The widget paints without the style, so it draws its own dotted focus frame.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

BandedScrollBar::BandedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void BandedScrollBar::paintEvent(QPaintEvent* e) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The banded path is used only in the idle look: no hover, no pressed slider and no mouse
    // button held anywhere.
    const bool plain = !underMouse() && !isSliderDown() && QGuiApplication::mouseButtons() == Qt::NoButton;
    const qreal ratio = devicePixelRatioF();
    // Band heights are in logical pixels, so each band image stays under 96 device rows; for
    // example, ratio 1 gives 95 rows and ratio 2 gives 47 logical rows, which is 94 device rows.
    const int bandHeight = std::max(1, static_cast<int>(kBandRows / ratio));
    if (!plain || height() <= bandHeight) {
        QScrollBar::paintEvent(e);
        return;
    }
    option.subControls = QStyle::SC_All;
    // Every part of the bar is drawn and none is active, which is the plain look the condition
    // above chose.
    option.activeSubControls = QStyle::SC_None;
    const QSize bandSize(width(), bandHeight);
    // The image is reallocated only when the width or the pixel ratio changes; otherwise it is
    // reused from paint to paint.
    if (band_.size() != bandSize * ratio || band_.devicePixelRatio() != ratio) {
        band_ = QImage(bandSize * ratio, QImage::Format_ARGB32_Premultiplied);
        band_.setDevicePixelRatio(ratio);
    }
    QPainter p(this);
    // For example, a bar 200 pixels high at ratio 1 gets bands at 0, 95 and 190; the painter clips
    // the last one at the bar's edge. Bands outside the repaint region are skipped.
    for (int top = 0; top < height(); top += bandHeight) {
        if (!e->region().intersects(QRect(QPoint(0, top), bandSize))) continue;
        // Each band is drawn whole on an image of its own: a painter clipped to
        // the band would draw some of the style's lines differently.
        band_.fill(Qt::transparent);
        QPainter b(&band_);
        // Shifting up by top lays out the whole bar as usual, and only its rows from top onward
        // land on the image.
        b.translate(0, -top);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &b, this);
        b.end();
        p.drawImage(0, top, band_);
    }
}

QFont logFont(QFont f) {
    f.setFamily("DejaVu Sans Mono");
    // The style hint picks a monospaced fallback when the family is absent.
    f.setStyleHint(QFont::Monospace);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

void followNewestLine(QScrollBar* bar) {
    // Whether the log follows is kept, not read from the bar at each new line:
    // the range also grows after a line was added, when a long line brings in
    // the horizontal scroll bar, and a log that then stood one line short of the
    // end would never follow again.
    auto following = std::make_shared<bool>(true);
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [bar, following](int value) { *following = value >= bar->maximum(); });
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, following](int, int maximum) {
        if (*following) bar->setValue(maximum);
    });
}

Memo::Memo(QWidget* parent, const QString& name, const QRect& g, bool readOnly) : QPlainTextEdit(parent) {
    setObjectName(name);
    // The banded bar is installed before the following is connected, so followNewestLine watches
    // this bar.
    setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, this));
    setGeometry(g);
    setReadOnly(readOnly);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(logFont(font()));
    followNewestLine(verticalScrollBar());
}

void Memo::wrapInView() {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int Memo::lineCount() const {
    const QTextDocument* d = document();
    int n = d->blockCount();
    // Block length counts the separator, so an empty block has length 1. For example, "a\nb\n" has
    // three blocks, and the last has length 1, so the count is 2. An empty document gives 1 − 1 =
    // 0.
    if (d->lastBlock().length() <= 1) --n;  // an empty last line does not count
    return n < 0 ? 0 : n;
}

QStringList Memo::lines() const {
    QStringList out = toPlainText().split('\n');
    // "a\nb\n" splits to ["a", "b", ""], and the empty tail is dropped; "" gives an empty list.
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

void Memo::addLine(const QString& line) { addLines({line}); }

void Memo::addLines(const QStringList& ls) {
    if (ls.isEmpty()) return;
    // After an unfinished line, the break goes first and the new text stays unfinished: "a" plus
    // ["b", "c"] gives "a\nb\nc". After a final break: "a\n" gives "a\nb\nc\n".
    appendText(document()->lastBlock().length() > 1 ? '\n' + ls.join('\n') : ls.join('\n') + '\n');
}

void Memo::appendText(const QString& text) {
    // The caret stays where the user put it.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);  // a log that follows is taken to its end by the range that grows
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& g) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(g);
    return l;
}

void Panel::setColors(const QColor& fill, const QColor& text) {
    // The panel repaints only when a colour changes.
    if (fill == fill_ && text == text_) return;
    fill_ = fill;
    text_ = text;
    update();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), fill_);
    drawFrame(&p);
    p.setPen(text_);
    p.setFont(font());
    // The frame is drawn over the fill, and the text goes inside the frame's contents rectangle.
    p.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

QLabel* panel(QWidget* parent, const QString& name, const QString& text, const QRect& g, const QColor& fill,
              bool sunken) {
    auto* l = new Panel(parent, text);
    l->setObjectName(name);
    l->setGeometry(g);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameStyle(QFrame::Panel | (sunken ? QFrame::Sunken : QFrame::Raised));
    l->setLineWidth(1);
    l->setColors(fill, colors::Black);
    return l;
}

void setPanelColors(QLabel* p, const QColor& fill, const QColor& text) {
    // A Panel paints its colours itself; any other QLabel gets them through its palette.
    if (auto* panel = dynamic_cast<Panel*>(p)) {
        panel->setColors(fill, text);
        return;
    }
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, fill);
    pal.setColor(QPalette::WindowText, text);
    p->setPalette(pal);
}

void paintPanel(QLabel* p, PanelState state) {
    switch (state) {
        case PanelState::Neutral: setPanelColors(p, colors::Light3D, colors::Black); break;
        case PanelState::Lit: setPanelColors(p, colors::Red, colors::White); break;
        case PanelState::Kind: setPanelColors(p, colors::Orange, colors::Black); break;
    }
}

QColor panelColor(const QWidget* p) {
    if (auto* panel = dynamic_cast<const Panel*>(p)) return panel->fill();
    return p->palette().color(QPalette::Window);
}

QColor panelTextColor(const QWidget* p) {
    if (auto* panel = dynamic_cast<const Panel*>(p)) return panel->textColor();
    return p->palette().color(QPalette::WindowText);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& g) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(g);
    // Keeps the button from becoming a dialog's default button when it takes focus.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* edit(QWidget* parent, const QString& name, const QString& text, const QRect& g, int maxLength) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(g);
    // A length of 0 or less leaves QLineEdit's own limit in place.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, const QRect& g, bool checked) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setGeometry(g);
    c->setChecked(checked);
    return c;
}

QRadioButton* radio(QWidget* parent, const QString& name, const QString& text, const QRect& g, bool checked) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    r->setGeometry(g);
    r->setChecked(checked);
    return r;
}

QGroupBox* group(QWidget* parent, const QString& name, const QString& title, const QRect& g) {
    auto* b = new QGroupBox(title, parent);
    b->setObjectName(name);
    b->setGeometry(g);
    return b;
}

QSlider* trackBar(QWidget* parent, const QString& name, int min, int max, int pos, const QRect& g) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setGeometry(g);
    s->setRange(min, max);
    s->setValue(pos);
    s->setTickPosition(QSlider::TicksBelow);
    // Ticks fall every tenth of the range, at least 1: for example, 0..255 gives 25 and 0..5 gives
    // 1.
    s->setTickInterval(std::max(1, (max - min) / 10));
    return s;
}

QWidget* area(QWidget* parent, const QString& name, const QRect& g) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setGeometry(g);
    return w;
}

}  // namespace hb::ui

namespace hb::ui {
namespace {

class FocusOutFilter : public QObject {
public:
    FocusOutFilter(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}
    // Returns false so the widget still handles the focus loss.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) handler_();
        return false;
    }

private:
    std::function<void()> handler_;
};

}  // namespace

void commitOnce(bool& committing, const std::function<void()>& commit) {
    if (committing) return;
    // The rollback clears the flag when commit returns or throws; a focus-out that arrives while
    // commit is still running (from a message box, say) then returns at once.
    const QScopedValueRollback guard(committing, true);
    commit();
}

void onFocusOut(QWidget* widget, std::function<void()> handler) {
    widget->installEventFilter(new FocusOutFilter(widget, std::move(handler)));
}

}  // namespace hb::ui

namespace hb::ui {
namespace {

class MouseUpFilter : public QObject {
public:
    MouseUpFilter(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonRelease || forwarding_) return false;
        auto* w = static_cast<QWidget*>(watched);
        // The position is read before forwarding, in the watched widget's own coordinates.
        const bool over = w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint());
        // Let the widget take the release first (a radio button or check box changes then).
        {
            const QScopedValueRollback forwarding(forwarding_, true);
            // The same event is delivered again while forwarding_ is set, so this filter lets it
            // pass; returning true afterwards keeps the original delivery from reaching the widget
            // a second time.
            QCoreApplication::sendEvent(watched, e);
        }
        if (over && w->isEnabled()) handler_();
        return true;
    }

private:
    std::function<void()> handler_;
    bool forwarding_ = false;
};

}  // namespace

void onMouseUp(QWidget* widget, std::function<void()> handler) {
    widget->installEventFilter(new MouseUpFilter(widget, std::move(handler)));
}

void BatchedLog::clear() {
    if (!batching_) {
        memo_->clear();
        return;
    }
    // Pending lines are dropped by resetting used_, while their storage is kept; cleared_ makes
    // flush clear the memo first.
    cleared_ = true;
    used_ = 0;
    count_ = 0;
}

QString& BatchedLog::nextSlot() {
    // Slots past used_ keep their strings from earlier ticks, and a new one is added only when all
    // slots are in use.
    if (used_ == pending_.size()) pending_.append(QString());
    return pending_[used_++];
}

void BatchedLog::addLine(const QString& line) {
    if (!batching_) {
        memo_->addLine(line);
        return;
    }
    nextSlot() = line;
    ++count_;
}

void BatchedLog::addLogLine(const QString& line) {
    // While batching, lineCount is count_, so the limit sees the pending lines as well as those
    // already in the memo.
    if (logMustClear(lineCount())) clear();
    addLine(line);
}

void BatchedLog::addLogLine(std::string_view line) {
    // Bytes below 0x80 decode the same as UTF-8 and as Latin-1, so ASCII can be copied into a
    // reused slot without UTF-8 decoding; other text takes the QString path.
    const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!batching_ || !ascii) {
        addLogLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        return;
    }
    if (logMustClear(lineCount())) clear();
    QString& slot = nextSlot();
    slot.resize(0);  // keeps the slot's storage
    slot.append(QLatin1StringView(line.data(), static_cast<qsizetype>(line.size())));
    ++count_;
}

void BatchedLog::beginBatch() {
    if (batching_) return;
    batching_ = true;
    cleared_ = false;
    used_ = 0;
    // The count starts at the memo's lines, so the limit counts across the memo and the batch.
    count_ = memo_->lineCount();
}

void BatchedLog::flush() {
    if (!batching_) return;
    batching_ = false;
    // A batch that neither cleared nor added lines makes no edit; a batch that cleared and added
    // nothing still clears.
    if (!cleared_ && used_ == 0) return;
    if (cleared_) memo_->clear();
    // first(used_) leaves out stale slots beyond this tick's lines.
    memo_->addLines(used_ == pending_.size() ? pending_ : pending_.first(used_));
}

}  // namespace hb::ui
