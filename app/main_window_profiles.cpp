// TForm_Main: driving-profile mode and the profile editor's place beside the window.
#include <QAction>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>

#include "app/main_window.h"
#include "profiles/snapping.h"
#include "profiles/ui/offline_cmd_editor.h"

namespace hb::app {

namespace {

// Copies x, y, width and height unchanged into the snapping module's rectangle.
profiles::Rect rectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

void TForm_Main::wireProfiles() {
    wire(Mode_Offline, &QAction::triggered, &TForm_Main::Mode_OfflineClick);
    wire(Mode_Online, &QAction::triggered, &TForm_Main::Mode_OnlineClick);
    wire(BtnOffline, &QPushButton::clicked, &TForm_Main::BtnOfflineClick);
}

// Offline mode blinks the offline label and stops status-register polling. Mode_OnlineClick undoes
// only the menu checks and restarts through START_Application.
void TForm_Main::enterProfileMode() {
    Mode_Offline->setChecked(true);
    Mode_Online->setChecked(false);
    Timer_OfflineMode.start();
    Timer_DIA_REG.stop();
    profiles::TForm_OfflineCmdEditor* editor = windows_.offlineEditor;
    if (!editor) return;
    editor->show();
    editor->raise();
    editor->activateWindow();
    if (!snapAttached_) {
        snapAttached_ = true;
        // First time: place the editor against the main window's right edge when the screen has room.
        const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
        const QPoint beside(frameGeometry().right() + 1, frameGeometry().top());
        if (screenArea.contains(QRect(beside, editor->frameGeometry().size()))) editor->move(beside);
        // The filter and first placement are done once, guarded by snapAttached_. Later calls only
        // show and raise the editor.
        editor->installEventFilter(this);
        snapEditor();
    }
}

void TForm_Main::Mode_OnlineClick() {
    Mode_Online->setChecked(true);
    Mode_Offline->setChecked(false);
    START_Application();
}

// Each tick flips the label's visibility, so it blinks at the timer's rate.
void TForm_Main::Timer_OfflineModeTimer() { Label_OfflineMode->setVisible(Label_OfflineMode->isHidden()); }

void TForm_Main::snapEditor() {
    profiles::TForm_OfflineCmdEditor* editor = windows_.offlineEditor;
    if (!editor || snapping_) return;
    // With no screen, a 1920×1080 area is assumed for snapping.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QRect frame = editor->frameGeometry();
    const profiles::Point p = profiles::snapPosition(rectOf(frame), rectOf(frameGeometry()), rectOf(screenArea));
    // Only a changed position moves the editor. snapping_ makes any snap started by that move
    // return at once, which prevents recursion.
    if (p.x != frame.x() || p.y != frame.y()) {
        snapping_ = true;
        editor->move(p.x, p.y);
        snapping_ = false;
    }
    // The docked state is recomputed on every call, even when no move was needed.
    editorDocked_ = profiles::dockedTo(rectOf(editor->frameGeometry()), rectOf(frameGeometry()));
}

void TForm_Main::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    profiles::TForm_OfflineCmdEditor* editor = windows_.offlineEditor;
    // A snapped editor moves along with the main window.
    if (snapAttached_ && editorDocked_ && editor && editor->isVisible()) {
        snapping_ = true;
        // The editor moves by the main window's own delta. For example, a move from (100,100) to
        // (130,90) shifts the editor by (30,−10).
        editor->move(editor->pos() + (e->pos() - e->oldPos()));
        snapping_ = false;
    }
}

}  // namespace hb::app
