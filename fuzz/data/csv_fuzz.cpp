// Catalogue and achievement tables are CSV from the package or the content server: any bytes must read
// without a crash, every delivered line must hold its cells, and the catalogue reader must keep its
// lists consistent with the lines it accepted.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/csv_reader.h"
#include "data/store_data_model.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Engine::Log::SetSink([](Engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int expectedIndex = 0;
    std::size_t cellBytes = 0;
    Kesto::Orvane::CSVReader::LoadFromString(text, [&](int index, const std::vector<std::string>& line) {
        if (index != expectedIndex++) std::abort();
        for (const auto& cell : line) cellBytes += cell.size();
    });
    if (cellBytes > size) std::abort();  // cells only ever hold bytes of the text

    Kesto::Orvane::StoreDataModel store;
    const bool parsed = Kesto::Orvane::ParseStoreData(text, store);
    if (parsed != !text.empty()) std::abort();
    if (store.listHotSongs.size() + store.listNewSongs.size() > store.listAllSongs.size()) std::abort();
    for (const auto& song : store.listAllSongs)
        if (!song || store.GetSongDataModelById(song->ID) == nullptr) std::abort();
    return 0;
}
