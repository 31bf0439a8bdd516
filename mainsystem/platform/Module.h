#pragma once
// Loading optional components by their Windows names: "debug.dll" is libdebug.so,
// "iftm2.spi" is libiftm2.so. A module is looked for beside the running program only: a
// game's folder (the current folder while a game runs) never brings code into the engine.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Module {
public:
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    const std::string& path() const { return m_path; }
    // The library stays mapped for the rest of the process, also once this goes: for a
    // library whose code may still run on another thread.
    void keepMapped() const;

    template <typename Fn>
    Fn function(const char* name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }

private:
    friend std::unique_ptr<Module> loadModule(std::string_view windowsName);
    friend std::unique_ptr<Module> loadModuleFile(const std::string& path, std::string& error);
    Module(void* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    void* m_handle;
    std::string m_path;
};

// "name.dll"/"name.spi" (any case) to "libname.so"; other names are kept.
std::string moduleFileName(std::string_view windowsName);
// Null when the module is absent or does not load (optional components fail silently).
std::unique_ptr<Module> loadModule(std::string_view windowsName);
// Exactly the file at `path`, nothing searched. Null with the loader's reason in `error` when
// the file is missing or is not a library that loads here.
std::unique_ptr<Module> loadModuleFile(const std::string& path, std::string& error);
// The folder of the running program.
std::string programFolder();
// Where loadModule looks instead of the program's folder (tests); empty restores it.
void setModuleFolder(std::string folder);

} // namespace platform
