#include "components/controls/controls_state.h"

#include <utility>

namespace components {

namespace {
// Never destroyed by the end of the process itself: static destruction would destroy the
// widgets after the libraries they reach may have gone. Programs that end without the exit path
// (the tests) leave it, as they leave the toolkit's own objects.
TControlsState* state = nullptr;
} // namespace

TControlsState& ControlsState()
{
    if (!state)
        state = new TControlsState;
    return *state;
}

void FreeControlsState()
{
    delete std::exchange(state, nullptr);
}

} // namespace components
