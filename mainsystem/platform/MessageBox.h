#pragma once
// Message boxes callable from any thread. The window host shows them on the window thread
// (the caller blocks until the player answers); headless runs answer them from the autoplay
// queue; tests install their own answerer.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Styles and answers keep the Windows numbers: game data and the engine's own texts
// name them that way (0x40044 is Yes/No, information icon, topmost).
namespace mb {
inline constexpr uint32_t Ok = 0x0;
inline constexpr uint32_t OkCancel = 0x1;
inline constexpr uint32_t AbortRetryIgnore = 0x2;
inline constexpr uint32_t YesNoCancel = 0x3;
inline constexpr uint32_t YesNo = 0x4;
inline constexpr uint32_t RetryCancel = 0x5;
inline constexpr uint32_t ButtonMask = 0xF;
inline constexpr uint32_t IconError = 0x10;
inline constexpr uint32_t IconQuestion = 0x20;
inline constexpr uint32_t IconWarning = 0x30;
inline constexpr uint32_t IconInformation = 0x40;
inline constexpr uint32_t IconMask = 0xF0;
inline constexpr uint32_t TaskModal = 0x2000;
inline constexpr uint32_t Topmost = 0x40000;
} // namespace mb

enum class Answer : int {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

struct MessageBoxRequest {
    std::string text;    // UTF-8
    std::string caption; // UTF-8; empty means the default caption
    uint32_t style = mb::Ok;
};

// Answers a box. Installed by the window host, the headless runner or a test.
using MessageBoxHandler = std::function<Answer(const MessageBoxRequest&)>;

// Shows a box whose text and caption are engine text (code-page bytes) and answers the
// player's choice. Without a handler the box is written to stderr and answered with its
// first button, so nothing blocks.
Answer messageBox(std::string_view text, std::string_view caption, uint32_t style);
// The same with UTF-8 texts (dialog and frame code written in UTF-8).
Answer messageBoxUtf8(std::string_view text, std::string_view caption, uint32_t style);

// Replaces the handler; answers the previous one so that a scope can restore it.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// The answer of the first button of a style (Ok, Abort, Yes, Retry).
Answer firstButton(uint32_t style);
// The answer of a box closed without a choice: Cancel where the style has it, else the
// answer that does nothing (No, Ignore, Ok).
Answer dismissAnswer(uint32_t style);
// The answer's name as the automation writes it: "yes", "no", "cancel", "ok", "retry",
// "abort", "ignore" ("none" for Answer::None).
const char* answerName(Answer answer);

// The window that owns boxes shown without an explicit owner (the main window's native
// handle; null for none). Set by the engine when the game starts, cleared before the window
// goes away.
void setMessageBoxOwner(void* nativeWindow);
void* messageBoxOwner();

} // namespace platform
