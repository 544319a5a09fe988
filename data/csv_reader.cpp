#include "data/csv_reader.h"

namespace Kesto::Orvane {

void CSVReader::LoadFromString(std::string_view text, const LineReader& lineReader) {
    std::string buffer;
    std::vector<std::string> cells;
    bool inQuotes = false;
    int lineIndex = 0;

    auto finishCell = [&] {
        cells.push_back(std::move(buffer));
        buffer.clear();
    };
    auto deliverLine = [&] {
        lineReader(lineIndex, cells);
        ++lineIndex;
        cells.clear();
        inQuotes = false;
    };

    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        const bool last = i + 1 == size;
        if (c == '\r') continue;
        if (c == ',' || c == '\n') {
            if (inQuotes) {
                buffer.push_back(c);
                continue;
            }
            finishCell();
            if (c == '\n' || last) deliverLine();
            continue;
        }
        if (c == '"') {
            if (!inQuotes) {
                inQuotes = true;
                continue;
            }
            inQuotes = false;
            if (last) {
                finishCell();
                deliverLine();
            } else if (text[i + 1] == '"') {
                buffer.push_back('"');
                inQuotes = true;
                ++i;
            }
            continue;
        }
        buffer.push_back(c);
        if (last) {
            finishCell();
            deliverLine();
        }
    }
}

}  // namespace Kesto::Orvane
