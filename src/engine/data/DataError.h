#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// A broken value in a data file: "file: field.path: problem". Thrown only while data files
// are read, and turned into an error result at the loader's boundary.
class DataError : public std::runtime_error {
public:
    explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
