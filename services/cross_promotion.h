#pragma once
// The cross-promotion list and its banner. The list is a JSON file on the content server:
// GameData { allRoundData: [RoundData { Name, URLPlaystore, URLImage }] }. The banner (DataController)
// downloads it when it becomes active, then each entry's icon in order, and once they are in shows the
// icons in turn, ten seconds each; a tap opens the shown entry's store page.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/content_server.h"
#include "engine/graphics.h"
#include "engine/json.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "engine/web.h"

namespace Kesto::Orvane {

struct RoundData {
    std::string Name;
    std::string URLPlaystore;  // the entry's store page
    std::string URLImage;      // its icon
};

ORVANE_JSON_RECORD(RoundData, Name, URLPlaystore, URLImage)

struct GameData {
    std::vector<RoundData> allRoundData;
};

ORVANE_JSON_RECORD(GameData, allRoundData)

// Whether `url` is a web link (http or https), the only kind the banner opens.
bool IsWebLink(std::string_view url);

class DataController final : public Engine::Component {
public:
    static constexpr float SECONDS_PER_ICON = 10.0f;

    std::string JsonURL = ContentServer::Url("/Tavik/Lyrastep/AndroidData.json");
    // Opens a store page; set by the scene that places the banner.
    std::function<void(const std::string& url)> openLink;

    void OnEnable() override;
    void OnDisable() override;

    // Tap on the banner: opens the shown entry's store page (web links only).
    void OnClick();

    const std::vector<RoundData>& Entries() const { return entries; }
    // The textures of the icons, one per entry (id 0 where there is no graphics or the icon failed).
    const std::vector<Engine::TextureInfo>& Icons() const { return icons; }
    std::size_t CurrentIndex() const { return index; }
    bool IsShowing() const { return showing; }

private:
    void OnListDownloaded(const Engine::WebResponse& response);
    void DownloadNextIcon();
    void OnIconDownloaded(const Engine::WebResponse& response);
    void Show(std::size_t entry);
    Engine::Routine C_ShowInTurn();

    std::vector<RoundData> entries;
    std::vector<Engine::TextureInfo> icons;
    std::size_t index = 0;
    bool showing = false;
    Engine::WebRequest request;
};

}  // namespace Kesto::Orvane
