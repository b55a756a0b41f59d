/*
 * Answers false for every property and reads nothing from the reader.
 */
#include "components/core/object.h"

bool TPersistent::SetProperty(const TDescriptionProperty&, TDescriptionReader&)
{
    return false;
}
