/*
 * Keeps the profile as a vector of seven-cell text rows, with row 0 as the header, and turns it to
 * and from the lines of a profile file. Loading happens in two steps: parseRows builds rows aside,
 * then loadRows moves them in, so a failure while parsing leaves the table as it was. Saving walks
 * the rows from row 1 and stops at the first D_ID that is neither "0x.." nor "D_..". Cell 0 holds
 * the row index minus one and survives a load, while rows added by insertRow carry no label.
 * CommandCount marks where the profile ends and is changed by loadRows, AddCommand and initClear,
 * not by inserting or deleting rows.
 */
#include "profiles/profile_table.h"

#include <algorithm>
#include <cctype>

#include "profiles/comma_text.h"
#include "util/format.h"
#include "util/hex.h"
#include "util/number.h"

namespace hb::profiles {
namespace {

// Two hexadecimal digits at pos, or -1.
int hexPair(const std::string& s, size_t pos) {
    const auto b = hexPairAt(s, pos);
    return b ? *b : -1;
}

}  // namespace

std::string NormalizeByteText(const std::string& text) {
    if (text.empty()) return text;
    // A single character is read as the low digit: "A" becomes "0A" and then "0x0A".
    const std::string t = text.size() == 1 ? "0" + text : text;
    int value = hexPair(t, 0);
    // When the first two characters are not hex digits, a "0x" prefix is looked past, so "0x1f"
    // gives 0x1F. Any other unreadable text, such as "0xZZ" or "D_..", becomes 0x00.
    if (value < 0) {
        const bool prefix = t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
        value = prefix ? std::max(hexPair(t, 2), 0) : 0;
    }
    return format("0x%02X", value);
}

// The first two characters are skipped whatever they are, so "0x1F" and "ab1F" both read as 0x1F.
int readByteCell(const std::string& cell) { return hexPair(cell, 2); }

// The rows start with empty labels; reset or initClear labels them.
ProfileTable::ProfileTable() : rows_(kDefaultRows) {}

// Since row 0 is the header, n command rows need row n to exist. Each added row is labelled at
// once: n = 1000 on a 1000-row table adds row 1000, labelled "999".
void ProfileTable::ensureCommandRows(int n) {
    while (n >= rowCount()) {
        rows_.emplace_back();
        label(rowCount() - 1);
    }
}

// Each line becomes one row. The first five comma fields become normalised byte cells, the sixth
// is the description as it stands, and any further fields are dropped. Cell 0 stays empty for
// loadRows to fill.
std::vector<ProfileTable::Row> ProfileTable::parseRows(const std::vector<std::string>& lines) {
    std::vector<Row> rows(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitCommaText(lines[i]);
        Row& r = rows[i];
        for (size_t k = 1; k <= 5 && k <= fields.size(); ++k) r[k] = NormalizeByteText(fields[k - 1]);
        if (fields.size() >= 6) r[6] = fields[5];
    }
    return rows;
}

void ProfileTable::loadRows(std::vector<Row> rows) {
    CommandCount = static_cast<int>(rows.size());
    ensureCommandRows(CommandCount);
    // Cells 1 to 6 of every row are emptied first, not only those of the loaded rows, so nothing
    // from before the load stays below the profile.
    for (int r = 1; r < rowCount(); ++r) std::fill(rows_[r].begin() + 1, rows_[r].end(), std::string());
    for (int i = 0; i < CommandCount; ++i) {
        Row& r = rows_[i + 1];
        // The label is moved into the parsed row before that row replaces the table row, because
        // the parsed row's cell 0 is empty.
        rows[i][0] = std::move(r[0]);  // the row keeps its label
        r = std::move(rows[i]);
    }
}

void ProfileTable::load(const std::vector<std::string>& lines) { loadRows(parseRows(lines)); }

bool ProfileTable::isBlank(int row) const {
    const Row& r = rows_[row];
    return std::all_of(r.begin() + 1, r.end(), [](const std::string& c) { return c.empty(); });
}

int ProfileTable::lastFilledRow() const {
    for (int r = rowCount() - 1; r >= 1; --r)
        if (!isBlank(r)) return r;
    return 0;
}

ProfileTable::SaveSelection ProfileTable::saveSelection() const {
    SaveSelection s;
    // Both loops share r. After the first loop, r is the row the save stopped at, or rowCount when
    // every row qualified (which leaves notSaved empty). The stop row is therefore the first entry
    // of notSaved.
    int r = 1;
    for (; r < rowCount(); ++r) {
        if (isBlank(r)) continue;
        std::string prefix = rows_[r][1].substr(0, 2);
        for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Only a non-blank row can end the save; blank rows before it are skipped.
        if (prefix != "0x" && prefix != "d_") break;
        s.lines.push_back(commaText({rows_[r].begin() + 1, rows_[r].end()}));
    }
    // Rows left out are worth a word only when something follows the row the save
    // stopped at: a profile that ends with its end marker loses nothing.
    for (; r < rowCount(); ++r)
        if (!isBlank(r)) s.notSaved.push_back(r);
    if (s.notSaved.size() == 1) s.notSaved.clear();
    return s;
}

namespace {

// "1st", "2nd", "3rd", "4th", ... "11th", "12th", "13th", ... "21st".
std::string ordinal(int n) {
    // Examples: 112 has lastTwo 12 and gets "th", and 22 gets "nd".
    const int lastTwo = n % 100, last = n % 10;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

std::string capitalised(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

}  // namespace

std::string ProfileTable::notSavedNotice(const std::vector<int>& notSaved) const {
    if (notSaved.empty()) return {};
    auto unnumbered = [](int r) { return "the " + ordinal(r) + " row of the table"; };
    // Numbered rows that follow each other in the list share one "rows 1, 2 and 4";
    // a row without a number stands on its own between them.
    std::vector<std::string> parts;
    std::vector<std::string> numbers;
    auto closeNumbers = [&] {
        if (numbers.empty()) return;
        parts.push_back((numbers.size() == 1 ? "row " : "rows ") + listed(numbers));
        numbers.clear();
    };
    // The label is used as the row's number, so table row 3 labelled "2" is named "row 2". A row
    // added by insertRow has an empty label and is named by its table index instead.
    for (int r : notSaved) {
        const std::string& number = rows_[r][0];
        if (!number.empty()) {
            numbers.push_back(number);
            continue;
        }
        closeNumbers();
        parts.push_back(unnumbered(r));
    }
    closeNumbers();
    // The first entry of notSaved is the row the save stopped at; its D_ID is quoted in the
    // notice.
    const int stop = notSaved.front();
    const std::string stopName = rows_[stop][0].empty() ? unnumbered(stop) : "row " + rows_[stop][0];
    return capitalised(listed(parts)) + (notSaved.size() == 1 ? " was" : " were") +
           " not saved.\n\nA profile file ends before the first row whose D_ID is neither \"0x..\" nor \"D_..\"; "
           "here that is " + stopName + ", whose D_ID is \"" + rows_[stop][1] + "\".";
}

// An infinite entry ("0") leaves RepeatCount as it was. A refused entry sets RepeatCount to 1,
// which matches the "1" the box is reset to.
bool ProfileTable::applyRepeatText(const std::string& text) {
    const RepeatEntry e = repeatEntry(text);
    if (e.refused || !e.infinite) {
        RepeatCount = e.refused ? 1 : e.count;
        InfiniteLoop = false;
    } else {
        InfiniteLoop = true;
    }
    return !e.refused;
}

int ProfileTable::AddCommand(const proto::Frame& f, const std::string& description) {
    // The new row goes after both the profile end and the last non-empty row. With CommandCount 3
    // and text typed in row 5, the command lands in row 6 and CommandCount becomes 6.
    CommandCount = std::max(CommandCount, lastFilledRow()) + 1;
    ensureCommandRows(CommandCount);
    Row& r = rows_[CommandCount];
    std::string line;
    for (int b = 0; b < 5; ++b) {
        // Each byte is written twice: as two bare hex digits into the log line and normalised into
        // the cell. A delay row, for example, logs "01 10 04 05 DC  ->  Delay 1500 ms".
        const std::string two = format("%02X", f[b]);
        line += two + (b < 4 ? " " : kArrow + description);
        r[b + 1] = NormalizeByteText(two);
    }
    r[6] = kArrow + description;
    log.push_back(line);
    return CommandCount;
}

void ProfileTable::reset() {
    const std::vector<std::string> header = splitCommaText("   , D_ID, G_ID, R_ID, D_HI, D_LO, Description");
    Row& h = rows_[0];
    for (int c = 0; c < kColumns; ++c) h[c] = c < static_cast<int>(header.size()) ? header[c] : "";
    // Every row is emptied and relabelled with its index minus one; CommandCount is left alone.
    for (int r = 1; r < rowCount(); ++r) {
        rows_[r] = Row{};
        label(r);
    }
    SelectedRow = 1;
}

void ProfileTable::initClear() {
    log.clear();
    reset();
    CommandCount = 0;
    // Shrinking keeps rows that reset already labelled, but rows added by growing need this second
    // labelling pass.
    rows_.resize(kDefaultRows);
    for (int r = 1; r < rowCount(); ++r) label(r);
}

void ProfileTable::insertRow() {
    // at may equal rowCount, which appends a row. The new row has no label, and the rows below
    // keep their stored labels, so labels stop matching positions.
    const int at = SelectedRow + 1;
    if (at < 1 || at > rowCount()) return;
    rows_.insert(rows_.begin() + at, Row{});
    SelectedRow = at;
}

void ProfileTable::deleteRow() {
    // The header and the only remaining command row cannot be removed. After the bottom row is
    // deleted, the selection moves up to the new last row.
    if (SelectedRow <= 0 || SelectedRow >= rowCount() || rowCount() <= 2) return;
    rows_.erase(rows_.begin() + SelectedRow);
    if (SelectedRow >= rowCount()) SelectedRow = rowCount() - 1;
}

int ProfileTable::lastPlayableRow() const { return std::min(CommandCount, rowCount() - 1); }

RepeatEntry repeatEntry(const std::string& text) {
    // Text that is not an integer becomes 65535, which lies outside 0..65000 and is therefore
    // refused.
    const int v = parseInteger(text).value_or(65535);
    if (v < 0 || v > 65000) return {true, false, 0};
    return {false, v == 0, v};
}

bool delayEntryAccepted(const std::string& text) {
    const int v = parseInteger(text).value_or(65535);
    return v >= 1 && v <= 65000;
}

// Unlike delayEntryAccepted, this returns any integer as it is.
int delayValue(const std::string& text) { return parseInteger(text).value_or(0); }

}  // namespace hb::profiles
