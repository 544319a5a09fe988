#pragma once
// The newly-unlocked-songs popup (SongUnlockedPopup), opened by the result screen with the songs the
// run's stars unlocked (a SongList as the opening data). A quarter of a second after opening, one row
// per song shows its title, author and Hot or New banner; the first row tapped starts that song. Data
// that is not a song list closes the popup at once. A list longer than the rows built with the popup
// gets further rows, so every unlocked song is shown. The card is as tall as its rows, up to
// MAX_VISIBLE_ROWS whole rows; the list scrolls past them. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/store_data_model.h"
#include "engine/routine.h"
#include "engine/signal.h"
#include "ui/scene_controller.h"

namespace Ui {
class Label;
class Button;
class Grid;
class Sprite;
class ScrollView;
}  // namespace Ui

namespace Kesto::Orvane {

// One row of the popup.
class UnlockSongItemView final : public Engine::Component {
public:
    static constexpr float WIDTH = 820.0f;
    static constexpr float HEIGHT = 150.0f;

    // Builds a hidden row under `parent`.
    static UnlockSongItemView& Build(Engine::Node& parent, std::string name);

    const std::shared_ptr<SongDataModel>& Model() const { return model; }
    // Sets the song and refreshes the row (when it is shown).
    void SetModel(std::shared_ptr<SongDataModel> song);
    // Refreshes the row only when a song is set and the row is shown.
    void RefreshItemView();
    // The row's tap: raises OnSongSelected when a song is set.
    void OnSongItemClicked();

    Engine::Signal<std::shared_ptr<SongDataModel>> OnSongSelected;

    Ui::Label* lbSongTitle = nullptr;
    Ui::Label* lbAuthor = nullptr;
    Engine::Node* bannerHot = nullptr;  // optional
    Engine::Node* bannerNew = nullptr;  // optional
    Ui::Button* button = nullptr;

private:
    void RefreshView();
    std::shared_ptr<SongDataModel> model;
    Engine::Subscription tapSubscription;
};

class UnlockSongPopupController final : public Ui::SceneController {
public:
    static constexpr const char* SCENE_NAME = "SongUnlockedPopup";
    static constexpr int AUTHORED_ROWS = 6;
    static constexpr int MAX_VISIBLE_ROWS = 6;  // more rows scroll
    static constexpr float FILL_DELAY = 0.25f;

    // Builds the popup under `sceneRoot` (the world's scene builder for SongUnlockedPopup).
    static void Build(Engine::Node& sceneRoot);

    void OnShown() override;
    void OnSet(const Ui::SceneData& data) override;
    // Starts `song` once per opening: later taps are ignored.
    void OnSongClicked(std::shared_ptr<SongDataModel> song);
    void ClosePopup();
    // Sizes the card to `rows` whole rows (at most MAX_VISIBLE_ROWS; the list scrolls past them), the
    // header above them, so every shown row lies inside the card.
    void FitRows(int rows);

    bool ShouldProcessSongItemClick() const { return shouldProcessSongItemClick; }

    Ui::Grid* songsGrid = nullptr;
    Ui::ScrollView* songsView = nullptr;
    Ui::Sprite* card = nullptr;
    std::vector<UnlockSongItemView*> listSongItems;
    std::optional<SongList> newSongs;

private:
    Engine::Routine C_Fill();

    bool shouldProcessSongItemClick = false;
    std::vector<Engine::Subscription> rowSubscriptions;  // one per row: its OnSongSelected handler
    Engine::Subscription closeSubscription;
};

}  // namespace Kesto::Orvane
