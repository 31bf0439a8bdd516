/*
 * Provides two outputs that pull 16-bit stereo frames from a render callback: a sound card opened
 * through SDL, and a thread that asks for frames in real time and discards them. Either one calls
 * back from a thread other than its opener's, and is already running when its open function
 * returns it. The calls end only with the destructor, so whatever the callback uses must live that
 * long, and no lock the callback takes may be held while an output is destroyed.
 */
#include "AudioOutput.h"

#include "Event.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <chrono>
#include <thread>
#include <vector>

namespace platform {

namespace {

// ALSA prints every step of a failed device search to stderr ("ALSA lib pcm.c: ... Unknown
// PCM default"), several lines before our own one line says the game runs silent. While SDL
// probes, its messages go nowhere. SDL loads libasound itself; loading it here first gives
// both the one library and its one handler.
extern "C" void quietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Works for the length of its scope: the constructor swaps the handler and the destructor restores
// the default. Where the library or the symbol is not found, both do nothing.
class QuietAlsa {
public:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);

    QuietAlsa() {
        static void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (library)
            m_set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
        if (m_set)
            m_set(&quietAlsaMessage);
    }
    ~QuietAlsa() {
        if (m_set)
            m_set(nullptr); // ALSA's own handler again
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    SetHandler m_set = nullptr;
};

class SdlOutput final : public AudioOutput {
public:
    SdlOutput(AudioRender render) : m_render(std::move(render)) {}

    // Closing the device ends the callbacks, which use m_render, before the subsystem goes. The
    // two members record how far open came, so a failed open is undone here as well.
    ~SdlOutput() override {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        if (m_subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(std::string& error) {
        const QuietAlsa quiet;
        // SDL would otherwise install its own SIGINT/SIGTERM handlers.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        m_subsystem = true;
        SDL_AudioSpec want{};
        want.freq = 48000;
        SDL_AudioSpec info{};
        char* name = nullptr;
        // Asks for the default device's own rate; 48000 stays if SDL cannot tell.
        if (SDL_GetDefaultAudioInfo(&name, &info, 0) == 0) {
            if (info.freq > 0)
                want.freq = info.freq;
            SDL_free(name);
        }
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0) {
            error = SDL_GetError();
            return false;
        }
        // Only the frequency was allowed to change, so it is read back from have, while the
        // callback can rely on 16-bit stereo. The device opens paused, which lets rate and name be
        // set before the first callback.
        m_rate = static_cast<uint32_t>(have.freq);
        const char* driver = SDL_GetCurrentAudioDriver();
        m_name = std::string("sdl:") + (driver ? driver : "?");
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    uint32_t rate() const override { return m_rate; }
    std::string name() const override { return m_name; }
    bool lost() override { return SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED; }

private:
    static void callback(void* self, Uint8* stream, int length) {
        auto* output = static_cast<SdlOutput*>(self);
        // Two channels of two bytes make 4 bytes a frame, so 4096 bytes are 1024 frames.
        output->m_render(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 4);
    }

    AudioRender m_render;
    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
    uint32_t m_rate = 0;
    std::string m_name;
};

class NullOutput final : public AudioOutput {
public:
    NullOutput(AudioRender render, uint32_t rate) : m_render(std::move(render)), m_rate(rate) {
        m_thread = std::thread([this] { run(); });
    }
    ~NullOutput() override {
        m_quit.set();
        m_thread.join();
    }
    uint32_t rate() const override { return m_rate; }
    std::string name() const override { return "null"; }
    bool lost() override { return false; }

private:
    void run() {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        uint64_t produced = 0;
        std::vector<int16_t> scratch(2 * 4096);
        while (!m_quit.wait(10)) {
            auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            // Counted from the start, not from the last wake-up, so late wake-ups do not add up:
            // at 48000, 10500 microseconds make 504 frames due, and 21000 make 1008, of which 504
            // are new.
            uint64_t due = static_cast<uint64_t>(elapsed) * m_rate / 1000000;
            while (produced < due) {
                // After a long pause the backlog is rendered in pieces that fit scratch: 9600
                // frames go as 4096, 4096 and 1408.
                size_t chunk = static_cast<size_t>(std::min<uint64_t>(due - produced, 4096));
                m_render(scratch.data(), chunk);
                produced += chunk;
            }
        }
    }

    AudioRender m_render;
    uint32_t m_rate;
    Event m_quit;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<AudioOutput> openSdlOutput(AudioRender render, std::string& error) {
    auto output = std::make_unique<SdlOutput>(std::move(render));
    if (!output->open(error))
        return nullptr;
    return output;
}

std::unique_ptr<AudioOutput> openNullOutput(AudioRender render, uint32_t rate) {
    return std::make_unique<NullOutput>(std::move(render), rate);
}

} // namespace platform
