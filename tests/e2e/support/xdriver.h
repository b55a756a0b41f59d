// The end-to-end driver: programs under test, and the X display they show their windows on.
#pragma once

#include "files.h"
#include "geometry.h"
#include "locales.h"
#include "press_record.h"
#include "private_display.h"
#include "process.h"
#include "process_memory.h"
#include "program_under_test.h"
#include "settings_manager.h"
#include "wait.h"
#include "x_session.h"
#include "x_tree.h"
