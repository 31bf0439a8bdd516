/*
 * Turns Windows component names into shared libraries and wraps each in a Module that owns the
 * dlopen handle and closes it on destruction. loadModule builds the path from the folder and the
 * mapped name and stays silent on failure, while loadModuleFile takes a ready path and reports the
 * reason.
 */
#include "Module.h"

#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace platform {

Module::~Module() {
    if (m_handle)
        dlclose(m_handle);
}

// RTLD_NOLOAD loads nothing new: the call only adds RTLD_NODELETE to the library already mapped,
// so the destructor's dlclose no longer unmaps it.
void Module::keepMapped() const {
    if (m_handle)
        (void)dlopen(m_path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void* Module::symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

std::string moduleFileName(std::string_view windowsName) {
    std::string name(windowsName);
    // Only the part after the last dot is compared, in lower case; the stem keeps its spelling, so
    // "My.Tool.DLL" becomes "libMy.Tool.so".
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return name;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "dll" || ext == "spi")
        return "lib" + name.substr(0, dot) + ".so";
    return name;
}

std::string programFolder() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

namespace {
std::string& moduleFolderOverride() {
    static std::string folder;
    return folder;
}
} // namespace

void setModuleFolder(std::string folder) { moduleFolderOverride() = std::move(folder); }

std::unique_ptr<Module> loadModule(std::string_view windowsName) {
    const std::string& override = moduleFolderOverride();
    // The joined path contains a slash even when the folder is ".", which keeps dlopen from
    // searching the system's library folders.
    const std::string path =
        (std::filesystem::path(override.empty() ? programFolder() : override) / moduleFileName(windowsName)).string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return nullptr;
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        return std::unique_ptr<Module>(new Module(handle, path));
    return nullptr;
}

std::unique_ptr<Module> loadModuleFile(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no such file";
        return nullptr;
    }
    // Clears any earlier loader message, so that the text read below belongs to this dlopen.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "not a library";
        return nullptr;
    }
    return std::unique_ptr<Module>(new Module(handle, path));
}

} // namespace platform
