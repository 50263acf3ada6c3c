// What the commands of hbridge-cli share: what the board says it is, the reading of
// profile files, and the session.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/board.h"
#include "cli/options.h"
#include "cli/words.h"
#include "profiles/profile_table.h"

namespace hb::cli {

struct BoardInfo {
    std::optional<std::string> revision;  // "1.2"
    std::optional<int> project;
    std::string boardType = "unknown";
    std::optional<std::string> daughter, power;
    std::optional<double> batteryV, temperatureC;
    Json json() const;
};
// Asks the board for its firmware, project, port status, type, battery and
// temperature (up to 2 s); nothing when the adapter was lost.
std::optional<BoardInfo> askBoardInfo(Board& board);

// A profile file's lines as a command reads them: strictly (every byte cell "0x" and
// one or two hexadecimal digits) unless lenient. Empty error when read.
struct ProfileLines {
    std::vector<std::string> lines;
    std::string error;  // a message; exitCode says how the command ends
    int exitCode = 0;
};
ProfileLines readProfileLines(const std::string& path, bool lenient);

// Puts a profile's lines into the table as the window opens a file, which also
// empties the board's offline buffer ("Clear Off-line_Buffer").
void loadProfile(Board& board, const std::vector<std::string>& lines, profiles::ProfileTable& table);

// What a download sends, as "Send to Micro" does: the offline buffer emptied,
// then every readable row with bit 7 of its group byte set, up to the first "/0"
// row. The table holds the profile afterwards; skipped lists the rows left out.
std::vector<proto::Command> downloadCommands(const std::vector<std::string>& lines, profiles::ProfileTable& table,
                                             std::vector<int>* skipped);

// A skipped row, said on standard error (a blank row is passed over quietly).
void reportSkipped(const profiles::ProfileTable& table, int row);

// The session: commands on standard input, JSON lines on standard output.
int sessionRun(Board& board, const Options& o);

}  // namespace hb::cli
