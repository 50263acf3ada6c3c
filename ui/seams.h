// Seams for the outside world that windows use: message boxes, modal windows
// and the blocking waits. Production versions talk to Qt; tests answer at once.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "util/waiter.h"

class QDialog;
class QWidget;

namespace hb::proto {
struct Command;  // a frame and its description text
}

namespace hb::ui {

enum class MsgIcon { None, Information, Exclamation, Error };

class Notifier {
public:
    virtual ~Notifier() = default;
    // A task-modal message box with an OK button, raised from the window `from`:
    // the box belongs to that window and opens above it. Without a window
    // (errors that reach the top) it belongs to whichever window is active.
    virtual void message(QWidget* from, const QString& text, const QString& caption,
                         MsgIcon icon = MsgIcon::None) = 0;
};

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Shows the dialog modally and returns its result.
    virtual int runModal(QDialog* dialog) = 0;
};

// How a file dialog is set up: the filter list is "label|pattern|label|pattern".
struct FileDialogSpec {
    bool save = false;
    QString title;
    QString filter;
    int filterIndex = 1;        // 1-based
    QString defaultExtension;   // without the dot; empty: none
    bool confirmOverwrite = false;
};

// A save dialog that asks before overwriting.
inline FileDialogSpec saveDialog(const QString& title, const QString& filter, const QString& defaultExtension) {
    FileDialogSpec spec;
    spec.save = true;
    spec.title = title;
    spec.filter = filter;
    spec.defaultExtension = defaultExtension;
    spec.confirmOverwrite = true;
    return spec;
}

class FilePrompt {
public:
    virtual ~FilePrompt() = default;
    // The chosen file, or nothing when the user cancelled. The dialog starts in
    // the process's current working folder and opens above the window `from`.
    virtual std::optional<QString> ask(QWidget* from, const FileDialogSpec& spec) = 0;
};

// What a secondary window uses of the program: the main window's send operation
// (so the capture rule applies to its frames too) and the shared seams.
struct WindowHost {
    std::function<void(const proto::Command&)> send;
    std::function<void(bool)> setCaptureBypass;
    Notifier* notifier = nullptr;
    FilePrompt* files = nullptr;
    Waiter* waiter = nullptr;
};

class QtFilePrompt : public FilePrompt {
public:
    std::optional<QString> ask(QWidget* from, const FileDialogSpec& spec) override;
};

class QtNotifier : public Notifier {
public:
    void message(QWidget* from, const QString& text, const QString& caption, MsgIcon icon) override;
};

class QtModalRunner : public ModalRunner {
public:
    int runModal(QDialog* dialog) override;
};

class QtWaiter : public Waiter {
public:
    void processEvents() override;
    void waitMs(int ms) override;
};

}  // namespace hb::ui
