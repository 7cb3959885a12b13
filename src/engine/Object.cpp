/*
 * Both constructors allocate a handle for the new object's address; the destructor releases it.
 */
#include "engine/Object.h"

#include "engine/HandleTable.h"

namespace engine {

Object::Object() : m_handle(HandleTable::Allocate(this)) {}
Object::Object(const Object&) : m_handle(HandleTable::Allocate(this)) {}
Object::~Object() {
    HandleTable::Release(m_handle);
}

}  // namespace engine
