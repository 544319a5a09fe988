#pragma once
// The home screen (HomeUI): the last-played song with its replay button, the free-diamonds video
// button and the lucky spin, the menu piano, above a scrolling column of the Hot songs followed by the New songs. Rows are built once per
// life of the screen; each visit refreshes them and allows one song start. Two seconds after the
// rows are built the daily reward is checked (after the consent question when it was never answered).

#include <memory>
#include <vector>

#include "engine/routine.h"
#include "engine/signal.h"
#include "flow/main_screen_controller.h"
#include "menus/song_item_view.h"

namespace Ui {
class Label;
class Button;
class ScrollView;
}  // namespace Ui

namespace Kesto::Orvane {

class MenuPiano;
class PracticeChooser;
class SongPreview;

// The last-played card: shows the song's name.
struct LastPlayItem {
    Ui::Label* lbSongTitle = nullptr;
    std::shared_ptr<SongDataModel> model;
    void SetModel(std::shared_ptr<SongDataModel> song);
};

class HomeSceneController final : public MainScreenController {
public:
    static constexpr const char* SCENE_NAME = "HomeUI";

    static void Build(Engine::Node& sceneRoot);

    void Start() override;
    void OnShown() override;
    void OnHidden() override;
    // The practice chooser in front closes; otherwise the exit confirmation opens.
    void OnKeyBack() override;
    void OnDestroy() override;

    void SpawnSongsItem();
    void OnSongItemClicked(const std::shared_ptr<SongDataModel>& song);
    void OnTryToBuySong(SongItemView& row);
    void ReplayLastSong();
    void ShowRewardVideo();
    void ResetSongListHome();

    const std::vector<SongItemView*>& SongItems() const { return songItems; }
    bool RowsBuilt() const { return spawned; }

    SongStartLatch latch;
    LastPlayItem lastPlayItem;
    Ui::ScrollView* table = nullptr;
    Engine::Node* container = nullptr;
    Ui::Button* btnReplay = nullptr;
    Ui::Button* btnVideo = nullptr;
    Ui::Button* btnSpin = nullptr;
    Ui::Label* lbVideoReward = nullptr;
    SongPreview* preview = nullptr;  // holding a row plays its opening bars
    MenuPiano* piano = nullptr;
    PracticeChooser* practice = nullptr;
    Engine::Node* body = nullptr;  // everything but the backdrop; slides in when shown

private:
    Engine::Routine C_Spawn();
    Engine::Node& AddHeader(const char* key, float y);
    void FindLastPlayed();

    std::vector<SongItemView*> songItems;
    std::vector<Engine::Subscription> subscriptions;
    bool spawned = false;
};

}  // namespace Kesto::Orvane
