#pragma once
// Nodes and components: the world's tree of named nodes, each with an active flag, a 2D transform,
// children in draw order and components that give it behaviour.
//
// Sections: NodeId · Component · Node.
//
// Ownership: a node owns its children and components (unique_ptr); the world owns the roots. Code that
// may outlive a node keeps its NodeId and asks the world (World::Find) whether it is still alive.
// Structural changes requested during a frame (Destroy, reparenting by the scene manager) are applied at
// the world's fixed end-of-frame point, so no loop iterates a list that changes under it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/routine.h"
#include "engine/types.h"

namespace Engine {

class World;
class Node;
class DrawContext;

// Generational handle of a node: stays valid to compare after the node is gone; World::Find answers null.
struct NodeId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    constexpr bool IsValid() const { return generation != 0; }
    constexpr bool operator==(const NodeId&) const = default;
};

// Base of every behaviour attached to a node. The world calls the hooks on the main thread:
// Awake once when added, OnEnable/OnDisable when the node becomes active/inactive in the hierarchy
// (OnEnable right after Awake when it already is), Start once before the first Update (at step 4 of the
// first frame in which the component is active and enabled), Update and LateUpdate every frame while
// active and enabled, Draw while active and enabled (a component added during a frame is drawn at its
// end, before its Start), OnDisable (when enabled) and OnDestroy once before the component is freed.
// `enabled` only gates the per-frame hooks. GetNode and GetWorld work from Awake on, not in constructors.
class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update(float /*deltaTime*/) {}
    virtual void LateUpdate(float /*deltaTime*/) {}
    virtual void Draw(DrawContext& /*context*/) {}
    virtual void OnDestroy() {}

    Node& GetNode() const { return *owner; }
    World& GetWorld() const;
    bool IsActiveAndEnabled() const;
    bool enabled = true;

    // Starts a timed routine owned by this component's node; it also stops when this component is removed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    // Stops the routines started through this component.
    void StopAllRoutines();

private:
    friend class Node;
    friend class World;
    Node* owner = nullptr;
    bool started = false;
    bool enableNotified = false;  // OnEnable called without a matching OnDisable
    bool retired = false;         // OnDestroy called
    bool removing = false;        // RemoveComponent pending
};

// 2D transform relative to the parent. Rotation in degrees, counter-clockwise in y-up spaces.
struct Transform {
    Vec2 position{0.0f, 0.0f};
    Vec2 scale{1.0f, 1.0f};
    float rotation = 0.0f;
};

class Node {
public:
    Node(World& world, std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& Name() const { return name; }
    void SetName(std::string newName) { name = std::move(newName); }
    NodeId Id() const { return id; }
    World& GetWorld() const { return *world; }

    // Active flag of this node; a node is active in the hierarchy when it and all its parents are.
    // Deactivating stops the routines owned by this node and its descendants.
    bool IsActiveSelf() const { return activeSelf; }
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);

    // Transform relative to the parent, and alpha multiplied down the tree (fades).
    Transform transform;
    float alpha = 1.0f;
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 position);
    Vec2 WorldScale() const;
    float WorldRotation() const;  // degrees
    float WorldAlpha() const;
    // A point of this node's local space in world space, and back.
    Vec2 LocalToWorld(Vec2 local) const;
    Vec2 WorldToLocal(Vec2 world) const;

    // Siblings draw and update in ascending drawOrder, then in insertion order.
    int DrawOrder() const { return drawOrder; }
    void SetDrawOrder(int order);
    // Which camera draws this node's subtree (World::Camera(layer)); inherited when -1.
    int renderLayer = -1;
    int RenderLayer() const;

    Node* Parent() const { return parent; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children; }
    Node& AddChild(std::string childName);
    // Moves this node under `newParent` now, keeping its local transform (not during iteration of either
    // parent's children). Refused with a log line when `newParent` is this node or below it.
    void SetParent(Node& newParent);
    // Direct child by name, or a path of names separated by '/'; null when absent.
    Node* Find(std::string_view path) const;

    // Marks this node and its subtree for destruction at the end of the frame (deactivated at once:
    // OnDisable runs and its routines stop now). The world's root and persistent root refuse.
    void Destroy();
    bool IsDestroyed() const { return pendingDestroy; }

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        AttachComponent(std::move(component));
        return ref;
    }
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components)
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        return nullptr;
    }
    template <typename T>
    T* GetComponentInChildren() const {
        if (auto* own = GetComponent<T>()) return own;
        for (const auto& child : children)
            if (auto* found = child->GetComponentInChildren<T>()) return found;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    // Removes a component at the end of the frame (OnDisable and OnDestroy first); the routines it
    // started stop at once and its per-frame hooks no longer run.
    void RemoveComponent(Component& component);

    // Timed routines owned by this node: they stop when it is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

private:
    friend class World;
    friend class Component;
    void AttachComponent(std::unique_ptr<Component> component);
    void PropagateActiveChange(bool nowActive);
    void MarkDestroyed();
    void SortChildren();
    // OnDisable (if enabled) and OnDestroy once, its routines stopped, forgotten by the world.
    void Retire(Component& component);
    std::unique_ptr<Node> DetachChild(Node& child);

    World* world;
    std::string name;
    NodeId id;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> components;
    int drawOrder = 0;
    bool activeSelf = true;
    bool pendingDestroy = false;
    bool childOrderDirty = false;
};

}  // namespace Engine
