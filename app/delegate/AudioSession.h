#pragma once

namespace farrowcast {

// The process's audio session. Each call answers whether it took effect; the launch drops the answer.
class AudioSession {
 public:
  enum class Category { Playback };

  virtual ~AudioSession() = default;
  virtual bool setCategory(Category category) = 0;
  virtual bool setActive(bool active) = 0;
};

// The desktop's: playback works without asking, so there is nothing to set and nothing can fail.
class DesktopAudioSession final : public AudioSession {
 public:
  bool setCategory(Category) override { return true; }
  bool setActive(bool) override { return true; }
};

}  // namespace farrowcast
