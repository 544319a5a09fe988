#include "services/video_button_state.h"

#include "ui/button.h"
#include "ui/label.h"

namespace Kesto::Utils {

VideoButtonState& VideoButtonState::Attach(Ui::Button& button) {
    if (auto* existing = button.GetNode().GetComponent<VideoButtonState>()) return *existing;
    VideoButtonState& state = button.GetNode().AddComponent<VideoButtonState>();
    state.button = &button;
    state.caption = button.GetNode().GetComponentInChildren<Ui::Label>();
    state.Refresh();
    return state;
}

void VideoButtonState::Update(float deltaTime) {
    untilCheck -= deltaTime;
    if (untilCheck > 0.0f) return;
    Refresh();
}

void VideoButtonState::Refresh() {
    untilCheck = CHECK_SECONDS;
    Apply(RewardedVideo::Unavailable());
}

namespace {
const char* ReasonKey(VideoUnavailable reason) {
    return reason == VideoUnavailable::NoNetwork ? VideoButtonState::OFFLINE_KEY : VideoButtonState::NO_VIDEO_KEY;
}
}  // namespace

void VideoButtonState::Apply(VideoUnavailable reason) {
    if (!button) return;
    // A caption its screen wrote while the reason stood (a price set after the button was built) is the
    // button's own caption from now on; the reason stays in view until a video can play.
    if (caption && shown != VideoUnavailable::None && caption->Key() != ReasonKey(shown)) {
        ownKey = caption->Key();
        ownText = caption->Text();
        caption->SetKey(ReasonKey(shown));
    }
    if (reason == shown) return;
    if (caption) {
        if (shown == VideoUnavailable::None) {
            ownKey = caption->Key();
            ownText = caption->Text();
        }
        if (reason == VideoUnavailable::None) {
            if (!ownKey.empty())
                caption->SetKey(ownKey);
            else
                caption->SetText(ownText);
        } else {
            caption->SetKey(ReasonKey(reason));
        }
        // A reason is longer than most captions: it keeps to the caption's box (clear of the button's
        // icon), on two lines where one would make it tiny, and the caption's own setting comes back
        // with the video.
        if (shown == VideoUnavailable::None) {
            ownShrink = caption->shrinkToFit;
            ownWrap = caption->wrap;
        }
        caption->shrinkToFit = reason == VideoUnavailable::None ? ownShrink : true;
        caption->wrap = reason == VideoUnavailable::None ? ownWrap : true;
    }
    // Greyed, yet still answering a tap with its notice.
    if (shown == VideoUnavailable::None) ownColor = button->normalColor;
    button->normalColor = reason == VideoUnavailable::None ? ownColor : button->disabledColor;
    button->SetInteractable(button->IsInteractable());
    shown = reason;
}

}  // namespace Kesto::Utils
