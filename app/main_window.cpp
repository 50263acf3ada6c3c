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
constexpr int kNormalAreaHeight = TForm_Main::kNormalHeight - kMenuHeight - kStatusHeight;

}  // namespace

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
    rxLog_ = std::make_unique<BatchedLog>(diag->Memo_Rx, &paintGate_);
    txLog_ = std::make_unique<BatchedLog>(diag->Memo_Tx, &paintGate_);
    buildPresenters();
    buildTimers();
    wireProfiles();
    setFixedSize(kNarrowWidth, kNormalHeight);
}

TForm_Main::~TForm_Main() = default;

void TForm_Main::buildPresenters() {
    control_ = std::make_unique<control::ControlPresenter>(
        control::ControlWidgets{pwm, motion, kestroSpi, bridge, kestroDiag, dralm, Label_Driver,
                                Button_SPIHistory_Fenwo, &TimerNoStart},
        pwmState, board_, committing_, static_cast<control::ControlWindow&>(*this));
    monitor_ = std::make_unique<monitor::MonitorPresenter>(
        monitor::MonitorWidgets{measurements, current, dralm, kestroDiag, kestroSpi, cordax, Label_PW, Button_temp,
                                Pivon, Torq72AE1, Dralm, Kestro, &Timer_ResetStatus},
        board_, tick_, committing_, static_cast<monitor::MonitorWindow&>(*this));
    diagnostic_ = std::make_unique<link::DiagnosticPresenter>(*diag, link_, static_cast<link::DiagnosticWindow&>(*this),
                                                                deps_.modal);
    wire(Kestro, &QAction::triggered, &TForm_Main::KestroClick);
    wire(Pivon, &QAction::triggered, &TForm_Main::PivonClick);
    wire(Dralm, &QAction::triggered, &TForm_Main::DralmClick);
    wire(Configuration1, &QAction::triggered, &TForm_Main::Configuration1Click);
}

void TForm_Main::setWindows(const SecondaryWindows& w) {
    windows_ = w;
    const ui::WindowHost host{[this](const proto::Command& c) { send(c); },
                              [this](bool on) { link_.CaptureBypass = on; }, &deps_.notifier, &deps_.files,
                              &deps_.waiter};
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
    const char* texts[] = {" Board status", "", " GUI rev 1.2", " Mivra rev -.-"};
    const int widths[] = {170, 90, 110, 0};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(texts[i], sb);
        l->setObjectName(QString("StatusPanel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[i]) l->setFixedWidth(widths[i]);
        l->installEventFilter(this);
        sb->addWidget(l, widths[i] ? 0 : 1);
        statusPanels_[i] = l;
    }
    sb->installEventFilter(this);
}

void TForm_Main::buildControls(QWidget* c) {
    // Title panel.
    Panel1 = area(c, "Panel1", {4, 4, 553, 40});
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
    Label_Driver->hide();

    bridge = new control::BridgeDiagram(c, {4, 70, 300, 206});
    measurements = new monitor::BatteryTemperatureGroup(c, {310, 68, 247, 106});
    current = new monitor::CurrentMeasurementGroup(c, {310, 176, 247, 76});
    CheckBox_ReadPort = checkBox(c, "CheckBox_ReadPort", "Read Port Status", {312, 256, 150, 20}, true);
    pwm = new control::PwmGroup(c, {4, 280, 300, 132});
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

    diag = new link::DiagnosticArea(c, {0, kNormalAreaHeight, kNarrowWidth, link::DiagnosticArea::kHeight});

    // The pre-driver area belongs to the Kestro profile alone: until one is applied
    // the window is narrow and no pre-driver status request goes out.
    kestroSpi->hide();
    kestroDiag->hide();
}

void TForm_Main::buildTimers() {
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
        t.timer->setTimerType(Qt::PreciseTimer);
        wire(t.timer, &QTimer::timeout, t.handler);
        if (t.running) t.timer->start();
    }
}

// ---------------------------------------------------------------------------
// Board link

