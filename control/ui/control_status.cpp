// ControlPresenter: the pre-driver's replies. The status light, the status and
// identity registers, and the flags the status registers light.
#include <QTimer>
#include <utility>

#include "control/register_map.h"
#include "control/ui/control_groups.h"
#include "control/ui/control_presenter.h"
#include "ui/widgets.h"

namespace hb::control {

using namespace hb::ui;

// Each pending slot is cleared before its value is shown. The flags are checked after both
// registers are shown, because CheckErrorFlag reads the two status frames back.
void ControlPresenter::endTick() {
    if (pendingGlobalStatus_) showGlobalStatus(*std::exchange(pendingGlobalStatus_, std::nullopt));
    if (pendingStatusRegister_) showStatusRegister(*std::exchange(pendingStatusRegister_, std::nullopt));
    if (std::exchange(errorFlagsPending_, false)) CheckErrorFlag();
}

void ControlPresenter::spiActivity() {
    w_.kestroSpi->Shape_status_Kestro->setLit(true);
    // A running timer keeps its count: the light goes out 150 ms after the first reply.
    if (!w_.Timer_ResetStatus->isActive()) w_.Timer_ResetStatus->start();
}

// The light's timer is stopped here, so the next reply after the light goes out starts a fresh 150
// ms.
void ControlPresenter::Timer_ResetStatusTimer() {
    w_.kestroSpi->Shape_status_Kestro->setLit(false);
    w_.Timer_ResetStatus->stop();
}

void ControlPresenter::showGlobalStatus(uint8_t value) {
    // Within a tick only the latest value is kept; earlier replies in the same tick overwrite each
    // other and are never shown.
    if (tick_.active()) pendingGlobalStatus_ = value;
    else w_.kestroSpi->FrameSPIRegister_GlobalStatus->ShowValue(value, kGlobalStatusUncoloured);
}

void ControlPresenter::showStatusRegister(uint8_t value) {
    if (tick_.active()) pendingStatusRegister_ = value;
    else w_.kestroSpi->FrameSPIRegister_Status->ShowValue(value, kStatusUncoloured);
}

void ControlPresenter::showIdentity(int index, uint8_t value) {
    const KestroSpiPanel& k = *w_.kestroSpi;
    QLabel* panels[] = {k.Panel_SPI_IDH, k.Panel_SPI_SVC, k.Panel_SPI_PC, k.Panel_SPI_FID};
    tick_.setText(panels[index], QString::asprintf("0x%02X", value));
}

void ControlPresenter::CheckErrorFlag() {
    if (tick_.active()) {
        // Within a tick the check is deferred to endTick, so the flags are painted once, from the
        // registers as finally shown.
        errorFlagsPending_ = true;
        return;
    }
    // The flags are derived from the bytes displayed in the two status frames, not from a reply
    // value.
    const KestroFlags f = kestroFlags(w_.kestroSpi->FrameSPIRegister_GlobalStatus->ReadValue(),
                                      w_.kestroSpi->FrameSPIRegister_Status->ReadValue());
    // The order matches the seven labels in kestroFlags, so lit[i] paints the label for the same
    // condition.
    const bool lit[] = {f.thermalShutDown, f.thermalWarning, f.underVoltage, f.overVoltage,
                        f.overCurrent,     f.overTempExt,    f.chargePumpLow};
    for (size_t i = 0; i < w_.kestroFlags.size(); ++i)
        paintPanel(w_.kestroFlags[i], lit[i] ? PanelState::Lit : PanelState::Neutral);
}

void ControlPresenter::Button_ClearErrorFlagClick() { window_.send(proto::clearErrorFlag()); }

}  // namespace hb::control
