/*
 * Checks which answers belong to a button set, for its first button and for a dismissed box, and
 * how a request travels from the call to an installed handler and back. The handler is state
 * shared by the whole process: setting one returns the previous one, which has to be put back.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

using platform::Answer;
namespace mb = platform::mb;

TEST(MessageBox, AnswersOfEachButtonSet) {
    struct Case {
        uint32_t style;
        Answer first;
        Answer dismissed;
    };
    // Dismissal does not always mean Cancel: sets without that button answer Ignore, No or Ok. The
    // Topmost and icon flags are mixed in to show that they leave the answers alone.
    const Case cases[] = {
        {mb::Ok, Answer::Ok, Answer::Ok},
        {mb::OkCancel, Answer::Ok, Answer::Cancel},
        {mb::AbortRetryIgnore, Answer::Abort, Answer::Ignore},
        {mb::YesNoCancel | mb::Topmost, Answer::Yes, Answer::Cancel},
        {mb::YesNo | mb::IconInformation, Answer::Yes, Answer::No},
        {mb::RetryCancel, Answer::Retry, Answer::Cancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::firstButton(c.style), c.first) << c.style;
        EXPECT_EQ(platform::dismissAnswer(c.style), c.dismissed) << c.style;
    }
    EXPECT_STREQ(platform::answerName(Answer::Ignore), "ignore");
    EXPECT_STREQ(platform::answerName(Answer::None), "none");
}

TEST(MessageBox, HandlerGetsUtf8TextAndCanBeRestored) {
    platform::MessageBoxRequest seen;
    auto previous = platform::setMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
        seen = r;
        return Answer::No;
    });
    // Engine text is code-page bytes; the handler sees UTF-8.
    EXPECT_EQ(platform::messageBox("\xD6\xD0", "", mb::YesNo), Answer::No);
    // D6 D0 is this character in code page 936.
    EXPECT_EQ(seen.text, "中");
    EXPECT_EQ(seen.style, mb::YesNo);
    // The test's handler refers to the local variable seen, so it must be replaced before the test
    // returns.
    platform::setMessageBoxHandler(std::move(previous));
    // Without a handler a box answers its first button and never blocks.
    EXPECT_EQ(platform::messageBoxUtf8("t", "c", mb::RetryCancel), Answer::Retry);
}
