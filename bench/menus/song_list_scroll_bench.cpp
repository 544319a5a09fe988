// The song list of a catalogue of 80 songs, scrolled by a finger from its first row to its last and
// back, as a player runs through it: the whole game's frame (the drag fed as touches, the world's step,
// the draw and the present) on the desktop renderer offscreen at 540 x 960 (software, as on a machine
// without a GPU). One pass each: the catalogue order, another order (by title), and a search that
// keeps most songs, and the favourites tab holding half the catalogue. The budget is 1/60 s a frame:
// max_ratio is the slowest frame's share of it, p99_ratio the 99th percentile's, mean_ratio the mean's,
// frames_over the number of frames past it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "data/game_manager.h"
#include "data/profile_helper.h"
#include "engine/clock.h"
#include "engine/world.h"
#include "ui/project_constants.h"
#include "flow/scene_manager.h"
#include "menus/song_catalogue.h"
#include "menus/song_list_scene_controller.h"
#include "platform/headless/script.h"
#include "bench/menus/offscreen_game.h"
#include "ui/button.h"
#include "ui/scroll_view.h"

namespace {

using Kesto::Orvane::SongListView;

constexpr std::size_t CATALOGUE_SIZE = 80;
constexpr int DRAG_FRAMES = 12;   // one stroke of the finger
constexpr int SETTLE_FRAMES = 8;  // the glide after it, before the next stroke
constexpr float STROKE = 900.0f;  // reference units the finger travels in one stroke

// The game on the offscreen renderer, started, with the song list open on a catalogue of
// CATALOGUE_SIZE songs (the packaged ones, then copies of them under their own store ids).
class SongListFixture {
public:
    explicit SongListFixture(std::string& error) : run("orvane_song_list_bench", error) {
        if (!error.empty()) return;
        auto& songs = Kesto::Orvane::GameManager::Instance().StoreData().listAllSongs;
        const std::size_t shipped = songs.size();
        // The songs tab lists the songs that are neither hot nor new: copies until it holds CATALOGUE_SIZE.
        auto listed = [&songs] {
            return static_cast<std::size_t>(std::count_if(songs.begin(), songs.end(), [](const auto& song) {
                return song->type == Kesto::Orvane::SongItemType::Normal;
            }));
        };
        for (std::size_t i = 0; listed() < CATALOGUE_SIZE; ++i) {
            auto copy = std::make_shared<Kesto::Orvane::SongDataModel>(*songs[i % shipped]);
            copy->storeID += "_copy" + std::to_string(i);
            copy->ID = static_cast<std::int32_t>(1000 + i);
            copy->type = Kesto::Orvane::SongItemType::Normal;
            copy->starsToUnlock = 0;
            songs.push_back(std::move(copy));
        }
        // Half the catalogue marked as favourites.
        if (std::vector<std::string>* favourites = Kesto::Orvane::ProfileHelper::Instance().ListFavoriteSongs())
            for (std::size_t i = 0; i < songs.size(); i += 2) favourites->push_back(songs[i]->storeID);
        Kesto::Orvane::SceneManager::Instance().OpenScene(ProjectConstants::Scenes::SongList);
        for (int i = 0; i < 120; ++i) Frame();
        Engine::Node* tab = run.game->GetWorld().FindByName("SongsTab");
        view = tab ? tab->GetComponent<SongListView>() : nullptr;
        if (!view || !view->table) error = "the song list did not open";
    }
    // One whole frame, as the desktop loop runs it, with the finger's script fed in; its wall time in
    // seconds.
    double Frame() {
        const double seconds = run.Frame(
            [this](Engine::World& world) { script.Feed(frameIndex, world.GetInput(), run.clock.Realtime()); });
        ++frameIndex;
        return seconds;
    }

    // Strokes of the finger over `table` until its end is reached in the direction `down` (the content
    // moving up), then a second for the list to come to rest; each frame's time appended to `frames`.
    // False when the list never got there.
    bool ScrollToEnd(Ui::ScrollView& table, bool down, std::vector<double>& frames) {
        const float from = down ? 1500.0f : 700.0f;
        const float to = down ? from - STROKE : from + STROKE;
        for (int stroke = 0; stroke < 200; ++stroke) {
            const float offset = table.ScrollOffset().y;
            if (down ? offset >= table.MaxOffset().y - 1.0f : offset <= 1.0f) {
                // The spring back from past the end, then the list at rest.
                for (int i = 0; i < 60; ++i) frames.push_back(Frame());
                return true;
            }
            script.Drag({540.0f, from}, {540.0f, to}, frameIndex, DRAG_FRAMES);
            for (int i = 0; i < DRAG_FRAMES + SETTLE_FRAMES; ++i) frames.push_back(Frame());
        }
        return false;
    }

