#pragma once

#include "engine/Handle.h"

namespace engine {

class RefVisitor;

// Base of everything the scene can destroy (scene objects, transforms, components): it owns a
// generational handle, so `Ref`s to it read as null once it is gone. A copy is a new object
// with a handle of its own.
class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    Handle GetHandle() const { return m_handle; }

    // Lists every Ref field, so that Instantiate can redirect references into the copied tree.
    // A class with Ref fields overrides this and calls its base first.
    virtual void VisitRefs(RefVisitor&) {}

private:
    Handle m_handle;
};

}  // namespace engine
