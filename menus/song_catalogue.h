#pragma once
// The song list's view of the catalogue: which songs the Songs tab lists, the search over titles and
// authors, and the orders the player can sort them in. Plain functions over the catalogue records.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/store_data_model.h"

namespace Kesto::Orvane {

// The Songs tab's orders. Difficulty follows the catalogue's progression: the fewer stars a song needs,
// the easier it is; songs that can only be bought come last. Best score runs from the highest down.
// Equal keys keep catalogue order.
enum class SongSort : std::uint8_t { Catalogue, Title, Difficulty, BestScore };
inline constexpr int SONG_SORT_COUNT = 4;

// The order after `sort` on the sort button (back to Catalogue after BestScore).
SongSort NextSongSort(SongSort sort);
// The localisation key of the sort button's caption for `sort`.
const char* SongSortKey(SongSort sort);

// Every song of `all` that is neither Hot nor New, in catalogue order (the Hot and New songs are the
// home screen's).
SongList NormalSongs(const SongList& all);

// Lower case for matching: ASCII and the accented Latin letters of U+00C0..U+00DE; other text as is.
std::string FoldCase(std::string_view text);
// True when every word of `query` (split at spaces) appears in the song's title or author, letter case
// ignored. An empty or blank query matches every song.
bool MatchesQuery(const SongDataModel& song, std::string_view query);

// The songs of `songs` matching `query`, in the order `sort`; `bestScore` answers a song's best score.
SongList SearchAndSort(const SongList& songs, std::string_view query, SongSort sort,
                       const std::function<std::int32_t(const SongDataModel&)>& bestScore);

}  // namespace Kesto::Orvane
