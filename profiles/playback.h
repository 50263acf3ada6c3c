// Online playback of a driving profile, one row per timer tick, and the frames
// of a download into the board's offline buffer. No widgets.
#pragma once

#include <optional>
#include <vector>

#include "link/protocol.h"
#include "profiles/profile_table.h"

namespace hb::profiles {

struct PlaybackStep {
    enum class Kind {
        Stopped,  // no pass left: playback has ended
        Idle,     // nothing to do this tick (an empty pass)
        Passed,   // an end-marker row "/0": passed over, the current row stays
        Wait,     // a delay row (G_ID 0x10): wait, send nothing
        Send,     // a command row: send the frame
        Skipped,  // a row with an unreadable byte cell
    } kind = Kind::Idle;
    proto::Frame frame{};
    int waitMs = 0;
    int row = 0;       // the row played (becomes the current row for Wait, Send, Skipped)
    int progress = 0;  // progress bar position
};

class PlaybackStepper {
public:
    explicit PlaybackStepper(ProfileTable& table) : table_(table) {}

    // Starts a playback with the given repeat count (the infinite flag stays as the
    // repeat box set it).
    void start(int repeatCount);
    void stop() { playing_ = false; }
    bool playing() const { return playing_; }
    // One tick of the playback timer.
    PlaybackStep tick();

    int PlayIndex = 0;

private:
    ProfileTable& table_;
    bool playing_ = false;
};

// The five byte cells of a row, when all of them can be read.
std::optional<proto::Frame> readRowFrame(const ProfileTable& table, int row);

// The frames a download sends: rows 1..CommandCount up to the first "/0" row,
// each readable row with bit 7 of its group byte set. The rows passed over
// because a byte cell cannot be read are added to skipped when it is given.
std::vector<proto::Frame> downloadFrames(const ProfileTable& table, std::vector<int>* skipped = nullptr);

}  // namespace hb::profiles
