#pragma once
// Text-to-speech for the spoken read-back: a small interface over the speech
// engine (voices, rate, asynchronous speaking, its end, purging the queue),
// the engine's implementation, and a recording sink for tests.
//
// The engine is process-wide: it is initialised on first use and never shut
// down, so several dialogs in a row share it.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/export.h"

namespace pf {

class PF_API Speech {
 public:
  virtual ~Speech();
  // Display names of the installed voices, in the engine's order.
  virtual std::vector<std::string> Voices() = 0;
  // Selects the voice whose name equals `name` without regard to case; an
  // empty name selects the default voice. False leaves the voice as it was.
  virtual bool SelectVoice(const std::string& name) = 0;
  // The selected voice's display name.
  virtual std::string CurrentVoice() = 0;
  // Speaking rate from -10 (slowest) to 10 (fastest), 0 normal.
  virtual void SetRate(int rate) = 0;
  // Queues `text` (UTF-8) and returns at once; false when it cannot be spoken.
  virtual bool SpeakAsync(const std::string& text) = 0;
  // True once everything queued has been spoken (or purged).
  virtual bool IsDone() = 0;
  // Drops what is queued and stops the current sentence.
  virtual void Purge() = 0;
  // Whether what is spoken can be heard: false when no sound device can be
  // opened, where the engine would "finish" every sentence at once.
  virtual bool OutputAvailable() { return true; }
};

// The voice used when no voice was chosen: Mandarin read as pinyin.
inline constexpr const char* kDefaultVoice = "cmn-latn-pinyin";

// A voice of the speech engine; null when the engine cannot start.
PF_API std::unique_ptr<Speech> CreateEngineSpeech();
// Ends the engine and its playback thread (also done at exit); the next
// CreateEngineSpeech starts it again.
PF_API void EndEngineSpeech();

// What the program and its dialogs call: the installed factory's voice, by
// default the engine's. Null when speech is unavailable.
using SpeechFactory = std::function<std::unique_ptr<Speech>()>;
PF_API std::unique_ptr<Speech> CreateSpeech();
// Installs a factory (an empty one restores the engine); returns the previous.
PF_API SpeechFactory SetSpeechFactory(SpeechFactory f);

// What a recording sink has heard; shared between the sink and the test that
// reads it, from any thread.
class PF_API SpeechLog {
 public:
  void Add(const std::string& text);
  std::vector<std::string> Texts() const;
  void Clear();
  // Settings the sink was given last.
  std::atomic<int> rate{0};
  std::string voice;
  std::atomic<int> purges{0};

 private:
  mutable std::mutex mu_;
  std::vector<std::string> texts_;
};

// A sink that records every text instead of speaking it; speaking is done
// as soon as it is queued.
class PF_API RecordingSpeech : public Speech {
 public:
  explicit RecordingSpeech(std::shared_ptr<SpeechLog> log,
                           std::vector<std::string> voices = {"VoiceA", "VoiceB"});
  std::vector<std::string> Voices() override;
  bool SelectVoice(const std::string& name) override;
  std::string CurrentVoice() override;
  void SetRate(int rate) override;
  bool SpeakAsync(const std::string& text) override;
  bool IsDone() override { return true; }
  void Purge() override;

 private:
  std::shared_ptr<SpeechLog> log_;
  std::vector<std::string> voices_;
  std::string current_;
};

}  // namespace pf
