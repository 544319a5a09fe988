// The search field asks for the keyboard while it edits and gives it back however the editing ends.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menus/search_field.h"
#include "tests/ui/ui_test_world.h"

namespace {

using Kesto::Orvane::SearchField;

class SearchFieldKeyboard : public UiTest::UiWorld {
protected:
    SearchFieldKeyboard() {
        world.GetInput().SetTextInputHook([this](bool active) { asked.push_back(active); });
        asked.clear();
        field = &Add("Search", {540, 300});
        other = &Add("Other", {540, 900});
        world.Step();
    }
    // The world outlives this fixture's members: a field still editing gives the keyboard back as it goes.
    ~SearchFieldKeyboard() override { world.GetInput().SetTextInputHook(nullptr); }
    SearchField& Add(const char* name, Engine::Vec2 at) {
        Engine::Node& node = world.Root().AddChild(name);
        node.transform.position = at;
        SearchField& f = node.AddComponent<SearchField>();
        f.size = {800, 120};
        return f;
    }
    bool Active() { return world.GetInput().IsTextInputActive(); }

    SearchField* field = nullptr;
    SearchField* other = nullptr;
    std::vector<bool> asked;
};

TEST_F(SearchFieldKeyboard, EditingAsksForTheKeyboardAndEveryWayOutGivesItBack) {
    struct Case {
        const char* how;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"touch elsewhere",
         [this] {
             Tap({540, 1700});
         }},
        {"Enter", [this] { Key(Engine::Key::Enter); }},
        {"text set", [this] { field->SetText("bach"); }},
        {"field hidden", [this] { field->GetNode().SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        field->GetNode().SetActive(true);
        asked.clear();
        Tap({540, 300});
        ASSERT_TRUE(field->IsEditing());
        EXPECT_TRUE(Active());
        world.GetInput().QueueText("ab");
        world.Step();
        EXPECT_EQ(field->Text().substr(field->Text().size() - 2), "ab");
        c.end();
        EXPECT_FALSE(field->IsEditing());
        EXPECT_FALSE(Active());
        EXPECT_EQ(asked, (std::vector<bool>{true, false})) << "the platform hears each change once";
    }
}

TEST_F(SearchFieldKeyboard, AFieldThatIsNotEditingLeavesTheKeyboardToTheOneThatIs) {
    Tap({540, 300});
    ASSERT_TRUE(Active());
    other->SetText("mozart");
    other->GetNode().SetActive(false);
    EXPECT_TRUE(Active());
    EXPECT_TRUE(field->IsEditing());
}

}  // namespace
