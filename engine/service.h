#pragma once
// Singleton services: long-lived components reached through T::Instance().
//
// The constructor registers the instance with the current world, the destructor unregisters it only if
// it is still the registered one (a second live instance is a programmer error, caught in debug builds).
// Instance() returns the registered instance, or creates a node named after the type under the world's
// persistent root (it survives scene loads) and attaches a new T. Destroying that node clears it.
// Tests build a fresh World per test, so no instance leaks between tests.

#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "engine/node.h"
#include "engine/world.h"

namespace Engine {

// Unqualified type name ("MessageBus" for Kesto::Utils::MessageBus), for service node names.
template <typename T>
constexpr std::string_view TypeName() {
    std::string_view pretty = __PRETTY_FUNCTION__;  // "... [with T = Kesto::Utils::MessageBus; ...]"
    const auto start = pretty.find("T = ") + 4;
    auto end = pretty.find_first_of(";]", start);
    std::string_view full = pretty.substr(start, end - start);
    const auto colon = full.rfind("::");
    return colon == std::string_view::npos ? full : full.substr(colon + 2);
}

template <typename T>
class Service : public Component {
public:
    // The live instance, created on first access inside World::Current().
    static T& Instance() {
        World& world = World::Current();
        if (T* existing = Lookup(world)) return *existing;
        Node& node = world.PersistentRoot().AddChild(std::string(TypeName<T>()));
        return node.AddComponent<T>();
    }
    // The live instance or null; never creates one.
    static T* TryInstance() {
        World* world = World::TryCurrent();
        return world ? Lookup(*world) : nullptr;
    }

protected:
    Service() : serviceWorld(&World::Current()) { serviceWorld->Services().RegisterRaw(typeid(T), AsBase()); }
    ~Service() override { serviceWorld->Services().UnregisterRaw(typeid(T), AsBase()); }

private:
    void* AsBase() { return static_cast<Service*>(this); }
    static T* Lookup(World& world) {
        void* base = world.Services().FindRaw(typeid(T));
        return base ? static_cast<T*>(static_cast<Service*>(base)) : nullptr;
    }
    World* serviceWorld;
};

}  // namespace Engine
