#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/world.h"

namespace Engine {
namespace {

Vec2 Rotate(Vec2 v, float degrees) {
    if (degrees == 0.0f) return v;
    const float radians = degrees * (std::numbers::pi_v<float> / 180.0f);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

// ---- Component ----

World& Component::GetWorld() const { return owner->GetWorld(); }

bool Component::IsActiveAndEnabled() const {
    return owner && enabled && !removing && !retired && owner->IsActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!owner || removing || retired) return {};
    return owner->GetWorld().Routines().Start(std::move(routine), owner->Id(), this);
}

void Component::StopRoutine(RoutineHandle handle) {
    if (owner) owner->GetWorld().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (owner) owner->GetWorld().Routines().StopAllStartedBy(this);
}

// ---- Node ----

Node::Node(World& ownerWorld, std::string nodeName) : world(&ownerWorld), name(std::move(nodeName)) {
    id = world->RegisterNode(*this);
}

Node::~Node() {
    // Routines first: their locals' destructors may still use this node's components.
    world->Routines().StopAllOwnedBy(id);
    // Children last-first; a child added while this runs is destroyed by the same loop.
    while (!children.empty()) {
        std::unique_ptr<Node> child = std::move(children.back());
        children.pop_back();
        child.reset();
    }
    for (std::size_t i = 0; i < components.size(); ++i) Retire(*components[i]);
    while (!components.empty()) {
        std::unique_ptr<Component> component = std::move(components.back());
        components.pop_back();
        Retire(*component);
        component.reset();
    }
    world->UnregisterNode(*this);
}

bool Node::IsActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent)
        if (!n->activeSelf || n->pendingDestroy) return false;
    return true;
}

void Node::SetActive(bool active) {
    if (activeSelf == active) return;
    const bool wasActive = IsActiveInHierarchy();
    activeSelf = active;
    const bool nowActive = IsActiveInHierarchy();
    if (wasActive != nowActive) PropagateActiveChange(nowActive);
}

void Node::PropagateActiveChange(bool nowActive) {
    if (!nowActive) world->Routines().StopAllOwnedBy(id);
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        if (c.retired) continue;
        if (nowActive && !c.enableNotified) {
            c.enableNotified = true;
            c.OnEnable();
        } else if (!nowActive && c.enableNotified) {
            c.enableNotified = false;
            c.OnDisable();
        }
        // A hook may have flipped the state again; the later change did its own propagation.
        if (IsActiveInHierarchy() != nowActive) return;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        Node& child = *children[i];
        if (child.activeSelf && !(nowActive && child.pendingDestroy)) child.PropagateActiveChange(nowActive);
        if (IsActiveInHierarchy() != nowActive) return;
    }
}

Vec2 Node::LocalToWorld(Vec2 local) const {
    Vec2 p = local;
    for (const Node* n = this; n; n = n->parent) {
        p = Rotate({p.x * n->transform.scale.x, p.y * n->transform.scale.y}, n->transform.rotation);
        p += n->transform.position;
    }
    return p;
}

Vec2 Node::WorldToLocal(Vec2 worldPoint) const {
    // Undo the chain from the root down to this node.
    const Node* chain[64];
    int depth = 0;
    for (const Node* n = this; n && depth < 64; n = n->parent) chain[depth++] = n;
    Vec2 p = worldPoint;
    for (int i = depth - 1; i >= 0; --i) {
        const Transform& t = chain[i]->transform;
        p = Rotate(p - t.position, -t.rotation);
        p.x = t.scale.x != 0.0f ? p.x / t.scale.x : 0.0f;
        p.y = t.scale.y != 0.0f ? p.y / t.scale.y : 0.0f;
    }
    return p;
}

Vec2 Node::WorldPosition() const { return parent ? parent->LocalToWorld(transform.position) : transform.position; }

void Node::SetWorldPosition(Vec2 position) { transform.position = parent ? parent->WorldToLocal(position) : position; }

Vec2 Node::WorldScale() const {
    Vec2 s = transform.scale;
    for (const Node* n = parent; n; n = n->parent) s = {s.x * n->transform.scale.x, s.y * n->transform.scale.y};
    return s;
}

float Node::WorldRotation() const {
    float r = 0.0f;
    for (const Node* n = this; n; n = n->parent) r += n->transform.rotation;
    return r;
}

float Node::WorldAlpha() const {
    float a = 1.0f;
    for (const Node* n = this; n; n = n->parent) a *= n->alpha;
    return a;
}

void Node::SetDrawOrder(int order) {
    if (drawOrder == order) return;
    drawOrder = order;
    if (parent) parent->childOrderDirty = true;
}

