#include "services/cross_promotion.h"

#include <chrono>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/world.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace {

constexpr int DOWNLOAD_TIMEOUT_SECONDS = 15;

std::string Describe(const Engine::WebResponse& response) {
    return response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
}

}  // namespace

bool IsWebLink(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

void DataController::OnEnable() {
    index = 0;
    showing = false;
    entries.clear();
    icons.clear();
    Engine::IWebClient* web = GetWorld().Web();
    if (!web || JsonURL.empty()) return;
    request = web->Get(
        JsonURL, nullptr, [this](const Engine::WebResponse& response) { OnListDownloaded(response); },
        std::chrono::seconds(DOWNLOAD_TIMEOUT_SECONDS));
}

void DataController::OnDisable() {
    request.Cancel();
    showing = false;
}

void DataController::OnListDownloaded(const Engine::WebResponse& response) {
    if (!response.Ok()) {
        Engine::Log::Warning("Cross promotion list not downloaded: " + Describe(response));
        return;
    }
    std::string error;
    std::optional<GameData> list = Engine::Json::ReadRecord<GameData>(response.body, &error);
    if (!list) {
        Engine::Log::Warning("Cross promotion list unreadable: " + error);
        return;
    }
    entries = std::move(list->allRoundData);
    DownloadNextIcon();
}

void DataController::DownloadNextIcon() {
    if (icons.size() == entries.size()) {
        if (!entries.empty()) StartRoutine(C_ShowInTurn());
        return;
    }
    Engine::IWebClient* web = GetWorld().Web();
    const std::string& url = entries[icons.size()].URLImage;
    if (!web || !IsWebLink(url)) {
        icons.push_back({});
        DownloadNextIcon();
        return;
    }
    request = web->Get(url, nullptr, [this](const Engine::WebResponse& response) { OnIconDownloaded(response); });
}

void DataController::OnIconDownloaded(const Engine::WebResponse& response) {
    Engine::TextureInfo texture;
    Engine::IGraphics* graphics = GetWorld().Graphics();
    if (!response.Ok()) {
        Engine::Log::Warning("Cross promotion icon not downloaded: " + Describe(response));
    } else if (graphics) {
        // The graphics load images from files: the icon goes through a file of the data folder.
        const std::filesystem::path file =
            GetWorld().DataFolder() / ("cross_promotion_" + std::to_string(icons.size()));
        if (Engine::Files::WriteAtomic(file, response.body)) texture = graphics->LoadTexture(file);
        if (texture.id == 0) Engine::Log::Warning("Cross promotion icon unreadable: " + entries[icons.size()].URLImage);
    }
    icons.push_back(texture);
    DownloadNextIcon();
}

void DataController::Show(std::size_t entry) {
    index = entry;
    if (Ui::Sprite* sprite = GetNode().GetComponent<Ui::Sprite>(); sprite && icons[entry].id != 0)
        sprite->SetTexture(icons[entry]);
}

Engine::Routine DataController::C_ShowInTurn() {
    showing = true;
    for (std::size_t entry = 0;; entry = (entry + 1) % entries.size()) {
        Show(entry);
        co_await Engine::Wait{SECONDS_PER_ICON};
    }
}

void DataController::OnClick() {
    if (!showing || index >= entries.size()) return;
    const std::string& url = entries[index].URLPlaystore;
    if (!IsWebLink(url)) {
        Engine::Log::Warning("Cross promotion link refused: " + url);
        return;
    }
    if (openLink) openLink(url);
}

}  // namespace Kesto::Orvane
