#pragma once
// A rewarded-video button that shows whether it can work. While no video can be shown (offline with an
// advert layer that needs the network, or none loaded) the button is greyed and its caption says why ("Offline", "No video"); a tap still gets
// the screen's notice. As soon as one can be shown it has its own look and caption back. Attached once
// to a button that pays a video; it looks again a few times a second. A house video on its way (the
// layer loading it, or waiting for the consent decision to start it) counts as one that can be shown.

#include <string>

#include "engine/node.h"
#include "engine/types.h"
#include "services/rewarded_video.h"

namespace Ui {
class Button;
class Label;
}  // namespace Ui

namespace Kesto::Utils {

class VideoButtonState final : public Engine::Component {
public:
    static constexpr float CHECK_SECONDS = 0.25f;
    static constexpr const char* OFFLINE_KEY = "video_unavailable_offline";
    static constexpr const char* NO_VIDEO_KEY = "video_unavailable_none";

    // Adds the state to `button`'s node (once; a second call returns the first) and applies it at once.
    static VideoButtonState& Attach(Ui::Button& button);

    void Update(float deltaTime) override;
    // The reason shown now; None while the button works.
    VideoUnavailable Shown() const { return shown; }
    // Looks again now.
    void Refresh();

private:
    void Apply(VideoUnavailable reason);

    Ui::Button* button = nullptr;
    Ui::Label* caption = nullptr;
    std::string ownKey, ownText;  // the caption's own key or text, kept while a reason shows
    Engine::Color ownColor = Engine::Color::White();
    bool ownShrink = false, ownWrap = false;
    VideoUnavailable shown = VideoUnavailable::None;
    float untilCheck = 0.0f;
};

}  // namespace Kesto::Utils
