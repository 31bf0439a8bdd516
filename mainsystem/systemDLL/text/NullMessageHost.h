#pragma once
// A host with no Screen and a player who never needs to be waited for: every wait passes at
// once, nothing is shown, no picture loads; attributes are read by the runtime rule over
// variables of its own. For benchmarks and fuzzing.
#include "script/Attributes.h"
#include "script/Variables.h"
#include "text/MessageHost.h"

namespace text {

class NullMessageHost : public MessageHost {
public:
    void lockScreen() override {}
    void unlockScreen() override {}
    void addLayer(int32_t, graphics::Picture&, graphics::ColourKey, int32_t, bool) override {}
    void removeLayer(int32_t) override {}
    void moveLayer(int32_t, int32_t, int32_t) override {}
    void showLayer(int32_t, bool) override {}
    void hideLayer(int32_t, bool) override {}
    void setLayerFrame(int32_t, int32_t, bool) override {}
    void nextLayerFrame(int32_t, bool) override {}
    void setLayerOpacity(int32_t, int32_t) override {}
    void invalidate(const platform::Rect&, bool) override {}
    void present() override {}
    void presentDirect() override {}
    void setTicker(int32_t, std::function<bool()>) override {}
    void clearTicker(int32_t) override {}
    int32_t screenWidth() const override { return 800; }
    int32_t screenHeight() const override { return 600; }
    void messageWipe(int32_t) override {}
    int32_t clickWait(int32_t) override { return 0; }
    bool pauseText(int32_t) override { return false; }
    bool skipping() override { return false; }
    bool skippingWithoutDrawing() override { return false; }
    ScanString attribute(std::string_view tagText, std::string_view name,
                         std::string_view defaultValue) override {
        return script::runtimeAttribute(tagText, name, variables, defaultValue);
    }
    ScanString variableValue(std::string_view name) override {
        const script::Variable* v = variables.find(name);
        return v ? v->value : ScanString();
    }
    void recordText(const ScanString&) override {}
    void showFacesOf(int32_t) override {}
    bool loadPicture(graphics::MaskedPicture&, std::string_view) override { return false; }

    script::Variables variables;
};

} // namespace text
