#include "frame/Run.h"

#include "vn/Run.h"

#include <cstdio>
#include <cstring>

namespace frame {

// Start-up is built up by the engine-frame work; until then a run reports that it cannot
// open a game, so the launcher never mistakes it for a finished game.
int runEngine(VnLaunch* launch, int, const char*) {
    if (launch && launch->size >= sizeof(VnLaunch)) {
        launch->exitStatus = 1;
        std::snprintf(launch->exitMessage, sizeof launch->exitMessage, "%s",
                      "the engine frame is not built yet");
    }
    return 0;
}

} // namespace frame
