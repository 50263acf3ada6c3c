/*
 * Turns profile table rows into link frames: readRowFrame reads a row's five byte cells,
 * PlaybackStepper walks the rows one per tick for live playback, and downloadFrames collects the
 * rows as offline frames. Rows are numbered from 1, and /0 in the first cell marks where download
 * stops.
 */
#include "profiles/playback.h"

namespace hb::profiles {

std::optional<proto::Frame> readRowFrame(const ProfileTable& t, int row) {
    proto::Frame f{};
    for (int b = 0; b < 5; ++b) {
        // Cells 1 to 5 become frame bytes 0 to 4; one unreadable cell rejects the whole row.
        const int v = readByteCell(t.cell(row, b + 1));
        if (v < 0) return std::nullopt;
        f[b] = static_cast<uint8_t>(v);
    }
    return f;
}

void PlaybackStepper::start(int repeatCount) {
    // The count is the number of passes; 0 without InfiniteLoop stops on the first tick, and
    // PlayIndex 0 makes the first tick advance to row 1.
    table_.RepeatCount = repeatCount;
    PlayIndex = 0;
    playing_ = true;
}

PlaybackStep PlaybackStepper::tick() {
    PlaybackStep step;
    auto noPassLeft = [&] { return table_.RepeatCount <= 0 && !table_.InfiniteLoop; };
    if (!playing_ || noPassLeft()) {
        playing_ = false;
        step.kind = PlaybackStep::Kind::Stopped;
        return step;
    }
    const int last = table_.lastPlayableRow();
    // Passing the last row wraps to row 1 and uses up a pass. Example: 3 rows and a count of 2
    // give six row steps, then Stopped.
    if (++PlayIndex > last) {
        PlayIndex = 1;
        if (!table_.InfiniteLoop) --table_.RepeatCount;
        if (noPassLeft()) {
            playing_ = false;
            step.kind = PlaybackStep::Kind::Stopped;
            return step;
        }
    }
    // With lastPlayableRow below 1 the index stays past the end even after wrapping, and the step
    // keeps only its defaults.
    if (PlayIndex > last) return step;  // an empty profile
    step.row = PlayIndex;
    step.progress = PlayIndex - 1;
    // During playback a /0 row is reported as passed and play goes on to the next row, whereas
    // downloadFrames stops there.
    if (table_.cell(PlayIndex, 1) == "/0") {
        step.kind = PlaybackStep::Kind::Passed;
        return step;
    }
    const int gid = readByteCell(table_.cell(PlayIndex, 2));
    if (gid == proto::kOffline) {
        // A wait; an unreadable length counts as 0 in its byte.
        const int hi = readByteCell(table_.cell(PlayIndex, 4)), lo = readByteCell(table_.cell(PlayIndex, 5));
        step.kind = PlaybackStep::Kind::Wait;
        // Example: bytes 1 and 244 wait 1 × 256 + 244 = 500 ms.
        step.waitMs = std::max(hi, 0) * 256 + std::max(lo, 0);
        return step;
    }
    if (const auto f = readRowFrame(table_, PlayIndex)) {
        step.kind = PlaybackStep::Kind::Send;
        step.frame = *f;
    } else {
        step.kind = PlaybackStep::Kind::Skipped;
    }
    return step;
}

std::vector<proto::Frame> downloadFrames(const ProfileTable& t, std::vector<int>* skipped) {
    std::vector<proto::Frame> out;
    for (int r = 1; r <= t.lastPlayableRow(); ++r) {
        if (t.cell(r, 1) == "/0") break;
        // Each readable row is wrapped by offlineFrame; unreadable rows are left out and, when a
        // list is given, their row numbers are recorded.
        if (const auto f = readRowFrame(t, r)) out.push_back(proto::offlineFrame(*f));
        else if (skipped) skipped->push_back(r);
    }
    return out;
}

}  // namespace hb::profiles
