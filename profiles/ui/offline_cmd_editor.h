// TForm_OfflineCmdEditor: the driving-profile editor.
#pragma once

#include <QCheckBox>
#include <QWidget>
#include <string>

#include "link/protocol.h"

namespace hb::profiles {

class TForm_OfflineCmdEditor : public QWidget {
public:
    explicit TForm_OfflineCmdEditor(QWidget* parent = nullptr);

    // Appends one command row (a frame the main window did not send while recording).
    void AddCommand(const proto::Frame& frame, const std::string& description);
    int CommandCount = 0;

    QCheckBox* CheckBoxOffline;  // "Rec commands"
};

}  // namespace hb::profiles
