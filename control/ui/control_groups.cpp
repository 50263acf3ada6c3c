/*
 * Builds the widget layouts of the bridge-control area: the PWM group, the motion controls, the
 * Kestro SPI register panel and the H-bridge diagram. Each constructor only creates and places
 * children with the shared helpers and stores their pointers in public fields. No signals are
 * connected here, so those fields are how handlers reach the controls. MotionGroup is not a widget
 * and puts its children straight onto the parent it gets. The bridge pictures are drawn once, at
 * construction.
 */
#include "control/ui/control_groups.h"

#include "control/register_map.h"
#include "control/ui/bridge_pictures.h"

namespace hb::control {

using namespace hb::ui;

PwmGroup::PwmGroup(QWidget* parent, const QRect& g) : QGroupBox(parent) {
    setObjectName("GroupBox_PWM");
    setGeometry(g);
    label(this, "Label_freqCaption", "PWM - Freguency [Hz]", {8, 14, 200, 16});
    // The slider maps to Hz through frequencyForPosition (×16): 1 gives 16 Hz, 1875 gives 30000
    // Hz, and the initial 1250 gives 20000 Hz, the edit's starting text.
    TrackBar_freq = trackBar(this, "TrackBar_freq", 1, 1875, 1250, {8, 30, 200, 24});
    label(this, "Label_freqMin", "16Hz", {8, 54, 60, 14});
    auto* max = label(this, "Label_freqMax", "30kHz", {148, 54, 60, 14});
    max->setAlignment(Qt::AlignRight);
    Edit_freq = edit(this, "Edit_freq", "20000", {214, 32, 52, 20}, 5);
    label(this, "Label_freqUnit", "[Hz]", {270, 34, 28, 16});

    label(this, "Label_dutyCaption", "PWM - Duty [%]", {8, 72, 200, 16});
    // The duty slider position is the percent itself, 0 to 100, with no scaling.
    TrackBar_duty = trackBar(this, "TrackBar_duty", 0, 100, 0, {8, 88, 200, 24});
    label(this, "Label_dutyMin", "0%", {8, 112, 60, 14});
    auto* dmax = label(this, "Label_dutyMax", "100%", {148, 112, 60, 14});
    dmax->setAlignment(Qt::AlignRight);
    Edit_duty = edit(this, "Edit_duty", "0", {214, 90, 52, 20}, 5);
    label(this, "Label_dutyUnit", "[%]", {270, 92, 28, 16});
}

// Positions are in the parent's coordinates. The start shape is created before the button and
// extends 5 pixels beyond it on every side, so it lies behind the button as a coloured border.
MotionGroup::MotionGroup(QWidget* p) {
    Shape_start = new ShapeWidget(p, "Shape_start", ShapeWidget::Kind::Rectangle, colors::ButtonFace, {310, 282, 98, 36});
    Button_start = button(p, "Button_start", "Start", {315, 287, 88, 26});
    QFont f = Button_start->font();
    f.setBold(true);
    Button_start->setFont(f);

    GroupBox_rotation = group(p, "GroupBox_rotation", " Rotation ", {412, 278, 145, 42});
    RadioButton_forward = radio(GroupBox_rotation, "RadioButton_forward", "Forward", {4, 18, 70, 18}, true);
    RadioButton_reverse = radio(GroupBox_rotation, "RadioButton_reverse", "Reverse", {74, 18, 70, 18}, false);

    // Free-wheeling, the hidden brake radio group and the brake LEDs share one place;
    // the LEDs lie on top.
    const QRect stack{310, 326, 122, 56};
    GroupBox_free = group(p, "GroupBox_free", " Free-wheeling ", stack);
    RadioButton_high = radio(GroupBox_free, "RadioButton_high", "High", {8, 16, 100, 17}, false);
    RadioButton_low = radio(GroupBox_free, "RadioButton_low", "Low", {8, 34, 100, 17}, true);
    GroupBoxBrake = group(p, "GroupBoxBrake", "", stack);
    RadioButton1 = radio(GroupBoxBrake, "RadioButton1", "To Vcc", {8, 16, 100, 17}, false);
    RadioButton2 = radio(GroupBoxBrake, "RadioButton2", "To GND", {8, 34, 100, 17}, true);
    // The brake radio group stays hidden; its radios still get the free-wheeling mouse-up handler
    // in ControlPresenter::wire.
    GroupBoxBrake->hide();
    GroupBox3 = group(p, "GroupBox3", "Brake", stack);
    VrCheckLed1 = new LedCheckBox(GroupBox3, "VrCheckLed1", "To VCC", {8, 16, 106, 17});
    VrCheckLed2 = new LedCheckBox(GroupBox3, "VrCheckLed2", "To GND", {8, 34, 106, 17});
    GroupBox3->setAutoFillBackground(true);  // covers the groups beneath it
    GroupBox3->raise();

    GroupBox_Enable = group(p, "GroupBox_Enable", "  EN pin = 1  ", {438, 326, 119, 50});
    // The starting text "Enabled" matches the title "EN pin = 1"; Panel_EnableClick reads this
    // text back as the current state.
    Panel_Enable = panel(GroupBox_Enable, "Panel_Enable", "Enabled", {8, 20, 103, 22}, colors::ButtonFace);
    Panel_Enable->setCursor(Qt::PointingHandCursor);
    GroupBox_Enable->hide();

    Button_config = button(p, "Button_config", "Driver configuration", {438, 382, 119, 26});
}

// Lays out identification, configuration and status areas stacked vertically at the panel's full
// width.
KestroSpiPanel::KestroSpiPanel(QWidget* parent, const QRect& g) : QWidget(parent) {
    setObjectName("Panel_Kestro_SPI");
    setGeometry(g);
    const int w = g.width();

    auto* info = group(this, "GroupBox_DeviceInformation", " Device Information ", {0, 0, w, 52});
    QFont small = font();
    small.setPixelSize(10);
    const char* captions[] = {"Frame ID", "Product code", "Silicon ver.", "ID header"};
    const char* names[] = {"Panel_SPI_FID", "Panel_SPI_PC", "Panel_SPI_SVC", "Panel_SPI_IDH"};
    QLabel* panels[4];
    // Captions and value panels share a 62-pixel pitch. Each 52-wide panel starts 5 pixels further
    // right, so it centres under its 62-wide caption (both centres at 34 + 62·i).
    for (int i = 0; i < 4; ++i) {
        auto* c = label(info, QString("Label_SPI_%1").arg(i), captions[i], {3 + i * 62, 14, 62, 14});
        c->setFont(small);
        c->setAlignment(Qt::AlignCenter);
        panels[i] = panel(info, names[i], "0x00", {8 + i * 62, 29, 52, 18}, colors::Light3D, true);
    }
    // The named fields take the loop's panels in the order of names[].
    Panel_SPI_FID = panels[0];
    Panel_SPI_PC = panels[1];
    Panel_SPI_SVC = panels[2];
    Panel_SPI_IDH = panels[3];
    Button_ReadDeviceInfo = button(info, "Button_ReadDeviceInfo", "Read", {254, 22, 38, 26});

    // Register frames sit side by side, one frame width plus a 1-pixel gap apart, in both register
    // groups.
    const int fw = TFrameSPIRegister::kWidth;
    GroupBox_ConfigRegisters = group(this, "GroupBox_ConfigRegisters", " Config Registers ", {0, 54, w, 150});
    // Only the configuration frames get a writable mask. For Reg 1 it is 0x3F, which leaves out
    // bit 6 "-" and bit 7 RWD.
    FrameSPIRegister1 = new TFrameSPIRegister(GroupBox_ConfigRegisters, "FrameSPIRegister1", kKestroReg1.caption,
                                              kKestroReg1.bits, {2, 15}, kKestroReg1.writable);
    FrameSPIRegister2 = new TFrameSPIRegister(GroupBox_ConfigRegisters, "FrameSPIRegister2", kKestroReg2.caption,
                                              kKestroReg2.bits, {2 + fw + 1, 15}, kKestroReg2.writable);
    FrameSPIRegister3 = new TFrameSPIRegister(GroupBox_ConfigRegisters, "FrameSPIRegister3", kKestroReg3.caption,
                                              kKestroReg3.bits, {2 + 2 * (fw + 1), 15}, kKestroReg3.writable);
    // The same three pointers in register order, so callers such as the bit-click wiring and
    // Panel_EnableClick can loop over them.
    configFrames_ = {FrameSPIRegister1, FrameSPIRegister2, FrameSPIRegister3};

    // The title's leading spaces keep its text clear of the 10-pixel status lamp placed at its
    // left edge.
    GroupBox_StatusRegisters = group(this, "GroupBox_StatusRegisters", "     Status Registers ", {0, 206, w, 174});
    Shape_status_Kestro = new Lamp(GroupBox_StatusRegisters, "Shape_status_Kestro", colors::Lime, {2, 3, 10, 10});
    FrameSPIRegister_GlobalStatus = new TFrameSPIRegister(GroupBox_StatusRegisters, "FrameSPIRegister_GlobalStatus",
                                                          kKestroGlobalStatus.caption, kKestroGlobalStatus.bits, {2, 15});
    FrameSPIRegister_Status = new TFrameSPIRegister(GroupBox_StatusRegisters, "FrameSPIRegister_Status",
                                                    kKestroStatus.caption, kKestroStatus.bits, {2 + fw + 1, 15});
    CheckBox_ReadStatusPeriodically_Kestro = checkBox(GroupBox_StatusRegisters,
        "CheckBox_ReadStatusPeriodically_Kestro", "Read Status periodically", {6, 150, 180, 20}, true);
    Button_Kestro_ReadStatus = button(GroupBox_StatusRegisters, "Button_Kestro_ReadStatus", "Read status",
                                      {194, 148, 92, 22});
}

BridgeDiagram::BridgeDiagram(QWidget* parent, const QRect& g) : QWidget(parent) {
    setObjectName("BridgeDiagram");
    setGeometry(g);
    // The grey-outlined rectangle covering the whole widget is created first, so every later child
    // lies above it.
    auto* frame = new ShapeWidget(this, "Shape1", ShapeWidget::Kind::Rectangle, colors::Light3D, rect());
    frame->setPenColor(QColor(128, 128, 128));
    const QRect pic{0, 0, g.width(), g.height()};
    // Pictures 1..4: reverse/low, forward/low, reverse/high, forward/high.
    for (int i = 0; i < 4; ++i) {
        // All four pictures share one rectangle, and only picture 4 is visible at first.
        Image_H_Bridge[i] = label(this, QString("Image_H_Bridge_%1").arg(i + 1), "", pic);
        // Index i draws forward when i is odd and high free-wheeling when i ≥ 2. So i = 3, picture
        // 4, is forward/high, matching the numbers bridgePicture returns.
        Image_H_Bridge[i]->setPixmap(drawBridgePicture(pic.size(), i % 2 == 1, i >= 2));
        Image_H_Bridge[i]->setVisible(i == 3);
    }
    const int w = g.width(), h = g.height();
    QFont small = font();
    small.setPixelSize(10);
    // Creates a label in the 10-pixel font; the label is returned so a caller can set its
    // alignment.
    auto add = [&](const char* name, const char* text, QRect r) {
        auto* l = label(this, name, text, r);
        l->setFont(small);
        return l;
    };
    add("Label_Vbat", "Vbat", {w / 2 + 6, 3, 40, 14});
    // These rectangles lie inside the gate-control blocks drawBridgePicture paints at x 4 and w −
    // 50, 46 wide, from h/2 − 32. GATE takes the top 14 pixels and Control the next 14.
    for (const QRect& block : {QRect(4, h / 2 - 31, 46, 14), QRect(w - 50, h / 2 - 31, 46, 14)}) {
        // The side is taken from the rectangle's x, which picks the object names of the pair.
        const bool left = block.x() < w / 2;
        add(left ? "Label_GATE1" : "Label_GATE2", "GATE", block)->setAlignment(Qt::AlignCenter);
        add(left ? "Label_Control1" : "Label_Control2", "Control", block.translated(0, 14))
            ->setAlignment(Qt::AlignCenter);
    }
    add("Label_GH1", "GH1", {46, 42, 26, 14});
    add("Label_GL1", "GL1", {46, h - 56, 26, 14});
    add("Label_GH2", "GH2", {w - 72, 42, 26, 14})->setAlignment(Qt::AlignRight);
    add("Label_GL2", "GL2", {w - 72, h - 56, 26, 14})->setAlignment(Qt::AlignRight);
    add("Label_OUT1", "OUT1", {90, h / 2 + 5, 30, 14});
    add("Label_OUT2", "OUT2", {w - 120, h / 2 + 5, 30, 14})->setAlignment(Qt::AlignRight);
    // Centred on the motor circle, which is drawn at (w/2, h/2) with radius 17.
    auto* m = label(this, "Label_M", "M", {w / 2 - 7, h / 2 - 8, 14, 16});
    QFont bold = font();
    bold.setBold(true);
    m->setFont(bold);
    m->setAlignment(Qt::AlignCenter);
    // A QLabel paints its palette background only with autoFillBackground set, so without it the
    // yellow set next would not show.
    m->setAutoFillBackground(true);
    setPanelColors(m, colors::Yellow, colors::Black);
    // Placed just below the input arrows, which rise from h/2 + 24 under each gate block.
    Label_IN1 = label(this, "Label_IN1", "log 0", {4, h / 2 + 26, 46, 14});
    Label_IN2 = label(this, "Label_IN2", "PWM", {w - 50, h / 2 + 26, 46, 14});
    Label_IN1->setAlignment(Qt::AlignCenter);
    Label_IN2->setAlignment(Qt::AlignCenter);

    // Each brake mark is a yellow shape with a label on the same rectangle above it: VCC just
    // under the top rail, GND just over the bottom rail.
    Shape3 = new ShapeWidget(this, "Shape3", ShapeWidget::Kind::Rectangle, colors::Yellow, {w / 2 - 40, 24, 80, 16});
    Label27 = label(this, "Label27", "Brake VCC", {w / 2 - 40, 24, 80, 16});
    Shape2 = new ShapeWidget(this, "Shape2", ShapeWidget::Kind::Rectangle, colors::Yellow, {w / 2 - 40, h - 44, 80, 16});
    Label26 = label(this, "Label26", "Brake GND", {w / 2 - 40, h - 44, 80, 16});
    // Every brake mark starts hidden; brakeClick shows the pair for the chosen brake.
    for (QLabel* l : {Label27, Label26}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFont(small);
        l->hide();
    }
    Shape2->hide();
    Shape3->hide();
}

}  // namespace hb::control
