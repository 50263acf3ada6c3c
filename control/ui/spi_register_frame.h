// TFrameSPIRegister: an 8-bit register view. The register's value is the
// captions of its eight bit boxes ("0"/"1"); ReadValue builds it back from them.
#pragma once

#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdint>

namespace hb::control {

class TFrameSPIRegister : public QWidget {
    Q_OBJECT
public:
    // clickable: the bits whose boxes the user may toggle.
    TFrameSPIRegister(QWidget* parent, const QString& name, const QString& caption,
                      const std::array<const char*, 8>& bitNames, const QPoint& at, uint8_t clickable = 0);

    static constexpr int kWidth = 97;
    static constexpr int kHeight = 132;

    // Shows value; for bits whose mask bit is 0 the bit name is coloured (red when set).
    void ShowValue(uint8_t value, uint8_t mask);
    uint8_t ReadValue() const;

    QLabel* Label_name;
    QLabel* Label_hexvalue;
    std::array<QLabel*, 8> bitBox{};   // Panel_d0 .. Panel_d7
    std::array<QLabel*, 8> nameBox{};  // Panel_0 .. Panel_7

signals:
    // A bit box was clicked (the sender box is passed).
    void bitBoxClicked(QLabel* box);

private:
    uint8_t clickable_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace hb::control
