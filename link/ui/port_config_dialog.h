// TForm_PortConfig: the serial settings of the open adapter.
#pragma once

#include <QDialog>

namespace hb::link {

class TForm_PortConfig : public QDialog {
public:
    explicit TForm_PortConfig(QWidget* parent = nullptr);
};

}  // namespace hb::link
