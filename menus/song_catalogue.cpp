#include "menus/song_catalogue.h"

#include <algorithm>
#include <vector>

namespace Kesto::Orvane {

namespace {

std::vector<std::string> Words(std::string_view query) {
    std::vector<std::string> words;
    const std::string folded = FoldCase(query);
    std::size_t at = 0;
    while (at < folded.size()) {
        const std::size_t end = folded.find(' ', at);
        const std::size_t stop = end == std::string::npos ? folded.size() : end;
        if (stop > at) words.push_back(folded.substr(at, stop - at));
        at = stop + 1;
    }
    return words;
}

// Songs that need stars come first by threshold; buy-only songs (negative threshold) after them all.
std::int64_t DifficultyOf(const SongDataModel& song) {
    return song.starsToUnlock >= 0 ? song.starsToUnlock : (std::int64_t{1} << 40);
}

}  // namespace

SongSort NextSongSort(SongSort sort) { return static_cast<SongSort>((static_cast<int>(sort) + 1) % SONG_SORT_COUNT); }

const char* SongSortKey(SongSort sort) {
    switch (sort) {
        case SongSort::Title: return "songlist_sort_title";
        case SongSort::Difficulty: return "songlist_sort_difficulty";
        case SongSort::BestScore: return "songlist_sort_best";
        case SongSort::Catalogue: break;
    }
    return "songlist_sort_catalogue";
}

SongList NormalSongs(const SongList& all) {
    SongList normal;
    for (const auto& song : all)
        if (song && song->type != SongItemType::Hot && song->type != SongItemType::New) normal.push_back(song);
    return normal;
}

std::string FoldCase(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00C0..U+00DE (but U+00D7, the multiplication sign) are the capitals of U+00E0..U+00FE.
            const auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return out;
}

bool MatchesQuery(const SongDataModel& song, std::string_view query) {
    const std::vector<std::string> words = Words(query);
    if (words.empty()) return true;
    const std::string title = FoldCase(song.name);
    const std::string author = FoldCase(song.author);
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return title.find(word) != std::string::npos || author.find(word) != std::string::npos;
    });
}

SongList SearchAndSort(const SongList& songs, std::string_view query, SongSort sort,
                       const std::function<std::int32_t(const SongDataModel&)>& bestScore) {
    SongList out;
    for (const auto& song : songs)
        if (song && MatchesQuery(*song, query)) out.push_back(song);
    switch (sort) {
        case SongSort::Catalogue: break;
        case SongSort::Title: {
            std::vector<std::pair<std::string, std::shared_ptr<SongDataModel>>> keyed;
            keyed.reserve(out.size());
            for (const auto& song : out) keyed.emplace_back(FoldCase(song->name), song);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = keyed[i].second;
            break;
        }
        case SongSort::Difficulty:
            std::stable_sort(out.begin(), out.end(),
                             [](const auto& a, const auto& b) { return DifficultyOf(*a) < DifficultyOf(*b); });
            break;
        case SongSort::BestScore: {
            std::vector<std::pair<std::int32_t, std::shared_ptr<SongDataModel>>> keyed;
            keyed.reserve(out.size());
            for (const auto& song : out) keyed.emplace_back(bestScore ? bestScore(*song) : 0, song);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = keyed[i].second;
            break;
        }
    }
    return out;
}

}  // namespace Kesto::Orvane
