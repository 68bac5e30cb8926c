#include "gui/sounds.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <QLibrary>

#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

// SDL_mixer and its codecs are loaded when the first Sounds is made, not at
// start: the window's first frame does not wait for them.
struct MixerLibrary {
    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
    decltype(&SDL_GetError) get_error = nullptr;
    decltype(&SDL_RWFromFile) rw_from_file = nullptr;
    decltype(&Mix_OpenAudio) open_audio = nullptr;
    decltype(&Mix_CloseAudio) close_audio = nullptr;
    decltype(&Mix_LoadWAV_RW) load_wav_rw = nullptr;
    decltype(&Mix_FreeChunk) free_chunk = nullptr;
    decltype(&Mix_VolumeChunk) volume_chunk = nullptr;
    decltype(&Mix_PlayChannelTimed) play_channel_timed = nullptr;
    QString error;

    bool loaded() const { return error.isEmpty(); }

    static const MixerLibrary& get() {
        static const MixerLibrary library = load();
        return library;
    }

  private:
    static MixerLibrary load() {
        MixerLibrary m;
        QLibrary lib(QStringLiteral("SDL2_mixer-2.0"), 0);
        if (!lib.load()) {
            m.error = lib.errorString();
            return m;
        }
        auto resolve = [&lib, &m](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib.resolve(name));
            if (!fn && m.error.isEmpty()) m.error = lib.errorString();
        };
        resolve(m.set_hint, "SDL_SetHint");
        resolve(m.init_subsystem, "SDL_InitSubSystem");
        resolve(m.quit_subsystem, "SDL_QuitSubSystem");
        resolve(m.get_error, "SDL_GetError");
        resolve(m.rw_from_file, "SDL_RWFromFile");
        resolve(m.open_audio, "Mix_OpenAudio");
        resolve(m.close_audio, "Mix_CloseAudio");
        resolve(m.load_wav_rw, "Mix_LoadWAV_RW");
        resolve(m.free_chunk, "Mix_FreeChunk");
        resolve(m.volume_chunk, "Mix_VolumeChunk");
        resolve(m.play_channel_timed, "Mix_PlayChannelTimed");
        return m;
    }
};

}  // namespace

Sounds::Sounds() {
    const MixerLibrary& mix = MixerLibrary::get();
    if (!mix.loaded()) {
        spdlog::error("BaseApp::BaseApp: Could not initialize sound: {}",
                      quote_escaped(mix.error.toStdString()));
        return;
    }
    // SDL would take SIGINT and SIGTERM for its own event queue, which nothing
    // reads here: the launcher handles them itself.
    mix.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (mix.init_subsystem(SDL_INIT_AUDIO) != 0) {
        spdlog::error("BaseApp::BaseApp: Could not initialize sound: {}",
                      quote_escaped(mix.get_error()));
        return;
    }
    sdl_audio_ = true;
    if (mix.open_audio(44100, AUDIO_S16SYS, 1, 512) != 0) {
        spdlog::error("BaseApp::BaseApp: Could not initialize sound: {}",
                      quote_escaped(mix.get_error()));
        return;
    }
    mixer_open_ = true;
}

Sounds::~Sounds() {
    const MixerLibrary& mix = MixerLibrary::get();
    for (auto& [name, chunk] : sounds_) mix.free_chunk(chunk);
    if (mixer_open_) mix.close_audio();
    if (sdl_audio_) mix.quit_subsystem(SDL_INIT_AUDIO);
}

void Sounds::load_sound(const std::string& name, const std::string& path,
                        std::optional<double> volume) {
    const MixerLibrary& mix = MixerLibrary::get();
    Mix_Chunk* chunk =
        mixer_open_ ? mix.load_wav_rw(mix.rw_from_file(path.c_str(), "rb"), 1) : nullptr;
    if (!chunk) {
        spdlog::error("load_sound: Could not load sound: {}", path);
        return;
    }
    if (volume && *volume != 0.0)
        mix.volume_chunk(chunk, static_cast<int>(*volume * MIX_MAX_VOLUME));
    if (auto it = sounds_.find(name); it != sounds_.end()) mix.free_chunk(it->second);
    sounds_[name] = chunk;
}

void Sounds::play_sound(const std::string& name) {
    auto it = sounds_.find(name);
    if (it == sounds_.end()) {
        spdlog::error("play_sound: Could not find sound: {}", name);
        return;
    }
    MixerLibrary::get().play_channel_timed(-1, it->second, 0, -1);
}

}  // namespace veltmark