void Node::SortChildren() {
    childOrderDirty = false;
    // Stable insertion sort: the list is nearly sorted, and unlike std::stable_sort it allocates nothing.
    auto byOrder = [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
        return a->drawOrder < b->drawOrder;
    };
    for (auto it = children.begin(); it != children.end(); ++it) {
        auto place = std::upper_bound(children.begin(), it, *it, byOrder);
        std::rotate(place, it, it + 1);
    }
}

int Node::RenderLayer() const {
    for (const Node* n = this; n; n = n->parent)
        if (n->renderLayer >= 0) return n->renderLayer;
    return 0;
}

Node& Node::AddChild(std::string childName) {
    auto child = std::make_unique<Node>(*world, std::move(childName));
    child->parent = this;
    if (!children.empty() && children.back()->drawOrder > 0) childOrderDirty = true;
    Node& ref = *child;
    children.push_back(std::move(child));
    return ref;
}

std::unique_ptr<Node> Node::DetachChild(Node& child) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const std::unique_ptr<Node>& c) { return c.get() == &child; });
    if (it == children.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children.erase(it);
    owned->parent = nullptr;
    return owned;
}

void Node::SetParent(Node& newParent) {
    if (&newParent == parent) return;
    for (const Node* n = &newParent; n; n = n->parent) {
        if (n == this) {
            Log::Error("Node '" + name + "' cannot move under itself or its own child");
            return;
        }
    }
    if (!parent) {
        Log::Error("Node '" + name + "' is a root and cannot move");
        return;
    }
    const bool wasActive = IsActiveInHierarchy();
    std::unique_ptr<Node> owned = parent->DetachChild(*this);
    parent = &newParent;
    if (!newParent.children.empty() && newParent.children.back()->drawOrder > drawOrder)
        newParent.childOrderDirty = true;
    newParent.children.push_back(std::move(owned));
    const bool nowActive = IsActiveInHierarchy();
    if (wasActive != nowActive) PropagateActiveChange(nowActive);
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (const auto& child : current->children) {
            if (child->name == part) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return current == this ? nullptr : const_cast<Node*>(current);
}

void Node::MarkDestroyed() {
    pendingDestroy = true;
    for (auto& child : children) child->MarkDestroyed();
}

void Node::Destroy() {
    if (pendingDestroy) return;
    if (!parent || this == &world->PersistentRoot()) {
        Log::Error("Node '" + name + "' belongs to the world and cannot be destroyed");
        return;
    }
    const bool wasActive = IsActiveInHierarchy();
    MarkDestroyed();
    if (wasActive) PropagateActiveChange(false);
    World* w = world;
    const NodeId target = id;
    w->Defer([w, target] {
        Node* node = w->Find(target);
        if (!node || !node->parent) return;
        std::unique_ptr<Node> owned = node->parent->DetachChild(*node);
        owned.reset();
    });
}

void Node::AttachComponent(std::unique_ptr<Component> component) {
    Component& ref = *component;
    ref.owner = this;
    components.push_back(std::move(component));
    ref.Awake();
    if (!ref.retired && !ref.enableNotified && IsActiveInHierarchy()) {
        ref.enableNotified = true;
        ref.OnEnable();
    }
    world->QueueStart(ref);
}

void Node::Retire(Component& component) {
    if (component.retired) return;
    world->Routines().StopAllStartedBy(&component);
    if (component.enableNotified) {
        component.enableNotified = false;
        component.OnDisable();
    }
    component.retired = true;
    component.OnDestroy();
    world->ForgetComponent(component);
}

void Node::RemoveComponent(Component& component) {
    if (component.owner != this || component.removing || component.retired) return;
    component.removing = true;
    world->Routines().StopAllStartedBy(&component);
    World* w = world;
    const NodeId target = id;
    Component* pointer = &component;
    w->Defer([w, target, pointer] {
        Node* node = w->Find(target);
        if (!node) return;
        auto it = std::find_if(node->components.begin(), node->components.end(),
                               [&](const std::unique_ptr<Component>& c) { return c.get() == pointer; });
        if (it == node->components.end()) return;
        node->Retire(*pointer);
        // Retire ran hooks that may have added components: look the slot up again.
        it = std::find_if(node->components.begin(), node->components.end(),
                          [&](const std::unique_ptr<Component>& c) { return c.get() == pointer; });
        std::unique_ptr<Component> owned = std::move(*it);
        node->components.erase(it);
        owned.reset();
    });
}

RoutineHandle Node::StartRoutine(Routine routine) { return world->Routines().Start(std::move(routine), id, nullptr); }

void Node::StopRoutine(RoutineHandle handle) { world->Routines().Stop(handle); }

void Node::StopAllRoutines() { world->Routines().StopAllOwnedBy(id); }

}  // namespace Engine
