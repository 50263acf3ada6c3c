// Builds the program's windows in process with a scripted adapter and seams
// that answer at once, so window tests call handlers and ticks directly.
#pragma once

#include <QDialog>
#include <QString>
#include <ostream>
#include <vector>

#include "app/application.h"
#include "support/fake_adapter.h"
#include "support/link_doubles.h"

// Test failures print Qt strings as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace hb::test {

class RecordingNotifier : public ui::Notifier {
public:
    struct Box {
        QString text, caption;
        ui::MsgIcon icon;
        QWidget* from;  // the window that raised the box
    };
    std::vector<Box> boxes;
    void message(QWidget* from, const QString& text, const QString& caption, ui::MsgIcon icon) override {
        boxes.push_back({text, caption, icon, from});
    }
};

// Answers file dialogs with a prepared path, or cancels.
class ScriptedFilePrompt : public ui::FilePrompt {
public:
    std::optional<QString> answer;
    std::vector<ui::FileDialogSpec> asked;
    std::vector<QWidget*> askedFrom;  // the window that opened each dialog
    std::optional<QString> ask(QWidget* from, const ui::FileDialogSpec& spec) override {
        asked.push_back(spec);
        askedFrom.push_back(from);
        return answer;
    }
};

class RecordingModal : public ui::ModalRunner {
public:
    std::vector<QDialog*> shown;
    int runModal(QDialog* d) override {
        shown.push_back(d);
        return QDialog::Accepted;
    }
};

struct WindowHarness {
    FakeAdapter adapter;
    RecordingWaiter waiter;
    RecordingNotifier notifier;
    RecordingModal modal;
    ScriptedFilePrompt files;
    app::AppWindows windows;
    app::TForm_Main& main;

    WindowHarness() : windows(app::createWindows({adapter, waiter, notifier, modal, files})), main(*windows.main) {}

    template <class W>
    W* find(const char* name) const {
        return main.findChild<W*>(name);
    }
    // Frames written to the adapter, the board test excluded.
    std::vector<proto::Frame> sent() const {
        std::vector<proto::Frame> out;
        for (const auto& f : adapter.frames())
            if (f != proto::kBoardTestFrame) out.push_back(f);
        return out;
    }
};

}  // namespace hb::test
