// The engine library's entry: run() does not return until the game is over.
#include "frame/Run.h"
#include "vn/Run.h"

extern "C" __attribute__((visibility("default"))) int run(void* instance, int nCmdShow,
                                                          const char* title) {
    return frame::runEngine(static_cast<VnLaunch*>(instance), nCmdShow, title);
}
