/*
 * Copies the shipped data into a temporary folder of its own, where a test can read, rewrite or
 * delete single files without touching the source tree.
 */
#include "ShippedDataCopy.h"

#include <unistd.h>

#include <fstream>

#include "ShippedData.h"

namespace testsupport {

namespace fs = std::filesystem;

ShippedDataCopy::ShippedDataCopy() {
    // Tests run side by side in processes of their own, and a test may hold several copies.
    static int copies = 0;
    // The process id keeps parallel processes apart, the counter the copies within one process.
    m_dir = fs::temp_directory_path() /
            ("toyfront_data_" + std::to_string(::getpid()) + "_" + std::to_string(++copies));
    // Process ids come round again, so a folder left by a killed run may be in the way.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    for (const fs::directory_entry& e : fs::directory_iterator(ShippedDataDir())) {
        fs::copy(e.path(), m_dir / e.path().filename(), fs::copy_options::recursive);
    }
}

ShippedDataCopy::~ShippedDataCopy() {
    // With an error code remove_all reports a failure instead of throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
}

nlohmann::json ShippedDataCopy::Read(const std::string& file) const {
    std::ifstream in(m_dir / file);
    return nlohmann::json::parse(in);
}

void ShippedDataCopy::Write(const std::string& file, const nlohmann::json& value) const {
    WriteText(file, value.dump(1));
}

void ShippedDataCopy::WriteText(const std::string& file, const std::string& text) const {
    std::ofstream(m_dir / file, std::ios::trunc) << text;
}

void ShippedDataCopy::Edit(const std::string& file,
                           const std::function<void(nlohmann::json&)>& change) const {
    nlohmann::json j = Read(file);
    change(j);
    Write(file, j);
}

void ShippedDataCopy::Remove(const std::string& file) const {
    fs::remove(m_dir / file);
}

}  // namespace testsupport
