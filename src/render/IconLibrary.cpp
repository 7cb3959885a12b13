#include "render/IconLibrary.h"

namespace render {

engine::Result<std::shared_ptr<IconLibrary>> IconLibrary::Load(const std::string&) {
    return std::make_shared<IconLibrary>();
}

const Bitmap* IconLibrary::Find(const std::string& sprite) const {
    auto it = m_entries.find(sprite);
    return it == m_entries.end() ? nullptr : &it->second.bitmap;
}

int IconLibrary::Border(const std::string& sprite) const {
    auto it = m_entries.find(sprite);
    return it == m_entries.end() ? 0 : it->second.border;
}

void IconLibrary::Add(const std::string& sprite, Bitmap bitmap, int border) {
    m_entries[sprite] = Entry{std::move(bitmap), border};
}

}  // namespace render
