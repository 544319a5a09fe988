#pragma once
// The game's CSV line reader, used for the song catalogue, the achievement tables and their restore.
//
// Rules: carriage returns are dropped everywhere; commas and line feeds inside double quotes belong to
// the cell; a double quote opens quoting anywhere in a cell, closes it inside quotes, and two in a row
// inside quotes stand for one. The last line is delivered without a final line feed, but not when the
// text ends in a carriage return or inside an open quote.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kesto::Orvane {

class CSVReader {
public:
    // Called once per line with its index (from 0) and its cells; the list is reused for the next line.
    using LineReader = std::function<void(int lineIndex, const std::vector<std::string>& line)>;

    static void LoadFromString(std::string_view fileContents, const LineReader& lineReader);
};

}  // namespace Kesto::Orvane
