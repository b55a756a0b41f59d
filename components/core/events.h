// Event types: what a form's handler methods receive. Those of the controls (keys) are theirs.
#pragma once

#include "components/core/object.h"

#include <functional>

namespace components {

using TNotifyEvent = std::function<void(TObject* sender)>;

} // namespace components
