// Secondary windows of bridge control: the SPI history and the driver configuration.
#pragma once

#include <QWidget>

namespace hb::control {

class TForm_CommunicationHistory : public QWidget {
public:
    explicit TForm_CommunicationHistory(QWidget* parent = nullptr);
};

}  // namespace hb::control
