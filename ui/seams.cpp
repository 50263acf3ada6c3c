#include "ui/seams.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace hb::ui {

namespace {

// The window a box raised from `from` belongs to.
QWidget* ownerOf(QWidget* from) { return from ? from->window() : QApplication::activeWindow(); }

// A box stays with its owner: the window system keeps it above the owner as
// its transient, and when the owner is kept above all other windows the box is
// too, or it would open underneath the owner and take the input out of sight.
void keepAbove(QWidget* box, QWidget* owner) {
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

}  // namespace

void QtNotifier::message(QWidget* from, const QString& text, const QString& caption, MsgIcon icon) {
    QWidget* owner = ownerOf(from);
    QMessageBox box(owner);
    keepAbove(&box, owner);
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

std::optional<QString> QtFilePrompt::ask(QWidget* from, const FileDialogSpec& spec) {
    QWidget* owner = ownerOf(from);
    QFileDialog dialog(owner, spec.title, QDir::currentPath());
    keepAbove(&dialog, owner);
    const QStringList parts = spec.filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
    dialog.setNameFilters(filters);
    if (spec.filterIndex >= 1 && spec.filterIndex <= filters.size()) dialog.selectNameFilter(filters[spec.filterIndex - 1]);
    dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(spec.defaultExtension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.confirmOverwrite);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

int QtModalRunner::runModal(QDialog* dialog) { return dialog->exec(); }

void QtWaiter::processEvents() { QCoreApplication::processEvents(); }

void QtWaiter::waitMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

}  // namespace hb::ui
