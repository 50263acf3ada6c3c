// Renders the application picture as PNG icons of the given sizes into a folder.
#include <QGuiApplication>
#include <QString>

#include "app/app_icon.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        const int size = QString(argv[i]).toInt();
        if (!hb::app::appPicture(size).save(QString("%1/hbridge-%2.png").arg(dir).arg(size))) return 1;
    }
    return 0;
}
