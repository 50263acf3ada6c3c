// Every caption fits its control: text is measured with the control's own font
// and must leave a few pixels to spare, because glyphs round differently at scale
// factors 1.5 and 2 and a caption that just fits at 1 is clipped there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QImage>

#include "support/window_test.h"

using namespace hb;

namespace {

// A pixel of a drawn line: not the empty background, not the fill of a
// transistor, a gate-control block or the motor.
bool isLine(QRgb p) {
    const QColor c = QColor::fromRgba(p);
    return qAlpha(p) != 0 && c != QColor(Qt::white) && c != QColor(235, 235, 245) && c != QColor(255, 255, 128);
}

constexpr int kSpare = 3;  // pixels a caption keeps free at scale factor 1

// "name: needs N, has M" for every control in the window whose caption does not fit.
QStringList captionsThatDoNotFit(QWidget* window) {
    QStringList bad;
    auto report = [&](QWidget* w, const QString& text, int needs, int has) {
        if (needs + kSpare > has)
            bad << QString("%1 \"%2\": needs %3, has %4").arg(w->objectName(), text).arg(needs + kSpare).arg(has);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString text = l->text();
            if (text.isEmpty() || l->wordWrap() || text.contains('\n') || !l->pixmap().isNull()) continue;
            const int frame = l->frameWidth() * 2 + l->margin() * 2 + std::max(l->indent(), 0);
            report(l, text, fm.horizontalAdvance(text) + frame, l->width());
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            report(b, b->text(), b->sizeHint().width(), b->width());
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            report(r, r->text(), r->sizeHint().width(), r->width());
        } else if (auto* p = qobject_cast<QPushButton*>(w)) {
            if (p->text().isEmpty()) continue;
            QStyleOptionButton opt;
            opt.initFrom(p);
            const int margin = 2 * p->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, p) / 2;
            report(p, p->text(), fm.horizontalAdvance(p->text()) + margin, p->width());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!g->title().isEmpty()) report(g, g->title(), fm.horizontalAdvance(g->title()) + 16, g->width());
        }
    }
    return bad;
}

using LayoutFit = test::WindowTest;

TEST_F(LayoutFit, EveryCaptionOfEveryWindowFits) {
    m.show();  // laid out as shown, status bar included
    m.StatusBar1DblClick();  // the diagnostic area too
    for (const char* layout : {"Kestro", "Dralm", "Torq72A-E"}) {
        if (QString(layout) == "Kestro") m.DaughterBoard_Kestro();
        if (QString(layout) == "Dralm") m.DaughterBoard_Dralm();
        if (QString(layout) == "Torq72A-E") m.DaughterBoard_Pivon();
        const QStringList bad = captionsThatDoNotFit(&m);
        EXPECT_TRUE(bad.isEmpty()) << layout << ":\n" << bad.join("\n").toStdString();
    }
    for (const char* window : {"Form_PortConfig", "Form_CommunicationHistory", "Form_About", "Form_TempGraph",
                               "Form_DriverConfig", "Form_CurrentMeasure", "Form_OfflineCmdEditor"}) {
        QWidget* w = &widget<QWidget>(window);
        w->show();
        const QStringList bad = captionsThatDoNotFit(w);
        w->hide();
        EXPECT_TRUE(bad.isEmpty()) << w->windowTitle().toStdString() << ":\n" << bad.join("\n").toStdString();
    }
}

// The diagram's captions stand where every bridge picture is empty or filled
// (a gate-control box, the motor): never on a leg, a wire or a current path.
TEST_F(LayoutFit, DiagramCaptionsCoverNoLineOfAnyPicture) {
    const QWidget& d = widget<QWidget>("BridgeDiagram");
    for (const char* name : {"Image_H_Bridge_1", "Image_H_Bridge_2", "Image_H_Bridge_3", "Image_H_Bridge_4"}) {
        const QLabel* picture = &widget<QLabel>(name);
        const QImage image = picture->pixmap().toImage();
        for (QLabel* l : d.findChildren<QLabel*>()) {
            const QString text = l->text();
            // The brake marks are overlays, and "M" stands on the motor with the current path through it.
            if (text.isEmpty() || text == "M" || l == &widgetIn<QLabel>(d, "Label26") || l == &widgetIn<QLabel>(d, "Label27"))
                continue;
            const QRect r = QFontMetrics(l->font()).boundingRect(l->geometry(), int(l->alignment()), text);
            int covered = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.rect().contains(x, y) && isLine(image.pixel(x, y))) ++covered;
            EXPECT_EQ(covered, 0) << text.toStdString() << " on " << picture->objectName().toStdString();
        }
    }
}

}  // namespace
