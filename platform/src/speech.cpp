// The speech engine behind pf::Speech, and the recording sink of the tests.
#include "platform/speech.h"

#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/runtime_library.h"

#ifndef PF_ESPEAK_SONAME
#define PF_ESPEAK_SONAME "libespeak-ng.so.1"
#endif
#ifndef PF_PCAUDIO_SONAME
#define PF_PCAUDIO_SONAME "libpcaudio.so.0"
#endif

namespace pf {

Speech::~Speech() = default;

namespace {

// The engine's functions. Its library (with the sound libraries it pulls in)
// is opened when speech is first asked for, so that a start of the program
// that never speaks does not pay for loading it.
struct EngineApi {
  decltype(&::espeak_Initialize) Initialize;
  decltype(&::espeak_ListVoices) ListVoices;
  decltype(&::espeak_SetVoiceByName) SetVoiceByName;
  decltype(&::espeak_GetCurrentVoice) GetCurrentVoice;
  decltype(&::espeak_SetParameter) SetParameter;
  decltype(&::espeak_Synth) Synth;
  decltype(&::espeak_IsPlaying) IsPlaying;
  decltype(&::espeak_Cancel) Cancel;
  decltype(&::espeak_Terminate) Terminate;
};

// Opened once and kept for the life of the process (its playback thread may
// still run until EndEngineSpeech); null when the library is missing or
// lacks a function.
const EngineApi* LoadEngine() {
  static const EngineApi* const api = []() -> const EngineApi* {
    RuntimeLibrary lib(PF_ESPEAK_SONAME);
    static EngineApi a;
    if (lib.Resolve("espeak_Initialize", a.Initialize) && lib.Resolve("espeak_ListVoices", a.ListVoices) &&
        lib.Resolve("espeak_SetVoiceByName", a.SetVoiceByName) &&
        lib.Resolve("espeak_GetCurrentVoice", a.GetCurrentVoice) &&
        lib.Resolve("espeak_SetParameter", a.SetParameter) && lib.Resolve("espeak_Synth", a.Synth) &&
        lib.Resolve("espeak_IsPlaying", a.IsPlaying) && lib.Resolve("espeak_Cancel", a.Cancel) &&
        lib.Resolve("espeak_Terminate", a.Terminate))
      return &a;
    lib.Close();
    return nullptr;
  }();
  return api;
}

// The engine keeps one state per process, with a playback thread of its
// own: started on first use and kept, since a later dialog may speak again,
// and ended at exit so that no thread of it outlives the program.
std::mutex g_engineMu;
bool g_engineUp = false;
// Set before the engine is first up and never changed after.
const EngineApi* g_api = nullptr;

bool EngineReady() {
  std::lock_guard<std::mutex> lock(g_engineMu);
  if (!g_engineUp) {
    if (!g_api) g_api = LoadEngine();
    if (!g_api) return false;
    g_engineUp = g_api->Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) > 0;
    static std::once_flag atExit;
    if (g_engineUp) std::call_once(atExit, [] { std::atexit(EndEngineSpeech); });
  }
  return g_engineUp;
}

class EngineSpeech : public Speech {
 public:
  std::vector<std::string> Voices() override {
    std::vector<std::string> out;
    if (const espeak_VOICE** list = g_api->ListVoices(nullptr))
      for (; *list; ++list)
        if ((*list)->name) out.emplace_back((*list)->name);
    return out;
  }

  bool SelectVoice(const std::string& name) override {
    std::string id = kDefaultVoice, shown = name;
    if (!name.empty()) {
      bool found = false;
      if (const espeak_VOICE** list = g_api->ListVoices(nullptr))
        for (; *list && !found; ++list)
          if ((*list)->name && strcasecmp((*list)->name, name.c_str()) == 0) {
            // The file name identifies the voice where display names repeat.
            id = (*list)->identifier ? (*list)->identifier : (*list)->name;
            shown = (*list)->name;
            found = true;
          }
      if (!found) return false;
    }
    if (g_api->SetVoiceByName(id.c_str()) != EE_OK) return false;
    if (shown.empty()) {
      const espeak_VOICE* v = g_api->GetCurrentVoice();
      shown = v && v->name ? v->name : id;
    }
    current_ = shown;
    return true;
  }

