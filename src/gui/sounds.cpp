/*
 * Brings up SDL's audio subsystem and then the mixer, with one flag for each step so the
 * destructor undoes only what succeeded. load_sound decodes files into chunks kept by name, and
 * play_sound plays them. A failure at any step is logged and that sound stays silent.
 */
#include "gui/sounds.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include "utils/unicode_helpers.h"

namespace veltmark {

Sounds::Sounds() {
    // SDL would take SIGINT and SIGTERM for its own event queue, which nothing
    // reads here: the launcher handles them itself (quit_on_signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::error("BaseApp::BaseApp: Could not initialize sound: {}",
                      quote_escaped(SDL_GetError()));
        return;
    }
    // Set before the mixer is tried, so that a failed Mix_OpenAudio still quits the audio
    // subsystem in the destructor.
    sdl_audio_ = true;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 512) != 0) {
        spdlog::error("BaseApp::BaseApp: Could not initialize sound: {}",
                      quote_escaped(Mix_GetError()));
        return;
    }
    mixer_open_ = true;
}

Sounds::~Sounds() {
    for (auto& [name, chunk] : sounds_) Mix_FreeChunk(chunk);
    if (mixer_open_) Mix_CloseAudio();
    if (sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Sounds::load_sound(const std::string& name, const std::string& path,
                        std::optional<double> volume) {
    Mix_Chunk* chunk = mixer_open_ ? Mix_LoadWAV(path.c_str()) : nullptr;
    if (!chunk) {
        spdlog::error("load_sound: Could not load sound: {}", path);
        return;
    }
    // A volume of 0 counts as not given and keeps the chunk's default volume; 0.5 gives 0.5 *
    // MIX_MAX_VOLUME, truncated to an int.
    if (volume && *volume != 0.0)
        Mix_VolumeChunk(chunk, static_cast<int>(*volume * MIX_MAX_VOLUME));
    // Loading a name again frees the old chunk first, so the map holds one chunk per name.
    if (auto it = sounds_.find(name); it != sounds_.end()) Mix_FreeChunk(it->second);
    sounds_[name] = chunk;
}

void Sounds::play_sound(const std::string& name) {
    auto it = sounds_.find(name);
    if (it == sounds_.end()) {
        spdlog::error("play_sound: Could not find sound: {}", name);
        return;
    }
    Mix_PlayChannel(-1, it->second, 0);
}

}  // namespace veltmark
