// Everything the rest of the program uses of the installer engine.
#pragma once

#include "installer/extract_callbacks.h"
#include "installer/install_run.h"
#include "installer/release_discovery.h"
#include "installer/support_libraries.h"
