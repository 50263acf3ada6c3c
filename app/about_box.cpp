/*
 * Builds the fixed-size About dialog from labels, a sunken rule and an OK button, all placed at
 * fixed pixel coordinates. The OK button is the default button and accepts the dialog. showEvent
 * centres the dialog on its screen only on the first show; centred_ records that this has
 * happened.
 */
#include "app/about_box.h"

#include <QFrame>
#include <QScreen>

#include "app/app_icon.h"
#include "ui/widgets.h"

namespace hb::app {

TForm_About::TForm_About(QWidget* parent) : QDialog(parent) {
    setObjectName("Form_About");
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(300, 262);

    Image1 = ui::label(this, "Image1", "", {118, 12, 64, 64});
    Image1->setPixmap(appPicture(64));
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    // Each centred label runs from x 10 to 290, the 300-pixel width less 10 on each side, so
    // centred text lands in the middle of the dialog.
    auto centred = [this](const char* name, const char* text, int y, int h, int px, bool bold) {
        auto* l = ui::label(this, name, text, {10, y, 280, h});
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPixelSize(px);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    centred("Label1", "Torq FULL H-Bridge", 82, 26, 20, true);
    centred("Label2", "Application Board", 108, 18, 12, true);
    centred("Label3", "version 1.2", 126, 18, 12, false);
    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(16, 148, 268, 4);
    centred("Label4", "Supported chips:", 156, 18, 12, true);
    centred("Label5", " Torq71A / Torq72A/", 174, 22, 16, false);
    centred("Label9", "Torq73A", 196, 22, 16, false);
    Button1 = ui::button(this, "Button1", "OK", {112, 226, 76, 26});
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm_About::showEvent(QShowEvent* e) {
    // Centred on the screen the first time it is shown; after that it comes back
    // where the user left it.
    if (centred_) {
        QDialog::showEvent(e);
        return;
    }
    centred_ = true;
    if (QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        // Example: an available area of 1920×1040 at 0,0 has QRect centre (959,519); subtracting
        // (150,131) puts the top-left corner at (809,388).
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(e);
}

}  // namespace hb::app