    OffscreenGame run;
    Headless::Script script;
    std::uint64_t frameIndex = 0;
    SongListView* view = nullptr;
};

void Report(benchmark::State& state, std::vector<double> frames, std::size_t rows) {
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    double total = 0.0;
    for (double f : frames) total += f;
    const std::size_t p99 = std::min(frames.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * frames.size())) - 1);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["mean_ratio"] = total / static_cast<double>(frames.size()) / OffscreenGame::STEP;
    state.counters["p99_ratio"] = frames[p99] / OffscreenGame::STEP;
    state.counters["max_ratio"] = frames.back() / OffscreenGame::STEP;
    state.counters["frames_over"] =
        static_cast<double>(frames.end() - std::upper_bound(frames.begin(), frames.end(), OffscreenGame::STEP));
}

enum class Pass { CatalogueOrder, TitleOrder, Search, Favourites };

void BM_SongListScroll(benchmark::State& state) {
    std::string error;
    SongListFixture fixture(error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    SongListView& view = *fixture.view;
    Ui::ScrollView* table = view.table;
    const auto pass = static_cast<Pass>(state.range(0));
    if (pass == Pass::TitleOrder) view.SetSort(Kesto::Orvane::SongSort::Title);
    if (pass == Pass::Search) view.SetQuery("e");
    if (pass == Pass::Favourites) {
        Engine::Node* button = fixture.run.game->GetWorld().FindByName("FavoritesTabButton");
        if (!button) {
            state.SkipWithError("no favourites tab");
            return;
        }
        button->GetComponent<Ui::Button>()->onClick.Emit();
        for (int i = 0; i < 60; ++i) fixture.Frame();
        Engine::Node* favourites = fixture.run.game->GetWorld().FindByName("FavoritesTab");
        auto* controller = favourites ? favourites->GetComponent<Kesto::Orvane::SongFavoriteController>() : nullptr;
        if (!controller || !controller->table || controller->rows.size() < CATALOGUE_SIZE / 2) {
            const std::string message =
                "the favourites tab holds " + std::to_string(controller ? controller->rows.size() : 0) + " songs";
            state.SkipWithError(message.c_str());
            return;
        }
        table = controller->table;
    }
    for (int i = 0; i < 30; ++i) fixture.Frame();
    const std::size_t rows = pass == Pass::Favourites ? CATALOGUE_SIZE / 2 : view.Data().size();
    if (pass != Pass::Favourites && rows < (pass == Pass::Search ? CATALOGUE_SIZE / 2 : CATALOGUE_SIZE)) {
        const std::string message = "the list shows " + std::to_string(rows) + " songs";
        state.SkipWithError(message.c_str());
        return;
    }

    std::vector<double> frames;
    for (auto _ : state) {
        std::vector<double> pass_frames;
        if (!fixture.ScrollToEnd(*table, true, pass_frames) || !fixture.ScrollToEnd(*table, false, pass_frames)) {
            const std::string message = "the list did not scroll to its end (offset " +
                                        std::to_string(table->ScrollOffset().y) + " of " +
                                        std::to_string(table->MaxOffset().y) + ")";
            state.SkipWithError(message.c_str());
            return;
        }
        double seconds = 0.0;
        for (double f : pass_frames) seconds += f;
        state.SetIterationTime(seconds);
        frames.insert(frames.end(), pass_frames.begin(), pass_frames.end());
    }
    Report(state, std::move(frames), rows);
}
BENCHMARK(BM_SongListScroll)
    ->ArgName("pass")
    ->Arg(static_cast<int>(Pass::CatalogueOrder))
    ->Arg(static_cast<int>(Pass::TitleOrder))
    ->Arg(static_cast<int>(Pass::Search))
    ->Arg(static_cast<int>(Pass::Favourites))
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
