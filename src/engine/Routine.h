#pragma once
// PLACEHOLDER: the routine engineer replaces this file.
namespace engine {
class Routine {};
}  // namespace engine
