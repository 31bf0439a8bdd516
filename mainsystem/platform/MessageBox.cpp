/*
 * Puts message boxes to one replaceable handler, or writes them to stderr when none is installed.
 * messageBox converts engine text to UTF-8 and continues in messageBoxUtf8, which runs the handler
 * on the calling thread and returns its answer. A mutex guards the handler and an atomic holds the
 * owner window.
 */
#include "MessageBox.h"

#include "CodePage.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex g_handlerMutex;
MessageBoxHandler g_handler;
std::atomic<void*> g_owner{nullptr};
} // namespace

void setMessageBoxOwner(void* nativeWindow) { g_owner.store(nativeWindow); }
void* messageBoxOwner() { return g_owner.load(); }

Answer dismissAnswer(uint32_t style) {
    // The icon and modality bits are masked off first: 0x40044 & 0xF is 4, YesNo, which gives No.
    switch (style & mb::ButtonMask) {
    case mb::OkCancel:
    case mb::YesNoCancel:
    case mb::RetryCancel:
        return Answer::Cancel;
    case mb::YesNo:
        return Answer::No;
    case mb::AbortRetryIgnore:
        return Answer::Ignore;
    default:
        return Answer::Ok;
    }
}

const char* answerName(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return "ok";
    case Answer::Cancel:
        return "cancel";
    case Answer::Abort:
        return "abort";
    case Answer::Retry:
        return "retry";
    case Answer::Ignore:
        return "ignore";
    case Answer::Yes:
        return "yes";
    case Answer::No:
        return "no";
    case Answer::None:
        break;
    }
    // Reached by None and by a number outside the enumerators, so the result is never null.
    return "none";
}

Answer firstButton(uint32_t style) {
    switch (style & mb::ButtonMask) {
    case mb::AbortRetryIgnore:
        return Answer::Abort;
    case mb::YesNoCancel:
    case mb::YesNo:
        return Answer::Yes;
    case mb::RetryCancel:
        return Answer::Retry;
    default:
        return Answer::Ok;
    }
}

Answer messageBoxUtf8(std::string_view text, std::string_view caption, uint32_t style) {
    MessageBoxHandler handler;
    {
        // The handler is copied under the lock and called after its release, so it may block, open
        // another box or replace the handler without a deadlock.
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    MessageBoxRequest request{std::string(text), std::string(caption), style};
    if (handler)
        return handler(request);
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return firstButton(style);
}

Answer messageBox(std::string_view text, std::string_view caption, uint32_t style) {
    return messageBoxUtf8(toUtf8(text), toUtf8(caption), style);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    // After the swap the parameter holds the previous handler, which goes back to the caller.
    std::swap(g_handler, handler);
    return handler;
}

} // namespace platform
