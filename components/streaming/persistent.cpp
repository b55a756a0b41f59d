/*
 * Refuses each property by default, leaving the reader untouched.
 */
#include "components/streaming/persistent.h"

namespace components {

bool TPersistent::SetProperty(const TDescriptionProperty&, TDescriptionReader&)
{
    return false;
}

} // namespace components
