// TForm_About: names the product, its revision and the supported bridge chips.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace hb::app {

class TForm_About : public QDialog {
public:
    explicit TForm_About(QWidget* parent = nullptr);
    QLabel* Image1;
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool centred_ = false;
};

}  // namespace hb::app
