#pragma once
// A fast reader for tile-set documents: parses the JSON text straight into a SongTileData, without an
// intermediate document tree. It reads exactly what the plain-record JSON reader reads (same grammar, the
// same rules for missing, null, duplicate and unknown members, the same type and range checks) and fails
// exactly when it fails. TileSetReader reads the same document a slice at a time, so that a song of tens
// of thousands of tiles is read across frames while the screen keeps drawing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "song/song_data_model.h"

namespace Kesto::Orvane {

// The tile set of `text`, with its song record and tile list always present; nullopt, with the reason in
// *error when given, for text that is not valid JSON or not a valid tile set.
std::optional<SongTileData> ReadTileSet(std::string_view text, std::string* error = nullptr);

// One document read in slices: it owns the text; each slice reads on a tile (or a member of the set) at a
// time. However the reading is sliced, Take gives what ReadTileSet gives for the text.
class TileSetReader {
public:
    static constexpr int STEPS_PER_CLOCK_READ = 16;  // tiles read between two looks at the clock

    explicit TileSetReader(std::string text);
    ~TileSetReader();
    TileSetReader(TileSetReader&&) noexcept;
    TileSetReader& operator=(TileSetReader&&) noexcept;

    bool Done() const;
    // The share of the text read so far, 0 to 1 (1 once done).
    float Progress() const;
    // Reads until the document is done or `budgetSeconds` have passed on `now` (seconds), at least a few
    // tiles per call. True when done.
    bool ReadFor(double budgetSeconds, const std::function<double()>& now);
    void ReadAll();
    // Reads what is left, then gives the tile set, or nullopt with the reason in *error. Once.
    std::optional<SongTileData> Take(std::string* error = nullptr);

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace Kesto::Orvane
