// Typewriter: reveals code points (not bytes) at its speed, replaces the previous text, and raises
// its event exactly once when all is visible.
#include "engine/Typewriter.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Text.h"

namespace engine {
namespace {

// Puts a Typewriter beside a Text on one object and checks what the Text shows after steps of
// known length. At 10 characters per second each 0.1 s reveals one code point, and the listener
// counts completion events in shown. SetUp runs a step of zero length so that the behaviours have
// started before a test sets its text.
class TypewriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        text = object.AddBehaviour<Text>();
        text->SetText("old");
        typewriter = object.AddBehaviour<Typewriter>();
        typewriter->charactersPerSecond = 10.0f;
        typewriter->onTextShowed.AddListener([this] { ++shown; });
        engine.Step(0.0f);  // start the behaviours
    }

    Engine engine;
    SceneObject& object = engine.CreateObject("Text");
    Text* text = nullptr;
    Typewriter* typewriter = nullptr;
    int shown = 0;
};

TEST_F(TypewriterTest, RevealsJapaneseTextByCodePointAndSignalsOnce) {
    typewriter->SetText("こんにちは、世界");  // 8 code points, 24 bytes
    EXPECT_EQ(text->GetText(), "");
    EXPECT_EQ(typewriter->CodePointCount(), 8u);
    engine.Step(0.3f);
    EXPECT_EQ(text->GetText(), "こんに");
    // Elapsed time adds up to 0.75 s, or 7.5 code points, of which 7 show. The half is carried
    // over: the next 0.05 s completes the eighth and raises the event.
    engine.Step(0.45f);
    EXPECT_EQ(text->GetText(), "こんにちは、世");
    EXPECT_EQ(shown, 0);
    engine.Step(0.05f);
    EXPECT_EQ(text->GetText(), "こんにちは、世界");
    EXPECT_EQ(shown, 1);
    engine.Step(1.0f);
    EXPECT_EQ(shown, 1);
}

TEST_F(TypewriterTest, NewTextReplacesOneBeingTypedWithoutItsEvent) {
    typewriter->SetText("abcdefghij");
    engine.Step(0.5f);
    typewriter->SetText("xy");
    EXPECT_EQ(text->GetText(), "");
    // Progress starts again from zero for the new text, so 0.1 s shows one letter although five of
    // the old text were out.
    engine.Step(0.1f);
    EXPECT_EQ(text->GetText(), "x");
    engine.Step(0.1f);
    EXPECT_EQ(text->GetText(), "xy");
    EXPECT_EQ(shown, 1);
}

TEST_F(TypewriterTest, EdgeTexts) {
    struct Case {
        const char* name;
        std::string text;
        float speed;
        std::size_t codePoints;
    };
    // At 1000 per second a 0.01 s step covers 10 code points, enough for each case; a speed of 0
    // shows everything at once. The broken text counts 4: the letter and three stray bytes.
    const Case cases[] = {
        {"empty", "", 10.0f, 0},
        {"instant", "すぐ", 0.0f, 2},
        {"invalid bytes count one each", std::string("a\xff\xe3\x81"), 1000.0f, 4},
        {"four-byte code point", "\xF0\x9F\x98\x80!", 1000.0f, 2},
    };
    for (const auto& c : cases) {
        // Reset so that each case, the empty text included, must raise exactly one event of its
        // own.
        shown = 0;
        typewriter->charactersPerSecond = c.speed;
        typewriter->SetText(c.text);
        EXPECT_EQ(typewriter->CodePointCount(), c.codePoints) << c.name;
        engine.Step(0.01f);
        EXPECT_EQ(text->GetText(), c.text) << c.name;
        EXPECT_EQ(shown, 1) << c.name;
    }
    typewriter->charactersPerSecond = 10.0f;
    typewriter->SetText("long text");
    typewriter->ShowAll();
    EXPECT_EQ(text->GetText(), "long text");
    engine.Step(0.0f);
    // The last case left shown at 1, so 2 means that ShowAll led to one more event.
    EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace engine
