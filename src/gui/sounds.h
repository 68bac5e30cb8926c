#pragma once
// The two UI sounds, played through SDL_mixer (loaded on first use). Sound problems never stop the
// program: they are logged and the sound stays silent.
#include <map>
#include <optional>
#include <string>

struct Mix_Chunk;

namespace veltmark {

class Sounds {
  public:
    // Opens the mixer at 44100 Hz, signed 16-bit, mono, 512-sample buffer.
    Sounds();
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    bool mixer_open() const { return mixer_open_; }
    // Registers the sound under name; volume (0..1) applies when given and non-zero.
    void load_sound(const std::string& name, const std::string& path,
                    std::optional<double> volume = {});
    void play_sound(const std::string& name);
    bool has_sound(const std::string& name) const { return sounds_.count(name) > 0; }

  private:
    bool mixer_open_ = false;
    bool sdl_audio_ = false;
    std::map<std::string, Mix_Chunk*> sounds_;
};

}  // namespace veltmark