void TForm_Main::START_Application() {
    Timer_OfflineMode.stop();
    send(proto::stopOffline());
    if (windows_.offlineEditor && windows_.offlineEditor->isVisible()) windows_.offlineEditor->close();
    Label_OfflineMode->hide();
    Mode_Online->setChecked(true);
    Mode_Offline->setChecked(false);
    Timer_DIA_REG.start();
    board_.DaughterBoardCode = monitor::kCodeNotSeen;
    CheckBox_ReadPort->setChecked(true);
    send(proto::readMivraVersion());
    send(proto::readNumberOfProject());
    send(proto::readPortStatus());
}

void TForm_Main::FormShow() {
    OpenPort();
    send(proto::checkTorq());
    DaughterBoard_Pivon();
    TimerMeasurement.start();
}

void TForm_Main::FormClose() {
    TimerMeasurement.stop();
    ClosePort();
}

void TForm_Main::ResetCommunication1Click() { link_.reconnect(); }

void TForm_Main::StatusBar1DblClick() {
    setFixedHeight(height() > 600 ? kNormalHeight : kDiagnosticHeight);
}

void TForm_Main::About1Click() {
    if (windows_.about) deps_.modal.runModal(windows_.about);
}

void TForm_Main::Timer_RxTimer() {
    Timer_Rx.stop();
    struct Restart {
        TForm_Main& m;
        ~Restart() {
            m.endBatch();
            m.Timer_Rx.start();
        }
    } restart{*this};
    beginBatch();
    link_.receivePoll();
}

void TForm_Main::beginBatch() {
    tick_.begin();
    rxLog_->beginBatch();
    txLog_->beginBatch();
    if (windows_.spiHistory) windows_.spiHistory->beginBatch();
}

void TForm_Main::endBatch() {
    if (!tick_.active()) return;
    pollBatch_ = false;
    rxLog_->flush();
    txLog_->flush();
    if (windows_.spiHistory) windows_.spiHistory->flush();
    const link::LinkCounters& c = link_.counters();
    const std::pair<link::Counter, int32_t> counters[] = {{link::Counter::Tx, c.TxCount},
                                                          {link::Counter::Rx, c.RxCount},
                                                          {link::Counter::Purge, c.PurgeCount},
                                                          {link::Counter::WriteError, c.WriteErrorCount},
                                                          {link::Counter::ReadError, c.ReadErrorCount}};
    for (const auto& [which, value] : counters)
        if (dirtyCounters_ & (1u << static_cast<unsigned>(which))) diag->showCounter(which, value);
    dirtyCounters_ = 0;
    tick_.end();
    monitor_->endTick();
    paintGate_.present();
}

void TForm_Main::TimerMeasurementTimer() {
    // The polling sends 20 requests a second, with or without a board. Their log
    // lines and counts join the next receive tick's batch, so the log takes them in
    // one edit per tick; the log and the counters are drawn at the tick's end anyway.
    if (!tick_.active() && Timer_Rx.isActive()) {
        pollBatch_ = true;
        txLog_->beginBatch();
    }
    for (const proto::Command& c : monitor::measurementStep(board_)) send(c);
}

void TForm_Main::showConnectionState(ConnectionState state) {
    // Why the adapter could not be opened (absent, in use, no permission) goes
    // into the tool tips of the lamp and the status panel; the texts stay fixed.
    if (state != ConnectionState::BeforeFirstOpen) {
        QString why;
        if (state == ConnectionState::NotOpened) {
            switch (link_.driver().lastOpenFailure()) {
                case adapter::OpenFailure::NoAdapter:
                    why = QString("no adapter with the description %1").arg(link::kAdapterDescription);
                    break;
                case adapter::OpenFailure::InUse: why = "in use by another program"; break;
                case adapter::OpenFailure::NoPermission:
                    why = "no permission: join the group dialout, or log in at the seat";
                    break;
                default: why = QString::fromStdString(link_.driver().lastOpenError()); break;
            }
        }
        for (QWidget* w : {static_cast<QWidget*>(Shape_LedBoard), static_cast<QWidget*>(statusPanels_[0]),
                           static_cast<QWidget*>(Label_NoConnection)})
            if (w->toolTip() != why) w->setToolTip(why);  // a tip being read stays up across ticks
    }
    switch (state) {
        case ConnectionState::BeforeFirstOpen:
            break;
        case ConnectionState::NotOpened:
            Shape_LedBoard->setColor(colors::Red);
            statusPanels_[0]->setText(" Board not connected");
            setConfigurationEnabled(false);
            Label_BaudRate->setText("");
            Label_NoConnection->show();
            motion->Shape_start->setColor(colors::Red);
            break;
        case ConnectionState::NotResponding:
            statusPanels_[0]->setText(" Board not responding...");
            Label_NoConnection->hide();
            Shape_LedBoard->setColor(colors::Purple);
            break;
        case ConnectionState::Connected:
            Shape_LedBoard->setColor(colors::Lime);
            statusPanels_[0]->setText(" Board connected");
            setConfigurationEnabled(true);
            showBaudRate(link_.settings().BaudRate);
            Label_NoConnection->hide();
            motion->Shape_start->setColor(colors::ButtonFace);
            break;
    }
}

