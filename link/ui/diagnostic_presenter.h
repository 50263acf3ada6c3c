// DiagnosticPresenter: the behaviour of the diagnostic area (frame console,
// receive filter, clearing the logs, adapter tools) and of the port settings
// dialog. It wires the area's buttons itself; the window's menu item for the
// port settings forwards here.
#pragma once

#include <QString>
#include <functional>

#include "link/link.h"
#include "ui/seams.h"

namespace hb::link {

class DiagnosticArea;
class TForm_PortConfig;

// What the diagnostic presenter uses of the window that composes it.
class DiagnosticWindow {
public:
    virtual void send(const proto::Command& c) = 0;
    virtual void message(const QString& text, const QString& caption, ui::MsgIcon icon) = 0;
    // Runs a handler; an error escaping it is reported and the program goes on.
    virtual void guarded(const std::function<void()>& handler) = 0;
    virtual void showBaudRate(int32_t baud) = 0;

protected:
    ~DiagnosticWindow() = default;
};

class DiagnosticPresenter {
public:
    DiagnosticPresenter(DiagnosticArea& area, Link& link, DiagnosticWindow& window, ui::ModalRunner& modal);

    void setPortConfig(TForm_PortConfig* dialog);

    // Sends the frame typed into a console row (0..3), or says why not.
    void sendRow(int row);
    void Button_ClearMemoClick();
    void Button_DeviceInfoClick();
    void Button_ReadEEpromClick();
    void Button_WriteEEpromClick();
    void Configuration1Click();
    // The receive filter: true when the block is to be logged.
    bool Filter(const proto::Frame& block) const;

private:
    DiagnosticArea& area_;
    Link& link_;
    DiagnosticWindow& window_;
    ui::ModalRunner& modal_;
    TForm_PortConfig* portConfig_ = nullptr;
};

}  // namespace hb::link
