// What a helper thread does first: leave every signal to the main thread.
#pragma once

namespace tevo::platform {

// Blocks every signal on the calling thread, so that an interrupt reaches the
// main thread (which stops the run and waits while a file is written).
void BlockSignalsHere();

}  // namespace tevo::platform
