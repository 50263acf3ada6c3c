/*
 * While a tick is active, one queued text is kept per label, and end() shows them all in the order
 * they were first set. Outside a tick every setText reaches its label at once.
 */
#include "ui/tick_batch.h"

namespace hb::ui {

bool TickBatch::end() {
    if (!active_) return false;
    active_ = false;
    for (const auto& [label, text] : pending_) label->setText(QString::fromStdString(text));
    pending_.clear();
    return true;
}

void TickBatch::setText(QLabel* label, const QString& text) {
    if (!active_) {
        label->setText(text);
        return;
    }
    // The text is converted to UTF-8 so both overloads share one queue.
    setText(label, std::string_view(text.toStdString()));
}

void TickBatch::setText(QLabel* label, std::string_view text) {
    if (!active_) {
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    // A label set again in the same tick keeps its first place in the queue; only its text is
    // replaced.
    for (auto& pending : pending_)
        if (pending.first == label) {
            pending.second.assign(text);
            return;
        }
    pending_.emplace_back(label, std::string(text));
}

}  // namespace hb::ui
