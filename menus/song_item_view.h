#pragma once
// One song of the lists: title, author, position number, best stars or crowns, the Hot/New banner, the
// favourite hearts, and either the play button (unlocked) or the locked layout with the missing stars,
// the diamond price, the buy button and the try-by-video button.
//
// The row raises its events and never changes player state itself; the screen that owns it subscribes.
// A song is unlocked when its starsToUnlock is at least 0 and at most the player's total stars, or when
// the player bought it; a negative starsToUnlock marks a song that can only be bought.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/signal.h"
#include "data/store_data_model.h"
#include "ui/widget.h"
#include "song/song_data_model.h"

namespace Ui {
class Button;
class Label;
}  // namespace Ui

namespace Kesto::Orvane {

class MenuIcon;
class PracticeChooser;
class SongPreview;

// The lock rule on its own.
bool IsSongUnlocked(const SongDataModel& song, std::int32_t totalStars, const std::vector<std::string>* boughtSongs);

// One star or crown of the result display.
struct ResultMark {
    Engine::Node* node = nullptr;
    MenuIcon* icon = nullptr;
    bool isOn = false;
};

class SongItemView;

// The row's face behind its buttons: a finger held on it for HOLD_SECONDS announces the row's
// OnHoldStarted; lifting it (or a scroll taking the touch) then announces OnHoldEnded.
class RowHoldArea final : public Ui::Widget {
public:
    static constexpr float HOLD_SECONDS = 0.35f;

    SongItemView* view = nullptr;
    bool IsHolding() const { return started; }

    void OnPointerDown(const Ui::PointerEvent& event) override;
    void OnPointerUp(const Ui::PointerEvent& event) override;
    void OnPointerCancel(const Ui::PointerEvent& event) override;
    void Update(float deltaTime) override;
    void OnDisable() override;

private:
    void Release();
    bool pressed = false;
    bool started = false;
    float held = 0.0f;
};

class SongItemView final : public Engine::Component {
public:
    static constexpr float ROW_HEIGHT = 240.0f;  // room for the title and author at the largest text size
    static constexpr float ROW_WIDTH = 1000.0f;

    // Builds a row under `parent` at `position` and answers its view.
    static SongItemView& Build(Engine::Node& parent, std::string name, Engine::Vec2 position);

    // Raised by the play button (and by a watched try video) with the song.
    Engine::Signal<std::shared_ptr<SongDataModel>> OnSongSelected;
    Engine::Signal<SongItemView&> OnTryToBuySong;
    Engine::Signal<SongItemView&> OnChangeFavorite;
    // A finger held on the row's face, and lifted again (the song's preview).
    Engine::Signal<SongItemView&> OnHoldStarted;
    Engine::Signal<SongItemView&> OnHoldEnded;
    // The practice button of an open song.
    Engine::Signal<SongItemView&> OnPracticeRequested;

    // Whether the row shows the favourite hearts (only the song-list screen does).
    bool showFavorite = false;
    // Whether an open song's row offers practice (the screens that own a practice chooser).
    bool showPractice = false;

    void SetModel(std::shared_ptr<SongDataModel> song);
    const std::shared_ptr<SongDataModel>& Model() const { return model; }
    void SetIndex(std::int32_t value) { index = value; }
    std::int32_t Index() const { return index; }

    // Texts, lock state, hearts and banner.
    void RefreshView();
    // RefreshView and the results, while the row is active in the scene.
    void RefreshItemView();
    bool IsLocked() const;
    // Sizes the row's buttons and title for the player's text size.
    void FitToTextSize();
    bool IsFavoriteShown() const;

    // Button handlers.
    void OnSongItemClicked();
    void OnSongBuyItemClicked();
    void changeFavorite();
    void OnTrySongClicked();

    // Nodes (set by Build).
    Ui::Label* lbSongTitle = nullptr;
    Ui::Label* lbAuthor = nullptr;
    Ui::Label* lbIndex = nullptr;
    Ui::Label* lblDeficientStar = nullptr;
    // In the missing stars' place on a row that only diamonds open: "Buy to unlock".
    Ui::Label* lblBuyToUnlock = nullptr;
    Ui::Label* priceRuby = nullptr;
    std::array<ResultMark, 3> starImages{};
    std::array<ResultMark, 3> crownImages{};
    Engine::Node* bannerHot = nullptr;
    Engine::Node* bannerNew = nullptr;
    Engine::Node* lockedGroup = nullptr;
    Engine::Node* unlockedGroup = nullptr;
    std::array<Engine::Node*, 2> favoriteImages{};
    Engine::Node* favoriteImagesContainer = nullptr;
    Ui::Button* btnPlay = nullptr;
    Ui::Button* btnBuy = nullptr;
    Ui::Button* btnTry = nullptr;
    Ui::Button* btnFavorite = nullptr;
    Ui::Button* btnPractice = nullptr;
    RowHoldArea* holdArea = nullptr;

private:
    void ShowLockedUI();
    void ShowUnlockedUI();
    void CheckFavoriteSong();
    void ShowSongResult();
    void SetMarks(std::array<ResultMark, 3>& shown, std::array<ResultMark, 3>& hidden, std::int32_t n);
    void HideAllMarks();

    std::shared_ptr<SongDataModel> model;
    std::int32_t index = 0;
    std::vector<Engine::Subscription> buttonSubscriptions;
};

// The screens' shared song actions.
namespace SongActions {
// Buys the row's song with diamonds: nothing when the player has fewer than its price; otherwise the
// song joins the bought list, the price is taken, the purchase is reported and the row shows unlocked.
bool BuySong(SongItemView& row);
// Marks or unmarks the row's song as favourite (from the hearts it shows) and refreshes the row.
void ToggleFavorite(SongItemView& row);
// Makes `song` the level to play next.
void ChooseSong(const std::shared_ptr<SongDataModel>& song);
// Holding `row` plays its song's opening bars on `preview` and letting go stops them; its Practice
// button opens `practice`. The pointers are read when the row asks, and either may be null then.
void ConnectPreviewAndPractice(SongItemView& row, SongPreview* const& preview, PracticeChooser* const& practice,
                               std::vector<Engine::Subscription>& subscriptions);
}  // namespace SongActions

// One song start per visit of a screen: Take answers true once until Reset (the screen shown again),
// so a second tap while the play scene loads starts nothing.
class SongStartLatch {
public:
    void Reset() { shouldProcessSongItemClick = true; }
    bool Take() {
        if (!shouldProcessSongItemClick) return false;
        shouldProcessSongItemClick = false;
        return true;
    }
    bool shouldProcessSongItemClick = true;
};

}  // namespace Kesto::Orvane
