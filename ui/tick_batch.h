// What a receive tick shows: while a tick runs, a label shows only the tick's
// last text, once, at the tick's end. Outside a tick a text shows at once.
#pragma once

#include <QLabel>
#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hb::ui {

class TickBatch {
public:
    bool active() const { return active_; }
    void begin() { active_ = true; }
    // Ends the tick and shows the pending texts; false when no tick was running.
    bool end();
    void setText(QLabel* label, const QString& text);
    void setText(QLabel* label, std::string_view text);

private:
    bool active_ = false;
    // The texts are kept as UTF-8 until the tick's end, in storage reused from frame to frame.
    std::vector<std::pair<QLabel*, std::string>> pending_;
};

}  // namespace hb::ui
