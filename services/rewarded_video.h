#pragma once
// The one way the game offers a rewarded video, for every button that pays one: whether a video can be
// shown now (and why not), showing it, and paying its reward only when it was watched to its end and
// the screen that asked for it is still there.
//
// Videos come from a source registered in the world's services (IRewardedVideoSource: other
// platforms, tests), else from the game's Advertisements. Main thread only.

#include <functional>

#include "engine/node.h"
#include "engine/world.h"

namespace Kesto::Utils {

// A platform's own rewarded videos, registered with World::Services().Register<IRewardedVideoSource>.
class IRewardedVideoSource {
public:
    virtual ~IRewardedVideoSource() = default;
    // `onComplete(true)` only for a video watched to its end.
    virtual void ShowRewardedVideo(std::function<void(bool)> onComplete) = 0;
    static IRewardedVideoSource* Find() {
        Engine::World* world = Engine::World::TryCurrent();
        return world ? world->Services().Find<IRewardedVideoSource>() : nullptr;
    }
};

// Why no rewarded video can be shown now.
enum class VideoUnavailable {
    None,       // one can be shown
    NoNetwork,  // the network is away and the advert layer needs it
    NoVideo,    // none is loaded
};

namespace RewardedVideo {

// Whether videos can be offered with the network as it is now: always with a registered source or an
// advert layer that plays offline (the house adverts), otherwise only while the network is reachable.
bool Reachable();

// A video of the house adverts is on its way: they are loading their next one, or wait to be started
// by the consent decision (which does not wait for the player's answer).
bool Coming();

// Why a video cannot be shown now; None when one can (always with a registered source) or is on its
// way (Coming: Play then shows it once it has loaded).
VideoUnavailable Unavailable();

// Shows a video on behalf of the node `owner` when one can be shown, and returns None; otherwise shows
// nothing and returns the reason. `onWatched` runs once the video was watched to its end, only while
// `owner` still exists; a video closed early gives nothing.
VideoUnavailable Show(Engine::NodeId owner, std::function<void()> onWatched);

// The two halves of Show, for a screen that checks Unavailable() itself: the handler of a video's end
// that pays `onWatched` as Show does, and playing a video with such a handler.
std::function<void(bool)> OnFinished(Engine::NodeId owner, std::function<void()> onWatched);
void Play(std::function<void(bool)> onFinished);

}  // namespace RewardedVideo

}  // namespace Kesto::Utils
