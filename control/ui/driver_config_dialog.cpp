/*
 * Builds the driver configuration window and maps its controls to and from DriverSettings. Each
 * radio pair, check box and list sits in a titled group. List activations and mouse releases call
 * onUpdateRegisters, and the watchdog box calls onWatchdog on any toggle. settings() reads the
 * controls into a DriverSettings, and showSettings writes one back; because program changes cause
 * neither activations nor mouse releases, showSettings triggers no register update.
 */
#include "control/ui/driver_config_dialog.h"

#include "ui/widgets.h"

namespace hb::control {

using namespace hb::ui;

namespace {

// Every list starts on its first item, which is index 0.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, const QRect& g) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(g);
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

}  // namespace

TForm_DriverConfig::TForm_DriverConfig(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_DriverConfig");
    setWindowTitle("Driver Configuration");
    setFixedSize(540, 314);

    auto* clock = group(this, "GroupBox_Clock", " Switch the clock to the charge pump ", {10, 8, 255, 66});
    RadioButton3 = radio(clock, "RadioButton3", "125kHz (50% duty cycle)", {10, 20, 240, 18}, true);
    RadioButton4 = radio(clock, "RadioButton4", "pulses train (max = 8us, min = 2us)", {10, 40, 240, 18}, false);

    auto* copt = group(this, "GroupBox_CrossCurrent", " Cross current protection time ", {275, 8, 255, 66});
    ComboBox2 = combo(copt, "ComboBox2", {"250", "500", "750", "1000", "1250", "1500", "1750", "2000"},
                      {10, 28, 90, 22});
    label(copt, "Label_us", "[us]", {106, 28, 40, 22});

    auto* vds = group(this, "GroupBox_VDS", " V-DS Monitoring Threshold Voltage ", {10, 82, 255, 66});
    ComboBox3 = combo(vds, "ComboBox3", {"1V", "2V", "3V", "4V"}, {10, 28, 90, 22});

    auto* ov = group(this, "GroupBox_OverVoltage", " Over voltage threshold of the VS monitoring ", {275, 82, 255, 92});
    RadioButton5 = radio(ov, "RadioButton5", "20V", {10, 20, 80, 18}, true);
    RadioButton6 = radio(ov, "RadioButton6", "29V", {100, 20, 80, 18}, false);
    CheckBox2 = checkBox(ov, "CheckBox2", "Over / Under Recovery Disable", {10, 46, 235, 20}, false);

    auto* csa = group(this, "GroupBox_CSA", " Current Sense Amplifier ", {10, 156, 255, 112});
    RadioButton1 = radio(csa, "RadioButton1", "CSA2  (CSI2+ / CSI2-)", {10, 20, 160, 18}, true);
    label(csa, "Label_Input2", "-> Input 2", {176, 20, 72, 18});
    RadioButton2 = radio(csa, "RadioButton2", "CSA1   (CSI1+ / CSI1-)", {10, 42, 160, 18}, false);
    label(csa, "Label_Input1", "-> Input 1", {176, 42, 72, 18});
    label(csa, "Label_Gain", "Gain", {10, 74, 40, 22});
    ComboBox1 = combo(csa, "ComboBox1", {"10", "20", "50", "Offset measure mode"}, {52, 74, 160, 22});

    auto* ext = group(this, "GroupBox_ExtThreshold", " External threshold voltage ", {275, 182, 255, 124});
    CheckBox1 = checkBox(ext, "CheckBox1", "EXT_TS", {10, 20, 100, 20}, false);
    // The values are listed from 7 down to 0, so index 0 shows 7. nIndex and mIndex carry the list
    // index, not the number shown.
    const QStringList values = {"7", "6", "5", "4", "3", "2", "1", "0"};
    label(ext, "Label_n", "n =", {10, 48, 24, 22});
    ComboBox4 = combo(ext, "ComboBox4", values, {36, 48, 56, 22});
    label(ext, "Label_m", "m =", {108, 48, 24, 22});
    ComboBox5 = combo(ext, "ComboBox5", values, {134, 48, 56, 22});
    auto* formula = label(ext, "Label_VthFormula", "Vth = n * (0.31 + m * 0.03) =            (V)", {10, 84, 240, 20});
    // Places Label_Vth right after the formula text's width, so the value fills the gap after "=".
    const int valueX = 10 + formula->fontMetrics().horizontalAdvance("Vth = n * (0.31 + m * 0.03) = ");
    Label_Vth = label(ext, "Label_Vth", "0.00", {valueX, 84, 40, 20});
    Label_Vth->setAlignment(Qt::AlignCenter);
    QFont bold = Label_Vth->font();
    bold.setBold(true);
    Label_Vth->setFont(bold);

    CheckBox_Watchdog = checkBox(this, "CheckBox_Watchdog", "Serve Watchdog", {20, 284, 200, 22}, true);

    // activated is emitted only when the user picks an item, so setCurrentIndex in showSettings
    // triggers no update.
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5})
        connect(c, &QComboBox::activated, this, [this] { RadioButtonClick(); });
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{RadioButton1, RadioButton2, RadioButton3,
                                                                      RadioButton4, RadioButton5, RadioButton6,
                                                                      CheckBox1, CheckBox2})
        onMouseUp(b, [this] { CheckBoxMouseUp(); });
    // toggled fires on any change, whether the user's or the program's. kestroProfile's
    // setChecked(true) therefore calls onWatchdog only when the box was unchecked.
    connect(CheckBox_Watchdog, &QCheckBox::toggled, this, [this](bool on) {
        if (onWatchdog) onWatchdog(on);
    });
}

// Both handlers forward to the same callback, and do nothing while it is unset.
void TForm_DriverConfig::RadioButtonClick() {
    if (onUpdateRegisters) onUpdateRegisters();
}

void TForm_DriverConfig::CheckBoxMouseUp() {
    if (onUpdateRegisters) onUpdateRegisters();
}

DriverSettings TForm_DriverConfig::settings() const {
    DriverSettings s;
    // Each radio pair is stored as one flag, true when the second button of the pair
    // (RadioButton4, 6 or 2) is chosen.
    s.pulsesTrainClock = !RadioButton3->isChecked();
    s.overVoltage29V = !RadioButton5->isChecked();
    s.recoveryDisabled = CheckBox2->isChecked();
    s.vdsThreshold = ComboBox3->currentIndex();
    s.crossCurrentTime = ComboBox2->currentIndex();
    s.amplifierCsa1 = !RadioButton1->isChecked();
    s.gain = ComboBox1->currentIndex();
    s.extTs = CheckBox1->isChecked();
    s.nIndex = ComboBox4->currentIndex();
    s.mIndex = ComboBox5->currentIndex();
    return s;
}

// Checking one radio of a pair unchecks its partner, since each pair shares a group box and the
// radios are auto-exclusive.
void TForm_DriverConfig::showSettings(const DriverSettings& s) {
    (s.pulsesTrainClock ? RadioButton4 : RadioButton3)->setChecked(true);
    (s.overVoltage29V ? RadioButton6 : RadioButton5)->setChecked(true);
    CheckBox2->setChecked(s.recoveryDisabled);
    ComboBox3->setCurrentIndex(s.vdsThreshold);
    ComboBox2->setCurrentIndex(s.crossCurrentTime);
    (s.amplifierCsa1 ? RadioButton2 : RadioButton1)->setChecked(true);
    ComboBox1->setCurrentIndex(s.gain);
    CheckBox1->setChecked(s.extTs);
    ComboBox4->setCurrentIndex(s.nIndex);
    ComboBox5->setCurrentIndex(s.mIndex);
}

}  // namespace hb::control