  std::string CurrentVoice() override { return current_; }

  void SetRate(int rate) override {
    rate = std::clamp(rate, -10, 10);
    // 0 is the engine's normal 175 words a minute; the ends are its limits.
    const int wpm = rate < 0 ? 175 + rate * 95 / 10 : 175 + rate * 275 / 10;
    g_api->SetParameter(espeakRATE, wpm, 0);
  }

  bool SpeakAsync(const std::string& text) override {
    return g_api->Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                        nullptr, nullptr) == EE_OK;
  }

  bool IsDone() override { return g_api->IsPlaying() == 0; }

  void Purge() override { g_api->Cancel(); }

  bool OutputAvailable() override { return SoundDeviceOpens(); }

 private:
  // Opens the device the engine plays through, the way it opens it itself,
  // and closes it again at once.
  static bool SoundDeviceOpens() {
    struct AudioApi {
      decltype(&::create_audio_device_object) Create;
      decltype(&::audio_object_open) Open;
      decltype(&::audio_object_close) CloseObject;
      decltype(&::audio_object_destroy) Destroy;
    };
    static const AudioApi* const api = []() -> const AudioApi* {
      RuntimeLibrary lib(PF_PCAUDIO_SONAME);
      static AudioApi a;
      if (lib.Resolve("create_audio_device_object", a.Create) && lib.Resolve("audio_object_open", a.Open) &&
          lib.Resolve("audio_object_close", a.CloseObject) && lib.Resolve("audio_object_destroy", a.Destroy))
        return &a;
      lib.Close();
      return nullptr;
    }();
    if (!api) return false;
    audio_object* device = api->Create(nullptr, "pairvix", "read-back");
    if (!device) return false;
    const bool opened = api->Open(device, AUDIO_OBJECT_FORMAT_S16LE, 22050, 1) == 0;
    if (opened) api->CloseObject(device);
    api->Destroy(device);
    return opened;
  }

  std::string current_;
};

std::mutex g_factoryMu;
SpeechFactory g_factory;

}  // namespace

std::unique_ptr<Speech> CreateEngineSpeech() {
  if (!EngineReady()) return nullptr;
  auto s = std::make_unique<EngineSpeech>();
  s->SelectVoice("");
  return s;
}

void EndEngineSpeech() {
  std::lock_guard<std::mutex> lock(g_engineMu);
  if (!g_engineUp) return;
  g_api->Terminate();
  g_engineUp = false;
}

std::unique_ptr<Speech> CreateSpeech() {
  SpeechFactory f;
  {
    std::lock_guard<std::mutex> lock(g_factoryMu);
    f = g_factory;
  }
  return f ? f() : CreateEngineSpeech();
}

SpeechFactory SetSpeechFactory(SpeechFactory f) {
  std::lock_guard<std::mutex> lock(g_factoryMu);
  std::swap(f, g_factory);
  return f;
}

void SpeechLog::Add(const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  texts_.push_back(text);
}

std::vector<std::string> SpeechLog::Texts() const {
  std::lock_guard<std::mutex> lock(mu_);
  return texts_;
}

void SpeechLog::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  texts_.clear();
}

RecordingSpeech::RecordingSpeech(std::shared_ptr<SpeechLog> log, std::vector<std::string> voices)
    : log_(std::move(log)), voices_(std::move(voices)) {
  if (!voices_.empty()) current_ = voices_.front();
}

std::vector<std::string> RecordingSpeech::Voices() { return voices_; }

bool RecordingSpeech::SelectVoice(const std::string& name) {
  if (name.empty()) {
    current_ = voices_.empty() ? std::string() : voices_.front();
    return true;
  }
  for (const std::string& v : voices_)
    if (strcasecmp(v.c_str(), name.c_str()) == 0) {
      current_ = v;
      log_->voice = v;
      return true;
    }
  return false;
}

std::string RecordingSpeech::CurrentVoice() { return current_; }

void RecordingSpeech::SetRate(int rate) { log_->rate = rate; }

bool RecordingSpeech::SpeakAsync(const std::string& text) {
  log_->Add(text);
  return true;
}

void RecordingSpeech::Purge() { ++log_->purges; }

}  // namespace pf
