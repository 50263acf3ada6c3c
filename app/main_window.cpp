/*
 * Builds and runs the main window. The constructor creates the menus, status bar and
 * fixed-position controls, then the batched logs, the three presenters, the timers and the profile
 * wiring; each step uses what the earlier ones created. The presenters get raw pointers to the
 * window's widgets and shared state (pwmState, board_, tick_, committing_), and they call back
 * through the window's private interfaces. setWindows later hands the secondary windows to the
 * presenters. Signal, timer and window-event handlers run through guarded, so an exception becomes
 * a message box instead of ending the program.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <algorithm>
#include <iterator>
#include <utility>

#include "app/about_box.h"
#include "app/app_icon.h"
#include "control/ui/control_groups.h"
#include "control/ui/control_windows.h"
#include "link/ui/diagnostic_area.h"
#include "link/ui/port_config_dialog.h"
#include "monitor/ui/monitor_groups.h"
#include "monitor/ui/monitor_windows.h"
#include "profiles/ui/offline_cmd_editor.h"
#include "ui/widgets.h"
#include "util/error.h"

namespace hb::app {

using namespace hb::ui;
using link::ConnectionState;

namespace {

constexpr int kMenuHeight = 22;
constexpr int kStatusHeight = 22;
// 562 less two 22-pixel bars leaves 518 for the controls; the diagnostic area starts at y 518,
// just below them.
constexpr int kNormalAreaHeight = TForm_Main::kNormalHeight - kMenuHeight - kStatusHeight;

}  // namespace

// deps_ is copied, but its members are references, so the objects main creates must outlive the
// window; the window itself serves as both views given to link_.
TForm_Main::TForm_Main(MainDeps deps) : deps_(deps), link_(deps.adapter, deps.waiter, *this, *this) {
    setObjectName("Form_Main");
    setWindowTitle("H-Bridge");
    setWindowIcon(QIcon(appPicture(64)));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    setCentralWidget(central);
    buildMenus();
    buildStatusBar();
    buildControls(central);
    // The logs wrap the diagnostic area's memos, so they can only be made after buildControls.
    rxLog_ = std::make_unique<BatchedLog>(diag->Memo_Rx);
    txLog_ = std::make_unique<BatchedLog>(diag->Memo_Tx);
    // The presenters take pointers to the widgets and logs, so they come after both.
    buildPresenters();
    buildTimers();
    wireProfiles();
    // Starts narrow; setWide switches between the narrow and wide widths.
    setFixedSize(kNarrowWidth, kNormalHeight);
}

TForm_Main::~TForm_Main() {
    // An entry that has the focus commits when it loses it, and it loses it when
    // the window goes: let that happen now, while the presenters are still here.
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
}

void TForm_Main::buildPresenters() {
    // The static_cast selects the private ControlWindow base, so the presenter sees only that
    // interface; tick_ and committing_ are shared with the monitor presenter below.
    control_ = std::make_unique<control::ControlPresenter>(
        control::ControlWidgets{pwm, motion, kestroSpi, bridge, kestroDiag, dralm, Label_Driver,
                                Button_SPIHistory_Fenwo, &TimerNoStart, &Timer_ResetStatus,
                                {kestroDiag->Panel_ThermalShutDown, kestroDiag->Panel_ThermalWarning,
                                 kestroDiag->Panel_UnderVoltage, kestroDiag->Panel_OverVoltage,
                                 kestroDiag->Panel_OverCurrent, kestroDiag->Panel_OverTempExt,
                                 kestroDiag->Panel_ChargePump},
                                kestroDiag->Button_ClearErrorFlag},
        pwmState, tick_, committing_, static_cast<control::ControlWindow&>(*this));
    monitor_ = std::make_unique<monitor::MonitorPresenter>(
        monitor::MonitorWidgets{measurements, current, dralm, cordax, Label_PW, Button_temp, Pivon, Torq72AE1, Dralm,
                                Kestro},
        board_, tick_, committing_, static_cast<monitor::MonitorWindow&>(*this));
    diagnostic_ = std::make_unique<link::DiagnosticPresenter>(*diag, link_, static_cast<link::DiagnosticWindow&>(*this),
                                                                deps_.modal);
    // Wired only once the presenters exist, since each of these handlers reaches control_ or
    // diagnostic_.
    wire(Kestro, &QAction::triggered, &TForm_Main::KestroClick);
    wire(Pivon, &QAction::triggered, &TForm_Main::PivonClick);
    wire(Dralm, &QAction::triggered, &TForm_Main::DralmClick);
    wire(Configuration1, &QAction::triggered, &TForm_Main::Configuration1Click);
}

void TForm_Main::fitDaughterBoard(uint8_t code) {
    using control::DaughterProfile;
    DaughterProfile profile;
    // Example: kDaughterPivon selects the Pivon profile; an unknown code returns before board_ is
    // touched, so DaughterBoardCode keeps its earlier value.
    switch (code) {
        case monitor::kDaughterNone: profile = DaughterProfile::None; break;
        case monitor::kDaughterKestro: profile = DaughterProfile::Kestro; break;
        case monitor::kDaughterPivon: profile = DaughterProfile::Pivon; break;
        case monitor::kDaughterDralm: profile = DaughterProfile::Dralm; break;
        default: return;
    }
    board_.DaughterBoardCode = code;
    control_->applyProfile(profile);
}

void TForm_Main::setWindows(const SecondaryWindows& w) {
    windows_ = w;
    // The host's lambdas capture this: sending goes through this window's link, and the switch
    // sets link_.CaptureBypass; the notifier, file prompt and waiter come from deps_.
    const ui::WindowHost host{[this](const proto::Command& c) { send(c); },
                              [this](bool on) { link_.CaptureBypass = on; }, &deps_.notifier, &deps_.files,
                              &deps_.waiter};
    // Only these windows are checked for null here; portConfig, driverConfig, spiHistory and
    // currentMeasure reach the presenters as they are.
    if (windows_.offlineEditor) windows_.offlineEditor->setHost(host);
    diagnostic_->setPortConfig(windows_.portConfig);
    if (windows_.currentMeasure) windows_.currentMeasure->setHost(host);
    if (windows_.tempGraph) windows_.tempGraph->FrameTempHistory1->setHost(host);
    control_->setWindows(windows_.driverConfig, windows_.spiHistory);
    monitor_->setWindows(windows_.currentMeasure, windows_.tempGraph);
}

void TForm_Main::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFixedHeight(kMenuHeight);
    auto action = [this](QMenu* menu, const char* name, const char* caption) {
        auto* a = menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    QMenu* option = bar->addMenu("&Option");
    option->setObjectName("Option1");
    Configuration1 = action(option, "Configuration1", "Port &configuration");
    Configuration1->setVisible(false);
    ResetCommunication1 = action(option, "ResetCommunication1", "Reset Communication");
    wire(ResetCommunication1, &QAction::triggered, &TForm_Main::ResetCommunication1Click);

    QMenu* driver = bar->addMenu("Driver");
    driver->setObjectName("Driver1");
    Kestro = action(driver, "Kestro", "Kestro");
    Kestro->setVisible(false);
    Pivon = action(driver, "Pivon", "Torq71A");
    Dralm = action(driver, "Dralm", "Torq73A-E");
    Torq72AE1 = action(driver, "Torq72AE1", "Torq72A-E");

    QMenu* mode = bar->addMenu("Mode");
    mode->setObjectName("Mode1");
    Mode_Online = action(mode, "Mode_Online", "Online");
    Mode_Online->setCheckable(true);
    // Online starts checked; no action group ties the two mode items together here, so checking
    // one does not uncheck the other.
    Mode_Online->setChecked(true);
    Mode_Offline = action(mode, "Mode_Offline", "Active Driving Profile..");
    Mode_Offline->setCheckable(true);

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("Help1");
    About1 = action(help, "About1", "&About");
    wire(About1, &QAction::triggered, &TForm_Main::About1Click);
}

void TForm_Main::buildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setObjectName("StatusBar1");
    sb->setFixedHeight(kStatusHeight);
    sb->setSizeGripEnabled(false);
    // A width of 0 means no fixed width: the last panel is added with stretch 1 and takes the rest
    // of the bar, while the others keep stretch 0.
    const char* texts[] = {" Board status", "", " GUI rev 1.2", " Mivra rev -.-"};
    const int widths[] = {170, 90, 110, 0};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(texts[i], sb);
        l->setObjectName(QString("StatusPanel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[i]) l->setFixedWidth(widths[i]);
        // The bar and every panel are filtered, so a double-click anywhere on them reaches
        // StatusBar1DblClick through eventFilter.
        l->installEventFilter(this);
        sb->addWidget(l, widths[i] ? 0 : 1);
        statusPanels_[i] = l;
    }
    sb->installEventFilter(this);
}

void TForm_Main::buildControls(QWidget* c) {
    // Title panel.
    Panel1 = area(c, "Panel1", {4, 4, 553, 40});
    // Without auto-fill the palette's Window colour would not be painted behind the title.
    Panel1->setAutoFillBackground(true);
    QPalette titlePal = Panel1->palette();
    titlePal.setColor(QPalette::Window, QColor(32, 72, 140));
    titlePal.setColor(QPalette::WindowText, colors::White);
    Panel1->setPalette(titlePal);
    auto* pic = label(Panel1, "Image_Title", "", {6, 4, 32, 32});
    pic->setPixmap(appPicture(32));
    auto* title = label(Panel1, "Label_Title", "Torq Full H-Bridge Application board", {46, 3, 500, 18});
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(14);
    title->setFont(tf);
    label(Panel1, "Label_Chips", " Torq71A /Torq73A/Torq72A", {46, 21, 500, 16});

    // Link indicators and board identity.
    Shape_LedBoard = new ShapeWidget(c, "Shape_LedBoard", ShapeWidget::Kind::Circle, colors::ButtonFace, {8, 50, 15, 15});
    // The lamp takes the mouse (shapes let it through) so that its tool tip shows.
    Shape_LedBoard->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    Label_NoConnection = label(c, "Label_NoConnection", "   No connection   ", {28, 48, 118, 19});
    Label_NoConnection->setAlignment(Qt::AlignCenter);
    Label_NoConnection->setAutoFillBackground(true);
    setPanelColors(Label_NoConnection, colors::Red, colors::White);
    Label_BaudRate = label(c, "Label_BaudRate", "Baud Rate : 38400", {154, 48, 140, 19});
    label(c, "Label23", "H-Bridge:", {310, 48, 56, 19});
    Label_PW = label(c, "Label_PW", "", {366, 48, 70, 19});
    QFont bold = Label_PW->font();
    bold.setBold(true);
    Label_PW->setFont(bold);
    Label8 = label(c, "Label8", "Driver:", {440, 48, 44, 19});
    Label_Driver = label(c, "Label_Driver", "", {486, 48, 70, 19});
    Label_Driver->setFont(bold);
    Label8->hide();
    // The driver caption and name start hidden; Label_Driver is still handed to the control
    // presenter.
    Label_Driver->hide();

    bridge = new control::BridgeDiagram(c, {4, 70, 300, 206});
    measurements = new monitor::BatteryTemperatureGroup(c, {310, 68, 247, 106});
    current = new monitor::CurrentMeasurementGroup(c, {310, 176, 247, 76});
    CheckBox_ReadPort = checkBox(c, "CheckBox_ReadPort", "Read Port Status", {312, 256, 150, 20}, true);
    pwm = new control::PwmGroup(c, {4, 280, 300, 132});
    // Owned through motionGroup_ rather than by a parent widget; motion is a non-owning copy of
    // the pointer for the presenter.
    motionGroup_ = std::make_unique<control::MotionGroup>(c);
    motion = motionGroup_.get();
    dralm = new monitor::DralmDiagnosticPanel(c, {4, 414, 300, 102});

    BtnOffline = button(c, "BtnOffline", "Driving Profiles ...", {310, 418, 130, 26});
    Label_OfflineMode = label(c, "Label_OfflineMode", "Driving Profiles..   ", {446, 422, 111, 19});
    Label_OfflineMode->setAlignment(Qt::AlignCenter);
    Label_OfflineMode->setAutoFillBackground(true);
    setPanelColors(Label_OfflineMode, colors::Red, colors::White);
    Label_OfflineMode->hide();
    Button_temp = button(c, "Button_temp", "T[\u00B0C]", {446, 448, 56, 24});
    Button_temp->hide();
    cordax = new monitor::CordaxGroup(c, {310, 450, 130, 46});
    cordax->hide();

    // Right-hand pre-driver area, shown by the wide layout.
    kestroSpi = new control::KestroSpiPanel(c, {562, 4, 296, 380});
    kestroDiag = new monitor::KestroDiagnosticPanel(c, {562, 386, 296, 98});
    Button_SPIHistory_Fenwo = button(c, "Button_SPIHistory_Fenwo", "SPI History", {562, 486, 120, 26});

    // At y 518 the area lies below the visible client area at the normal height and comes into
    // view only when the window is made taller.
    diag = new link::DiagnosticArea(c, {0, kNormalAreaHeight, kNarrowWidth, link::DiagnosticArea::kHeight});

    // The pre-driver area belongs to the Kestro profile alone: until one is applied
    // the window is narrow and no pre-driver status request goes out.
    kestroSpi->hide();
    kestroDiag->hide();
}

void TForm_Main::buildTimers() {
    // Each row gives the timer, its object name, its interval in ms, whether it starts now, and
    // the member called on timeout; the last four rows stay stopped here.
    struct T { QTimer* timer; const char* name; int ms; bool running; void (TForm_Main::*handler)(); };
    const T timers[] = {
        {&Timer_Rx, "Timer_Rx", 200, true, &TForm_Main::Timer_RxTimer},
        {&Timer_pwm, "Timer_pwm", 100, true, &TForm_Main::Timer_pwmTimer},
        {&Timer_DIA_REG, "Timer_DIA_REG", 300, true, &TForm_Main::Timer_DIA_REGTimer},
        {&Timer_ResetStatus, "Timer_ResetStatus", 150, false, &TForm_Main::Timer_ResetStatusTimer},
        {&Timer_OfflineMode, "Timer_OfflineMode", 500, false, &TForm_Main::Timer_OfflineModeTimer},
        {&TimerNoStart, "TimerNoStart", 1000, false, &TForm_Main::TimerNoStartTimer},
        {&TimerMeasurement, "TimerMeasurement", 50, false, &TForm_Main::TimerMeasurementTimer},
    };
    for (const T& t : timers) {
        t.timer->setObjectName(t.name);
        t.timer->setParent(this);  // found by name among the window's children
        t.timer->setInterval(t.ms);
        // Coarse: each tick may come up to 5 % of its interval early or late, so the
        // toolkit lets timers whose intervals are multiples of 50 ms fire on one
        // wake-up, and what they change is drawn in one go. Precise timers woke the
        // program up to four times in 50 ms, each wake-up drawing on its own. The
        // intervals hold on average; the driving-profile playback keeps a precise timer.
        t.timer->setTimerType(Qt::CoarseTimer);
        // Each timeout runs through guarded, so an exception in one tick shows a message and the
        // timer keeps firing.
        wire(t.timer, &QTimer::timeout, t.handler);
        if (t.running) t.timer->start();
    }
}

// ---------------------------------------------------------------------------
// Window events and error reporting

void TForm_Main::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // only shows the program causes queue FormShow, and the zero-delay timer runs it once control
    // is back in the event loop.
    if (!e->spontaneous()) {
        // Open the link once the window is on screen.
        QTimer::singleShot(0, this, [this] { guarded([this] { FormShow(); }); });
    }
}

void TForm_Main::closeEvent(QCloseEvent* e) {
    // FormClose is guarded so that an error in it does not stop the close; quit then ends the
    // event loop even if secondary windows are still open.
    guarded([this] { FormClose(); });
    e->accept();
    QCoreApplication::quit();
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
    // Returning false after snapping lets the editor handle its own move as usual.
    if (event->type() == QEvent::Move && watched == windows_.offlineEditor) {
        snapEditor();
        return false;
    }
    // Only the status bar and its panels toggle the height; the editor is watched
    // for its moves alone, so its own double-clicks reach it untouched.
    const bool onStatusBar = watched == statusBar() ||
                             std::find(std::begin(statusPanels_), std::end(statusPanels_), watched) != std::end(statusPanels_);
    if (event->type() == QEvent::MouseButtonDblClick && onStatusBar) {
        guarded([this] { StatusBar1DblClick(); });
        // Returning true consumes the double-click, so the bar and panels never see it.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Any exception type is caught; one not derived from std::exception gets the fixed unknown-error
// text.
void TForm_Main::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(errorText(e)));
    } catch (...) {
        reportError(QString::fromStdString(kUnknownErrorText));
    }
}

// Errors here use the window as parent and the fixed caption H-Bridge, while
// HBridgeApplication::report passes no parent.
void TForm_Main::reportError(const QString& text) { message(text, "H-Bridge", MsgIcon::Error); }

void TForm_Main::message(const QString& text, const QString& caption, MsgIcon icon) {
    deps_.notifier.message(this, text, caption, icon);
}

}  // namespace hb::app
