#include "profiles/ui/offline_cmd_editor.h"

#include <QPalette>

#include "ui/widgets.h"

namespace hb::profiles {

TForm_OfflineCmdEditor::TForm_OfflineCmdEditor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("Form_OfflineCmdEditor");
    setWindowTitle("Driving Profiles");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(560, 480);
    CheckBoxOffline = ui::checkBox(this, "CheckBoxOffline", "Rec commands", {8, 8, 140, 20}, false);
    QPalette pal = CheckBoxOffline->palette();
    pal.setColor(QPalette::WindowText, ui::colors::Red);
    CheckBoxOffline->setPalette(pal);
}

void TForm_OfflineCmdEditor::AddCommand(const proto::Frame&, const std::string&) { ++CommandCount; }

}  // namespace hb::profiles
