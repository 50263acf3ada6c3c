// The driving-profile command table and the state kept beside it: seven text
// cells a row (row label, D_ID, G_ID, R_ID, D_HI, D_LO, Description), row 0 the
// header. No widgets: the editor window shows and edits it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace hb::profiles {

inline constexpr int kColumns = 7;
inline constexpr int kDefaultRows = 1000;  // header and 999 command rows
inline constexpr const char* kArrow = "  ->  ";

// The canonical byte cell: "0x" and two upper-case hexadecimal digits ("" stays "").
std::string NormalizeByteText(const std::string& text);

// A byte cell as playback and download read it: the first two characters are
// dropped, the next two must be hexadecimal digits. -1 when unreadable.
int readByteCell(const std::string& cell);

class ProfileTable {
public:
    using Row = std::array<std::string, kColumns>;

    ProfileTable();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const std::string& cell(int row, int col) const { return rows_[row][col]; }
    void setCell(int row, int col, const std::string& text) { rows_[row][col] = text; }
    const Row& row(int r) const { return rows_[r]; }

    // Appends a command row after the profile and after every row that holds
    // anything (the table grows when it is full), so a recorded command never
    // replaces an inserted or typed row; the profile then ends with it. Adds a
    // line to the text log. Returns the row written.
    int AddCommand(const proto::Frame& frame, const std::string& description);
    // Header from the comma text, fresh row labels, empty cells; row 1 current.
    void reset();
    // Init/Clear without its send: empty log, reset, CommandCount 0, 1000 rows.
    void initClear();
    // A fresh row below the selected one; the new row becomes current.
    void insertRow();
    // Removes the selected row (not the header, and never the last command row).
    void deleteRow();
    // Grows the table so that it has at least n command rows.
    void ensureCommandRows(int n);
    // Fills rows 1.. from the lines of a profile file and sets CommandCount to their
    // number. The table then holds exactly what the file holds: cells a line has no
    // field for are empty, and nothing recorded before the load stays behind.
    void load(const std::vector<std::string>& lines);
    // The same in two steps: the rows of a file's lines (parsed aside, so nothing
    // changes when that fails), then the table filled with them.
    static std::vector<Row> parseRows(const std::vector<std::string>& lines);
    void loadRows(std::vector<Row> rows);
    // A row whose cells 1 to 6 are all empty, whatever its label.
    bool isBlank(int row) const;
    // The last row holding anything in cells 1 to 6 (0: none).
    int lastFilledRow() const;
    // The lines a save writes: rows from 1 whose D_ID starts with "0x" or "D_"
    // (any case), blank rows passed over, up to the first other row. When rows
    // that are not blank follow that row, notSaved lists it and them.
    struct SaveSelection {
        std::vector<std::string> lines;
        std::vector<int> notSaved;
    };
    SaveSelection saveSelection() const;
    // The notice that names the rows a save left out (notSaved, the first being
    // the row the save stopped at). A row is named by the number it shows
    // ("row 3"), or by its place when it has none ("the 2nd row of the table").
    std::string notSavedNotice(const std::vector<int>& notSaved) const;
    // The repeat box's text applied: a refused value shows as "1" in the box, so
    // the playback takes one pass. Returns false when the value was refused.
    bool applyRepeatText(const std::string& text);
    // The last row the profile may use: CommandCount, bounded by the table.
    int lastPlayableRow() const;

    int CommandCount = 0;
    int SelectedRow = 1;
    int RepeatCount = 0;
    bool InfiniteLoop = false;
    std::vector<std::string> log;  // one line per AddCommand

private:
    void label(int r) { rows_[r][0] = std::to_string(r - 1); }
    std::vector<Row> rows_;
};

// The repeat box: refused values keep the state; 0 means loop until stopped.
struct RepeatEntry {
    bool refused;
    bool infinite;
    int count;
};
RepeatEntry repeatEntry(const std::string& text);
// The delay box accepts 1..65000.
bool delayEntryAccepted(const std::string& text);
// The delay a row gets from the delay box's text (not a number: 0).
int delayValue(const std::string& text);

}  // namespace hb::profiles
