// Runs with a broken speech engine first on the library path (see
// CMakeLists): the program must still start, and the engine must read as one
// that could not start, not crash.
#include <gtest/gtest.h>

#include "platform/speech.h"

TEST(SpeechMissing, EngineThatCannotLoadIsUnavailable) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(pf::CreateEngineSpeech(), nullptr);
    EXPECT_EQ(pf::CreateSpeech(), nullptr);
  }
  pf::EndEngineSpeech();  // nothing to end
}