void TForm_Main::setConfigurationEnabled(bool on) {
    // A hidden action always reports itself disabled, so the state is kept here too.
    configurationEnabled_ = on;
    Configuration1->setEnabled(on);
}

void TForm_Main::showBaudRate(int32_t baud) { Label_BaudRate->setText(QString::asprintf(" Baud Rate : %d", baud)); }

void TForm_Main::showRevision(uint8_t r) {
    // " Mivra rev %.1f" of r / 10, written by hand: every version reply passes here.
    char text[] = " Mivra rev 000.0";
    char* p = text + 11;
    if (r >= 100) *p++ = static_cast<char>('0' + r / 100);
    if (r >= 10) *p++ = static_cast<char>('0' + r / 10 % 10);
    if (r < 10) *p++ = '0';
    *p++ = '.';
    *p++ = static_cast<char>('0' + r % 10);
    tick_.setText(statusPanels_[3], std::string_view(text, static_cast<size_t>(p - text)));
}

void TForm_Main::showCounter(link::Counter which, int32_t value) {
    if (tick_.active() || pollBatch_) {
        dirtyCounters_ |= 1u << static_cast<unsigned>(which);
        return;
    }
    // A send outside a receive tick (the polling) shows its count at once and is drawn at the tick's end.
    if (which == link::Counter::Tx) paintGate_.touch(diag->Label_Tx_Value);
    diag->showCounter(which, value);
}

void TForm_Main::logSent(const std::string& line) { txLog_->addLogLine(std::string_view(line)); }

void TForm_Main::frameReceived(const proto::Frame& b) { Decode_MSG(b); }

void TForm_Main::SPI_History(const proto::Frame& block, const std::string& name) {
    if (windows_.spiHistory) windows_.spiHistory->SPI_History(block, name);
}

void TForm_Main::logReceived(const std::string& line) { rxLog_->addLogLine(std::string_view(line)); }

bool TForm_Main::pauseDown() const { return diag->pauseDown(); }

bool TForm_Main::recordingOn() const {
    return Timer_OfflineMode.isActive() && windows_.offlineEditor &&
           windows_.offlineEditor->CheckBoxOffline->isChecked();
}

void TForm_Main::addCommand(const proto::Frame& frame, const std::string& text) {
    if (windows_.offlineEditor) windows_.offlineEditor->AddCommand(frame, text);
}

// ---------------------------------------------------------------------------
// Window events and error reporting

void TForm_Main::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) {
        // Open the link once the window is on screen.
        QTimer::singleShot(0, this, [this] { guarded([this] { FormShow(); }); });
    }
}

void TForm_Main::closeEvent(QCloseEvent* e) {
    guarded([this] { FormClose(); });
    e->accept();
    QCoreApplication::quit();
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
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
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm_Main::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(QString::fromStdString(errorText(e)));
    } catch (...) {
        reportError(QString::fromStdString(kUnknownErrorText));
    }
}

void TForm_Main::reportError(const QString& text) { message(text, "H-Bridge", MsgIcon::Error); }

void TForm_Main::message(const QString& text, const QString& caption, MsgIcon icon) {
    deps_.notifier.message(this, text, caption, icon);
}

}  // namespace hb::app
