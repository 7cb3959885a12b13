// The preference store opening a file of fuzzed bytes: it must load it or set it aside exactly
// as found and start afresh; never crash, never lose the bytes. An input whose first byte is
// odd is not the file itself but edits (two bytes of offset, one of value) to a healthy store
// made at start, so that most files are nearly valid and reach deep into the loader.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/PrefStore.h"

namespace {

namespace fs = std::filesystem;

// SQLite syncs the file at every commit and at creation. On a disk each sync waits for the
// disk, which held this target to a few dozen inputs a second; in memory it costs nothing.
const fs::path& WorkDir() {
    static const fs::path dir = [] {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("toyfront-prefs-fuzz-" + std::to_string(::getpid()));
    }();
    return dir;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Values = std::vector<std::pair<std::string, int32_t>>;

// A store as the game leaves it: values of every size, keys that sort and hash apart.
struct Healthy {
    std::string bytes;
    Values values;
};

const Healthy& HealthyStore() {
    static const Healthy healthy = [] {
        fs::create_directories(WorkDir());
        const fs::path path = WorkDir() / "healthy.db";
        Healthy h;
        {
            engine::PrefStore store;
            (void)store.Open(path.string());
            const int32_t values[] = {0, 1, -1, 15000, 2147483647, -2147483647 - 1};
            for (int i = 0; i < 40; ++i) {
                store.SetInt("Key_" + std::to_string(i * 7919 % 1000), values[i % 6]);
            }
            h.values = store.All();
        }
        h.bytes = ReadBytes(path);
        fs::remove_all(WorkDir());
        return h;
    }();
    return healthy;
}

std::string FileFrom(const uint8_t* data, size_t size) {
    if (size == 0 || (data[0] & 1) == 0) {
        return std::string(reinterpret_cast<const char*>(data), size);
    }
    std::string file = HealthyStore().bytes;
    for (size_t i = 1; i + 2 < size; i += 3) {
        const size_t offset = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % file.size();
        file[offset] = static_cast<char>(data[i + 2]);
    }
    return file;
}

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)HealthyStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made and removed for each input, so that nothing stays behind when the fuzzer stops.
    fs::create_directories(WorkDir());
    const fs::path path = WorkDir() / "prefs.db";
    const std::string bytes = FileFrom(data, size);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    engine::LogCapture log;
    {
        engine::PrefStore store;
        // In a writable folder on a healthy machine, any bytes either load or are set aside.
        const engine::Status opened = store.Open(path.string());
        Require(opened.Ok());
        if (!store.DamagedCopyPath().empty()) {
            // Set aside as found, and a fresh store in its place.
            Require(store.IsOpen() && store.All().empty());
            Require(ReadBytes(store.DamagedCopyPath()) == bytes);
        } else if (store.IsOpen() && store.All() != HealthyStore().values) {
            // What was loaded can be saved and read back. (Edits that left the healthy
            // store's values as they were have nothing new to show here.)
            store.SetInt("fuzz", 7);
            const auto before = store.All();
            store.Close();
            engine::PrefStore again;
            Require(again.Open(path.string()).Ok() && again.DamagedCopyPath().empty());
            Require(again.All() == before);
        }
    }
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return 0;
}
