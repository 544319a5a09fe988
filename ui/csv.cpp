#include "ui/csv.h"

namespace Ui::Csv {

Table Parse(std::string_view text) {
    Table table;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    Row row;
    std::string field;
    bool inQuotes = false;
    bool rowHasContent = false;  // a field separator or any character was seen on this row

    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
    };
    auto endRow = [&] {
        if (rowHasContent) {
            endField();
            table.rows.push_back(std::move(row));
        }
        row.clear();
        field.clear();
        rowHasContent = false;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field.push_back(c);
            }
            continue;
        }
        switch (c) {
            case '"':
                inQuotes = true;
                rowHasContent = true;
                break;
            case ',':
                endField();
                rowHasContent = true;
                break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') break;  // CRLF: the LF ends the row
                endRow();
                break;
            case '\n': endRow(); break;
            default:
                field.push_back(c);
                rowHasContent = true;
                break;
        }
    }
    table.unterminatedQuote = inQuotes;
    endRow();
    return table;
}

}  // namespace Ui::Csv
