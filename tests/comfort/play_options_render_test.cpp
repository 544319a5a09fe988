// The play options popup drawn by the desktop renderer (offscreen driver, software): every page's texts
// fit their boxes in every language of the table, and the card is drawn over the dimmed screen.
// ORVANE_COMFORT_FRAMES=<folder> also writes the frames as PNG files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "comfort/play_options.h"
#include "engine/files.h"
#include "engine/world.h"
#include "services/adverts_panel_style.h"
#include "tests/support/render_frame.h"
#include "ui/label.h"
#include "ui/localization.h"

namespace {

using Kesto::Orvane::PlayOptionsPopUp;
namespace Style = Kesto::Utils::PanelStyle;

void ForEachLabel(const Engine::Node& node, const std::function<void(const Ui::Label&)>& visit) {
    if (!node.IsActiveSelf()) return;
    if (const auto* label = node.GetComponent<Ui::Label>()) visit(*label);
    for (const auto& child : node.Children()) ForEachLabel(*child, visit);
}

class PlayOptionsRender : public Testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        const char* source = std::getenv("ORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const auto table = Engine::Files::Read(std::filesystem::path(source) / "assets" / "Localization.csv");
        ASSERT_TRUE(table.has_value());
        ASSERT_TRUE(Ui::Localization::Instance().LoadCsv(*table));
        world->RegisterScene("Home", [](Engine::Node&) {});
        world->LoadScene("Home");
        world->ApplyStructureChanges();
        Kesto::Orvane::OpenPlayOptions(*world);
        Steps(12);
        Engine::Node* root = world->SceneRoot(PlayOptionsPopUp::SCENE_NAME);
        ASSERT_NE(root, nullptr);
        popup = root->GetComponent<PlayOptionsPopUp>();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    PlayOptionsPopUp* popup = nullptr;
};

TEST_F(PlayOptionsRender, EveryPageFitsItsTextsInEveryLanguage) {
    ASSERT_NE(popup, nullptr);
    const Sdl::Image main = Testing::CaptureFrame(*platform, *world, "play_options", "ORVANE_COMFORT_FRAMES");
    const Engine::Color card = Testing::AtReference(main, 80.0f, 960.0f);
    EXPECT_NEAR(card.r, Style::CARD.r, 0.08f);
    EXPECT_NEAR(card.b, Style::CARD.b, 0.08f);

    const PlayOptionsPopUp::Page pages[] = {PlayOptionsPopUp::Page::Main, PlayOptionsPopUp::Page::Calibration,
                                            PlayOptionsPopUp::Page::KeyTest};
    for (const std::string& language : Ui::Localization::Instance().Languages()) {
        Ui::Localization::Instance().SetLanguage(language);
        for (const PlayOptionsPopUp::Page page : pages) {
            page == PlayOptionsPopUp::Page::Calibration ? popup->OpenCalibration() : popup->ShowPage(page);
            Steps(2);
            ForEachLabel(popup->GetNode(), [&](const Ui::Label& label) {
                if (label.Text().empty() || !label.GetNode().IsActiveInHierarchy()) return;
                const Ui::Label::Layout layout = label.ComputeLayout(world->Graphics());
                EXPECT_LE(layout.textSize.x, label.size.x + 1.0f) << language << ": " << label.Text();
                EXPECT_LE(layout.textSize.y, label.size.y + 1.0f) << language << ": " << label.Text();
            });
        }
        if (language == "German" || language == "Japanese" || language == "Arabic") {
            popup->ShowPage(PlayOptionsPopUp::Page::Main);
            Steps(2);
            Testing::CaptureFrame(*platform, *world, ("play_options_" + language).c_str(), "ORVANE_COMFORT_FRAMES");
        }
    }
    popup->OpenCalibration();
    Steps(2);
    Testing::CaptureFrame(*platform, *world, "play_options_calibration", "ORVANE_COMFORT_FRAMES");
}

}  // namespace
