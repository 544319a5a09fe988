// Localisation tables come from packaged and downloaded CSV files: any bytes must read without a crash,
// and every lookup must answer within the table.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/log.h"
#include "ui/csv.h"
#include "ui/localization_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Ui::Csv::Table rows = Ui::Csv::Parse(text);
    Ui::LocalizationTable table;
    if (!table.Load(text)) return 0;
    const int languages = static_cast<int>(table.Languages().size());
    for (const auto& row : rows.rows) {
        if (row.empty()) continue;
        for (int language = -1; language <= languages; ++language) (void)table.Get(row.front(), language);
    }
    return 0;
}
