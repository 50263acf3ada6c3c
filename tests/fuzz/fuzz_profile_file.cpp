// Profile files of any content: decoding, splitting, loading into the table, and
// writing the lines back must round-trip.
#include <cstdlib>

#include "profiles/comma_text.h"
#include "profiles/profile_file.h"
#include "profiles/profile_table.h"

using namespace hb::profiles;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = decodeProfileText(bytes);
    if (decodeProfileText(encodeProfileText(lines)) != lines) std::abort();
    static ProfileTable table;  // one table for all runs: building 1000 rows each time would dominate
    table.load(lines);
    if (table.CommandCount != static_cast<int>(lines.size()) || table.rowCount() <= table.CommandCount) std::abort();
    for (int r = 1; r <= table.CommandCount; ++r)
        for (int c = 1; c < kColumns; ++c) table.setCell(r, c, "");
    table.CommandCount = 0;
    for (const std::string& l : lines) (void)commaText(splitCommaText(l));
    return 0;
}
