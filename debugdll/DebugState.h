#pragma once
// What the debugger knows of the game, in UTF-8: the executed tags (the newest MaxTags),
// the variables in order of creation, the script position and the scene. Lives on the
// window thread; reports reach it through the ReportQueue.
#include "ReportQueue.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace debugger {

struct TagRow {
    uint64_t number = 0; // 1 for the first tag of the run
    uint32_t code = 0;
    std::string text;
    std::string title; // the script position when it ran
};

struct VariableRow {
    std::string name;
    std::string value;
    bool global = false;
};

// The tag's name as the script writes it: "BG" for "<BG file=...>"; empty for text.
std::string tagName(std::string_view text);

class DebugState {
public:
    static constexpr size_t MaxTags = 100000;
    static constexpr size_t BustupSlots = 5;
    static constexpr size_t GlassLayers = 3;

    struct Changes {
        size_t tagsAdded = 0;
        size_t tagsDropped = 0;           // the oldest, past MaxTags
        std::vector<size_t> variables;    // rows changed or added
        bool variablesRebuilt = false;    // rows removed: the whole list anew
        bool title = false;
        bool scene = false;
        bool ended = false;
    };

    explicit DebugState(int codePage) : m_codePage(codePage) {}
    Changes apply(const std::deque<Report>& reports);

    const std::deque<TagRow>& tags() const { return m_tags; }
    const std::vector<VariableRow>& variables() const { return m_variables; }
    const std::string& title() const { return m_title; }
    const std::string& background() const { return m_background; }
    const std::array<std::string, BustupSlots>& bustups() const { return m_bustups; }
    const std::array<std::string, GlassLayers>& glass() const { return m_glass; }
    bool gameEnded() const { return m_ended; }
    int codePage() const { return m_codePage; }

private:
    void setVariable(const std::string& name, const std::string& value, bool global, Changes& changes);
    void clearScene();

    int m_codePage;
    uint64_t m_tagCount = 0;
    std::deque<TagRow> m_tags;
    std::vector<VariableRow> m_variables;
    std::unordered_map<std::string, size_t> m_index; // folded name -> row
    std::string m_title;
    std::string m_background;
    std::array<std::string, BustupSlots> m_bustups;
    std::array<std::string, GlassLayers> m_glass;
    bool m_ended = false;
};

} // namespace debugger
