/*
 * Builds the monitoring widgets at fixed pixel positions inside the rectangle each constructor is
 * given, and keeps pointers to those the presenter writes to. The thermometer is layered by
 * creation order, with later siblings drawing above earlier ones: the white tube, the bulb and
 * blue base, the hidden orange and red bands, a transparent frame, and last the cover, whose
 * height follows each port-status temperature. The diagnostic panels lay out their flags through a
 * grid helper that splits the panel into two equal columns.
 */
#include "monitor/ui/monitor_groups.h"

namespace hb::monitor {

using namespace hb::ui;

BatteryTemperatureGroup::BatteryTemperatureGroup(QWidget* parent, const QRect& g) : QWidget(parent) {
    setObjectName("BatteryTemperatureGroup");
    setGeometry(g);
    auto* vbat = label(this, "Label25", "VBAT", {0, 0, 60, 16});
    QFont bold = vbat->font();
    bold.setBold(true);
    vbat->setFont(bold);
    QFont big = bold;
    big.setPixelSize(16);
    PanelVBAT = panel(this, "PanelVBAT", "0.0 V", {0, 17, 112, 30}, colors::Light3D, true);
    PanelVBAT->setFont(big);
    PanelTemperature = panel(this, "PanelTemperature", "0 C\u00B0", {0, 54, 112, 30}, colors::Light3D, true);
    PanelTemperature->setFont(big);

    // Thermometer: a 70-unit tube (one unit per pixel) with a bulb below it.
    const int tx = 206, tw = 10;
    // Tube units count down from here: unit 0 is the top (200 °C) and unit 70 the bottom (−40 °C).
    // setCoverHeight relies on this value and on the tube's x of 206 and width of 10.
    tubeTop_ = 20;
    Label_temp = label(this, "Label_temp", "Temp", {150, 0, 97, 14});
    Label_temp->setAlignment(Qt::AlignHCenter);
    QFont small = font();
    small.setPixelSize(10);
    struct Mark { const char* name; const char* text; int unit; };
    // Each mark sits at the unit portTemperature gives for its temperature, for example 25 °C → 50
    // and 100 °C → 28.
    const Mark marks[] = {{"Label_200", "200\u00B0C", -1}, {"Label_100", "100\u00B0C", 28},
                          {"Label_25", "25\u00B0C", 50}, {"Label_m40", "-40\u00B0C", 70}};
    const char* ticks[] = {"Shape12", "Shape13", "Shape14", "Shape15"};
    for (int i = 0; i < 4; ++i) {
        // The 14-pixel label starts 7 pixels above its tick, which centres its text on the tick
        // line.
        auto* l = label(this, marks[i].name, marks[i].text, {150, tubeTop_ + marks[i].unit - 7, 46, 14});
        l->setFont(small);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        new ShapeWidget(this, ticks[i], ShapeWidget::Kind::Rectangle, colors::Black,
                        {198, tubeTop_ + marks[i].unit, 6, 1});
    }
    new ShapeWidget(this, "Shape11", ShapeWidget::Kind::Rectangle, colors::White, {tx - 1, tubeTop_ - 1, tw + 2, 72});
    // The 20-pixel bulb starts at unit 66 and is centred on the tube's middle, x 211.
    new ShapeWidget(this, "Shape20", ShapeWidget::Kind::Circle, colors::LightBlue, {tx - 5, tubeTop_ + 66, 20, 20});
    auto* blue = new ShapeWidget(this, "Shape19", ShapeWidget::Kind::Rectangle, colors::LightBlue,
                                 {tx, tubeTop_ + 51, tw, 19});
    blue->setPenColor(colors::LightBlue);
    auto* neck = new ShapeWidget(this, "Shape21", ShapeWidget::Kind::Rectangle, colors::LightBlue,
                                 {tx, tubeTop_ + 64, tw, 8});
    neck->setPenColor(colors::LightBlue);
    // Orange spans units 28..50 and red spans 0..28, the 25..100 °C and 100..200 °C stretches;
    // both stay hidden until a board-temperature reading shows them.
    Shape17 = new ShapeWidget(this, "Shape17", ShapeWidget::Kind::Rectangle, colors::Orange, {tx, tubeTop_ + 28, tw, 22});
    Shape18 = new ShapeWidget(this, "Shape18", ShapeWidget::Kind::Rectangle, colors::Red, {tx, tubeTop_, tw, 28});
    Shape17->setPenColor(colors::Orange);
    Shape18->setPenColor(colors::Red);
    Shape17->hide();
    Shape18->hide();
    // The frame is drawn after the fills so that its outline stays on top of them.
    auto* gauge = new ShapeWidget(this, "Shape16", ShapeWidget::Kind::Rectangle, Qt::transparent,
                                  {tx - 1, tubeTop_ - 1, tw + 2, 72});
    gauge->setPenColor(QColor(96, 96, 96));
    // Created last, the cover paints over the fill from the tube top down to the reading's level.
    Panel_temp = new QWidget(this);
    Panel_temp->setObjectName("Panel_temp");
    Panel_temp->setAutoFillBackground(true);
    // Matches the cover_ default, so coverHeight() is correct before the first reading.
    setCoverHeight(9);
}

void BatteryTemperatureGroup::setCoverHeight(int h) {
    cover_ = h;
    // A height of zero or less collapses and hides the cover; raise() puts it back above its
    // siblings on every call.
    Panel_temp->setGeometry(206, tubeTop_, 10, h > 0 ? h : 0);
    Panel_temp->setVisible(h > 0);
    Panel_temp->raise();
}

CurrentMeasurementGroup::CurrentMeasurementGroup(QWidget* parent, const QRect& g) : QGroupBox(parent) {
    setObjectName("GroupBox4");
    setTitle("Current Measurement");
    setGeometry(g);
    SpeedButtonCS = button(this, "SpeedButtonCS", "CS Disable", {8, 18, 78, 24});
    // Checkable, so each click latches or releases the button and the presenter sends the new
    // checked state.
    SpeedButtonCS->setCheckable(true);
    PanelCS = panel(this, "PanelCS", "0.0 A", {92, 18, 86, 24}, colors::Light3D, true);
    QFont bold = PanelCS->font();
    bold.setBold(true);
    PanelCS->setFont(bold);
    Button_CurrentMeasure = button(this, "Button_CurrentMeasure", "Graph...", {184, 18, 56, 24});
    label(this, "Label_Kfact", "Kfactor", {8, 48, 42, 20});
    // Both entries start empty; the board-type reply fills them with the factors.
    EditKfact = edit(this, "EditKfact", "", {50, 48, 56, 20});
    label(this, "Label_Rsense", "RSense(Ohm)", {110, 48, 78, 20});
    EditRsense = edit(this, "EditRsense", "", {188, 48, 54, 20});
}

namespace {

// A diagnostic group box filling its panel, with flag panels in two columns.
class FlagGrid {
public:
    FlagGrid(QWidget* owner, const char* name, const char* title, int rowStep, int rowHeight)
        : box_(group(owner, name, title, owner->rect())), colWidth_((owner->width() - 20) / 2),
          rowStep_(rowStep), rowHeight_(rowHeight) {
        small_ = owner->font();
        small_.setPixelSize(10);
    }
    QLabel* flag(const char* name, const char* text, int col, int row) {
        auto* p = panel(box_, name, text, cell(col, row));
        p->setFont(small_);
        return p;
    }
    QRect cell(int col, int row) const {
        return {8 + col * (colWidth_ + 4), 19 + row * rowStep_, colWidth_, rowHeight_};
    }
    QGroupBox* box() const { return box_; }

private:
    QGroupBox* box_;
    int colWidth_, rowStep_, rowHeight_;
    QFont small_;
};

}  // namespace

DralmDiagnosticPanel::DralmDiagnosticPanel(QWidget* parent, const QRect& g) : QWidget(parent) {
    setObjectName("Panel_Dralm_Diagnostic");
    setGeometry(g);
    FlagGrid grid(this, "GroupBox_DralmDiagnostic", " Diagnostic ", 20, 18);
    Panel_FAULT_OUTA = grid.flag("Panel_FAULT_OUTA", "HB_A", 0, 0);
    Panel_FAULT_OUTB = grid.flag("Panel_FAULT_OUTB", "HB_B", 1, 0);
    PanelOT_OUTA = grid.flag("PanelOT_OUTA", "Over Temp. (Short to GND)", 0, 1);
    PanelOT_OUTB = grid.flag("PanelOT_OUTB", "Over Temp. (Short to GND)", 1, 1);
    PanelOC_OUTA = grid.flag("PanelOC_OUTA", "Over Current (Short to VBAT)", 0, 2);
    PanelOC_OUTB = grid.flag("PanelOC_OUTB", "Over Current (Short to VBAT)", 1, 2);
    // Row 2 ends at y 59 + 18 = 77, so the button sits just below the last flag row.
    BtnClearfaults = button(grid.box(), "BtnClearfaults", "Clear Faults", {8, 79, 90, 20});
}

KestroDiagnosticPanel::KestroDiagnosticPanel(QWidget* parent, const QRect& g) : QWidget(parent) {
    setObjectName("Panel_Kestro_Diagnostic");
    setGeometry(g);
    FlagGrid grid(this, "GroupBox_KestroDiagnostic", "  Diagnostic  ", 19, 17);
    Panel_OverCurrent = grid.flag("Panel_OverCurrent", "Over Current", 0, 0);
    Panel_ThermalWarning = grid.flag("Panel_ThermalWarning", "Thermal Warning", 0, 1);
    Panel_ThermalShutDown = grid.flag("Panel_ThermalShutDown", "Thermal Shut Down", 0, 2);
    Panel_OverTempExt = grid.flag("Panel_OverTempExt", "Over Temp. (EXT)", 0, 3);
    Panel_OverVoltage = grid.flag("Panel_OverVoltage", "Over Voltage", 1, 0);
    Panel_UnderVoltage = grid.flag("Panel_UnderVoltage", "Under Voltage", 1, 1);
    Panel_ChargePump = grid.flag("Panel_ChargePump", "Charge pump low", 1, 2);
    // Occupies the empty cell to the right of the last flag, grown by one pixel up and down.
    Button_ClearErrorFlag = button(grid.box(), "Button_ClearErrorFlag", "Clear error flag",
                                   grid.cell(1, 3).adjusted(0, -1, 0, 1));
}

CordaxGroup::CordaxGroup(QWidget* parent, const QRect& g) : QGroupBox(parent) {
    setObjectName("GroupBox_Cordax");
    setTitle(" Cordax Temp sensor ");
    setGeometry(g);
    Edit_Cordax = edit(this, "Edit_Cordax", "0", {8, 18, g.width() - 16, 20});
    Edit_Cordax->setReadOnly(true);
}

}  // namespace hb::monitor
