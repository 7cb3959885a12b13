#pragma once

#include <memory>

#include "engine/Routine.h"

namespace engine {

// A one-way door for routines: `co_await gate.Wait();` goes on at the first routine pass after
// Open(), or at once when the gate is open already. The routine keeps what it waits on alive,
// so a gate may go (with its owner) while routines still wait behind it; they then wait until
// their own owner stops them. A copy is a gate of its own, in the same state.
class Gate {
public:
    Gate();
    Gate(const Gate& other);
    Gate& operator=(const Gate& other);

    void Open() { *m_open = true; }
    bool IsOpen() const { return *m_open; }
    Routine Wait() const;

private:
    std::shared_ptr<bool> m_open;
};

}  // namespace engine
