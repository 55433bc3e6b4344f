#pragma once

#include "player/browser_engine.h"

namespace varnel {

// The web engine, loaded on the first call: OpenGL context sharing is set up, then the module is
// loaded from beside the program or from the installed library folder relative to it. nullptr
// when the module cannot be loaded; the answer is kept for the rest of the run. The module is
// never unloaded and owns the engine.
BrowserEngine* LoadBrowserEngine();

}  // namespace varnel
