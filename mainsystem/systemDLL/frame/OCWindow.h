#pragma once
// The window base class: one platform window and the operations every engine window has.
// Its handlers are the window listener's, answering nothing by default; windows derived
// from it (the game window, the save/load slot buttons) override what they handle.
#include "base/ScanString.h"
#include "platform/Window.h"

#include <memory>

class OCWindow : public platform::WindowListener {
public:
    OCWindow() = default;
    ~OCWindow() override;
    OCWindow(const OCWindow&) = delete;
    OCWindow& operator=(const OCWindow&) = delete;

    // Destroys the platform window (idempotent).
    virtual void destroyWindow();
    virtual void afterCreation() {}
    virtual int hook() { return 0; }
    virtual uint32_t windowStyle() const { return 0x82CA0000u; }
    virtual void beforeRegistration() {}
    // Shows the window through fontshim's window show, then updates it.
    virtual void show(int showCommand);
    virtual void hide();
    virtual const char* className() const { return "OCWindow"; }

    platform::Window* window() const { return m_window.get(); }
    bool windowExists() const { return m_window != nullptr; }

    void onMouseMove(int32_t, int32_t) override {}
    void onButtonDown(platform::MouseButton, int32_t, int32_t) override {}
    void onButtonUp(platform::MouseButton, int32_t, int32_t) override {}
    void onDoubleClick(platform::MouseButton, int32_t, int32_t) override {}
    void onWheel(int32_t) override {}
    void onKeyDown(uint32_t) override {}
    void onKeyUp(uint32_t) override {}
    void onCommand(uint16_t, platform::CommandSource) override {}
    void onClose() override {}
    void onActivate(bool) override {}
    void onActivateApp(bool) override {}
    void onDropFiles(const std::vector<std::string>&) override {}

protected:
    std::unique_ptr<platform::Window> m_window;
    ScanString m_title;
};
