#include "data/link_constants.h"

#include <chrono>
#include <string>

#include "data/game_manager.h"
#include "data/remote_data.h"
#include "engine/log.h"
#include "engine/world.h"

namespace Kesto::Orvane {

XMLParsing::~XMLParsing() = default;

void XMLParsing::OnEnable() {
    Engine::IWebClient* web = GetWorld().Web();
    if (!RemoteData::IsOnline(GetWorld()) || !web) {
        // Nothing was fetched: the switches take their defaults, while the advert interval stays the
        // packaged configuration's, as after a failed download.
        GameManager::Instance().UpdateConstants(constants, false);
        return;
    }
    request = web->Get(
        constants.serverLink, nullptr, [this](const Engine::WebResponse& response) { OnDownloaded(response); },
        std::chrono::seconds(RemoteData::DOWNLOAD_TIMEOUT_SECONDS));
}

void XMLParsing::OnDisable() {
    // The component may go before the reply arrives; a cancelled request never calls back.
    request.Cancel();
}

void XMLParsing::OnDownloaded(const Engine::WebResponse& response) {
    if (!response.Ok()) {
        Engine::Log::Error("Something is wrong : " +
                           (response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error));
        return;
    }
    if (response.body.empty()) {
        Engine::Log::Error("Something is wrong : the downloaded scting is empty");
        return;
    }
    if (UpdateLinks(response.body, constants)) GameManager::Instance().UpdateConstants(constants);
}

}  // namespace Kesto::Orvane
