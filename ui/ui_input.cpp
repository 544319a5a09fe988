#include "ui/ui_input.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/world.h"
#include "ui/scroll_view.h"

namespace Ui {
namespace {

// Walks the tree in draw order; the last widget hit is the top-most one.
struct HitWalker {
    Engine::Vec2 world;
    std::vector<std::vector<const Engine::Node*>>& scratch;  // one child list per depth, reused
    Widget* best = nullptr;
    std::size_t depth = 0;

    void Visit(const Engine::Node& node, std::optional<Engine::Rect> clip) {
        if (!node.IsActiveSelf() || node.IsDestroyed()) return;
        if (node.renderLayer > 0) return;  // another camera's subtree (the note field)
        if (const auto* group = node.GetComponent<InputGroup>(); group && group->enabled && !group->interactable)
            return;

        std::optional<Engine::Rect> childClip = clip;
        for (const auto& component : node.Components()) {
            auto* widget = dynamic_cast<Widget*>(component.get());
            if (!widget || !widget->enabled) continue;
            if (widget->raycastTarget && (!clip || clip->Contains(world)) && widget->HitTest(world)) best = widget;
            if (auto own = widget->ChildClip()) childClip = childClip ? Intersect(*childClip, *own) : *own;
        }

        // Siblings are drawn by ascending draw order, then in child order.
        if (scratch.size() <= depth) scratch.resize(depth + 1);
        scratch[depth].clear();
        for (const auto& child : node.Children()) scratch[depth].push_back(child.get());
        std::stable_sort(scratch[depth].begin(), scratch[depth].end(),
                         [](const Engine::Node* a, const Engine::Node* b) { return a->DrawOrder() < b->DrawOrder(); });
        const std::size_t mine = depth++;
        for (std::size_t i = 0; i < scratch[mine].size(); ++i) Visit(*scratch[mine][i], childClip);
        --depth;
    }
};

Widget* DragHandlerOf(Widget& widget) {
    if (widget.IsDragHandler()) return &widget;
    for (const Engine::Node* node = widget.GetNode().Parent(); node; node = node->Parent())
        for (const auto& component : node->Components())
            if (auto* w = dynamic_cast<Widget*>(component.get()); w && w->enabled && w->IsDragHandler()) return w;
    return nullptr;
}

}  // namespace

Widget* UiInput::HitTest(Engine::Vec2 screenPoint) const {
    Engine::World& world = GetWorld();
    HitWalker walker{world.Camera(0).ScreenToWorld(screenPoint), scratch};
    walker.Visit(world.Root(), std::nullopt);
    return walker.best;
}

bool UiInput::IsFingerCaptured(int fingerId) const {
    return std::any_of(captures.begin(), captures.end(), [&](const Capture& c) { return c.fingerId == fingerId; });
}

bool UiInput::Alive(Engine::NodeId id, const Widget* widget) const {
    const Engine::Node* node = id.IsValid() ? GetWorld().Find(id) : nullptr;
    if (!node || !node->IsActiveInHierarchy() || node->IsDestroyed()) return false;
    for (const auto& component : node->Components())
        if (component.get() == widget) return widget->enabled;
    return false;
}

UiInput::Capture* UiInput::Find(int fingerId) {
    for (auto& c : captures)
        if (c.fingerId == fingerId) return &c;
    return nullptr;
}

void UiInput::Release(Capture& capture, Engine::Vec2 world, double timestamp, bool canceled) {
    PointerEvent event{capture.fingerId, world, capture.press, world - capture.last, timestamp};
    if (capture.dragging) {
        if (Alive(capture.dragNode, capture.dragHandler)) capture.dragHandler->OnEndDrag(event);
    } else if (Alive(capture.targetNode, capture.target)) {
        if (canceled) {
            capture.target->OnPointerCancel(event);
        } else {
            capture.target->OnPointerUp(event);
        }
    }
}

void UiInput::Update(float) {
    Engine::World& world = GetWorld();
    const Engine::Camera& camera = world.Camera(0);
    for (const Engine::Touch& touch : world.GetInput().Touches()) {
        const Engine::Vec2 position = camera.ScreenToWorld(touch.position);
        if (touch.phase == Engine::TouchPhase::Began) {
            if (Capture* stale = Find(touch.fingerId)) {  // a lost end event: finish the old touch first
                Release(*stale, stale->last, touch.timestamp, true);
                std::erase_if(captures, [&](const Capture& c) { return c.fingerId == touch.fingerId; });
            }
            Widget* hit = HitTest(touch.position);
            if (!hit) continue;
            Capture capture;
            capture.fingerId = touch.fingerId;
            capture.target = hit;
            capture.targetNode = hit->GetNode().Id();
            if (Widget* drag = DragHandlerOf(*hit)) {
                capture.dragHandler = drag;
                capture.dragNode = drag->GetNode().Id();
            }
            capture.pressScreen = touch.position;
            capture.press = capture.last = position;
            const PointerEvent down{touch.fingerId, position, position, {}, touch.timestamp};
            if (capture.dragHandler && capture.dragHandler->OnPressInside(down)) {
                capture.target = capture.dragHandler;
                capture.targetNode = capture.dragNode;
            }
            captures.push_back(capture);
            capture.target->OnPointerDown(down);
            continue;
        }
        Capture* capture = Find(touch.fingerId);
        if (!capture) continue;
        if (touch.phase == Engine::TouchPhase::Moved) {
            PointerEvent event{touch.fingerId, position, capture->press, position - capture->last, touch.timestamp};
            if (!capture->dragging && capture->dragHandler &&
                (touch.position - capture->pressScreen).Length() > dragThreshold &&
                Alive(capture->dragNode, capture->dragHandler)) {
                if (capture->target != capture->dragHandler && Alive(capture->targetNode, capture->target))
                    capture->target->OnPointerCancel(event);
                capture->dragging = true;
                capture->dragHandler->OnBeginDrag(event);
                // The whole way from the press point counts, so the content follows the finger exactly.
                event.delta = position - capture->press;
            }
            if (capture->dragging) {
                if (Alive(capture->dragNode, capture->dragHandler)) capture->dragHandler->OnDrag(event);
            } else if (Alive(capture->targetNode, capture->target)) {
                capture->target->OnPointerMove(event);
            }
            capture->last = position;
        } else if (touch.phase == Engine::TouchPhase::Ended || touch.phase == Engine::TouchPhase::Canceled) {
            Capture done = *capture;
            std::erase_if(captures, [&](const Capture& c) { return c.fingerId == touch.fingerId; });
            Release(done, position, touch.timestamp, touch.phase == Engine::TouchPhase::Canceled);
        }
    }
    const Engine::Vec2 wheel = world.GetInput().Wheel();
    if (wheel.x != 0.0f || wheel.y != 0.0f) RouteWheel(wheel, world.GetInput().WheelPosition());
    // A widget that went away loses its finger.
    std::erase_if(captures, [&](const Capture& c) {
        return !Alive(c.targetNode, c.target) && !(c.dragging && Alive(c.dragNode, c.dragHandler));
    });
}

void UiInput::RouteWheel(Engine::Vec2 notches, Engine::Vec2 screenPoint) {
    Widget* hit = HitTest(screenPoint);
    if (!hit) return;
    for (Engine::Node* node = &hit->GetNode(); node; node = node->Parent())
        for (const auto& component : node->Components())
            if (auto* view = dynamic_cast<ScrollView*>(component.get());
                view && view->enabled && view->ScrollByWheel(notches))
                return;
}

void UiInput::OnDisable() { captures.clear(); }

}  // namespace Ui
