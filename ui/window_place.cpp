#include "ui/window_place.h"

#include <QCloseEvent>
#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <optional>

namespace hb::ui {

namespace {

class PlaceKeeper : public QObject {
public:
    explicit PlaceKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != window_) return false;
        switch (e->type()) {
            case QEvent::Close:
                // An accepted close would destroy the native window; the window
                // system would then place a new one wherever it likes.
                e->ignore();
                if (auto* dialog = qobject_cast<QDialog*>(window_)) dialog->reject();
                else window_->hide();
                return true;
            case QEvent::Hide:
                // A window the user dragged has a place the toolkit never set:
                // without it shown again, the window manager places it anew.
                // The place of its inside is kept: the frame around it is the
                // window manager's and unknown while the window is not shown.
                if (!e->spontaneous()) place_ = window_->geometry().topLeft();
                return false;
            case QEvent::Show:
                // The show event comes before the window is mapped: placing it now
                // maps it at the remembered place. The toolkit still holds that
                // place and would take a move there for no move, leaving the
                // window manager to place the window as it likes.
                if (!e->spontaneous() && place_)
                    if (QWindow* native = window_->windowHandle()) native->setPosition(*place_);
                return false;
            default:
                return false;
        }
    }

private:
    QWidget* window_;
    std::optional<QPoint> place_;
};

}  // namespace

void keepPlaceWhenClosed(QWidget* window) {
    if (window) new PlaceKeeper(window);
}

}  // namespace hb::ui
