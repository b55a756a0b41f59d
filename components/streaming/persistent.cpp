#include "components/streaming/persistent.h"

bool TPersistent::SetProperty(const TDescriptionProperty&, TDescriptionReader&)
{
    return false;
}
