// The engine's resources: accelerator table 103 and popup menu 104.
#include "frame/OCGame.h"
#include "frame/OCGameApplication.h"

namespace {

// An entry is grayed when its maskBit is set in the mask given to popupMenu104, so a bit here
// forbids the command. With maskBit 0 the test can't succeed and the entry stays selectable.
struct MenuEntry {
    uint16_t id; // 0: separator
    const char* text;
    uint32_t maskBit;
};

// The array order is the order of the items in the menu. The ids run apart from the accelerator
// commands: Save is 40011 here and 40001 in kAccelerators103, tied together by the shared mask
// bit.
constexpr MenuEntry kMenu104[] = {
    {40019, "取消(&C)", 0},
    {0, nullptr, 0},
    {40015, "快进\tCtrl+N", menumask::Skip},
    {40021, "自动播放文字\tCtrl+A", menumask::AutoText},
    {40017, "回到选项处\tCtrl+B", menumask::BackToChoice},
    {40022, "消去文本框(&H)\tSpace", menumask::HideTextBox},
    {40016, "回想模式\tCtrl+M", menumask::Recollection},
    {0, nullptr, 0},
    {40011, "存储\tCtrl+S", menumask::Save},
    {40012, "读取\tCtrl+L", menumask::Load},
    {40013, "设定\tCtrl+T", menumask::Settings},
    {40023, "字体(&F)", 0},
    {40014, "切换显示模式\tCtrl+F", menumask::DisplayMode},
    {0, nullptr, 0},
    {40020, "回到标题画面(&T)", menumask::BackToTitle},
    {40018, "结束游戏(&E)\tALT+F4", 0},
};

struct AcceleratorEntry {
    char key;
    uint16_t command;
    uint32_t maskBit;
};

constexpr AcceleratorEntry kAccelerators103[] = {
    {'S', 40001, menumask::Save},     {'L', 40002, menumask::Load},
    {'T', 40003, menumask::Settings}, {'F', 40004, menumask::DisplayMode},
    {'N', 40005, menumask::Skip},     {'M', 40006, menumask::Recollection},
    {'B', 40007, menumask::BackToChoice}, {'A', 40008, menumask::AutoText},
    {'E', 40009, menumask::Bit9},
};

} // namespace

std::vector<platform::Accelerator> acceleratorTable103() {
    std::vector<platform::Accelerator> table;
    for (const AcceleratorEntry& a : kAccelerators103)
        table.push_back(platform::Accelerator{static_cast<uint32_t>(a.key), a.command});
    return table;
}

// A command missing from the table gets 0, which as a mask matches no bit.
uint32_t acceleratorMaskBit(uint16_t command) {
    for (const AcceleratorEntry& a : kAccelerators103) {
        if (a.command == command)
            return a.maskBit;
    }
    return 0;
}

std::vector<platform::MenuItem> popupMenu104(uint32_t menuMask, bool fullScreen, bool autoAdvance) {
    std::vector<platform::MenuItem> items;
    for (const MenuEntry& e : kMenu104) {
        platform::MenuItem item;
        if (e.id == 0) {
            item.separator = true;
        } else {
            item.id = e.id;
            item.text = e.text;
            item.grayed = (menuMask & e.maskBit) != 0;
            // The two check marks hang on literal ids, so renumbering the display mode or auto
            // text entry in kMenu104 means changing this line as well.
            item.checked = (e.id == 40014 && fullScreen) || (e.id == 40021 && autoAdvance);
        }
        items.push_back(std::move(item));
    }
    return items;
}
