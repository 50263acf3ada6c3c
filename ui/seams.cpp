#include "ui/seams.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>

namespace hb::ui {

void QtNotifier::message(const QString& text, const QString& caption, MsgIcon icon) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    switch (icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    box.exec();
}

int QtModalRunner::runModal(QDialog* dialog) { return dialog->exec(); }

void QtWaiter::processEvents() { QCoreApplication::processEvents(); }

void QtWaiter::waitMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

}  // namespace hb::ui
