#pragma once
// The toolkit's CSV reader: comma-separated fields, double-quoted fields may hold commas, line breaks
// and doubled quotes (""), lines end with LF or CRLF, a leading UTF-8 byte-order mark is skipped.

#include <string>
#include <string_view>
#include <vector>

namespace Ui::Csv {

using Row = std::vector<std::string>;

struct Table {
    std::vector<Row> rows;
    bool unterminatedQuote = false;  // the text ended inside a quoted field (kept as read)
};

// Reads every row; a blank line yields no row.
Table Parse(std::string_view text);

}  // namespace Ui::Csv
