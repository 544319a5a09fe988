#include "services/rewarded_video.h"

#include <utility>

#include "engine/log.h"
#include "engine/web.h"
#include "services/adverts.h"
#include "services/consent.h"

namespace Kesto::Utils::RewardedVideo {

bool Reachable() {
    if (IRewardedVideoSource::Find()) return true;
    Engine::World* world = Engine::World::TryCurrent();
    if (!world) return false;
    if (Advertisements::Instance().Sdk().PlaysOffline()) return true;
    Engine::IReachability* reachability = world->Reachability();
    return reachability && reachability->IsReachable();
}

bool Coming() {
    Advertisements& ads = Advertisements::Instance();
    if (!ads.RewardedVideoComing()) return false;
    if (ads.initialized) return true;
    // Not started yet: the consent decision starts the layer, unless it waits for the player's answer.
    const ConsentCheck* consent = ConsentCheck::TryInstance();
    return consent && !consent->AwaitingAnswer();
}

VideoUnavailable Unavailable() {
    if (IRewardedVideoSource::Find()) return VideoUnavailable::None;
    if (!Reachable()) return VideoUnavailable::NoNetwork;
    if (!Advertisements::Instance().IsRewardVideoAvailable() && !Coming()) return VideoUnavailable::NoVideo;
    return VideoUnavailable::None;
}

std::function<void(bool)> OnFinished(Engine::NodeId owner, std::function<void()> onWatched) {
    return [owner, onWatched = std::move(onWatched)](bool completed) {
        if (!completed) {
            Engine::Log::Info("Video closed");
            return;
        }
        Engine::World* world = Engine::World::TryCurrent();
        if (!world || !world->Find(owner)) return;  // the screen that asked has gone
        if (onWatched) onWatched();
    };
}

void Play(std::function<void(bool)> onFinished) {
    if (IRewardedVideoSource* source = IRewardedVideoSource::Find()) {
        source->ShowRewardedVideo(std::move(onFinished));
        return;
    }
    Advertisements& ads = Advertisements::Instance();
    if (ads.IsRewardVideoAvailable() || !Coming()) {
        ads.ShowRewardedVideo(std::move(onFinished));
        return;
    }
    // The video is on its way. Before the consent decision the player's tap makes it now, rather than
    // when the screen's own wait for it ends; the video then shows as soon as it has loaded.
    if (!ads.initialized) {
        if (ConsentCheck* consent = ConsentCheck::TryInstance(); consent && !consent->ConsentRecorded())
            consent->CheckGDPR();
    }
    ads.ShowRewardedVideoWhenReady(std::move(onFinished));
}

VideoUnavailable Show(Engine::NodeId owner, std::function<void()> onWatched) {
    const VideoUnavailable reason = Unavailable();
    if (reason != VideoUnavailable::None) return reason;
    Play(OnFinished(owner, std::move(onWatched)));
    return VideoUnavailable::None;
}

}  // namespace Kesto::Utils::RewardedVideo
