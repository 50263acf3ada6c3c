// Seams for the outside world that windows use: message boxes, modal windows
// and the blocking waits. Production versions talk to Qt; tests answer at once.
#pragma once

#include <QString>

#include "link/link.h"

class QDialog;

namespace hb::ui {

enum class MsgIcon { None, Information, Exclamation, Error };

class Notifier {
public:
    virtual ~Notifier() = default;
    // A task-modal message box with an OK button.
    virtual void message(const QString& text, const QString& caption, MsgIcon icon = MsgIcon::None) = 0;
};

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Shows the dialog modally and returns its result.
    virtual int runModal(QDialog* dialog) = 0;
};

class QtNotifier : public Notifier {
public:
    void message(const QString& text, const QString& caption, MsgIcon icon) override;
};

class QtModalRunner : public ModalRunner {
public:
    int runModal(QDialog* dialog) override;
};

class QtWaiter : public link::Waiter {
public:
    void processEvents() override;
    void waitMs(int ms) override;
};

}  // namespace hb::ui
