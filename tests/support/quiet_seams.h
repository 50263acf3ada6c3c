// Seams that never block: message boxes counted, modal windows and file dialogs
// answered at once. For the programs that drive the real window unattended.
#pragma once

#include "ui/seams.h"

namespace hb::test {

class CountingNotifier : public ui::Notifier {
public:
    int messages = 0;
    void message(QWidget*, const QString&, const QString&, ui::MsgIcon) override { ++messages; }
};

class NoModal : public ui::ModalRunner {
public:
    int runModal(QDialog*) override { return 0; }
};

class NoFiles : public ui::FilePrompt {
public:
    std::optional<QString> ask(QWidget*, const ui::FileDialogSpec&) override { return std::nullopt; }
};

}  // namespace hb::test
