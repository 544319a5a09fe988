#pragma once
// Counts heap allocations made on the calling thread between Begin() and End(), by replacing the global
// operator new and delete of any program that links it. Other threads are not counted.

#include <cstddef>

namespace Testing {

class AllocCounter {
public:
    static void Begin();
    // Stops counting and returns the allocations counted since Begin().
    static std::size_t End();
    // Allocations counted so far in the running Begin()/End() span.
    static std::size_t Count();
};

}  // namespace Testing
