#include "ui/accessibility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"

namespace {

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path =
            std::filesystem::temp_directory_path() / ("orvane-access-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

Engine::WorldOptions InFolder(const std::filesystem::path& folder) {
    Engine::WorldOptions options;
    options.dataFolder = folder;
    return options;
}

TEST(Accessibility, DefaultsWithoutWorldOrStoredValues) {
    EXPECT_EQ(Ui::Accessibility::TextScalePercent(), 100);  // no world at all
    Engine::World world;
    EXPECT_FLOAT_EQ(Ui::Accessibility::TextScale(), 1.0f);
    EXPECT_FALSE(Ui::Accessibility::HighContrast());
    EXPECT_FALSE(Ui::Accessibility::ReduceFlashing());
    EXPECT_EQ(Ui::Accessibility::TryInstance(), nullptr) << "reading must not bring the service up";
}

TEST(Accessibility, ChoicesSurviveARestartUnderTheirStoredKeys) {
    TempFolder folder;
    {
        Engine::World world(InFolder(folder.path));
        Ui::Accessibility::SetTextScale(1.25f);
        Ui::Accessibility::SetHighContrast(true);
        Ui::Accessibility::SetReduceFlashing(true);
        // No quit: the setters save at once, so a killed game keeps them.
    }
    Engine::StoredSettings file(folder.path);
    EXPECT_EQ(file.GetInt("textScale"), 125);
    EXPECT_EQ(file.GetInt("highContrast"), 1);
    EXPECT_EQ(file.GetInt("reduceFlashing"), 1);

    Engine::World world(InFolder(folder.path));
    EXPECT_EQ(Ui::Accessibility::TextScalePercent(), 125);  // before the service exists
    EXPECT_TRUE(Ui::Accessibility::HighContrast());
    EXPECT_TRUE(Ui::Accessibility::ReduceFlashing());
    Ui::Accessibility::Instance();
    EXPECT_FLOAT_EQ(Ui::Accessibility::TextScale(), 1.25f);
}

TEST(Accessibility, SettersClampAndAnnounceOnlyRealChanges) {
    Engine::World world;
    std::vector<Ui::AccessibilityOption> seen;
    Engine::Subscription sub = Ui::Accessibility::OnChanged([&](Ui::AccessibilityOption o) { seen.push_back(o); });

    const struct {
        float set;
        int expected;
    } cases[] = {{2.0f, 150}, {0.5f, 100}, {1.333f, 133}, {1.0f, 100}};
    for (const auto& c : cases) {
        Ui::Accessibility::SetTextScale(c.set);
        EXPECT_EQ(Ui::Accessibility::TextScalePercent(), c.expected) << "scale " << c.set;
        EXPECT_EQ(world.Settings().GetInt("textScale"), c.expected) << "scale " << c.set;
    }
    EXPECT_EQ(seen.size(), 4u);  // 100 -> 150 -> 100 -> 133 -> 100

    seen.clear();
    Engine::LogCapture log;
    Ui::Accessibility::SetTextScale(std::nanf(""));
    EXPECT_EQ(Ui::Accessibility::TextScalePercent(), 100);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Text scale"));
    Ui::Accessibility::SetHighContrast(false);  // already off
    Ui::Accessibility::SetHighContrast(true);
    Ui::Accessibility::SetReduceFlashing(true);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Ui::AccessibilityOption::HighContrast);
    EXPECT_EQ(seen[1], Ui::AccessibilityOption::ReduceFlashing);
}

TEST(Accessibility, BadStoredValuesWarnOnceAndReadAsTheNearestValidValue) {
    TempFolder folder;
    {
        Engine::StoredSettings file(folder.path);
        file.SetInt("textScale", 400);
        file.SetString("highContrast", "yes");
        file.SetInt("reduceFlashing", -3);
        ASSERT_TRUE(file.Save());
    }
    Engine::World world(InFolder(folder.path));
    Engine::LogCapture log;
    Ui::Accessibility::Instance();
    EXPECT_EQ(Ui::Accessibility::TextScalePercent(), 150);
    EXPECT_FALSE(Ui::Accessibility::HighContrast());  // a text is no choice: the default
    EXPECT_FALSE(Ui::Accessibility::ReduceFlashing());
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 3);
    Ui::Accessibility::TextScalePercent();
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 3);

    // Setting the value in force repairs the stored form without announcing a change.
    int announced = 0;
    Engine::Subscription sub = Ui::Accessibility::OnChanged([&](Ui::AccessibilityOption) { ++announced; });
    Ui::Accessibility::SetHighContrast(false);
    EXPECT_EQ(world.Settings().GetInt("highContrast", -1), 0);
    EXPECT_EQ(announced, 0);
}

}  // namespace
