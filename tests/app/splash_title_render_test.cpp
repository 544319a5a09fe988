// The splash screen's title drawn by the desktop renderer through its entrance and pulse: at every frame
// the renderer draws each text on one line (a box narrower than its text would break "ORVANE" into
// "Loading..."), and the title stays clear of the loading text, at 100 % and 150 % text size.

#include <gtest/gtest.h>

#include <string>

#include "app/startup_screen.h"
#include "engine/world.h"
#include "tests/support/render_frame.h"
#include "ui/accessibility.h"

namespace {

class SplashTitle : public Testing::RenderTest {
protected:
    void TearDown() override {
        Ui::Accessibility::SetTextScalePercent(100);
        Testing::RenderTest::TearDown();
    }
};

TEST_F(SplashTitle, NeverBreaksIntoTheLoadingTextWhileItPulses) {
    Sdl::Graphics& graphics = platform->GetGraphics();
    const Orvane::StartupArt art = Orvane::StartupArt::Make(&graphics);
    world->RegisterScene(Orvane::StartupScreen::SPLASH_SCENE,
                         [art](Engine::Node& root) { Orvane::StartupScreen::BuildSplash(root, art); });
    for (const int percent : {100, 150}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        Ui::Accessibility::SetTextScalePercent(percent);
        world->LoadScene(Orvane::StartupScreen::SPLASH_SCENE);
        int titles = 0;
        for (int frame = 0; frame < 240; ++frame) {  // the entrance, then two pulses
            Testing::CaptureFrame(*platform, *world, ("splash_" + std::to_string(percent)).c_str(),
                                  "ORVANE_SCREEN_FRAMES");
            const Engine::DrawList& list = world->GetDrawList();
            Engine::Rect title, loading;
            for (const Engine::DrawCommand& command : list.Commands()) {
                if (command.kind != Engine::DrawCommand::Kind::Text) continue;
                const std::string_view text = list.Text(command);
                const Engine::Vec2 measured = graphics.MeasureText(command.font, command.fontSize, text);
                EXPECT_LE(measured.x, command.rect.w) << "frame " << frame << ": \"" << text << "\" would wrap";
                if (text == "ORVANE") title = command.rect;
                if (text == Orvane::StartupScreen::LOADING_TEXT) loading = command.rect;
            }
            if (title.w <= 0.0f) continue;
            ++titles;
            // The line boxes, less the empty band above and below the letters.
            const float titleBottom = title.y + title.h * 0.8f;
            const float loadingTop = loading.y + loading.h * 0.2f;
            if (loading.w > 0.0f) {
                EXPECT_LT(titleBottom, loadingTop) << "frame " << frame;
            }
        }
        EXPECT_GT(titles, 200);
    }
}

}  // namespace
